// The command line as a person meets it: its version, each command's help
// and worked example, mistyped commands, point ranges, the order of
// arguments, and a module file named without a folder.
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using clitest::quoted;
using mesh::typeCode;
namespace fs = std::filesystem;

enum Exit { success = 0, usage = 2, moduleError = 4 };

const std::string armObject = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
const std::string armLwo3Object = BRACKWEN_SOURCE_DIR "/examples/arm-lwo3.lwo";  // the same object as LWO3
const std::vector<std::string> commandNames = {"info",  "servers", "run",   "falloff",  "transfer", "normalize", "mirror",
                                               "limit", "prune",   "smooth", "quantize", "show",     "help"};

class CommandLineUse : public clitest::Workspace {
 protected:
  // brackwen in a folder of the test's choosing, with environment assignments before it.
  Outcome runIn(const fs::path& folder, const std::string& environment, const std::vector<std::string>& arguments) const {
    std::string command = "cd " + quoted(folder.string()) + " && " + environment + " " + quoted(BRACKWEN_CLI_FILE);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    return shell(command);
  }
  Outcome shell(std::string command) const {
    command += " >" + quoted(path("stdout").string()) + " 2>" + quoted(path("stderr").string()) + " </dev/null";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, clitest::readText(path("stdout")), clitest::readText(path("stderr"))};
  }
  // The points of map that hold a value.
  static std::set<std::uint32_t> pointsOf(const fs::path& file, mesh::TypeCode type, const std::string& name) {
    const lwo::LoadedObject loaded = lwo::readObject(file.string());
    const mesh::VertexMap* map = loaded.object.findMap(type, name);
    std::set<std::uint32_t> points;
    if (map != nullptr) map->forEachPointValue([&](std::uint32_t p, const float*) { points.insert(p); });
    return points;
  }
};

TEST_F(CommandLineUse, TellsItsVersion) {
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, success) << version.err;
  EXPECT_EQ(version.out, "brackwen " BRACKWEN_VERSION "\n");
}

TEST_F(CommandLineUse, HelpOfEachCommandAsItsOwnHelpWithAWorkedExample) {
  for (const std::string& name : commandNames) {
    SCOPED_TRACE(name);
    Outcome help = run({"help", name});
    ASSERT_EQ(help.status, success) << help.err;
    Outcome own = run({name, "--help"});
    EXPECT_EQ(own.status, success) << own.err;
    EXPECT_EQ(help.out, own.out);
    EXPECT_NE(help.out.find("Usage: brackwen " + name), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Example, in a folder with a copy of the project's examples/arm.lwo (or of "
                            "examples/arm-lwo3.lwo, the same\nobject as LWO3, named arm.lwo):\n  $ brackwen " + name),
              std::string::npos) << help.out;
  }
  Outcome whole = run({"help"});
  EXPECT_EQ(whole.status, success) << whole.err;
  EXPECT_EQ(whole.out, run({"--help"}).out);
  for (const std::string& name : commandNames) EXPECT_NE(whole.out.find("\n  " + name + " "), std::string::npos) << name;
}

// Every example runs as printed, in a folder holding the project's example object as arm.lwo, in
// either format; an object it writes keeps that format.
TEST_F(CommandLineUse, EveryWorkedExampleRunsAsPrintedOnTheExampleInBothFormats) {
  const std::pair<std::string, lwo::Format> exampleFiles[] = {{armObject, lwo::Format::lwo2},
                                                             {armLwo3Object, lwo::Format::lwo3}};
  const std::string prompt = "  $ brackwen ";
  std::size_t examples = 0;
  for (const std::string& name : commandNames) {
    const std::string help = run({"help", name}).out;
    for (std::size_t at = help.find(prompt); at != std::string::npos; at = help.find(prompt, at + 1)) {
      const std::string line = help.substr(at + prompt.size(), help.find('\n', at) - at - prompt.size());
      ++examples;
      for (const auto& [example, format] : exampleFiles) {
        SCOPED_TRACE(line + " on " + example);
        fs::path folder = path("example-" + std::to_string(examples) + "-" + lwo::formatName(format));
        fs::create_directories(folder);
        fs::copy_file(example, folder / "arm.lwo");
        // The arm and sleeve of transfer --sample surface's example, the legs and skirt of --inpaint's, in the same format.
        for (const char* other : {"body", "garment", "legs", "skirt"}) {
          const fs::path made = fs::path(BRACKWEN_SOURCE_DIR) / "examples" / (std::string(other) + ".lwo");
          const lwo::LoadedObject loaded = lwo::readObject(made.string());
          const std::vector<std::uint8_t> bytes = lwo::writeNewObject(loaded.object, {{"Skin"}, {}}, {format});
          std::ofstream(folder / (std::string(other) + ".lwo"), std::ios::binary)
              .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // In braces, so that the line's own redirections stand before the test's.
        Outcome ran = shell("cd " + quoted(folder.string()) + " && { " + quoted(BRACKWEN_CLI_FILE) + " " + line + "; }");
        EXPECT_EQ(ran.status, success) << ran.out << ran.err;
        if (line.find(" -o ") == std::string::npos) continue;
        std::string output = line.substr(line.find(" -o ") + 4);
        output = output.substr(0, output.find(' '));
        if (output == "-") {  // to standard output, redirected to a file
          ASSERT_NE(line.find(" > "), std::string::npos) << line;
          output = line.substr(line.find(" > ") + 3);
          output = output.substr(0, output.find(' '));
          EXPECT_TRUE(ran.out.empty()) << "the report goes to standard error";
        }
        ASSERT_TRUE(fs::is_regular_file(folder / output)) << ran.out;
        if (output.ends_with(".lwo")) {
          EXPECT_EQ(lwo::readObject((folder / output).string()).file.format, format);
        }
      }
    }
  }
  EXPECT_GE(examples, commandNames.size());
}

TEST_F(CommandLineUse, TheModelerEmulationOptionsHaveAHelpGroupOfTheirOwn) {
  for (const std::string name : {"run", "falloff", "transfer", "normalize"}) {
    SCOPED_TRACE(name);
    const std::string help = run({name, "--help"}).out;
    const std::size_t group = help.find("\nModeler emulation:\n");
    ASSERT_NE(group, std::string::npos) << help;
    EXPECT_GT(help.find("--host-build"), group) << help;
    EXPECT_GT(help.find("--host-major"), group) << help;
    EXPECT_LT(help.find("--fg"), group) << "the everyday options come first\n" << help;
    EXPECT_LT(help.find("--select"), group) << help;
  }
}

TEST_F(CommandLineUse, AMistypedCommandGetsTheNearestOne) {
  struct Case {
    std::vector<std::string> arguments;
    const char* told;  // nullptr: no command is near
  };
  const std::vector<Case> cases = {
      {{"tranfer", armObject}, "\"tranfer\" is not a command; did you mean \"transfer\"?"},
      {{"Normalise", armObject, "--choose", "all"}, "did you mean \"normalize\"?"},
      {{"shwo", armObject}, "did you mean \"show\"?"},
      {{"inf", armObject}, "did you mean \"info\"?"},
      {{"trans", armObject}, "did you mean \"transfer\"?"},
      {{"--module", "./Brackwen.p", "fallof", armObject}, "did you mean \"falloff\"?"},
      {{"help", "tarnsfer"}, "did you mean \"transfer\"?"},
      {{"SetWgtByDist", armObject}, "the module's command SetWgtByDist runs as \"brackwen falloff\""},
      {{"paint", armObject}, nullptr},
      {{"help", "paint"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    Outcome mistyped = run(c.arguments);
    EXPECT_EQ(mistyped.status, usage) << mistyped.err;
    EXPECT_EQ(mistyped.out, "");
    if (c.told != nullptr) EXPECT_NE(mistyped.err.find(c.told), std::string::npos) << mistyped.err;
    else EXPECT_EQ(mistyped.err.find("did you mean"), std::string::npos) << mistyped.err;
    EXPECT_NE(mistyped.err.find("the commands are info, servers, run, falloff, transfer, normalize, mirror, limit, "
                                "prune, smooth, quantize, show, help"),
              std::string::npos) << mistyped.err;
  }
  Outcome none = run({});
  EXPECT_EQ(none.status, usage);
  EXPECT_NE(none.err.find("name a command: info, servers, run"), std::string::npos) << none.err;
}

TEST_F(CommandLineUse, AMistypedOptionGetsTheNearestOne) {
  struct Case {
    std::vector<std::string> arguments;
    const char* told;  // nullptr: no option is near
  };
  const std::vector<Case> cases = {
      {{"transfer", armObject, "--choise", "all"}, "did you mean --choose?"},
      {{"falloff", armObject, "--wieght-map=W"}, "did you mean --weight-map?"},
      {{"normalize", armObject, "--in-plac"}, "did you mean --in-place?"},
      {{"falloff", armObject, "--modul", "x.p"}, "did you mean --module?"},
      {{"show", armObject, "--veiw", "top", "--map", "weight:Shoulder", "-o", "x.png"}, "did you mean --view?"},
      {{"falloff", armObject, "--zzzzzz"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[2]);
    Outcome mistyped = run(c.arguments);
    EXPECT_EQ(mistyped.status, usage) << mistyped.err;
    EXPECT_NE(mistyped.err.find(c.arguments[2]), std::string::npos) << mistyped.err;
    if (c.told != nullptr) EXPECT_NE(mistyped.err.find(c.told), std::string::npos) << mistyped.err;
    else EXPECT_EQ(mistyped.err.find("did you mean"), std::string::npos) << mistyped.err;
  }
}

// The option parser's failures in our own words: the command, the option, what it takes, and the
// error code the parser's failure has always had.
TEST_F(CommandLineUse, ParserFailuresNameTheCommandTheOptionAndWhatItTakes) {
  const std::string png = path("out.png").string();
  struct Case {
    std::vector<std::string> arguments;
    const char* told;  // after "brackwen COMMAND: "
    const char* code;
  };
  const Case cases[] = {
      {{"transfer"}, "the object is missing (object: the LWO2 or LWO3 objects", "usage.missing"},
      {{"run"}, "the server is missing (server: the server's name, e.g. SetWgtByDist)", "usage.missing"},
      {{"show", armObject, "-o", png}, "--map is missing (--map: the map: KIND:NAME", "usage.missing"},
      {{"transfer", armObject, "--tolerance", "abc"}, "--tolerance abc: expected a number (--tolerance: pair a selected",
       "usage.bad-value"},
      {{"show", armObject, "--map", "uv:UV", "--view", "sideways", "-o", png},
       "--view sideways: expected one of front, back, top, bottom, left, right, persp", "usage.bad-value"},
      {{"falloff", armObject, "--host-build", "5000"}, "--host-build 5000: expected a number from 0 to 4095",
       "usage.bad-value"},
      {{"falloff", armObject, "--host-services", "oldest"}, "--host-services oldest: expected one of newest, old",
       "usage.bad-value"},
      {{"transfer", armObject, "--fg"}, "--fg needs a value (--fg: foreground layers", "usage.missing"},
      {{"transfer", armObject, "-o", "x.lwo", "--in-place"}, "--output and --in-place do not go together: give one",
       "usage.conflict"},
      {{"info", armObject, "--host-build", "5"}, "--host-build is no option of info (brackwen help info lists them)",
       "usage.unknown-option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const Outcome text = run(c.arguments);
    EXPECT_EQ(text.status, usage) << text.err;
    EXPECT_TRUE(text.err.starts_with("brackwen " + c.arguments[0] + ": " + c.told)) << text.err;
    EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << "one line\n" << text.err;
    std::vector<std::string> json = c.arguments;
    json.insert(json.begin() + 1, "--json");
    const nlohmann::json report = nlohmann::json::parse(run(json).out);
    EXPECT_EQ(report["errorCode"], c.code);
    EXPECT_TRUE(report["error"].get<std::string>().starts_with(c.told)) << report["error"];
  }
}

// As Windows programs take them, /? and -? are help: the program's, or the command's they follow.
TEST_F(CommandLineUse, SlashQuestionMarkAndDashQuestionMarkAreHelp) {
  for (const char* asked : {"/?", "-?"}) {
    SCOPED_TRACE(asked);
    for (const std::vector<std::string>& before : {std::vector<std::string>{}, std::vector<std::string>{"transfer"},
                                                   std::vector<std::string>{"show", armObject}}) {
      std::vector<std::string> arguments = before, help = before;
      arguments.push_back(asked);
      help.push_back("--help");
      const Outcome shown = run(arguments);
      EXPECT_EQ(shown.status, success) << shown.err;
      EXPECT_EQ(shown.out, run(help).out);
      EXPECT_NE(shown.out.find("Usage: brackwen"), std::string::npos) << shown.out;
    }
  }
}

// Point numbers as in the file; layer 2 of the example holds points 12 to 23.
TEST_F(CommandLineUse, SelectsPointsByNumbersAndRanges) {
  struct Case {
    std::string points;
    std::set<std::uint32_t> selected;  // empty: refused
    const char* told = "";
  };
  const std::vector<Case> cases = {
      {"12-15", {12, 13, 14, 15}},
      {"12-13,20,22-23", {12, 13, 20, 22, 23}},
      {"14,12-14,13", {12, 13, 14}},
      {"23-23,12,17", {12, 17, 23}},
      {"4294967308", {}, "4294967308 is past the largest point number, 4294967295"},
      {"12,4294967296-4294967297", {}, "4294967296 is past the largest point number"},
      {"12-99999999999999999999999", {}, "99999999999999999999999 is past the largest point number"},
      {"15-12", {}, "the range 15-12 runs downward"},
      {"12-40", {}, "point 24 is not a point of the foreground layers; they hold points 12-23"},
      {"0-4294967295", {}, "point 0 is not a point of the foreground layers"},
      {"13,4294967295", {}, "point 4294967295 is not a point of the foreground layers"},
      {"12-", {}, "expected point numbers from 0 and ranges, like 12-15,20"},
      {"-3", {}, "expected point numbers"},
      {"12-13-14", {}, "expected point numbers"},
      {"12,,13", {}, "expected point numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    fs::remove(path("out.lwo"));
    Outcome falloff = run({"falloff", armObject, "--fg", "2", "--select", "points:" + c.points, "--weight-map",
                           "Falloff", "-o", path("out.lwo").string()});
    if (c.selected.empty()) {
      EXPECT_EQ(falloff.status, usage) << falloff.out << falloff.err;
      EXPECT_NE(falloff.err.find(c.told), std::string::npos) << falloff.err;
      EXPECT_FALSE(fs::exists(path("out.lwo")));
    } else {
      ASSERT_EQ(falloff.status, success) << falloff.out << falloff.err;
      EXPECT_EQ(pointsOf(path("out.lwo"), typeCode("WGHT"), "Falloff"), c.selected);
    }
  }
}

// An empty word where a number or a list of numbers belongs is a usage error
// naming the option, never taken as none (no tolerance, the default layers).
TEST_F(CommandLineUse, AnEmptyNumberIsAUsageErrorNamingTheOption) {
  const std::string png = path("out.png").string(), out = path("out.lwo").string();
  struct Case {
    std::vector<std::string> arguments;  // "" where the empty word goes
    const char* option;
  };
  const Case cases[] = {
      {{"transfer", armObject, "--fg", "2", "--bg", "1", "--choose", "all", "--tolerance", "", "-o", out}, "--tolerance"},
      {{"transfer", armObject, "--fg", "2", "--bg", "1", "--choose", "all", "--tolerance", " ", "-o", out}, "--tolerance"},
      {{"transfer", armObject, "--fg", "2", "--bg", "1", "--choose", "all", "--sample", "surface", "--max-distance", "",
        "-o", out},
       "--max-distance"},
      {{"falloff", armObject, "--weight-map", "W", "--host-build", "", "-o", out}, "--host-build"},
      {{"falloff", armObject, "--weight-map", "W", "--host-major", "", "-o", out}, "--host-major"},
      {{"falloff", armObject, "--weight-map", "W", "--fg", "", "-o", out}, "--fg"},
      {{"transfer", armObject, "--fg", "2", "--bg", "", "--choose", "all", "-o", out}, "--bg"},
      {{"transfer", armObject, "--fg", "2", "--from", armObject, "--from-layers", "", "--choose", "all", "-o", out},
       "--from-layers"},
      {{"info", armObject, "--layer", ""}, "--layer"},
      {{"show", armObject, "--map", "weight:Shoulder", "--fg", "", "-o", png}, "--fg"},
      {{"show", armObject, "--map", "weight:Shoulder", "--size", "", "-o", png}, "--size"},
      {{"show", armObject, "--map", "weight:Shoulder", "--compare", armObject, "--compare-fg", "", "-o", png},
       "--compare-fg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.option);
    Outcome run = this->run(c.arguments);
    EXPECT_EQ(run.status, usage) << run.out << run.err;
    EXPECT_TRUE(run.err.starts_with("brackwen " + c.arguments[0] + ": " + c.option + " is empty; expected ")) << run.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(png));
  }
}

TEST_F(CommandLineUse, TheObjectMayFollowAChoice) {
  const std::vector<std::string> tail = {"--fg", "2", "--bg", "1", "-o", path("out.lwo").string()};
  for (const std::vector<std::string>& head :
       {std::vector<std::string>{"transfer", "--choose", "morph:Bulge", armObject},
        std::vector<std::string>{"transfer", "--choose", "morph:Bulge", "--choose", "weight:Elbow", armObject},
        std::vector<std::string>{"transfer", armObject, "--choose", "morph:Bulge", "--choose", "weight:Elbow"}}) {
    SCOPED_TRACE(head[2] + " " + head[3]);
    fs::remove(path("out.lwo"));
    std::vector<std::string> arguments = head;
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    Outcome transfer = run(arguments);
    ASSERT_EQ(transfer.status, success) << transfer.out << transfer.err;
    EXPECT_NE(transfer.out.find("MORF \"Bulge\": 4 points set"), std::string::npos) << transfer.out;
    EXPECT_EQ(pointsOf(path("out.lwo"), typeCode("MORF"), "Bulge").size(), 8u);
    EXPECT_EQ(transfer.out.find("WGHT \"Shoulder\""), std::string::npos) << "only what was chosen\n" << transfer.out;
  }
  // Two maps after one --choose: the second takes the object's place.
  fs::copy_file(armObject, path("arm.lwo"));
  const std::string before = clitest::readText(path("arm.lwo"));
  Outcome twoMaps = run({"normalize", "--choose", "weight:Shoulder", "weight:Elbow", path("arm.lwo").string(), "--in-place"});
  EXPECT_EQ(twoMaps.status, usage) << twoMaps.out;
  EXPECT_NE(twoMaps.err.find("each --choose names one map: --choose weight:A --choose uv:B"), std::string::npos)
      << twoMaps.err;
  EXPECT_EQ(clitest::readText(path("arm.lwo")), before);
}

// A name without a folder is the file in the current folder, as with any other file the command line takes.
TEST_F(CommandLineUse, AModuleNamedWithoutAFolderIsTheOneInTheCurrentFolder) {
  const fs::path module = fs::path(BRACKWEN_CLI_FILE).parent_path() / "Brackwen.p";
  fs::create_directories(path("here"));
  fs::create_directories(path("elsewhere"));
  fs::copy_file(module, path("here/Brackwen.p"));
  fs::copy_file(module, path("elsewhere/Brackwen.p"));
  const std::string searchPath = "LD_LIBRARY_PATH=" + quoted(path("elsewhere").string());
  struct Case {
    const char* folder;
    std::vector<std::string> arguments;
    int status;
  };
  for (const Case& c : {Case{"here", {"--module", "Brackwen.p", "servers"}, success},
                        Case{"here", {"servers", "--module", "Brackwen.p"}, success},
                        Case{"", {"--module", "Brackwen.p", "servers"}, moduleError},
                        Case{"", {"falloff", armObject, "--module", "Brackwen.p", "--weight-map", "W"}, moduleError}}) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.arguments.front());
    Outcome ran = runIn(path(c.folder), searchPath, c.arguments);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    if (c.status == moduleError)
      EXPECT_NE(ran.err.find("cannot load the module file Brackwen.p"), std::string::npos) << ran.err;
    else
      EXPECT_NE(ran.out.find("CommandSequence  Brackwen\n"), std::string::npos) << ran.out;
  }
}

}  // namespace
