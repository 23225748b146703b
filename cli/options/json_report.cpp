/*
 * Builds JSON reports as nlohmann trees and prints them. A tree starts from reportHeader, putText
 * and putName add texts with a hex field beside them where needed, and reportText or reportLine
 * dumps the whole with control characters escaped. asReportLines goes the other way, splitting
 * printed reports by the layout that reportText gives them. requestedReport needs no tree: it
 * scans the raw words before they are parsed.
 */
#include "cli/options/json_report.h"

#include <algorithm>
#include <cstdint>

#include "cli/options/exit_status.h"

namespace cli {

const char* outcomeWord(int status) {
  switch (status) {
    case exitSuccess: return "done";
    case exitStopped: return "stopped";
    case exitUsage: return "usage";
    case exitFile: return "file";
    case exitModule: return "module";
    // Covers exitInternal and any number outside the enum, so the result is never null.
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

// Recursion goes as deep as the tree is nested. Afterwards tree is an empty array or object of the
// same type, or the scalar it was, and can still be destroyed normally.
void dismantle(nlohmann::json& tree) noexcept {
  if (tree.is_array()) {
    for (nlohmann::json& child : tree) dismantle(child);
    // The children are scalars or empty containers by now, so their destructors find no nested
    // values to gather in a block of their own.
    tree.get_ref<nlohmann::json::array_t&>().clear();
  } else if (tree.is_object()) {
    for (nlohmann::json& child : tree) dismantle(child);
    tree.get_ref<nlohmann::json::object_t&>().clear();
  }
}

namespace {

// The dump escapes C0 controls but leaves DEL and C1 (U+0080..U+009F) as they are: valid JSON, yet
// what a terminal showing the document would act on. Outside strings a document holds neither.
std::string withoutRawControls(std::string dumped) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  std::size_t at = dumped.find_first_of("\x7f\xc2");
  if (at == std::string::npos) return dumped;
  std::string escaped = dumped.substr(0, at);
  for (; at < dumped.size(); ++at) {
    const auto byte = std::uint8_t(dumped[at]);
    const bool c1 = byte == 0xc2 && at + 1 < dumped.size() && std::uint8_t(dumped[at + 1]) <= 0x9f;
    if (byte != 0x7f && !c1) {
      escaped += dumped[at];
      continue;
    }
    const std::uint8_t code = c1 ? std::uint8_t(dumped[++at]) : byte;  // a C1's second byte is its code
    escaped += "\\u00";
    escaped += hexDigits[code >> 4];
    escaped += hexDigits[code & 15];
  }
  return escaped;
}

}  // namespace

std::string reportText(const nlohmann::json& report) {
  // ensure_ascii is false, which keeps non-ASCII text readable; the library's default error
  // handler would throw on bytes that are not UTF-8.
  return withoutRawControls(report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::string reportLine(const nlohmann::json& report) {
  return withoutRawControls(report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::string asReportLines(const std::string& reports) {
  std::string lines;
  std::size_t at = reports.find_first_not_of(" \n");
  while (at != std::string::npos) {
    // A report's document ends where a line closes the object it opened.
    const std::size_t end = reports.find("\n}\n", at);
    // The search works because reportText indents inner braces and a dump escapes newlines within
    // strings, so a brace alone on a line closes the outermost object. The 3 steps over that
    // closing sequence; without one, the rest of the text is one document.
    const std::size_t after = end == std::string::npos ? reports.size() : end + 3;
    const std::string document = reports.substr(at, after - at);
    // With exceptions off, text that is not JSON gives a discarded value, and is then passed on
    // unchanged.
    const nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
    lines += parsed.is_discarded() ? document : reportLine(parsed);
    at = reports.find_first_not_of(" \n", after);
  }
  return lines;
}

// The first word equal to a command's name is the command; in "info show", show is left as an
// operand.
RequestedReport requestedReport(const std::vector<std::string>& words, const std::vector<std::string>& commands) {
  RequestedReport requested;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;  // the rest are operands
    bool next = i + 1 < words.size();
    if (word == "--json" || word == "--report=json" || (word == "--report" && next && words[i + 1] == "json"))
      requested.json = true;
    if (word == "-o-" || word == "--output=-" || ((word == "-o" || word == "--output") && next && words[i + 1] == "-"))
      requested.toStream = true;
    if (word == "--module" && next) ++i;  // its value is a path, whatever it is called
    else if (requested.command.empty() && std::find(commands.begin(), commands.end(), word) != commands.end())
      requested.command = word;
  }
  return requested;
}

}  // namespace cli
