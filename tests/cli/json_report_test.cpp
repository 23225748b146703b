// The JSON report's own rules: which command lines ask for it before they are
// parsed, and that writing one never fails on what its texts hold.
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "cli/options/commands.h"
#include "cli/options/json_report.h"
#include "cli/options/option_tables.h"
#include "cli/options/names.h"

namespace {

const std::vector<std::string> commands = {"info", "servers", "transfer", "normalize", "falloff", "run", "show"};

TEST(JsonReportRequest, ReadFromTheWordsBeforeParsing) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    bool json;
    std::string command;
  } cases[] = {
      {"--report json", {"transfer", "a.lwo", "--report", "json"}, true, "transfer"},
      {"--report=json", {"falloff", "a.lwo", "--report=json"}, true, "falloff"},
      {"--json", {"info", "a.lwo", "--json"}, true, "info"},
      {"--report text", {"info", "a.lwo", "--report", "text"}, false, "info"},
      {"the module's path is no command", {"--module", "info", "normalize", "a.lwo", "--json"}, true, "normalize"},
      {"an object named like a command", {"transfer", "info", "--report", "json"}, true, "transfer"},
      {"operands after --", {"info", "--", "--json"}, false, "info"},
      {"--report at the end", {"run", "X", "a.lwo", "--report"}, false, "run"},
      {"no command", {"transfr", "a.lwo", "--report", "json"}, true, ""},
  };
  for (const Case& c : cases) {
    const cli::RequestedReport requested = cli::requestedReport(c.words, commands);
    EXPECT_EQ(requested.json, c.json) << c.what;
    EXPECT_EQ(requested.command, c.command) << c.what;
  }
}

TEST(JsonReportText, BytesThatAreNotUtf8NeverFailTheReport) {
  nlohmann::json report = cli::reportHeader("transfer", 0);
  report["\xff key"] = "\xc0\xaf value";  // left in by a careless field, key and value
  cli::putText(report, "object", "out_\xe4.lwo");
  cli::putName(report, "name", "\x83\x5c\x83\x74\x83\x67", cli::NameReading{});
  std::string text;
  ASSERT_NO_THROW(text = cli::reportText(report));
  EXPECT_TRUE(cli::isUtf8(text)) << text;
  EXPECT_EQ(text.back(), '\n');
  const nlohmann::json back = nlohmann::json::parse(text);
  EXPECT_EQ(back["objectBytes"], "6f75745f" "e42e6c776f");
  EXPECT_EQ(back["nameBytes"], "835c83748367");
  EXPECT_EQ(back["status"], 0);
  EXPECT_EQ(back["outcome"], "done");
  EXPECT_TRUE(back.contains("\xef\xbf\xbd key"));
}

}  // namespace

namespace {

// The error codes docs/report.md lists are the schema's, each under the exit status the schema gives it.
TEST(JsonReportCodes, TheDocumentAndTheSchemaListTheSameCodesUnderTheSameStatus) {
  std::ifstream schemaFile(std::string(BRACKWEN_SOURCE_DIR) + "/docs/report.schema.json");
  const nlohmann::json schema = nlohmann::json::parse(schemaFile);
  std::map<std::string, int> inSchema;
  for (const auto& byStatus : schema["$defs"]["statusAndOutcome"]["oneOf"]) {
    const auto& properties = byStatus["properties"];
    if (!properties.contains("errorCode")) continue;
    for (const auto& code : properties["errorCode"]["enum"]) inSchema[code.get<std::string>()] = properties["status"]["const"];
  }
  std::set<std::string> every;
  for (const auto& code : schema["$defs"]["errorCode"]["enum"]) every.insert(code.get<std::string>());

  std::ifstream document(std::string(BRACKWEN_SOURCE_DIR) + "/docs/report.md");
  std::map<std::string, int> inDocument;
  const std::regex row(R"(^\| `([a-z]+(\.[a-z-]+)?)` \| ([2-5]) \|)");
  for (std::string line; std::getline(document, line);) {
    std::smatch found;
    if (std::regex_search(line, found, row)) inDocument[found[1]] = std::stoi(found[3]);
  }
  EXPECT_EQ(inDocument, inSchema);
  EXPECT_EQ(every.size(), inSchema.size());
  for (const auto& [code, status] : inSchema) EXPECT_TRUE(every.count(code)) << code;
  EXPECT_GE(inSchema.size(), 20u);
}

}  // namespace

namespace {

std::set<std::string> schemaCommands(const nlohmann::json& schema, const std::string& report) {
  std::set<std::string> listed;
  for (const auto& command : schema["$defs"][report]["properties"]["command"]["enum"])
    listed.insert(command.is_null() ? "null" : command.get<std::string>());
  return listed;
}

// A command added to the records must be in each list of the schema that names commands.
TEST(JsonReportCommands, TheSchemaListsEveryCommandOfTheRecords) {
  std::ifstream schemaFile(std::string(BRACKWEN_SOURCE_DIR) + "/docs/report.schema.json");
  const nlohmann::json schema = nlohmann::json::parse(schemaFile);
  std::set<std::string> running = {"run"};
  for (const cli::CommandRecord& record : cli::moduleCommands()) running.emplace(record.word);
  const std::vector<std::string> reportingList = cli::reportingCommands();
  std::set<std::string> reporting(reportingList.begin(), reportingList.end());
  std::set<std::string> batching = running;
  batching.insert({"info", "show"});

  EXPECT_EQ(schemaCommands(schema, "runReport"), running);
  reporting.insert("null");  // a failure before any command was named
  EXPECT_EQ(schemaCommands(schema, "failureReport"), reporting);
  EXPECT_EQ(schemaCommands(schema, "batchSummary"), batching);
}

}  // namespace
