// The command line's JSON reports, whose shape docs/report.md tells and
// docs/report.schema.json checks: one document per object, for every command.
// Every report begins the same way: its version, the command, the exit
// status and its outcome word, so that what a report says can never disagree
// with how the run ended; a failure adds its text and a stable code
// (options/error_codes.h). A text that is not
// UTF-8 (a name, a message, a path) is carried twice: readable, with U+FFFD
// for what is not UTF-8, and losslessly as hex in a field named after it with
// "Bytes" appended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/options/names.h"

namespace cli {

// Raised when a field changes meaning or goes away; new fields may come within a version.
inline constexpr int reportVersion = 2;

// The outcomes a run's report tells beside the exit status's own word
// (outcomeWord): a run that changed nothing, one asked to copy maps that
// copied none of them, and a cancelled panel.
inline constexpr const char* outcomeUnchanged = "unchanged";     // exit 0: every value written was as it was
inline constexpr const char* outcomeNothingDone = "nothing-done";  // exit 1: the chosen maps took no value
inline constexpr const char* outcomeCancelled = "cancelled";     // exit 1: the panel was cancelled
inline constexpr const char* outcomeIncomplete = "incomplete";   // exit 1: --strict, and the run fell short

// The exit status in one word: "done", "stopped", "usage", "file", "module" or "internal".
const char* outcomeWord(int status);

// {"version", "command", "status", "outcome"}; a report adds its own fields to
// it. command "" is null: a command line that named no command. outcome
// null: outcomeWord(status).
nlohmann::json reportHeader(std::string_view command, int status, const char* outcome = nullptr);
// A run that ended before it had more to tell than why: the header, "error" and its "errorCode".
nlohmann::json failureReport(std::string_view command, int status, std::string_view error, const char* code);

// object[key] is bytes as UTF-8, and object[key + "Bytes"] their hex when they are not UTF-8.
void putText(nlohmann::json& object, const std::string& key, std::string_view bytes);
// For a map's, layer's or surface's name: object[key] is its readableName
// (options/names.h: a Shift-JIS or Latin-1 name decoded), and object[key +
// "Bytes"] its hex when that text is not its bytes or would not name it on
// the command line alone: then "hex:" and the Bytes field's value does.
void putName(nlohmann::json& object, const std::string& key, std::string_view name, const NameReading& reading);

// Takes tree apart leaves first, allocating nothing: the tree's own destructor takes a block as large as
// its widest array or object, which a run out of memory cannot get as it unwinds (and the program ends).
void dismantle(nlohmann::json& tree) noexcept;
// A tree under construction, dismantled wherever its scope ends, unwinding too.
class DismantledAtEnd {
 public:
  explicit DismantledAtEnd(nlohmann::json& tree) : tree_(tree) {}
  DismantledAtEnd(const DismantledAtEnd&) = delete;
  DismantledAtEnd& operator=(const DismantledAtEnd&) = delete;
  ~DismantledAtEnd() { dismantle(tree_); }

 private:
  nlohmann::json& tree_;
};

// The report indented, with a final newline. Any bytes that are not UTF-8 left
// in it become U+FFFD: writing a report never fails on a text's encoding.
std::string reportText(const nlohmann::json& report);
// The same on one line, as JSON lines hold their documents: a batch's reports, and a report on standard error.
std::string reportLine(const nlohmann::json& report);
// Each document of a command's JSON report (reportText's) on a line of its own; other text as it is.
std::string asReportLines(const std::string& reports);

// Whether the words of a command line (without the program's name) ask for a
// JSON report (--report json, --report=json, --json) and which of commands
// they run: read before parsing, so that a usage error can answer in JSON.
struct RequestedReport {
  bool json = false;
  std::string command;  // "" when none of commands is named
  bool toStream = false;  // -o -: the result goes to standard output, the report to standard error
};
RequestedReport requestedReport(const std::vector<std::string>& words, const std::vector<std::string>& commands);

}  // namespace cli
