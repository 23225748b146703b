// One run of a module command on an object file, as `brackwen transfer`,
// `normalize`, `falloff` and `run` do it, in stages called once each, in
// order, each given what it needs and returning a record of its own: read
// the object (and a source object) and the module, set up the scene, prepare
// the panel's answer and the transfer's side (cli/transfer/hooks.h), run the
// module, tell what it did, write the result; then the report.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/options/exit_status.h"
#include "cli/options/run_options.h"
#include "modeler/call_clock.h"
#include "modeler/terminal_device.h"

namespace lwo {
struct LoadedObject;
}

namespace cli {

// Where the time of a run went, phase by phase.
struct RunPhases {
  using Duration = std::chrono::steady_clock::duration;
  Duration read{}, setup{}, command{}, write{};
  std::optional<modeler::CallTimes> callTimes;  // with RunOptions::timeCalls, once the module ran
};

struct RunStreams {
  std::ostream& out;
  std::ostream& err;
  std::shared_ptr<modeler::TerminalDevice> terminal = nullptr;  // shows the panel when nothing is chosen; null: none
  std::FILE* progress = nullptr;  // where to show the progress of a long run (see system/progress.h); null: nowhere
};

// What a run of a batch takes from it and gives back.
struct InBatch {
  // The --from object, read once for every run of the batch and never
  // written; null: the run reads options.from itself.
  const lwo::LoadedObject* source = nullptr;
  ObjectEnd* end = nullptr;  // how the run ended, for the batch's summary; null: not asked
};

// The exit status; messages and the report go to the streams. An object or
// --from of "-" is read from standard input, -o - writes the result to
// standard output (options/streams.h). An empty modulePath is the module
// where brackwen finds it without --module (system/module_file.h).
int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases = nullptr, const InBatch& batch = {});

// Whether the server's command shows a chooser panel (the transfer and the normalization).
bool usesPanel(const std::string& server);

// The checks that hold whatever the object, as each run makes them before
// reading it (a batch makes them once, before any): UsageError for layer and
// pairing options that do not go together, a bad --names, --select or
// --choose, standard input named twice or with --in-place, and "-" that is
// a terminal.
void checkRunOptions(const std::string& server, const RunOptions& options);

}  // namespace cli
