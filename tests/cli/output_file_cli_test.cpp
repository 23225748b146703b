// Where and how brackwen writes its result: targets refused before the run,
// symlinks, owners and modes, long names, and other programs and runs that
// touch the file meanwhile.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;
namespace fs = std::filesystem;

enum Exit { success = 0, fileError = 3 };

// The tests run on copies of this object in their scratch folder and do not name it as a target,
// so the example in the source tree stays as it is.
const std::string armObject = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";

// Five points on a line in one layer: the falloff command runs on all of them.
mesh::Object lineObject() {
  // The object has no vertex maps, so a Falloff map found in a file afterwards was put there by a
  // run.
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Line", std::nullopt});
  for (int i = 0; i < 5; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3, 4}});
  return object;
}

// Asks for a value on each of the five points of lineObject(), so it suits files made from that
// object and not copies of arm.lwo.
bool hasFalloff(const fs::path& file) {
  const lwo::LoadedObject loaded = lwo::readObject(file.string());
  const auto* map = loaded.object.findMap(typeCode("WGHT"), "Falloff");
  return map != nullptr && map->pointValueCount() == 5;
}

// The two marks in the output tell how far a run got: ran() that the command itself finished,
// wrote() that a file was reported written. A refusal before the run must show neither. wrote()
// takes plain text because a terminal run offers shown() rather than an Outcome.
bool ran(const Outcome& outcome) { return outcome.out.find("info: done.") != std::string::npos; }
bool wrote(const std::string& text) { return text.find("wrote ") != std::string::npos; }

class OutputFile : public clitest::Workspace {
 protected:
  // The last arguments say where the result goes, either -o with a path or --in-place. No layer is
  // named.
  Outcome falloff(const fs::path& input, std::vector<std::string> output) const {
    std::vector<std::string> arguments = {"falloff", input.string(), "--weight-map", "Falloff"};
    arguments.insert(arguments.end(), output.begin(), output.end());
    return run(arguments);
  }
  // Lists one folder without its subfolders, sorted because directory_iterator gives no fixed
  // order. Files called stdout and stderr are passed over. Comparing the whole list also catches a
  // temporary file left behind, which a check for the target alone would not.
  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != "stdout" && entry.path().filename() != "stderr")
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(OutputFile, ASymlinkStaysAndTheFileItNamesIsWritten) {
  fs::create_directories(path("assets"));
  // A relative link is resolved from the folder that holds the link, not from the working
  // directory, so both links lead into assets.
  fs::create_symlink("assets/line.lwo", path("scene.lwo"));
  fs::create_symlink("assets/new.lwo", path("out.lwo"));  // names a file not there yet
  struct Case {
    std::vector<std::string> output;
    const char* written;
  };
  for (const Case& c : {Case{{"--in-place"}, "assets/line.lwo"}, Case{{"-o", path("out.lwo").string()}, "assets/new.lwo"}}) {
    SCOPED_TRACE(c.output[0]);
    save("assets/line.lwo", lineObject());  // without the falloff, so that each run changes the file
    Outcome run = falloff(path("scene.lwo"), c.output);
    ASSERT_EQ(run.status, success) << run.err;
    EXPECT_TRUE(ran(run) && wrote(run.out)) << run.out;
    EXPECT_TRUE(hasFalloff(path(c.written)));
  }
  // read_symlink returns the text stored in the link and throws if the name is no longer a link,
  // so a link replaced by a regular file fails here.
  EXPECT_EQ(fs::read_symlink(path("scene.lwo")), "assets/line.lwo");
  EXPECT_EQ(fs::read_symlink(path("out.lwo")), "assets/new.lwo");
  // Both folders are listed, the one with the links and the one with the files, since a temporary
  // could stay behind in either.
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"assets", "out.lwo", "scene.lwo"}));
  EXPECT_EQ(names(path("assets")), (std::vector<std::string>{"line.lwo", "new.lwo"}));
}

// Refused before the command runs, and left as it was.
TEST_F(OutputFile, RefusesAnOutputThatIsNotARegularFileBeforeTheRun) {
  auto input = save("line.lwo", lineObject());
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  fs::create_directories(path("folder"));
  // Each kind is matched as the start of the description, so "a pipe" also fits the longer "a pipe
  // (FIFO)" that the next test expects.
  std::vector<std::pair<std::string, std::string>> targets = {{"pipe", "a pipe"}, {"folder", "a folder"}};
  // A node of the null device in the scratch folder stands for /dev/null itself, which a
  // regression would replace on this machine.
  if (geteuid() == 0 && mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.emplace_back("null", "a character device");
  for (const auto& [name, kind] : targets) {
    SCOPED_TRACE(name);
    // The word struct is needed because the function stat has the same name. lstat looks at the
    // entry itself and would show a link put in its place.
    struct stat before {}, after {};
    ASSERT_EQ(lstat(path(name).c_str(), &before), 0);
    Outcome run = falloff(input, {"-o", path(name).string()});
    EXPECT_EQ(run.status, fileError) << run.out << run.err;
    EXPECT_NE(run.err.find("is " + kind), std::string::npos) << run.err;
    EXPECT_FALSE(ran(run)) << run.out;
    EXPECT_FALSE(wrote(run.out)) << run.out;
    ASSERT_EQ(lstat(path(name).c_str(), &after), 0);
    // st_mode holds the file type as well as the permissions, so a pipe turned into a regular file
    // is noticed; st_rdev does the same for the device a node stands for.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
}

// A symlink is followed, for -o as for --in-place, and what it names is held to
// the same rule; an object given in place must be a regular file before it is read.
TEST_F(OutputFile, RefusesWhatASymlinkOrTheObjectInPlaceNamesWhenNotARegularFile) {
  auto input = save("line.lwo", lineObject());
  clitest::EndlessFifo pipe(path("pipe"), lwo::writeNewObject(lineObject()));  // an object, then zeros
  fs::create_symlink("pipe", path("link-to-pipe"));
  struct Case {
    fs::path object;
    std::vector<std::string> output;
    std::string kind;
  };
  // The rule is tried on three routes to the pipe: as the output through a link, as the object
  // given directly, and as the object given through a link.
  std::vector<Case> cases = {
      {input, {"-o", path("link-to-pipe").string()}, "a pipe (FIFO)"},
      {path("pipe"), {"--in-place"}, "a pipe (FIFO)"},
      {path("link-to-pipe"), {"--in-place"}, "a pipe (FIFO)"},
  };
  // Making a device node needs a privilege that even root may lack, in a container for instance;
  // the device cases are then left out instead of failing the test.
  if (geteuid() == 0 && mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    fs::create_symlink("null", path("link-to-null"));
    cases.push_back({input, {"-o", path("link-to-null").string()}, "a character device"});
    cases.push_back({path("link-to-null"), {"--in-place"}, "a character device"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object.filename().string() + " " + c.output.back());
    // Taken before each run and compared after it, so that a refused run is seen to add nothing to
    // the folder, not even a temporary.
    const std::vector<std::string> before = names(dir_);
    Outcome run = falloff(c.object, c.output);
    EXPECT_EQ(run.status, fileError) << run.out << run.err;
    EXPECT_NE(run.err.find("is " + c.kind + "; only a regular file is replaced"), std::string::npos) << run.err;
    EXPECT_FALSE(ran(run)) << run.out;
    EXPECT_EQ(names(dir_), before);
    EXPECT_EQ(fs::read_symlink(path("link-to-pipe")), "pipe");
    EXPECT_TRUE(fs::is_fifo(path("pipe")));
  }
}

// The folder is checked before any object is read and before the command runs:
// the object here either does not even exist or is one the falloff would change,
// and the run says only what is wrong with the target.
TEST_F(OutputFile, AFolderThatTakesNoNewFileIsRefusedBeforeAnyObjectIsRead) {
  // This object is never created. If the run tried to open it before checking the folder, its path
  // would turn up in the error, and the check on refused.err below looks for exactly that.
  const std::string missing = path("missing.lwo").string();
  const std::string input = save("line.lwo", lineObject()).string();
  std::vector<std::string> folders = {"/proc"};  // no one writes there, not even root
  // Root is not held back by permission bits, so the locked folder is tried for other users only.
  if (geteuid() != 0) {
    fs::create_directories(path("locked"));
    // Read and execute without write: the folder can be listed and entered, but takes no new
    // entry.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back(path("locked").string());
  }
  for (const std::string& folder : folders) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"falloff", input, "--weight-map", "Falloff", "-o", folder + "/out.lwo"},
          std::vector<std::string>{"falloff", missing, "--weight-map", "Falloff", "-o", folder + "/out.lwo"},
          std::vector<std::string>{"transfer", missing, "--from", missing, "--choose", "all", "-o", folder + "/out.lwo"},
          std::vector<std::string>{"show", missing, "--map", "weight:W", "-o", folder + "/out.png"}}) {
      SCOPED_TRACE(command[0] + " " + command[1] + " " + folder);
      Outcome refused = run(command);
      EXPECT_EQ(refused.status, fileError) << refused.out << refused.err;
      EXPECT_NE(refused.err.find("cannot write a new file in the folder " + folder), std::string::npos) << refused.err;
      EXPECT_EQ(refused.err.find(missing), std::string::npos) << "the object was not opened\n" << refused.err;
      EXPECT_FALSE(ran(refused)) << refused.out;
      EXPECT_FALSE(wrote(refused.out)) << refused.out;
      // Stdout must be wholly empty, which is stricter than the two checks before it: a refusal
      // this early has nothing to report there.
      EXPECT_EQ(refused.out, "");
    }
  }
  // Gives the owner write permission back, so that the folder's content can be deleted again. As
  // root the folder was not made and there is nothing to restore.
  if (fs::exists(path("locked"))) fs::permissions(path("locked"), fs::perms::owner_all);
}

TEST_F(OutputFile, AChainOfSymlinksIsFollowedToTheFileAndEveryLinkStays) {
  fs::create_directories(path("assets/final"));
  save("assets/final/line.lwo", lineObject());
  // Each hop starts from the folder of its own link: scene.lwo leads to assets/current.lwo, and
  // final/line.lwo from there is assets/final/line.lwo. Resolved from the scratch folder, the
  // second hop would name a file that does not exist.
  fs::create_symlink("final/line.lwo", path("assets/current.lwo"));
  fs::create_symlink("assets/current.lwo", path("scene.lwo"));
  fs::create_symlink("assets/final/line.png", path("picture.png"));  // names a file not there yet
  Outcome inPlace = falloff(path("scene.lwo"), {"--in-place"});
  ASSERT_EQ(inPlace.status, success) << inPlace.err;
  EXPECT_TRUE(hasFalloff(path("assets/final/line.lwo")));
  // Depends on the falloff run before it, which made the Falloff map drawn here; lineObject() has
  // no map of its own.
  Outcome show = run({"show", path("scene.lwo").string(), "--map", "weight:Falloff", "--size", "64x48", "-o",
                      path("picture.png").string()});
  ASSERT_EQ(show.status, success) << show.err;
  // A PNG file starts with one byte that is not ASCII, followed by the letters PNG, hence the
  // offset of 1.
  EXPECT_EQ(clitest::readText(path("assets/final/line.png")).substr(1, 3), "PNG");
  EXPECT_EQ(fs::read_symlink(path("scene.lwo")), "assets/current.lwo");
  EXPECT_EQ(fs::read_symlink(path("assets/current.lwo")), "final/line.lwo");
  EXPECT_EQ(fs::read_symlink(path("picture.png")), "assets/final/line.png");
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"assets", "picture.png", "scene.lwo"}));
  EXPECT_EQ(names(path("assets/final")), (std::vector<std::string>{"line.lwo", "line.png"}));
}

// Both objects are inputs: -o names neither, whatever path leads to them.
TEST_F(OutputFile, NeitherObjectOfATransferFromASecondOneIsWrittenOver) {
  fs::copy_file(armObject, path("target.lwo"));
  fs::copy_file(armObject, path("source.lwo"));
  fs::create_symlink("source.lwo", path("alias.lwo"));
  // Both files are copies of the same example, so these bytes serve for checking the source and
  // the target alike.
  const std::string before = clitest::readText(path("source.lwo"));
  struct Case {
    std::string output;
    int status;
    const char* told;
  };
  // The source is refused with the usage code 2, under its own name and through the alias, which a
  // comparison of path texts would miss. The target is refused with the file error code, since
  // writing over the object needs an explicit request.
  for (const Case& c : {Case{path("source.lwo").string(), 2, "that --from reads"},
                        Case{path("alias.lwo").string(), 2, "that --from reads"},
                        Case{path("target.lwo").string(), fileError, "writing over it must be asked for"}}) {
    SCOPED_TRACE(c.output);
    Outcome refused = run({"transfer", path("target.lwo").string(), "--fg", "2", "--from", path("source.lwo").string(),
                           "--choose", "all", "-o", c.output});
    EXPECT_EQ(refused.status, c.status) << refused.out << refused.err;
    EXPECT_NE(refused.err.find(c.told), std::string::npos) << refused.err;
    EXPECT_FALSE(wrote(refused.out)) << refused.out;
  }
  EXPECT_EQ(clitest::readText(path("source.lwo")), before);
  EXPECT_EQ(clitest::readText(path("target.lwo")), before);
}

TEST_F(OutputFile, InPlaceKeepsTheModeAndAsRootTheOwner) {
  auto input = save("line.lwo", lineObject());
  const bool root = geteuid() == 0;
  if (root) {
    // Giving a file to another owner takes root, and the numbers need not belong to an account.
    ASSERT_EQ(chown(input.c_str(), 12345, 23456), 0);
  }
  // The mode comes after the owner because a chown may clear the set-group-ID bit, the leading 2
  // in 02640.
  ASSERT_EQ(chmod(input.c_str(), 02640), 0);
  Outcome run = falloff(input, {"--in-place"});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_TRUE(hasFalloff(input));
  struct stat after {};
  ASSERT_EQ(stat(input.c_str(), &after), 0);
  // The mask drops the file type and keeps the permissions together with the set-ID and sticky
  // bits.
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  if (root) {
    EXPECT_EQ(after.st_uid, 12345u);
    EXPECT_EQ(after.st_gid, 23456u);
  }
}

TEST_F(OutputFile, WritesTheLongestNamesAFolderTakes) {
  auto input = save("line.lwo", lineObject());
  std::string accented;  // 255 bytes of UTF-8
  for (int i = 0; i < 125; ++i) accented += "\xc3\xa9";
  // The first name has 246 + 4 = 250 bytes, the second 125 * 2 + 5 = 255 bytes in only 130
  // characters. A temporary named by adding a suffix to the second would pass the 255 bytes that
  // common Linux file systems allow.
  for (const std::string& name : {std::string(246, 'a') + ".lwo", accented + "x.lwo"}) {
    SCOPED_TRACE(name.size());
    Outcome run = falloff(input, {"-o", path(name).string()});
    ASSERT_EQ(run.status, success) << run.err;
    EXPECT_TRUE(hasFalloff(path(name)));
  }
  // Three names are the input and the two results, so no temporary is left.
  EXPECT_EQ(names(dir_).size(), 3u);
}

TEST_F(OutputFile, TheNextRunRemovesATemporaryAKilledRunLeft) {
  auto input = save("line.lwo", lineObject());
  const std::string left = ".brackwen-999999999-k1ll3d.tmp";  // no process has that number
  // The stream is a temporary object, destroyed at the end of this statement, so the file is
  // complete and closed before the run starts.
  std::ofstream(path(left)) << std::string(4096, 'x');
  Outcome run = falloff(input, {"-o", path("out.lwo").string()});
  ASSERT_EQ(run.status, success) << run.err;
  // The clean-up is reported on stderr and does not change the exit status. The list below then
  // shows the old temporary gone and no new one in its place.
  EXPECT_NE(run.err.find("removed " + left), std::string::npos) << run.err;
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"line.lwo", "out.lwo"}));
}

// The transfer's panel holds the run between reading the object and writing it.
TEST_F(OutputFile, AChangeAnotherProgramMakesDuringTheRunIsKept) {
  fs::copy_file(armObject, path("arm.lwo"));
  // With no --choose the run opens its panel and waits for keys, which gives the test a moment to
  // change the file.
  clitest::TerminalRun run({"transfer", path("arm.lwo").string(), "--fg", "2", "--bg", "1", "--in-place", "--json"});
  // Waiting for the panel fixes the order: the run has read the object by then, so the save that
  // follows counts as a change during the run.
  ASSERT_TRUE(run.waitFor("Esc cancel")) << run.shown();
  auto other = save("arm.lwo", lineObject());
  const std::string otherBytes = clitest::readText(other);
  run.type("2q\r");  // ticks the morph map and confirms
  EXPECT_EQ(run.finish(), fileError) << run.shown();
  EXPECT_NE(run.shown().find("changed on disk during the run"), std::string::npos) << run.shown();
  EXPECT_NE(run.shown().find("\"errorCode\": \"output.changed\""), std::string::npos) << run.shown();
  EXPECT_FALSE(wrote(run.shown())) << run.shown();
  // Compared byte by byte, as the other program's file must survive untouched and not merely hold
  // an equal object.
  EXPECT_EQ(clitest::readText(path("arm.lwo")), otherBytes);
  EXPECT_EQ(names(dir_), std::vector<std::string>{"arm.lwo"});
}

// However the file changes while the run waits on its panel, the run is refused, exit 3, and
// what the other program left stays.
TEST_F(OutputFile, ATargetReplacedRemovedOrCreatedDuringTheRunIsLeftAsTheOtherProgramLeftIt) {
  struct Case {
    const char* change;
    const char* output;  // "": --in-place
    const char* error;
  };
  const Case cases[] = {
      {"replaced by another file", "", "changed on disk during the run"},
      {"removed", "", "changed on disk during the run"},
      {"created where there was none", "new.lwo", "was created by another program during the run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case starts from arm.lwo alone. fs::remove only returns false for a name that is not
    // there, so the first pass needs no special care.
    for (const fs::path& entry : {path("arm.lwo"), path("new.lwo"), path("other.lwo")}) fs::remove(entry);
    fs::copy_file(armObject, path("arm.lwo"));
    std::vector<std::string> arguments = {"transfer", path("arm.lwo").string(), "--fg", "2", "--bg", "1"};
    if (*c.output == '\0') arguments.push_back("--in-place");
    else arguments.insert(arguments.end(), {"-o", path(c.output).string()});
    clitest::TerminalRun run(arguments);
    ASSERT_TRUE(run.waitFor("Esc cancel")) << run.shown();
    const std::string change = c.change;
    // Stays empty when the file was removed. The check at the end then wants the target still
    // absent, so a run that put the file back would fail.
    std::optional<std::string> left;  // what the other program leaves at the target
    if (change == "replaced by another file") {
      left = clitest::readText(save("other.lwo", lineObject()));
      // The rename puts a different file under the old name in one step, rather than new content
      // into the same file.
      fs::rename(path("other.lwo"), path("arm.lwo"));
    } else if (change == "removed") {
      fs::remove(path("arm.lwo"));
    } else {
      // Nothing had this name when the run started, so the run has to notice the new file later,
      // before it writes.
      left = clitest::readText(save(c.output, lineObject()));
    }
    run.type("2q\r");
    EXPECT_EQ(run.finish(), fileError) << run.shown();
    EXPECT_NE(run.shown().find(c.error), std::string::npos) << run.shown();
    EXPECT_FALSE(wrote(run.shown())) << run.shown();
    const fs::path target = path(*c.output == '\0' ? "arm.lwo" : c.output);
    EXPECT_EQ(fs::exists(target), left.has_value());
    if (left) {
      EXPECT_EQ(clitest::readText(target), *left);
    }
  }
}

TEST_F(OutputFile, OfTwoRunsInPlaceOnOneFileTheSecondIsRefusedWhileTheFirstWorks) {
  fs::copy_file(armObject, path("arm.lwo"));
  const std::vector<std::string> second = {"falloff", path("arm.lwo").string(), "--fg", "2", "--weight-map", "Falloff",
                                           "--in-place"};
  {
    clitest::TerminalRun first({"transfer", path("arm.lwo").string(), "--fg", "2", "--bg", "1", "--in-place"});
    ASSERT_TRUE(first.waitFor("Esc cancel")) << first.shown();
    // Runs to its end while the first still waits on its panel, so the refusal is immediate and
    // not a wait for the first to finish.
    Outcome refused = run(second);
    EXPECT_EQ(refused.status, fileError) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("is being written by another run"), std::string::npos) << refused.err;
    EXPECT_FALSE(ran(refused)) << refused.out;
    EXPECT_FALSE(wrote(refused.out)) << refused.out;
    std::vector<std::string> inJson = second;
    inJson.push_back("--json");
    Outcome refusedJson = run(inJson);
    // value() falls back to an empty string when the report has no errorCode, so the comparison
    // fails with the output shown instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(refusedJson.out).value("errorCode", ""), "output.busy") << refusedJson.out;
    first.type("2q\r");
    EXPECT_EQ(first.finish(), success) << first.shown();
    EXPECT_TRUE(wrote(first.shown())) << first.shown();
  }
  // The same command that was refused goes through once the first run has ended, so the claim on
  // the file does not outlive the run that made it.
  Outcome again = run(second);
  ASSERT_EQ(again.status, success) << again.err;
  auto both = lwo::readObject(path("arm.lwo").string());
  // The second run must have read what the first one wrote: working from the older object, it
  // would have written its Falloff map over the first run's change.
  EXPECT_EQ(both.object.findMap(typeCode("MORF"), "Bulge")->pointValueCount(), 8u) << "the first run's change";
  EXPECT_NE(both.object.findMap(typeCode("WGHT"), "Falloff"), nullptr) << "the second run's change";
}

}  // namespace

// A target with a second name (hard link) is refused by every command that writes, unless
// --split-links asks to replace it: then the name given has the new object, the other keeps
// the old one, and the run says so on stderr and in its JSON report.
TEST_F(OutputFile, ATargetWithOtherNamesIsReplacedOnlyWithSplitLinksAndTheRunSaysTheOthersKeepTheOldOne) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;  // "IN" the object, "OUT" the target, which both have a second name
    bool inPlace;
  };
  const Case cases[] = {
      {"falloff -o", {"falloff", "IN", "--fg", "2", "--weight-map", "Falloff", "-o", "OUT"}, false},
      {"falloff in place", {"falloff", "IN", "--fg", "2", "--weight-map", "Falloff", "--in-place"}, true},
      {"run", {"run", "SetWgtByDist", "IN", "--fg", "2", "--weight-map", "Falloff", "-o", "OUT"}, false},
      {"transfer", {"transfer", "IN", "--fg", "2", "--bg", "1", "--choose", "all", "-o", "OUT"}, false},
      {"normalize in place", {"normalize", "IN", "--fg", "2", "--choose", "every", "--in-place"}, true},
      {"show", {"show", "IN", "--map", "weight:Shoulder", "-o", "OUT"}, false},
  };
  for (const Case& c : cases) {
    for (const bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (split ? " --split-links" : ""));
      // All four names go before each round, because copy_file and create_hard_link throw when
      // their target already exists.
      for (const char* name : {"arm.lwo", "other.lwo", "out", "out-other"}) fs::remove(path(name));
      fs::copy_file(armObject, path("arm.lwo"));
      std::ofstream(path("out")) << "old";
      // The second name is given to whichever file the command would write: the object itself in
      // place, the file "out" otherwise.
      const fs::path target = c.inPlace ? path("arm.lwo") : path("out");
      fs::create_hard_link(target, path(c.inPlace ? "other.lwo" : "out-other"));
      const std::string before = clitest::readText(target);
      std::vector<std::string> arguments;
      // IN and OUT are replaced only where they are a whole argument; the other words pass through
      // unchanged.
      for (const std::string& word : c.arguments)
        arguments.push_back(word == "IN" ? path("arm.lwo").string() : word == "OUT" ? path("out").string() : word);
      if (split) arguments.push_back("--split-links");
      Outcome run = this->run(arguments);
      const std::string other = clitest::readText(path(c.inPlace ? "other.lwo" : "out-other"));
      // Holds in both rounds: without --split-links nothing is written, and with it the other name
      // must not receive the new bytes.
      EXPECT_EQ(other, before) << "the other name keeps the old bytes";
      if (!split) {
        EXPECT_EQ(run.status, fileError) << run.out << run.err;
        EXPECT_NE(run.err.find("has 2 names (hard links)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("give --split-links"), std::string::npos) << run.err;
        EXPECT_EQ(clitest::readText(target), before);
        continue;
      }
      EXPECT_EQ(run.status, success) << run.out << run.err;
      EXPECT_NE(clitest::readText(target), before);
      // A count of 1 shows that the name now belongs to a new file. Writing into the old file
      // would have left the count at 2 and changed the other name too.
      EXPECT_EQ(fs::hard_link_count(target), 1u);
      // The notice is matched in full, from the program's name to the line end, so a change in its
      // wording has to be made here and in the JSON check below.
      EXPECT_NE(run.err.find("brackwen: " + target.string() +
                             " had 2 names (hard links): only this one has the new object, the other name keeps "
                             "the old one\n"),
                std::string::npos)
          << run.err;
    }
  }

  // In the JSON report as well.
  for (const char* name : {"arm.lwo", "other.lwo"}) fs::remove(path(name));
  fs::copy_file(armObject, path("arm.lwo"));
  fs::create_hard_link(path("arm.lwo"), path("other.lwo"));
  Outcome json = run({"falloff", path("arm.lwo").string(), "--fg", "2", "--weight-map", "Falloff", "--in-place",
                      "--split-links", "--report", "json"});
  ASSERT_EQ(json.status, success) << json.err;
  // The whole of stdout is parsed, so a stray line beside the report makes this throw.
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["linksSplit"]["names"], 2);
  // The same sentence as on stderr, without the leading program name and the line end.
  EXPECT_EQ(report["linksSplit"]["notice"], path("arm.lwo").string() +
                                                " had 2 names (hard links): only this one has the new object, the "
                                                "other name keeps the old one");
}
