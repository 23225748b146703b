// Several objects in one call, as a pipeline script over a folder runs
// them: each object's result is what a call of its own gives, whatever the
// number of jobs; one that fails stops none of the others; the summary tells
// each; the exit status is the worst.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench/realistic_objects.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/json_schema_check.h"

namespace {

namespace fs = std::filesystem;
using clitest::Outcome;

// The tests copy these examples into their workspace or read them, and hand the commands the
// copies, so that no run writes into the source tree.
const std::string example = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm.lwo";
const std::string exampleLwo3 = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm-lwo3.lwo";

// Takes the head by value, so a list shared by several calls, such as a test's options, stays as
// it was. Calls are nested to put more than two parts together.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The times a batch tells, which alone differ from one run of it to another.
std::string withoutTimes(const std::string& text) {
  // The first pattern fits compact JSON only, with no space after the colon, and takes exponents
  // such as 1e-05 too. The second wants two spaces, exactly three decimals and the line's end, so
  // other numbers in a report stay and are still compared.
  static const std::regex seconds("\"seconds\":[0-9.e+-]+"), table("  [0-9]+\\.[0-9]{3} s\n");
  return std::regex_replace(std::regex_replace(text, seconds, "\"seconds\":T"), table, "  T s\n");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since it would be found at each
// position and the loop would not end.
std::string replacedAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The newline that ends the text adds no empty line, so the size is the number of lines written
// and back() is the last of them.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The helpers write their input into the test's workspace and return the paths as strings, ready
// to be put into an argument list.
class Batch : public clitest::Workspace {
 protected:
  // Targets shuffled each their own way over one realistic source, so that
  // every result differs from the others; the last is cut short.
  std::vector<std::string> targets(std::size_t count) {
    fs::create_directories(path("in"));
    const mesh::Object source = bench::realisticSource(400);
    save("in/source.lwo", source, {{std::string(bench::surfaceName)}, {}});
    std::vector<std::string> names;
    for (std::size_t k = 0; k < count; ++k) {
      const std::string name = "in/target-" + std::to_string(k) + ".lwo";
      // The seed differs with each target, 1000, 1001 and so on, so a result written under another
      // object's name would show in the comparison of the files.
      save(name, bench::shuffledTarget(source, 1000 + k), {{std::string(bench::surfaceName)}, {}});
      names.push_back(path(name).string());
    }
    return names;
  }
  // Realistic objects of every map kind, each of its own size.
  std::vector<std::string> sources(std::size_t count) {
    fs::create_directories(path("in"));
    std::vector<std::string> names;
    for (std::size_t k = 0; k < count; ++k) {
      const std::string name = "in/source-" + std::to_string(k) + ".lwo";
      // The sizes asked for grow by 70: six objects go from 300 to 650.
      save(name, bench::realisticSource(300 + 70 * k), {{std::string(bench::surfaceName)}, {}});
      names.push_back(path(name).string());
    }
    return names;
  }
  // Cuts the last 40 bytes off the example, so the length told in the file's header no longer fits
  // what follows. An output stream makes no folder, so for a name under "in/" targets() or
  // sources() must have run first.
  std::string damaged(const std::string& name) {
    const std::string whole = clitest::readText(example);
    std::ofstream(path(name), std::ios::binary) << whole.substr(0, whole.size() - 40);
    return path(name).string();
  }
  // The closing slash marks the name as a folder for -o; without it the name would read as that of
  // one file. A folder that is there already is no error.
  std::string folder(const std::string& name) {
    fs::create_directories(path(name));
    return path(name).string() + "/";
  }

  // GoogleTest makes a new fixture for each test, so the shape is loaded anew for each and shared
  // by all the checks within one.
  const clitest::SchemaCheck shape_ = clitest::documentedReportShape();
};

// A damaged object among good ones: the good ones are written, each as a
// call of its own writes it; the batch ends with the damaged one's status;
// its message comes under its heading on standard error.
TEST_F(Batch, OneDamagedObjectStopsNoneOfTheOthers) {
  std::vector<std::string> objects = targets(3);
  // The damaged object goes second, with good ones on both sides, so a batch that stopped at it
  // would miss two results. objects[1] below counts on this place.
  objects.insert(objects.begin() + 1, damaged("in/cut.lwo"));
  const std::vector<std::string> options = {"--from", path("in/source.lwo").string(), "--choose", "all", "-q"};
  const Outcome batch = run(joined(joined({"transfer"}, objects), joined(options, {"-o", folder("out")})));
  EXPECT_EQ(batch.status, 3) << batch.err;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string name = "target-" + std::to_string(k) + ".lwo";
    // The single call writes to the workspace's top folder, apart from "in" and "out", so the two
    // results can be compared side by side.
    const Outcome alone = run(joined({"transfer", path("in/" + name).string()}, joined(options, {"-o", path(name).string()})));
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(clitest::readText(path("out/" + name)), clitest::readText(path(name))) << name;
    // A report names the file it wrote, which is the one expected difference. The input's path has
    // "in/" before the name, so it does not contain the replaced path and stays as it is.
    const std::string told = replacedAll(alone.out, path(name).string(), path("out/" + name).string());
    EXPECT_NE(batch.out.find("== " + path("in/" + name).string() + " ==\n" + told), std::string::npos)
        << "each report as its own call gives it, under its heading\n" << batch.out;
  }
  // The failed object must leave no file at all, not even a partial one.
  EXPECT_FALSE(fs::exists(path("out/cut.lwo")));
  // The message must follow its heading directly, which also shows that no other object's message
  // came between.
  EXPECT_NE(batch.err.find("== " + objects[1] + " ==\nbrackwen: " + objects[1] + ": "), std::string::npos) << batch.err;
}

// The exit status is the worst of the objects', the highest: 3 over 2 over 1 over 0, whatever their order.
TEST_F(Batch, EndsWithTheWorstStatus) {
  fs::copy_file(example, path("arm.lwo"));
  mesh::Object single;  // one layer: --fg 2 names a layer it has not
  single.layers.push_back({0, 0, {0, 0, 0}, "Only", std::nullopt});
  single.points.push_back({{0, 0, 0}, 0, false});
  save("single.lwo", single);
  const std::string arm = path("arm.lwo").string(), one = path("single.lwo").string(), cut = damaged("cut.lwo");
  // falloff --fg 2 on points 12-14: done on arm.lwo (0); with --select points:12,13 it stops (1).
  struct Case {
    std::vector<std::string> objects;
    std::vector<std::string> select;
    int status;
  };
  // The two orders of arm and one rule out a batch that simply takes the first or the last status:
  // with points:12,13 they give 1 and 2, and both orders must end in 2. The last two cases do the
  // same for 3, put first and then last.
  for (const Case& c : {Case{{arm, arm}, {"points:12-15"}, 0},
                        Case{{arm, arm}, {"points:12,13"}, 1},
                        Case{{arm, one}, {"points:12,13"}, 2},
                        Case{{one, arm}, {"points:12,13"}, 2},
                        Case{{cut, one, arm}, {"points:12-15"}, 3},
                        Case{{arm, one, cut}, {"points:12,13"}, 3}}) {
    SCOPED_TRACE(c.status);
    const Outcome batch = run(joined(joined({"falloff"}, c.objects),
                                     {"--fg", "2", "--weight-map", "Falloff", "--select", c.select.front(), "--json"}));
    EXPECT_EQ(batch.status, c.status) << batch.err;
    const std::vector<std::string> lines = linesOf(batch.out);
    // One line for each object and one for the summary. The check comes before the loop below,
    // which indexes the lines by object.
    ASSERT_EQ(lines.size(), c.objects.size() + 1) << batch.out;
    const nlohmann::json summary = nlohmann::json::parse(lines.back());
    EXPECT_EQ(summary["status"], c.status);
    // The worst is worked out again from the objects' own reports, so the summary's status is held
    // against them and not only against the expected number.
    int worst = 0;
    for (std::size_t k = 0; k < c.objects.size(); ++k) {
      const nlohmann::json report = nlohmann::json::parse(lines[k]);
      EXPECT_EQ(summary["objects"][k]["status"], report["status"]);
      EXPECT_EQ(summary["objects"][k]["object"], c.objects[k]);
      worst = std::max(worst, report["status"].get<int>());
    }
    EXPECT_EQ(worst, c.status);
  }
}

// -j 1, -j 4 and the machine's cores: the same output, byte for byte but the
// times, and the same files; text and JSON alike, for each command that takes objects.
TEST_F(Batch, AnyNumberOfJobsGivesTheSameOutputAndFiles) {
  // Both lists can share the folder "in", since their file names differ. The transfer needs
  // targets that match its source; the other commands get grids of unequal size, so that their
  // runs do not all take equally long.
  std::vector<std::string> shuffled = targets(6), grids = sources(6);
  const std::string cut = damaged("in/cut.lwo");
  // The damaged object stands at different places inside the two lists, so its failure falls among
  // the running jobs and not at an end.
  shuffled.insert(shuffled.begin() + 2, cut);
  grids.insert(grids.begin() + 3, cut);
  const std::string source = path("in/source.lwo").string();
  // A command that writes nothing gets no -o, and its list of files stays empty in each pass.
  struct Case {
    const char* what;
    std::vector<std::string> head, tail;
    bool writes;
  };
  const std::vector<Case> cases = {
      {"transfer", {"transfer"}, {"--from", source, "--choose", "all", "--unmatched-set", "Lost"}, true},
      {"normalize", {"normalize"}, {"--choose", "weight:*"}, true},
      {"falloff", {"falloff"}, {"--weight-map", "Falloff", "--select", "set:Collar", "--squared"}, true},
      {"run", {"run", "SetWgtByDist"}, {"--weight-map", "Falloff", "--select", "set:Collar"}, true},
      {"info", {"info"}, {"--map", "uv:*", "--values"}, false},
      {"show", {"show"}, {"--map", "uv:UV", "--size", "64x48"}, true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& objects = c.head.front() == "transfer" ? shuffled : grids;
    for (const char* form : {"text", "json"}) {
      SCOPED_TRACE(std::string(c.what) + " " + form);
      std::string first, firstErr;
      std::vector<std::string> firstFiles;
      // The pass with one job comes first and is what the others are compared with. The empty list
      // leaves -j out, so the command picks the number of jobs itself.
      for (const std::vector<std::string>& jobs : {std::vector<std::string>{"-j", "1"}, std::vector<std::string>{"-j", "4"},
                                                   std::vector<std::string>{}}) {
        // Each pass has its own folder, named after command, form and jobs, such as
        // "out-showjson4/", with 0 where no -j is given. A file left by an earlier pass thus
        // cannot stand in for one that this pass failed to write.
        const std::string out = c.writes ? folder("out-" + std::string(c.what) + form + std::to_string(jobs.size() ? std::stoi(jobs[1]) : 0)) : "";
        std::vector<std::string> arguments = joined(joined(c.head, objects), c.tail);
        arguments = joined(arguments, jobs);
        arguments = joined(arguments, {"--report", form, "-q"});
        if (c.writes) arguments = joined(arguments, {"-o", out});
        Outcome batch = run(arguments);
        // The damaged object alone brings the status to 3, whatever the number of jobs.
        EXPECT_EQ(batch.status, 3) << batch.err;
        std::string shown = withoutTimes(batch.out);
        // The folder's name differs from pass to pass and appears in the reports, so it is made
        // the same before the comparison.
        if (c.writes) shown = replacedAll(shown, out, "OUT/");
        std::vector<std::string> files;
        if (c.writes)
          for (const std::string& object : objects) {
            fs::path result = fs::path(out) / fs::path(object).filename();
            // show writes a picture, which takes the object's name with another extension.
            if (std::string(c.what) == "show") result.replace_extension(".png");
            // A missing result is kept as a marker, so its place in the list is compared between
            // the passes as well, and the count below can find it.
            files.push_back(fs::exists(result) ? clitest::readText(result) : "(none)");
          }
        // An empty first marks the first pass, which works because a batch prints at least its
        // summary.
        if (first.empty()) {
          first = shown;
          firstErr = batch.err;
          firstFiles = files;
          continue;
        }
        EXPECT_EQ(shown, first);
        // Standard error is compared as it is, without taking out times, so messages must hold
        // nothing that changes from run to run.
        EXPECT_EQ(batch.err, firstErr);
        EXPECT_EQ(files, firstFiles);
      }
      if (c.writes) {
        // Exactly one missing file: this fails both when a good object lost its result and when
        // the damaged one got one. The comparison above could not tell that, as all passes might
        // lack the same file.
        EXPECT_EQ(std::count(firstFiles.begin(), firstFiles.end(), "(none)"), 1) << "all but the damaged one";
      }
    }
  }
}

// Every line of a batch's JSON is a document in the documented shape: the
// objects' reports in order, each naming its object, then the summary.
TEST_F(Batch, JsonLinesKeepTheDocumentedShape) {
  fs::copy_file(example, path("arm.lwo"));
  fs::copy_file(exampleLwo3, path("arm3.lwo"));
  const std::string arm = path("arm.lwo").string(), arm3 = path("arm3.lwo").string(), cut = damaged("cut.lwo");
  // The damaged object stands first, in the middle or last, and the transfer also names a file
  // that does not exist, so the shape is checked for failures of two kinds among successes. The
  // calls to folder() run while this list is built, so the folders are there before the first
  // command.
  const std::vector<std::vector<std::string>> runs = {
      {"info", arm, cut, arm3},
      {"show", arm, cut, arm3, "--map", "weight:Shoulder", "--size", "32x32", "-o", folder("pictures")},
      {"transfer", arm, cut, arm3, path("missing.lwo").string(), "--fg", "2", "--bg", "1", "--choose", "all", "-o", folder("t")},
      {"normalize", arm, arm3, cut, "--fg", "1", "--choose", "weight:Shoulder", "--choose", "weight:Elbow"},
      {"falloff", arm, cut, arm3, "--fg", "2", "--weight-map", "W", "--select", "points:12,13", "-o", folder("f")},
      {"run", "SetWgtByDist", cut, arm, arm3, "--weight-map", "W", "-o", folder("r")},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments.front());
    const Outcome batch = run(joined(arguments, {"--json"}));
    const std::vector<std::string> lines = linesOf(batch.out);
    // Objects are counted by their ending, so no option's value in the runs above may end in
    // ".lwo". The size test comes first because size() - 4 would wrap around for a shorter
    // argument.
    const std::size_t objects = std::size_t(std::count_if(arguments.begin(), arguments.end(), [](const std::string& a) {
      return a.size() > 4 && a.substr(a.size() - 4) == ".lwo";
    }));
    ASSERT_EQ(lines.size(), objects + 1) << batch.out;
    for (const std::string& line : lines) {
      const nlohmann::json document = nlohmann::json::parse(line);
      EXPECT_EQ(clitest::shapeErrors(shape_, document), "") << document.dump(2);
      EXPECT_EQ(document["command"], arguments.front());
    }
    const nlohmann::json summary = nlohmann::json::parse(lines.back());
    ASSERT_TRUE(summary.contains("objects"));
    EXPECT_EQ(summary["status"], batch.status);
    // Line k must belong to row k of the summary, so a mix-up in the order fails even when each
    // document is well formed.
    for (std::size_t k = 0; k < objects; ++k) {
      const nlohmann::json report = nlohmann::json::parse(lines[k]);
      EXPECT_EQ(report["object"], summary["objects"][k]["object"]);
      EXPECT_EQ(report["status"], summary["objects"][k]["status"]);
      EXPECT_EQ(report["outcome"], summary["objects"][k]["outcome"]);
      // Not every report tells a written file; where one does, the summary must give the same.
      if (report.contains("written")) {
        EXPECT_EQ(report["written"], summary["objects"][k]["written"]);
      }
    }
  }
}

// The summary table: one row per object, in the order given, with its outcome and exit status.
TEST_F(Batch, EndsWithASummaryTable) {
  fs::copy_file(example, path("arm.lwo"));
  fs::copy_file(exampleLwo3, path("arm-lwo3.lwo"));
  damaged("cut.lwo");
  folder("out");
  // Run from inside the workspace with relative names, so the names in the table, and with them
  // the column widths, are the same on each machine.
  const Outcome batch = runInside({"normalize", "arm.lwo", "cut.lwo", "arm-lwo3.lwo", "nothere.lwo", "--fg", "1",
                                   "--choose", "weight:Shoulder", "--choose", "weight:Elbow", "-o", "out/"});
  EXPECT_EQ(batch.status, 3);
  // Takes the message from standard error without its prefix: "brackwen: " has 10 characters, so
  // "brackwen: cut.lwo: X" gives "cut.lwo: X". The table must repeat this text, whatever the
  // reader says about the damage.
  const std::string cut = batch.err.substr(batch.err.find("brackwen: cut.lwo: ") + 10,
                                           batch.err.find('\n', batch.err.find("brackwen: cut.lwo: ")) -
                                               batch.err.find("brackwen: cut.lwo: ") - 10);
  const std::string missing = "nothere.lwo: cannot open: No such file or directory";
  // The first column is as wide as the longest name, the 12 characters of arm-lwo3.lwo, and two
  // spaces follow it. A reason stands indented under its own row, so it does not widen the
  // columns.
  const std::string table =
      "object        outcome    status  time\n"
      "arm.lwo       unchanged       0  T s\n"
      "cut.lwo       file            3  T s\n"
      "  failed (object.damaged): " + cut + "\n"
      "arm-lwo3.lwo  unchanged       0  T s\n"
      "nothere.lwo   file            3  T s\n"
      "  failed (object.unreadable): " + missing + "\n"
      "4 objects: 2 unchanged, 2 file; exit status 3, the worst of theirs\n";
  const std::string shown = withoutTimes(batch.out);
  // Without this check a shorter output would make the subtraction below wrap around, and substr
  // would throw instead of showing what was printed.
  ASSERT_GE(shown.size(), table.size());
  // Only the end is compared, because the objects' reports come before the table.
  EXPECT_EQ(shown.substr(shown.size() - table.size()), table) << batch.out;
  EXPECT_EQ(shown.find("== arm.lwo =="), 0u) << shown;
  EXPECT_LT(shown.find("== cut.lwo =="), shown.find("== arm-lwo3.lwo =="));
  // A failure's reason under its heading on standard output too, once there.
  for (const auto& [object, reason] : {std::pair<std::string, std::string>{"cut.lwo", "failed (object.damaged): " + cut},
                                        {"nothere.lwo", "failed (object.unreadable): " + missing}}) {
    const std::string told = "== " + object + " ==\n" + reason + "\n";
    EXPECT_NE(shown.find(told), std::string::npos) << shown;
    // The first place where heading and reason stand together must also be the last place of that
    // heading, so no second heading for the object follows.
    EXPECT_EQ(shown.find(told), shown.rfind("== " + object + " ==")) << shown;
  }

  const Outcome json = runInside({"normalize", "arm.lwo", "cut.lwo", "nothere.lwo", "--fg", "1", "--choose",
                                  "weight:Shoulder", "-o", "out/", "--json"});
  const nlohmann::json summary = nlohmann::json::parse(linesOf(json.out).back());
  // With the Shoulder map alone arm.lwo counts as done, while with both maps above it was
  // unchanged. The counts are keyed by outcome, and both failures fall under "file" although their
  // error codes differ.
  EXPECT_EQ(summary["counts"], nlohmann::json::parse(R"({"done": 1, "file": 2})"));
  EXPECT_EQ(summary["objects"][1]["errorCode"], "object.damaged");
  EXPECT_EQ(summary["objects"][1]["error"], cut);
  EXPECT_EQ(summary["objects"][2]["errorCode"], "object.unreadable");
  // An object that did not fail has no such key at all, rather than an empty one.
  EXPECT_FALSE(summary["objects"][0].contains("errorCode"));
}

// -o DIR/ makes DIR when its last level alone is missing; a path missing higher up, or a file there, is refused.
TEST_F(Batch, MakesTheResultFolderWhenOnlyItsLastLevelIsMissing) {
  fs::copy_file(example, path("arm.lwo"));
  fs::copy_file(exampleLwo3, path("arm-lwo3.lwo"));
  std::ofstream(path("plain")) << "a file";
  struct Case {
    const char* output;
    int status;
    const char* says;  // on standard error; "" for nothing
  };
  const Case cases[] = {
      {"made/", 0, ""},
      {"missing/deeper/", 3, "the folder missing that would hold it is not there either: make it first"},
      {"plain/", 3, "plain/: plain is a file, not a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // Each case runs with one object and with two, so a single call and a batch must treat the
    // folder alike. For "made/" the first run creates the folder and the second finds it there.
    for (const std::vector<std::string>& objects :
         {std::vector<std::string>{"arm.lwo"}, std::vector<std::string>{"arm.lwo", "arm-lwo3.lwo"}}) {
      const Outcome batch = runInside(joined(joined({"normalize"}, objects),
                                             {"--fg", "2", "--choose", "weight:Shoulder", "-o", c.output}));
      EXPECT_EQ(batch.status, c.status) << batch.err;
      EXPECT_NE(batch.err.find(c.says), std::string::npos) << batch.err;
      if (c.status == 0) {
        for (const std::string& object : objects) EXPECT_TRUE(fs::exists(path(std::string(c.output) + object))) << object;
      }
    }
  }
  // A refusal must not leave the upper level behind as a half-made path.
  EXPECT_FALSE(fs::exists(path("missing")));
}

// Results that would take one name in the folder, standard output or one file
// for several objects, and one file twice in place are refused before any run.
TEST_F(Batch, RefusesResultsThatWouldMeetBeforeAnyRun) {
  fs::create_directories(path("a"));
  fs::create_directories(path("b"));
  // The two names in "b" that differ only in case need a file system that tells them apart, since
  // copy_file throws when its target exists.
  for (const char* name : {"a/arm.lwo", "b/arm.lwo", "b/ARM.lwo", "a/other.lwo"}) fs::copy_file(example, path(name));
  // A relative link is resolved from its own folder, so this one leads to a/other.lwo and gives
  // one file two names.
  fs::create_symlink("other.lwo", path("a/link.lwo"));
  const std::string a = path("a/arm.lwo").string(), b = path("b/arm.lwo").string(), upper = path("b/ARM.lwo").string(),
                    other = path("a/other.lwo").string(), link = path("a/link.lwo").string();
  struct Case {
    const char* what;
    std::vector<std::string> objects, output;
    const char* text;
  };
  // The names that differ only in case come from two folders, and are refused because some file
  // systems would keep them as one file. folder("out") makes the folder while the list is built,
  // so it exists, empty, in each case.
  const std::vector<Case> cases = {
      {"one name from two folders", {a, other, b}, {"-o", folder("out")}, "would both be written as"},
      {"one name but for its case", {a, upper}, {"-o", folder("out")}, "would both be written as"},
      {"show's pictures of one name", {a, b}, {"-o", folder("out")}, "would both be written as"},
      {"several into one file", {a, other}, {"-o", path("one.lwo").string()}, "names one file"},
      {"several to standard output", {a, other}, {"-o", "-"}, "names one stream"},
      {"one file twice in place", {a, other, a}, {"--in-place"}, "are one file"},
      {"one file by two names in place", {other, link}, {"--in-place"}, "are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The label also picks the command: one that starts with "show" runs show, the others run
    // normalize. Rewording a label can therefore change what is run.
    const bool show = std::string(c.what).starts_with("show");
    std::vector<std::string> arguments = joined(show ? std::vector<std::string>{"show"} : std::vector<std::string>{"normalize"}, c.objects);
    arguments = joined(arguments, show ? std::vector<std::string>{"--map", "weight:Shoulder"}
                                       : std::vector<std::string>{"--choose", "weight:Shoulder"});
    const Outcome batch = run(joined(joined(arguments, c.output), {"--json"}));
    EXPECT_EQ(batch.status, 2) << batch.err;
    EXPECT_NE(batch.err.find(c.text), std::string::npos) << batch.err;
    // With "-o -" standard output belongs to the result, so the report is the last line of
    // standard error. The search starts before the closing newline: in "ab\n{}\n" it starts at 4,
    // finds the newline at 2 and takes "{}\n" from 3.
    const std::string report = c.output.back() == "-" ? batch.err.substr(batch.err.rfind('\n', batch.err.size() - 2) + 1) : batch.out;
    EXPECT_EQ(nlohmann::json::parse(report)["errorCode"], "usage.conflict") << report;
    // Checked after each case, as the cases share the folder and a file written by one would blur
    // the next.
    EXPECT_FALSE(fs::exists(path("out")) && !fs::is_empty(path("out"))) << "nothing written";
  }
  // The cases with --in-place must have left the objects byte for byte as they were copied.
  for (const char* name : {"a/arm.lwo", "b/arm.lwo", "a/other.lwo"}) EXPECT_EQ(clitest::readText(path(name)), clitest::readText(example));
}

// The transfer's source is read once for the batch, from a file or standard
// input, and each target takes its maps as a call of its own does; --in-place
// replaces each object.
TEST_F(Batch, EveryTargetTakesTheOneSource) {
  const std::vector<std::string> objects = targets(3);
  const std::string source = path("in/source.lwo").string();
  std::vector<std::string> expected;
  for (const std::string& object : objects) {
    // Each single call writes over the same alone.lwo, so its bytes are read before the next one
    // runs.
    const Outcome alone = run({"transfer", object, "--from", source, "--choose", "all", "-o", path("alone.lwo").string(), "-q"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    expected.push_back(clitest::readText(path("alone.lwo")));
  }
  // Standard input is tried both as a pipe, which cannot be read a second time, and as a
  // redirected file. The two runs have folders of their own, so neither can pass on the other's
  // files.
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "--from - piped" : "--from - redirected");
    const Outcome batch = runFed(joined(joined({"transfer"}, objects), {"--from", "-", "--choose", "all", "-o", folder(piped ? "p" : "r")}),
                                 source, piped);
    ASSERT_EQ(batch.status, 0) << batch.err;
    for (std::size_t k = 0; k < objects.size(); ++k)
      EXPECT_EQ(clitest::readText(path(std::string(piped ? "p/" : "r/") + fs::path(objects[k]).filename().string())), expected[k]);
  }
  // This run must come last: it overwrites the targets that the single calls and both fed batches
  // take as their input.
  const Outcome inPlace = run(joined(joined({"transfer"}, objects), {"--from", source, "--choose", "all", "--in-place", "-j", "2"}));
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  for (std::size_t k = 0; k < objects.size(); ++k) EXPECT_EQ(clitest::readText(objects[k]), expected[k]);
}

// A batch shows no panel, one per object at once: without --choose or --cancel it is refused before any run.
TEST_F(Batch, ShowsNoPanel) {
  fs::copy_file(example, path("a.lwo"));
  fs::copy_file(example, path("b.lwo"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"transfer", "--fg", "2", "--bg", "1"}, std::vector<std::string>{"normalize"},
        std::vector<std::string>{"run", "Brackwen", "--fg", "2", "--bg", "1"}}) {
    SCOPED_TRACE(arguments.front());
    // Inside the loop this name hides the fixture's run. The message is waited for before the exit
    // status is taken, so a command that went on to something else fails with the screen shown.
    clitest::TerminalRun run(joined(arguments, {path("a.lwo").string(), path("b.lwo").string(), "--in-place"}));
    ASSERT_TRUE(run.waitFor("no panel is shown")) << run.shown();
    EXPECT_EQ(run.finish(), 2);
  }
  // --in-place was given, so an unchanged object shows that the refusal came before any writing.
  EXPECT_EQ(clitest::readText(path("a.lwo")), clitest::readText(example));
  // --cancel answers for the panel, so the batch is not refused as a usage error with 2 but ends
  // as cancelled with 1.
  const Outcome cancelled = this->run({"normalize", path("a.lwo").string(), path("b.lwo").string(), "--cancel", "--json"});
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_EQ(nlohmann::json::parse(linesOf(cancelled.out).back())["outcome"], "cancelled");
}

// A module that cannot be loaded fails the batch once, before any object is read.
TEST_F(Batch, AModuleThatCannotLoadFailsOnce) {
  fs::copy_file(example, path("a.lwo"));
  const Outcome batch = run({"falloff", path("a.lwo").string(), path("a.lwo").string(), "--module", path("none.p").string(),
                             "--weight-map", "W", "--json"});
  EXPECT_EQ(batch.status, 4);
  // A failure told for each object would give three lines here, two objects and a summary. One
  // line alone also lets the whole output be parsed as one document.
  EXPECT_EQ(linesOf(batch.out).size(), 1u) << batch.out;
  EXPECT_EQ(nlohmann::json::parse(batch.out)["errorCode"], "module.unloadable");
}

}  // namespace
