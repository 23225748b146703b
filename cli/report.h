// What a run did, told to a person or, as JSON, to a script.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modeler/modeler.h"

namespace cli {

// Messages as the Modeler shows them: "warning: need select 3 pts or more."
std::string messageLine(const modeler::Message& message);

struct RunSummary {
  std::string server;
  std::int32_t result = 0;
  const modeler::Journal* journal = nullptr;
  std::optional<std::string> written;  // the file written, if any
  std::string note;                    // why nothing was written, when nothing was
  nlohmann::json extra = nlohmann::json::object();  // command-specific figures
  std::vector<std::string> hints;  // per message, what the user can do about it; "" for none
};

// What each map's values became: values given and taken away, bit for bit;
// a map written with the values it held is "unchanged".
void printChanges(std::ostream& out, const modeler::Journal& journal);
bool anyValueChanged(const modeler::Journal& journal);
nlohmann::json summaryJson(const RunSummary& summary);

}  // namespace cli
