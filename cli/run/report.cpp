/*
 * Puts a finished run into words, as text lines for a person and as one JSON object for a script.
 * Both draw on the journal, which counts writes apart from values that really changed; the text
 * tells mainly the changes, and the JSON carries both. The summary only borrows its journal, so
 * that must still exist when the JSON is built.
 */
#include "cli/run/report.h"

#include "cli/options/error_codes.h"
#include "cli/options/json_report.h"
#include "cli/options/names.h"

namespace cli {

namespace {

const char* channelWord(modeler::Channel channel) {
  return channel == modeler::Channel::info ? "info" : channel == modeler::Channel::error ? "error" : "warning";
}

// Zero takes the plural: "0 values", "1 value", "2 values".
std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string messageLine(const modeler::Message& message) {
  return std::string(channelWord(message.channel)) + ": " + message.text;
}

void printChanges(std::ostream& out, const modeler::Journal& journal, const NameReading& names) {
  if (journal.changes.empty()) {
    out << "no map changed\n";
    return;
  }
  for (const auto& change : journal.changes) {
    out << mesh::typeText(change.type) << " " << describedName(change.name, names) << (change.created ? " (new)" : "") << ": ";
    // Here the writes are counted, since no value differs: three points given the weights they
    // already had read "unchanged (3 values written as they were)".
    if (!change.changedAnything()) {
      const std::size_t written = change.pointsSet + change.pointsRemoved + change.polygonValuesSet +
                                  change.polygonValuesRemoved;
      out << "unchanged (" << plural(written, "value", "values") << " written as " << (written == 1 ? "it was" : "they were")
          << ")\n";
      continue;
    }
    // From here the figures are values that differ from before, not writes.
    out << plural(change.pointsChanged, "point set", "points set") << ", " << change.pointsCleared << " removed";
    if (change.polygonValuesChanged + change.polygonValuesCleared > 0)
      out << "; " << plural(change.polygonValuesChanged, "per-polygon value set", "per-polygon values set") << ", "
          << change.polygonValuesCleared << " removed";
    out << "\n";
  }
}

// Writing a map's old values back gives false here and true from anyValueWritten.
bool anyValueChanged(const modeler::Journal& journal) {
  for (const auto& change : journal.changes)
    if (change.changedAnything()) return true;
  return false;
}

bool anyValueWritten(const modeler::Journal& journal) {
  for (const auto& change : journal.changes)
    if (change.pointsSet + change.pointsRemoved + change.polygonValuesSet + change.polygonValuesRemoved > 0) return true;
  return false;
}

nlohmann::json summaryJson(const RunSummary& summary) {
  nlohmann::json messages = nlohmann::json::array();
  nlohmann::json changes = nlohmann::json::array();
  if (summary.journal) {
    for (const auto& message : summary.journal->messages) {
      nlohmann::json entry = {{"channel", channelWord(message.channel)}};
      putText(entry, "text", message.text);
      // The size before the push is this message's position, which pairs it with its hint. The
      // hints may be fewer than the messages; those past the end get no hint field.
      const std::size_t index = messages.size();
      if (index < summary.hints.size() && !summary.hints[index].empty()) entry["hint"] = summary.hints[index];
      messages.push_back(std::move(entry));
    }
    for (const auto& change : summary.journal->changes) {
      // The outer figures count real changes and "writes" counts every write: five points written
      // of which two differ give pointsSet 2 outside and 5 inside.
      nlohmann::json changed = {{"type", mesh::typeText(change.type)},
                                {"created", change.created},
                                {"pointsSet", change.pointsChanged},
                                {"pointsRemoved", change.pointsCleared},
                                {"polygonValuesSet", change.polygonValuesChanged},
                                {"polygonValuesRemoved", change.polygonValuesCleared},
                                {"writes",
                                 {{"pointsSet", change.pointsSet},
                                  {"pointsRemoved", change.pointsRemoved},
                                  {"polygonValuesSet", change.polygonValuesSet},
                                  {"polygonValuesRemoved", change.polygonValuesRemoved}}}};
      putName(changed, "name", change.name, summary.names);
      changes.push_back(std::move(changed));
    }
  }
  nlohmann::json json = reportHeader(summary.command, summary.status, summary.outcome);
  json["server"] = summary.server;
  putText(json, "object", summary.object);
  json["messages"] = std::move(messages);
  json["changes"] = std::move(changes);
  // Set to null first, so that a script finds the key even when no file was written.
  json["written"] = nullptr;
  if (summary.written) putText(json, "written", *summary.written);
  if (!summary.note.empty()) json["note"] = summary.note;
  if (!summary.splitNotice.empty()) {
    nlohmann::json split = {{"names", summary.splitNames}};
    putText(split, "notice", summary.splitNotice);
    json["linksSplit"] = std::move(split);
  }
  if (!summary.error.empty()) {
    putText(json, "error", summary.error);
    // An error without a code of its own is reported as an internal one, so errorCode is present
    // whenever error is.
    json["errorCode"] = summary.errorCode != nullptr ? summary.errorCode : errorInternal;
  }
  json["names"] = encodingWord(summary.names);
  // Merged last, so a command's own figure replaces a field of the same name set above.
  for (auto& [key, value] : summary.extra.items()) json[key] = value;
  return json;
}

}  // namespace cli
