// What a run did, told to a person or, as JSON, to a script.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/names.h"
#include "modeler/modeler.h"

namespace cli {

// Messages as the Modeler shows them: "warning: need select 3 pts or more."
std::string messageLine(const modeler::Message& message);

struct RunSummary {
  std::string command;  // the subcommand
  std::string server;
  std::string object;   // the object file worked on
  int status = 0;       // the run's exit status
  const char* outcome = nullptr;  // the outcome word when it is not the status's own (options/json_report.h)
  std::string error;    // why it failed, when status is 2 or more
  const char* errorCode = nullptr;  // its code (options/error_codes.h)
  const modeler::Journal* journal = nullptr;
  std::optional<std::string> written;  // the file written, if any
  std::string note;                    // why nothing was written, when nothing was
  // A file written with other names (hard links, --split-links): how many it
  // had and the words telling that those keep the old object; 0 and "" else.
  std::uint64_t splitNames = 0;
  std::string splitNotice;
  nlohmann::json extra = nlohmann::json::object();  // command-specific figures
  std::vector<std::string> hints;  // per message, what the user can do about it; "" for none
  NameReading names;               // how the object's names read
};

// What each map's values became: values given and taken away, bit for bit;
// a map written with the values it held is "unchanged".
void printChanges(std::ostream& out, const modeler::Journal& journal, const NameReading& names);
bool anyValueChanged(const modeler::Journal& journal);
// Whether the command wrote any value at all, as it was or not.
bool anyValueWritten(const modeler::Journal& journal);

// The run's JSON report (options/json_report.h), fields as docs/report.md tells.
nlohmann::json summaryJson(const RunSummary& summary);

}  // namespace cli
