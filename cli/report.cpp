#include "cli/report.h"

namespace cli {

std::string messageLine(const modeler::Message& message) {
  const char* channel = message.channel == modeler::Channel::info    ? "info"
                        : message.channel == modeler::Channel::error ? "error"
                                                                     : "warning";
  return std::string(channel) + ": " + message.text;
}

namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void printChanges(std::ostream& out, const modeler::Journal& journal) {
  if (journal.changes.empty()) {
    out << "no map changed\n";
    return;
  }
  for (const auto& change : journal.changes) {
    out << modeler::typeText(change.type) << " \"" << change.name << "\"" << (change.created ? " (new)" : "") << ": "
        << plural(change.pointsSet, "point set", "points set") << ", " << change.pointsRemoved << " removed";
    if (change.polygonValuesSet + change.polygonValuesRemoved > 0)
      out << "; " << plural(change.polygonValuesSet, "per-polygon value set", "per-polygon values set") << ", "
          << change.polygonValuesRemoved << " removed";
    out << "\n";
  }
}

nlohmann::json summaryJson(const RunSummary& summary) {
  nlohmann::json messages = nlohmann::json::array();
  nlohmann::json changes = nlohmann::json::array();
  if (summary.journal) {
    for (const auto& message : summary.journal->messages) {
      const char* channel = message.channel == modeler::Channel::info    ? "info"
                            : message.channel == modeler::Channel::error ? "error"
                                                                         : "warning";
      messages.push_back({{"channel", channel}, {"text", message.text}});
    }
    for (const auto& change : summary.journal->changes)
      changes.push_back({{"type", modeler::typeText(change.type)},
                         {"name", change.name},
                         {"created", change.created},
                         {"pointsSet", change.pointsSet},
                         {"pointsRemoved", change.pointsRemoved},
                         {"polygonValuesSet", change.polygonValuesSet},
                         {"polygonValuesRemoved", change.polygonValuesRemoved}});
  }
  nlohmann::json json = {{"server", summary.server},
                         {"result", summary.result},
                         {"messages", messages},
                         {"changes", changes},
                         {"written", summary.written ? nlohmann::json(*summary.written) : nlohmann::json(nullptr)}};
  if (!summary.note.empty()) json["note"] = summary.note;
  for (auto& [key, value] : summary.extra.items()) json[key] = value;
  return json;
}

std::string jsonText(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cli
