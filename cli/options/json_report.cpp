#include "cli/options/json_report.h"

#include <algorithm>

#include "cli/options/exit_status.h"

namespace cli {

const char* outcomeWord(int status) {
  switch (status) {
    case exitSuccess: return "done";
    case exitStopped: return "stopped";
    case exitUsage: return "usage";
    case exitFile: return "file";
    case exitModule: return "module";
    default: return "internal";
  }
}

nlohmann::json reportHeader(std::string_view command, int status, const char* outcome) {
  return {{"version", reportVersion},
          {"command", command.empty() ? nlohmann::json(nullptr) : nlohmann::json(command)},
          {"status", status},
          {"outcome", outcome != nullptr ? outcome : outcomeWord(status)}};
}

nlohmann::json failureReport(std::string_view command, int status, std::string_view error, const char* code) {
  nlohmann::json report = reportHeader(command, status);
  putText(report, "error", error);
  report["errorCode"] = code;
  return report;
}

void putText(nlohmann::json& object, const std::string& key, std::string_view bytes) {
  if (isUtf8(bytes)) {
    object[key] = bytes;
    return;
  }
  object[key] = utf8Replacing(bytes);
  object[key + "Bytes"] = hexBytes(bytes);
}

void putName(nlohmann::json& object, const std::string& key, std::string_view name, const NameReading& reading) {
  object[key] = readableName(name, reading);
  if (needsByteForm(name, reading)) object[key + "Bytes"] = hexBytes(name);
}

std::string reportText(const nlohmann::json& report) {
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

RequestedReport requestedReport(const std::vector<std::string>& words, const std::vector<std::string>& commands) {
  RequestedReport requested;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;  // the rest are operands
    bool next = i + 1 < words.size();
    if (word == "--json" || word == "--report=json" || (word == "--report" && next && words[i + 1] == "json"))
      requested.json = true;
    if (word == "--module" && next) ++i;  // its value is a path, whatever it is called
    else if (requested.command.empty() && std::find(commands.begin(), commands.end(), word) != commands.end())
      requested.command = word;
  }
  return requested;
}

}  // namespace cli
