// brackwen's JSON reports, run as a script runs them: every command's real
// output, done or failed, is one JSON document that keeps the shape
// docs/report.schema.json documents, and tells the exit status it ends with.
#include <cctype>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/json_schema_check.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::Outcome;

const std::string example = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm.lwo";

clitest::SchemaCheck documentedShape() { return clitest::documentedReportShape(); }

std::string lines(const std::vector<std::string>& errors) {
  std::string text;
  for (const auto& error : errors) text += error + "\n";
  return text;
}

class JsonReport : public clitest::Workspace {
 protected:
  // The run's one JSON document on stdout, after checking it against the documented shape and the exit status.
  nlohmann::json reportOf(const std::vector<std::string>& arguments, int expectedStatus) {
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, expectedStatus) << run.err << run.out;
    nlohmann::json report;
    try {
      report = nlohmann::json::parse(run.out);  // exactly one document: anything after it fails the parse
    } catch (const nlohmann::json::parse_error& failure) {
      ADD_FAILURE() << "stdout is not one JSON document: " << failure.what() << "\n" << run.out;
      return report;
    }
    EXPECT_EQ(lines(shape_.errors(report)), "") << report.dump(2);
    EXPECT_EQ(report.value("status", -1), run.status) << "the report tells the exit status";
    if (run.status >= 2) {
      EXPECT_TRUE(report.contains("error")) << report.dump(2);
      EXPECT_TRUE(report.contains("errorCode")) << report.dump(2);
      EXPECT_FALSE(run.err.empty()) << "a person reading stderr is told too";
    }
    return report;
  }

  const clitest::SchemaCheck shape_ = documentedShape();
};

struct ReportCase {
  const char* what;
  // "OUT" is the scratch output file, "PNG" a picture there, "MISSING" a file that does not exist, "TEXT" a
  // file that is no object, "CUT" an object file cut short, "NEW" and "OLD" a target that lacks the UV map
  // of a source
  std::vector<std::string> arguments;
  int status;
  const char* outcome;
  const char* errorCode = nullptr;  // none: the report has no error
};

void PrintTo(const ReportCase& reportCase, std::ostream* out) { *out << reportCase.what; }

class EveryCommandReports : public JsonReport, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(EveryCommandReports, InTheDocumentedShapeWithItsExitStatus) {
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = path("out.lwo").string();
    if (argument == "PNG") argument = path("out.png").string();
    if (argument == "MISSING") argument = path("missing.lwo").string();
    if (argument == "TEXT") {
      argument = path("notes.lwo").string();
      std::ofstream(argument) << "not an object\n";
    }
    if (argument == "CUT") {
      argument = path("cut.lwo").string();
      const std::string whole = clitest::readText(example);
      std::ofstream(argument, std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    if (argument == "NEW") argument = save("new.lwo", clitest::quadPair("New")).string();
    if (argument == "OLD") argument = save("old.lwo", clitest::oldQuads()).string();
  }
  const nlohmann::json report = reportOf(arguments, GetParam().status);
  EXPECT_EQ(report.value("outcome", ""), GetParam().outcome);
  EXPECT_EQ(report.value("version", 0), 2);
  if (GetParam().errorCode != nullptr) {
    EXPECT_EQ(report.value("errorCode", ""), GetParam().errorCode) << report.dump(2);
  } else {
    EXPECT_FALSE(report.contains("errorCode")) << report.dump(2);
  }
  if (arguments.front() == "transfr")
    EXPECT_TRUE(report["command"].is_null()) << "names no command";
  else
    EXPECT_EQ(report.value("command", ""), arguments.front());
  if (report.contains("written") && !report["written"].is_null()) {
    EXPECT_TRUE(std::filesystem::exists(report["written"].get<std::string>()));
  } else {
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo"))) << "nothing is written unless the report says so";
    EXPECT_FALSE(std::filesystem::exists(path("out.png"))) << "nothing is written unless the report says so";
  }
}

const ReportCase reportCases[] = {
    {"info", {"info", example, "--report", "json"}, 0, "done"},
    {"info --json", {"info", example, "--json"}, 0, "done"},
    {"info of one map", {"info", example, "--map", "PICK:Top Ring", "--json"}, 0, "done"},
    {"info of a map the object lacks", {"info", example, "--map", "uv:Skin", "--json"}, 2, "usage", "map.unknown"},
    {"info of a layer the object lacks", {"info", example, "--layer", "7", "--json"}, 2, "usage", "layer.unknown"},
    {"info of a missing file", {"info", "MISSING", "--report", "json"}, 3, "file", "object.unreadable"},
    {"info of a file that is no object", {"info", "TEXT", "--json"}, 3, "file", "object.not-lwo"},
    {"info of an object cut short", {"info", "CUT", "--json"}, 3, "file", "object.damaged"},
    {"info with an unknown option", {"info", example, "--json", "--colour"}, 2, "usage", "usage.unknown-option"},
    {"servers", {"servers", "--json"}, 0, "done"},
    {"servers of a module that cannot load", {"servers", "--module", "MISSING", "--json"}, 4, "module", "module.unloadable"},
    {"show", {"show", example, "--map", "weight:Shoulder", "--size", "64x48", "-o", "PNG", "--json"}, 0, "done"},
    {"show of a map the object lacks", {"show", example, "--map", "uv:Skin", "-o", "PNG", "--json"}, 2, "usage", "map.unknown"},
    {"show into a folder that is not there", {"show", example, "--map", "uv:UV", "-o", "/nonexistent-folder/out.png", "--json"}, 3, "file", "output.refused"},
    {"show of a bad size", {"show", example, "--map", "uv:UV", "--size", "7x7", "-o", "PNG", "--json"}, 2, "usage", "usage.bad-value"},
    {"a transfer that writes", {"transfer", example, "--fg", "2", "--bg", "1", "--choose", "all", "-o", "OUT", "--report", "json"}, 0, "done"},
    {"a transfer with --json", {"transfer", example, "--fg", "2", "--bg", "1", "--choose", "PICK:Top Ring", "--json"}, 0, "done"},
    {"a transfer without a background", {"transfer", example, "--fg", "2", "--choose", "all", "-o", "OUT", "--report", "json"}, 1, "stopped"},
    {"a transfer cancelled", {"transfer", example, "--fg", "2", "--bg", "1", "--cancel", "-o", "OUT", "--json"}, 1, "cancelled"},
    {"a transfer that copies none of its maps", {"transfer", "NEW", "--from", "OLD", "--choose", "uv:UV", "--no-add-missing-uvs", "-o", "OUT", "--json"}, 1, "nothing-done"},
    {"a transfer choosing a map the panel lacks", {"transfer", example, "--fg", "2", "--bg", "1", "--choose", "weight:Leg", "-o", "OUT", "--report=json"}, 2, "usage", "map.unknown"},
    {"a transfer choosing no map kind", {"transfer", example, "--fg", "2", "--bg", "1", "--choose", "Leg", "--json"}, 2, "usage", "usage.bad-value"},
    {"a transfer without a choice", {"transfer", example, "--fg", "2", "--bg", "1", "--json"}, 2, "usage", "usage.no-choice"},
    {"a transfer both in place and to a file", {"transfer", example, "--bg", "1", "--choose", "all", "-o", "OUT", "--in-place", "--json"}, 2, "usage", "usage.conflict"},
    {"a transfer from a missing object", {"transfer", example, "--from", "MISSING", "--choose", "all", "--report", "json"}, 3, "file", "object.unreadable"},
    {"a transfer into a folder that is not there", {"transfer", example, "--bg", "2", "--choose", "all", "-o", "/nonexistent-folder/out.lwo", "--report", "json"}, 3, "file", "output.refused"},
    {"normalize without an output", {"normalize", example, "--fg", "2", "--choose", "weight:Shoulder", "--report", "json"}, 0, "done"},
    {"normalize of weights that add up already", {"normalize", example, "--fg", "1", "--choose", "weight:Shoulder", "--choose", "weight:Elbow", "-o", "OUT", "--json"}, 0, "unchanged"},
    {"a falloff on too few points", {"falloff", example, "--weight-map", "Falloff", "--select", "points:0,1", "-o", "OUT", "--report", "json"}, 1, "stopped"},
    {"a falloff with a bad selection", {"falloff", example, "--select", "points:x", "--report", "json"}, 2, "usage", "usage.bad-value"},
    {"a falloff on a point of another layer", {"falloff", example, "--select", "points:20", "--weight-map", "W", "--json"}, 2, "usage", "point.unknown"},
    {"a falloff into a UV map", {"falloff", example, "--weight-map", "uv:UV", "--json"}, 2, "usage", "usage.conflict"},
    {"a falloff without its object", {"falloff", "--report", "json"}, 2, "usage", "usage.missing"},
    {"a mistyped subcommand", {"transfr", example, "--report", "json"}, 2, "usage", "usage.unknown-command"},
    {"run of a server the module lacks", {"run", "Nothing", example, "--report", "json"}, 2, "usage", "server.unknown"},
    {"run with a module that cannot load", {"run", "SetWgtByDist", example, "--module", "MISSING", "--report", "json"}, 4, "module", "module.unloadable"},
    {"info of an empty standard input", {"info", "-", "--json"}, 3, "file", "object.not-lwo"},
    {"a transfer in place of standard input", {"transfer", "-", "--bg", "1", "--choose", "all", "--in-place", "--json"}, 2, "usage", "usage.conflict"},
    {"a batch into one file", {"normalize", example, "CUT", "--choose", "all", "-o", "OUT", "--json"}, 2, "usage", "usage.conflict"},
    {"a batch with a panel and no choice", {"normalize", example, "CUT", "--json"}, 2, "usage", "usage.no-choice"},
};

INSTANTIATE_TEST_SUITE_P(Runs, EveryCommandReports, ::testing::ValuesIn(reportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& param) {
                           std::string name;
                           for (const char* c = param.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The shape is strict enough to catch what a script would trip over: a
// report is changed one way at a time and must then fail the check.
TEST_F(JsonReport, TheDocumentedShapeRefusesWhatItDoesNotDocument) {
  const nlohmann::json report = reportOf({"transfer", example, "--fg", "2", "--bg", "1", "--choose", "all", "--report", "json"}, 0);
  ASSERT_TRUE(report.is_object());
  const std::vector<std::pair<const char*, nlohmann::json>> breaks = {
      {"an undocumented field", nlohmann::json{{"result", 0}}},
      {"status and outcome apart", nlohmann::json{{"status", 1}}},
      {"a status that is text", nlohmann::json{{"status", "0"}, {"outcome", "done"}}},
      {"the old version", nlohmann::json{{"version", 1}}},
      {"an outcome of another status", nlohmann::json{{"outcome", "cancelled"}}},
      {"an error without its code", nlohmann::json{{"error", "broken"}}},
      {"an error code of no other report", nlohmann::json{{"status", 3}, {"outcome", "file"}, {"error", "x"},
                                                          {"errorCode", "object.on-fire"}}},
      {"an error code of another status", nlohmann::json{{"status", 3}, {"outcome", "file"}, {"error", "x"},
                                                         {"errorCode", "map.unknown"}}},
      {"bytes that are not hex", nlohmann::json{{"objectBytes", "e4x"}}},
      {"a change without its name", nlohmann::json{{"changes", {{{"type", "WGHT"}, {"created", false}}}}}},
  };
  for (const auto& [what, patch] : breaks) {
    nlohmann::json broken = report;
    broken.update(patch);
    EXPECT_FALSE(shape_.errors(broken).empty()) << what;
  }
  nlohmann::json unwritten = report;
  unwritten.erase("written");
  EXPECT_FALSE(shape_.errors(unwritten).empty()) << "written is always there, null when nothing was";
}

// What a hostile file holds cannot break the report: coordinates that are no
// finite number, names with bytes that are not UTF-8 or that a terminal acts on.
TEST_F(JsonReport, AnObjectOfOddBytesStillReportsInShape) {
  mesh::Object object;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  object.layers.push_back({0, 0, {nan, inf, 1}, "\x1b[2J\xff", std::nullopt});
  object.points.push_back({{0, 0, 0}, 0, false});
  object.polygons.add({mesh::typeCode("FACE"), 0, 0, {0}});
  const float one = 1;
  object.addMap(mesh::typeCode("WGHT"), "\xc0\xaf\n", 1).set(0, &one);
  auto file = save("odd.lwo", object, {{"\x80"}, {}});
  const nlohmann::json report = reportOf({"info", file.string(), "--report", "json"}, 0);
  EXPECT_EQ(report["layers"][0]["pivot"], (nlohmann::json{nullptr, nullptr, 1.0}));
  EXPECT_EQ(report["layers"][0]["nameBytes"], "1b5b324aff");
  EXPECT_EQ(report["maps"][0]["nameBytes"], "c0af0a");
  EXPECT_EQ(report["surfaces"][0]["nameBytes"], "80");

  const nlohmann::json run = reportOf({"falloff", file.string(), "--weight-map", "hex:c0af0a", "--report", "json"}, 1);
  EXPECT_EQ(run["messages"][0]["text"], "need select 3 pts or more.");
}

// The transfer's own figures are in the report, and the run's messages are
// there rather than on the terminal.
TEST_F(JsonReport, TransferTellsItsPartnersChangesAndMessagesInTheReport) {
  Outcome text = this->run({"transfer", example, "--fg", "2", "--choose", "all"});
  const nlohmann::json report = reportOf({"transfer", example, "--fg", "2", "--bg", "1", "--choose", "all", "-o", path("out.lwo").string(), "--report", "json"}, 0);
  EXPECT_EQ(report["server"], "Brackwen");
  EXPECT_EQ(report["object"], example);
  EXPECT_EQ(report["written"], path("out.lwo").string());
  EXPECT_EQ(report["selectedPoints"], 12);
  EXPECT_EQ(report["matched"], 12);
  EXPECT_EQ(report["unmatched"], 0);
  ASSERT_EQ(report["changes"].size(), 6u) << report.dump(2);
  EXPECT_EQ(report["changes"][1], (nlohmann::json{{"type", "WGHT"}, {"name", "Shoulder"}, {"created", false},
                                                  {"pointsSet", 12}, {"pointsRemoved", 0},
                                                  {"polygonValuesSet", 0}, {"polygonValuesRemoved", 0},
                                                  {"writes", {{"pointsSet", 12}, {"pointsRemoved", 0},
                                                              {"polygonValuesSet", 0}, {"polygonValuesRemoved", 0}}}}));

  const nlohmann::json stopped = reportOf({"transfer", example, "--fg", "2", "--choose", "all", "--report", "json"}, 1);
  ASSERT_EQ(stopped["messages"].size(), 1u);
  EXPECT_EQ(stopped["messages"][0], (nlohmann::json{{"channel", "warning"},
                                                    {"text", "not select BG Layer"},
                                                    {"hint", "give the source layers with --bg N, or another object "
                                                             "with --from FILE"}}));
  EXPECT_EQ(stopped["note"], "the command stopped with a message; nothing written");
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("warning: not select BG Layer"), std::string::npos) << "the same message in text";
}

// servers and show answer in documents of their own, in the frame of every report.
TEST_F(JsonReport, ServersAndShowTellWhatTheyFoundAndWrote) {
  for (const char* flag : {"--json", "--report=json"}) {
    const nlohmann::json servers = reportOf({"servers", flag}, 0);
    EXPECT_EQ(servers["command"], "servers");
    EXPECT_EQ(servers["servers"], nlohmann::json::parse(R"([{"class": "CommandSequence", "name": "Brackwen"},
        {"class": "CommandSequence", "name": "NormalizeWghtMap"}, {"class": "CommandSequence", "name": "SetWgtByDist"}])"));
    EXPECT_EQ(servers["module"], "Brackwen.p") << "its name, the same wherever it lies";
  }

  const nlohmann::json shown = reportOf({"show", example, "--fg", "2", "--map", "uv:UV", "--view", "front", "--size",
                                         "96x64", "--compare", example, "-o", path("uv.png").string(), "--json"},
                                        0);
  EXPECT_EQ(shown["map"], (nlohmann::json{{"type", "TXUV"}, {"name", "UV"}}));
  EXPECT_EQ(shown["view"], "front");
  EXPECT_EQ(shown["width"], 96) << "the size asked for, both objects in it";
  EXPECT_EQ(shown["height"], 64);
  EXPECT_EQ(shown["compare"], example);
  EXPECT_EQ(shown["written"], path("uv.png").string());
  EXPECT_EQ(shown["warnings"], nlohmann::json::array());
  EXPECT_EQ(shown["names"], "utf-8");
}

}  // namespace
