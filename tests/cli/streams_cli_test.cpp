// "-" as the object (standard input) and as -o (standard output), run as a
// pipeline runs them: what every command reads and writes through the
// streams is what it reads and writes through files, and standard output
// carries the written bytes alone.
#include <cctype>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/json_schema_check.h"

namespace {

namespace fs = std::filesystem;
using clitest::Outcome;

const std::string example = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm.lwo";
const std::string exampleLwo3 = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm-lwo3.lwo";

class Streams : public clitest::Workspace {
 protected:
  // arguments with "OBJECT" as object (a path, or "-" fed from it), "FROM" as the --from object, "OUT" as
  // the result (a file, or "-").
  static std::vector<std::string> filled(std::vector<std::string> arguments, const std::string& object,
                                         const std::string& from, const std::string& out) {
    for (std::string& argument : arguments) {
      if (argument == "OBJECT") argument = object;
      if (argument == "FROM") argument = from;
      if (argument == "OUT") argument = out;
    }
    return arguments;
  }

  const clitest::SchemaCheck shape_ = clitest::documentedReportShape();
};

// A JSON report without the fields that name the files, which differ between a file and a stream by design.
nlohmann::json withoutPaths(const std::string& text) {
  nlohmann::json report = nlohmann::json::parse(text);
  for (const char* field : {"object", "written"}) report.erase(field);
  if (report.contains("layers") && report["layers"].is_object()) report["layers"].erase("backgroundObject");
  return report;
}

struct StreamCase {
  const char* what;
  std::vector<std::string> arguments;  // OBJECT, FROM and OUT as Streams::filled says
  const char* extension = ".lwo";      // of the result OUT names
};

void PrintTo(const StreamCase& streamCase, std::ostream* out) { *out << streamCase.what; }

std::string testName(const char* what) {
  std::string name;
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

const StreamCase streamCases[] = {
    {"info", {"info", "OBJECT", "--layer", "2", "--values"}, nullptr},
    {"info as JSON", {"info", "OBJECT", "--json"}, nullptr},
    {"transfer", {"transfer", "OBJECT", "--fg", "2", "--bg", "1", "--choose", "all", "-o", "OUT"}},
    {"transfer as JSON", {"transfer", "OBJECT", "--fg", "2", "--bg", "1", "--choose", "weight:*", "-o", "OUT", "--json"}},
    {"transfer from another object", {"transfer", "OBJECT", "--fg", "2", "--from", "FROM", "--from-layers", "1", "--choose", "all", "-o", "OUT"}},
    {"normalize", {"normalize", "OBJECT", "--fg", "2", "--choose", "weight:Shoulder", "-o", "OUT"}},
    {"falloff", {"falloff", "OBJECT", "--weight-map", "Falloff", "--select", "set:Top Ring", "-o", "OUT", "--json"}},
    {"run", {"run", "SetWgtByDist", "OBJECT", "--fg", "2", "--select", "points:12-15", "--weight-map", "W", "--arg", "SQRT", "-o", "OUT"}},
    {"show", {"show", "OBJECT", "--map", "weight:Shoulder", "--size", "96x64", "-o", "OUT"}, ".png"},
};

class EveryCommandStreams : public Streams, public ::testing::WithParamInterface<StreamCase> {};

// The object from standard input, redirected from a file or through a pipe,
// and the result to standard output: the same report and the same bytes as
// from and to files, in LWO2 and LWO3 alike. The --from object is the one
// read from standard input where a case has one.
TEST_P(EveryCommandStreams, AsFromAndToFiles) {
  const StreamCase& given = GetParam();
  const bool writes = given.extension != nullptr;
  const bool json = std::find(given.arguments.begin(), given.arguments.end(), "--json") != given.arguments.end();
  const bool hasFrom = std::find(given.arguments.begin(), given.arguments.end(), "FROM") != given.arguments.end();
  for (const std::string& object : {example, exampleLwo3}) {
    SCOPED_TRACE(object);
    const std::string fileResult = path(std::string("file") + (writes ? given.extension : "")).string();
    const Outcome files = run(filled(given.arguments, object, example, fileResult));
    ASSERT_EQ(files.status, 0) << files.err << files.out;
    for (bool piped : {false, true}) {
      for (bool fromStream : hasFrom ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        SCOPED_TRACE(std::string(piped ? "piped" : "redirected") + (fromStream ? ", --from -" : ""));
        // From standard input: the target, or with --from - the source (the target a file then).
        const std::string fed = fromStream ? example : object;
        const std::vector<std::string> arguments =
            filled(given.arguments, fromStream ? object : "-", fromStream ? "-" : example, writes ? "-" : "");
        const Outcome streams = runFed(arguments, fed, piped);
        ASSERT_EQ(streams.status, 0) << streams.err;
        if (!writes) {
          if (json)
            EXPECT_EQ(withoutPaths(streams.out), withoutPaths(files.out));
          else
            EXPECT_EQ(streams.out, files.out);
          continue;
        }
        EXPECT_EQ(streams.out, clitest::readText(fileResult)) << "standard output holds the written bytes alone";
        if (json) {
          // The report on standard error, as its last line: one JSON document, in shape.
          const std::string last = streams.err.substr(streams.err.rfind('\n', streams.err.size() - 2) + 1);
          const nlohmann::json report = nlohmann::json::parse(last);
          EXPECT_EQ(clitest::shapeErrors(shape_, report), "") << report.dump(2);
          EXPECT_EQ(report["written"], "-");
          EXPECT_EQ(report["object"], fromStream ? object : "-");
          EXPECT_EQ(withoutPaths(last), withoutPaths(files.out));
        } else {
          EXPECT_NE(streams.err.find(given.extension == std::string(".png") ? "wrote the picture to standard output"
                                                                            : "wrote the result to standard output"),
                    std::string::npos)
              << streams.err;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommandStreams, ::testing::ValuesIn(streamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& param) { return testName(param.param.what); });

// A pipeline of runs, each reading the one before from standard input: the
// same file as the runs on files in turn.
TEST_F(Streams, APipelineOfRunsGivesWhatTheRunsOnFilesGive) {
  const std::vector<std::string> transfer = {"transfer", "OBJECT", "--fg", "2", "--bg", "1", "--choose", "all", "-o", "OUT", "-q"};
  const std::vector<std::string> falloff = {"falloff", "OBJECT", "--fg", "2", "--weight-map", "Falloff", "--select",
                                            "points:12-17", "-o", "OUT", "-q"};
  ASSERT_EQ(run(filled(transfer, example, "", path("step.lwo").string())).status, 0);
  ASSERT_EQ(run(filled(falloff, path("step.lwo").string(), "", path("files.lwo").string())).status, 0);

  std::string pipeline = clitest::quoted(BRACKWEN_CLI_FILE);
  for (const std::string& word : filled(transfer, "-", "", "-")) pipeline += " " + clitest::quoted(word);
  pipeline += " <" + clitest::quoted(example) + " | " + clitest::quoted(BRACKWEN_CLI_FILE);
  for (const std::string& word : filled(falloff, "-", "", "-")) pipeline += " " + clitest::quoted(word);
  pipeline += " >" + clitest::quoted(path("piped.lwo").string()) + " 2>/dev/null";
  ASSERT_EQ(std::system(pipeline.c_str()), 0);
  EXPECT_EQ(clitest::readText(path("piped.lwo")), clitest::readText(path("files.lwo")));
}

// A run that writes nothing writes nothing to standard output either: a stopped command, an unchanged object, a failure.
TEST_F(Streams, NothingWrittenLeavesStandardOutputEmpty) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* told;
  };
  const Case cases[] = {
      {{"falloff", "-", "--fg", "2", "--weight-map", "Falloff", "--select", "points:12,13", "-o", "-"}, 1, "nothing written"},
      {{"normalize", "-", "--fg", "1", "--choose", "weight:Shoulder", "--choose", "weight:Elbow", "-o", "-"}, 0,
       "nothing changed; nothing written"},
      {{"transfer", "-", "--fg", "2", "--bg", "1", "--choose", "weight:Leg", "-o", "-", "--json"}, 2, "\"map.unknown\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Outcome ran = runFed(c.arguments, example, true);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_EQ(ran.out, "") << "standard output carries a written object or nothing";
    EXPECT_NE(ran.err.find(c.told), std::string::npos) << ran.err;
  }
}

// What standard input holds is judged as a file's bytes are, under its own name.
TEST_F(Streams, StandardInputIsJudgedAsAFileIs) {
  const std::string whole = clitest::readText(example);
  std::ofstream(path("cut.lwo"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::ofstream(path("text.lwo"), std::ios::binary) << "not an object\n";
  std::ofstream(path("empty.lwo"), std::ios::binary);
  // A FORM header that gives the object 4 GiB: refused on its first 12 bytes, as a pipe is.
  std::ofstream(path("huge.lwo"), std::ios::binary) << std::string("FORM\xff\xff\xff\xf0LWO2", 12);
  struct Case {
    const char* input;
    const char* code;
    const char* text;
  };
  for (const Case& c : {Case{"cut.lwo", "object.damaged", "standard input: "},
                        Case{"text.lwo", "object.not-lwo", "standard input: not an LWO2 or LWO3 object"},
                        Case{"empty.lwo", "object.not-lwo", "standard input: "},
                        Case{"huge.lwo", "object.too-large", "standard input: is not a regular file, and its FORM header"}}) {
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.input) + (piped ? " piped" : " redirected"));
      const Outcome ran = runFed({"info", "-", "--json"}, path(c.input), piped);
      EXPECT_EQ(ran.status, 3);
      const nlohmann::json report = nlohmann::json::parse(ran.out);
      EXPECT_EQ(report["errorCode"], c.code);
      EXPECT_EQ(report["object"], "-");
      EXPECT_NE(ran.err.find(c.text), std::string::npos) << ran.err;
    }
  }
}

// What "-" cannot mean is refused before anything is read or written.
TEST_F(Streams, RefusesWhatStandardStreamsCannotCarry) {
  fs::copy_file(example, path("a.lwo"));
  fs::copy_file(example, path("b.lwo"));
  const std::string a = path("a.lwo").string(), b = path("b.lwo").string();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"the object and --from both", {"transfer", "-", "--from", "-", "--choose", "all", "-o", "-"}, "both \"-\""},
      {"in place", {"normalize", "-", "--choose", "all", "--in-place"}, "--in-place replaces the object's file"},
      {"several objects to one stream", {"normalize", a, b, "--choose", "all", "-o", "-"}, "-o - names one stream"},
      {"standard input twice", {"info", "-", "-"}, "\"-\" is given twice"},
      {"standard input into a folder", {"normalize", a, "-", "--choose", "all", "-o", dir_.string() + "/"},
       "has no file name to name its result after"},
      {"show's two objects both", {"show", "-", "--compare", "-", "--map", "weight:Shoulder", "-o", "-"}, "both \"-\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--json");
    const Outcome ran = runFed(arguments, example, true);
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_NE(ran.err.find(c.text), std::string::npos) << ran.err;
    // The report goes to standard error when -o - keeps standard output for the object.
    const auto output = std::find(c.arguments.begin(), c.arguments.end(), "-o");
    const bool toStream = output != c.arguments.end() && *std::next(output) == "-";
    const std::string report = toStream ? ran.err.substr(ran.err.rfind('\n', ran.err.size() - 2) + 1) : ran.out;
    EXPECT_EQ(nlohmann::json::parse(report)["errorCode"], "usage.conflict") << report;
    if (toStream) {
      EXPECT_EQ(ran.out, "");
    }
  }
  EXPECT_EQ(clitest::readText(path("a.lwo")), clitest::readText(example));
  EXPECT_FALSE(fs::exists(path("-")));
}

// Binary bytes are not shown on a terminal, and an object is not typed in on one: exit 2, usage.terminal.
TEST_F(Streams, RefusesATerminalAsTheStream) {
  fs::copy_file(example, path("a.lwo"));
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* text;
  };
  for (const Case& c : {Case{"a result", {"transfer", path("a.lwo").string(), "--bg", "1", "--fg", "2", "--choose", "all", "-o", "-", "--json"}, "standard output, which is a terminal"},
                        Case{"a picture", {"show", path("a.lwo").string(), "--map", "weight:Shoulder", "-o", "-"}, "standard output, which is a terminal"},
                        Case{"an object read", {"info", "-"}, "standard input, which is a terminal"},
                        Case{"a source read", {"transfer", path("a.lwo").string(), "--from", "-", "--choose", "all"}, "standard input, which is a terminal"}}) {
    SCOPED_TRACE(c.what);
    clitest::TerminalRun run(c.arguments);
    ASSERT_TRUE(run.waitFor(c.text)) << run.shown();
    EXPECT_EQ(run.finish(), 2) << run.shown();
    EXPECT_EQ(run.shown().find("FORM"), std::string::npos) << "no object's bytes on the terminal";
  }
  EXPECT_EQ(clitest::readText(path("a.lwo")), clitest::readText(example));
}

}  // namespace

namespace {

// A report that does not reach its stream, closed or full, is a failure told on the other stream;
// a reader that stops early ends the run by SIGPIPE, as it ends cat.
TEST_F(Streams, AReportThatIsLostIsExitThreeToldOnTheOtherStream) {
  fs::copy_file(example, path("a.lwo"));
  fs::copy_file(example, path("b.lwo"));
  const std::string a = clitest::quoted(path("a.lwo").string()), b = clitest::quoted(path("b.lwo").string());
  const std::string lostOut = "brackwen: cannot write the report to standard output: ";
  const std::string lostErr = "brackwen: cannot write the messages to standard error: ";
  struct Case {
    std::string arguments;  // after the program, with the shell's redirections
    int status;
    std::string out, err;  // what each stream holds at its end; "*": anything but empty
  };
  const Case cases[] = {
      {"info " + a + " >&-", 3, "", lostOut + "Bad file descriptor\n"},
      {"info " + a + " --json >/dev/full", 3, "", lostOut + "No space left on device\n"},
      {"servers >&-", 3, "", lostOut + "Bad file descriptor\n"},
      {"transfer " + a + " --fg 2 --bg 1 --choose all --json >/dev/full", 3, "", lostOut + "No space left on device\n"},
      {"info " + a + " " + b + " >/dev/full", 3, "", lostOut + "No space left on device\n"},
      {"info " + a + " nothere.lwo 2>&-", 3, "*", ""},
      // Nothing written to a closed stream loses nothing.
      {"info " + a + " 2>&-", 0, "*", ""},
      {"normalize " + a + " --fg 2 --choose all -o " + clitest::quoted(path("c.lwo").string()) + " >&-", 3, "",
       lostOut + "Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string out = path("stdout").string(), err = path("stderr").string();
    fs::remove(out);
    fs::remove(err);
    // The streams the case does not redirect go to files.
    std::string line = clitest::quoted(BRACKWEN_CLI_FILE) + " " + c.arguments;
    if (c.arguments.find(" >") == std::string::npos) line += " >" + clitest::quoted(out);
    if (c.arguments.find(" 2>") == std::string::npos) line += " 2>" + clitest::quoted(err);
    const int raw = std::system(("cd " + clitest::quoted(dir_.string()) + " && " + line + " </dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    const std::string shownOut = clitest::readText(out), shownErr = clitest::readText(err);
    if (c.out == "*") {
      EXPECT_NE(shownOut, "");
    } else {
      EXPECT_EQ(shownOut, c.out);
    }
    EXPECT_EQ(shownErr, c.err);
    if (c.status == 3 && c.err.empty()) {
      EXPECT_TRUE(shownOut.ends_with(lostErr + "Bad file descriptor\n")) << shownOut;
    }
  }
  // A closed standard output is no number for a file the run opens: the result holds the object alone.
  EXPECT_EQ(lwo::readObject(path("c.lwo").string()).object.points.size(), 24u);

  mesh::Object many;
  many.layers.push_back({0, 0, {}, "Many", std::nullopt});
  mesh::VertexMap& weight = many.addMap(mesh::typeCode("WGHT"), "Weight", 1);
  for (std::uint32_t i = 0; i < 20000; ++i) {
    many.points.push_back({{double(i), 0, 0}, 0, false});
    const float value = 0.5f;
    weight.set(i, &value);
  }
  const std::string manyFile = clitest::quoted(save("many.lwo", many).string());
  const std::string piped = clitest::quoted(BRACKWEN_CLI_FILE) + " info " + manyFile + " --values 2>" +
                            clitest::quoted(path("stderr").string()) + " | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}";
  const int raw = std::system(("bash -c " + clitest::quoted(piped)).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGPIPE);
  EXPECT_EQ(clitest::readText(path("stderr")), "");
}

}  // namespace
