// Several objects in one call: each object's run on one of a few threads
// (-j), its report held back until those of the objects before it are told,
// so that what the batch prints is the same whatever the number of jobs.
// Text: a heading per object above its report (and above its messages on
// standard error), then a summary table; JSON: each report on a line of its
// own (JSON lines), then a summary document. The exit status is the worst of
// the objects', the highest number. One object that fails stops none of the
// others.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/exit_status.h"

namespace cli {

struct BatchSetting {
  std::string command;  // the subcommand, as reports name it
  bool json = false;
  unsigned jobs = 1;              // runs at once, at least 1
  std::FILE* progress = nullptr;  // where to show how many objects are done (a terminal); null: nowhere
  // Standard output and standard error are one terminal: an object's
  // heading there serves its messages too.
  bool oneTerminal = false;
};

// One object's run: its report to out, its messages to err; never throws.
// Runs on a thread of the batch's, beside the others: it may share with
// them only what none of them writes.
using ObjectRun = std::function<ObjectEnd(std::size_t index, std::ostream& out, std::ostream& err)>;

// How the batch's objects ended, each with its time.
struct ObjectTold {
  std::string object;
  ObjectEnd end;
  std::chrono::steady_clock::duration time{};
};

// Runs every object, tells each and the summary; the worst exit status.
int runBatch(const std::vector<std::string>& objects, const BatchSetting& setting, const ObjectRun& run,
             std::ostream& out, std::ostream& err);

// The summary, as runBatch ends with it: a table, and the JSON document.
void printSummary(std::ostream& out, const std::vector<ObjectTold>& told);
nlohmann::json summaryDocument(const std::string& command, const std::vector<ObjectTold>& told,
                               std::chrono::steady_clock::duration time);
// The worst of the objects' exit statuses: the highest (5 internal, 4 module, 3 file, 2 usage, 1 stopped, 0 done).
int worstStatus(const std::vector<ObjectTold>& told);

}  // namespace cli
