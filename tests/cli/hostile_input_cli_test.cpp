// brackwen on inputs that would exhaust the machine or hide part of an
// object: streams without end, more memory than there is, layers that share
// a number, and lists of thousands in a message.
#include <array>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;
namespace fs = std::filesystem;

enum Exit { success = 0, usageError = 2, fileError = 3 };

std::vector<std::uint8_t> formHeader(std::uint32_t length) {
  return {'F', 'O', 'R', 'M', std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
          std::uint8_t(length), 'L', 'W', 'O', '2'};
}

class HostileInput : public clitest::Workspace {};

// Refused on the first bytes; a reader that read on would take a GiB first.
TEST_F(HostileInput, AStreamIsRefusedOnItsHeader) {
  struct Case {
    const char* stream;
    std::vector<std::uint8_t> head;  // nothing: /dev/zero
    const char* error;
  };
  const Case cases[] = {
      {"/dev/zero", {}, "/dev/zero: not an LWO2 or LWO3 object: not an IFF FORM (byte 0)"},
      {"a FIFO of 4 GiB by its header", formHeader(0xfffffff0u), "its FORM header gives it 4294967288 bytes, more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    const std::string input = c.head.empty() ? "/dev/zero" : path("piped.lwo").string();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"info", input}, {"falloff", input, "--weight-map", "W"}}) {
      std::optional<clitest::EndlessFifo> fifo;
      if (!c.head.empty()) {
        fs::remove(input);
        fifo.emplace(input, c.head);
      }
      Outcome run = this->run(command);
      EXPECT_EQ(run.status, fileError) << run.out << run.err;
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' allocator takes no address-space limit
// Exit 4 is the module's; memory running out while the object is read is the run's failure.
TEST_F(HostileInput, RunningOutOfMemoryIsExitThreeWithAClearMessage) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Many", std::nullopt});
  object.points.resize(2'000'000);  // 24 MB in the file, three times that held
  save("many.lwo", object);
  for (const char* command : {"info", "falloff --weight-map W"}) {
    SCOPED_TRACE(command);
    const std::string line = "ulimit -v 60000; exec " + clitest::quoted(BRACKWEN_CLI_FILE) + " " + command + " " +
                             clitest::quoted(path("many.lwo").string()) + " >" +
                             clitest::quoted(path("stdout").string()) + " 2>" + clitest::quoted(path("stderr").string());
    const int raw = std::system(("sh -c " + clitest::quoted(line)).c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string err = clitest::readText(path("stderr"));
    EXPECT_EQ(WEXITSTATUS(raw), fileError) << err;
    EXPECT_EQ(err, "brackwen: out of memory: the run needed more memory than the system would give\n");
  }
}
#endif

// Layers 1 "Front" and two numbered 2, "Back" and "Also Back", three points each.
mesh::Object sharedNumberObject() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Front", std::nullopt});
  object.layers.push_back({1, 0, {}, "Back", std::nullopt});
  object.layers.push_back({1, 0, {}, "Also Back", std::nullopt});
  for (std::uint32_t layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 3; ++i) object.points.push_back({{double(i), double(layer), 0}, layer, false});
  return object;
}

// A layer list names numbers only: a run that names a number two layers share is refused, as the
// file's fault, before anything is done; a run on the other layers works and keeps them all.
TEST_F(HostileInput, TwoLayersOfOneNumberAreRefusedWhereARunNamesThem) {
  const fs::path input = save("shared.lwo", sharedNumberObject());
  const std::string out = path("out.lwo").string();
  const std::string named = "the object has 2 layers numbered 2 (\"Back\", \"Also Back\"), which a layer list cannot tell apart";
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"falloff", input.string(), "--fg", "2", "--weight-map", "W", "-o", out}, fileError},
      {{"transfer", input.string(), "--fg", "1", "--bg", "2", "--choose", "all", "-o", out}, fileError},
      {{"show", input.string(), "--fg", "2", "--map", "weight:W", "-o", path("out.png").string()}, fileError},
      {{"falloff", input.string(), "--fg", "1", "--weight-map", "W", "-o", out}, success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[3]);
    fs::remove(out);
    Outcome run = this->run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.status == fileError) {
      EXPECT_EQ(run.err, "brackwen: " + input.string() + ": " + named +
                             ": only the first would take part; give each layer a number of its own\n");
      EXPECT_FALSE(fs::exists(out));
    } else {
      const lwo::LoadedObject written = lwo::readObject(out);
      ASSERT_EQ(written.object.layers.size(), 3u);
      EXPECT_EQ(written.object.layers[2].name, "Also Back");
      EXPECT_EQ(written.object.layers[2].number, 1);
    }
  }
  Outcome info = run({"info", input.string()});
  EXPECT_EQ(info.status, success) << info.err;
  EXPECT_NE(info.out.find("\"Also Back\""), std::string::npos) << info.out;

  mesh::Object lowestShared = sharedNumberObject();
  lowestShared.layers[0].number = 1;  // the default foreground, the lowest number, is shared too
  Outcome defaulted = run({"falloff", save("lowest.lwo", lowestShared).string(), "--weight-map", "W"});
  EXPECT_EQ(defaulted.status, fileError) << defaulted.out << defaulted.err;
  EXPECT_NE(defaulted.err.find("the object has 3 layers numbered 2"), std::string::npos) << defaulted.err;
}

// An object given in place through /dev/stdin is named for what the descriptor's link leads to.
TEST_F(HostileInput, InPlaceOnStandardInputNamesWhatItIs) {
  const std::string object = save("line.lwo", sharedNumberObject()).string();
  struct Case {
    std::string input;  // the shell's standard input for the run
    const char* kind;
  };
  const Case cases[] = {
      {"cat " + clitest::quoted(object) + " | ", "a pipe (FIFO); only a regular file is replaced"},
      {"</dev/null ", "a character device; only a regular file is replaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string line = c.input + clitest::quoted(BRACKWEN_CLI_FILE) +
                             " falloff /dev/stdin --fg 1 --weight-map W --in-place >" +
                             clitest::quoted(path("stdout").string()) + " 2>" + clitest::quoted(path("stderr").string());
    const int raw = std::system(("sh -c " + clitest::quoted(line)).c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string err = clitest::readText(path("stderr"));
    EXPECT_EQ(WEXITSTATUS(raw), fileError) << err;
    EXPECT_TRUE(err.starts_with("brackwen: /dev/stdin: is a ")) << err;
    EXPECT_NE(err.find(c.kind), std::string::npos) << err;
    EXPECT_EQ(clitest::readText(path("stdout")), "");
  }
}

// A message that lists what the object has names the first twenty and counts the rest.
TEST_F(HostileInput, MessagesListTwentyOfThousandsAndCountTheRest) {
  mesh::Object many;
  for (std::int32_t i = 0; i < 20001; ++i) many.layers.push_back({i, 0, {}, "", std::nullopt});
  many.points.push_back({{0, 0, 0}, 0, false});
  for (int i = 0; i < 25; ++i) {
    many.addMap(typeCode("PICK"), "Set " + std::to_string(i), 0).set(0, nullptr);
    many.addMap(typeCode("WGHT"), "Weight " + std::to_string(i), 1).set(0, std::array<float, 1>{0.5f}.data());
  }
  const std::string input = save("many.lwo", many).string();
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += (i == 1 ? "" : ", ") + std::to_string(i);
  struct Case {
    std::vector<std::string> arguments;
    std::string listed;
  };
  const Case cases[] = {
      {{"falloff", input, "--fg", "30000", "--weight-map", "W"}, "its layers are " + twenty + " \u2026 and 19981 more\n"},
      {{"falloff", input, "--select", "set:None", "--weight-map", "W"},
       "the selection sets are \"Set 0\", \"Set 1\", \"Set 2\", \"Set 3\", \"Set 4\", \"Set 5\", \"Set 6\", \"Set 7\", "
       "\"Set 8\", \"Set 9\", \"Set 10\", \"Set 11\", \"Set 12\", \"Set 13\", \"Set 14\", \"Set 15\", \"Set 16\", "
       "\"Set 17\", \"Set 18\", \"Set 19\" \u2026 and 5 more\n"},
      {{"normalize", input, "--choose", "weight:None"}, " \u2026 and 5 more\n"},
      // weight: is the weight tab, selection sets too: 50 maps.
      {{"show", input, "--map", "weight:None", "-o", path("out.png").string()}, " \u2026 and 30 more\n"},
      {{"show", input, "--map", "WGHT:None", "-o", path("out.png").string()}, " \u2026 and 5 more\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2]);
    Outcome run = this->run(c.arguments);
    EXPECT_EQ(run.status, usageError) << run.out << run.err;
    EXPECT_TRUE(run.err.ends_with(c.listed)) << run.err;
    EXPECT_LT(run.err.size(), 600u) << run.err;
  }
}

// JSON for scripts stays JSON when a name in the file is not UTF-8.
TEST_F(HostileInput, JsonOutputSurvivesNamesThatAreNotUtf8) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Layer \xff", std::nullopt});
  for (int i = 0; i < 3; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.addMap(typeCode("WGHT"), "Weight \xc3", 1).set(0, std::array<float, 1>{0.5f}.data());
  const std::string input = save("bytes.lwo", object).string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info", input, "--json"},
        {"falloff", input, "--weight-map", "Weight \xc3", "--report", "json"}}) {
    SCOPED_TRACE(arguments[0]);
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, success) << run.err;
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(run.out)) << run.out;
    EXPECT_NE(run.out.find("\"57656967687420c3\""), std::string::npos) << run.out;  // the name's bytes
  }
}

}  // namespace

namespace {

// Bytes a terminal would act on: C0 controls but line feed, DEL, C1 controls, and bytes outside UTF-8.
std::string rawControls(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = std::uint8_t(text[i]);
    const bool c1 = byte == 0xc2 && i + 1 < text.size() && std::uint8_t(text[i + 1]) <= 0x9f;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f || c1 || byte == 0xff) found += std::to_string(i) + " ";
  }
  return found;
}

// A file's name in any text output is escaped as a map's is: headings, the summary table, messages,
// the line that names what was written.
TEST_F(HostileInput, FileNamesWithTerminalControlsAreShownEscaped) {
  const std::string name = "a\x1b]0;title\x07" "b\x1b[2J" "c\x7f" "d\xc2\x9b" "e\xff.lwo";
  const std::string shown = "a\\x1b]0;title\\x07b\\x1b[2Jc\\x7fd\\xc2\\x9be\\xff.lwo";
  const std::string object = save(name, sharedNumberObject()).string();
  const std::string missing = path("gone\x1b[2J.lwo").string();
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> told;  // each in the output, dir_ before it
  };
  const Case cases[] = {
      {{"info", object, missing}, {"/" + shown + " ==\n", "/gone\\x1b[2J.lwo: cannot open", "/" + shown + "  done"}},
      {{"falloff", object, "--fg", "1", "--weight-map", "W", "-o", path(name + ".out").string()},
       {"wrote " + dir_.string() + "/" + shown + ".out"}},
      {{"info", missing}, {"/gone\\x1b[2J.lwo: cannot open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.arguments.size()));
    const Outcome ran = run(c.arguments);
    const std::string both = ran.out + ran.err;
    EXPECT_EQ(rawControls(both), "") << both;
    for (const std::string& told : c.told) EXPECT_NE(both.find(told), std::string::npos) << told << "\n" << both;
  }
  // The summary's columns line up on the names as shown.
  const Outcome batch = run({"info", object, object});
  const std::size_t header = batch.out.find("object "), row = batch.out.rfind(dir_.string() + "/" + shown);
  ASSERT_NE(row, std::string::npos) << batch.out;
  EXPECT_EQ(batch.out.find("outcome", header) - header, batch.out.find("done", row) - row) << batch.out;
}

// JSON carries no control character raw, DEL and C1 from a UTF-8 name neither; the text reads back.
TEST_F(HostileInput, JsonHoldsNoRawControlCharacters) {
  mesh::Object object = sharedNumberObject();
  const std::string name = "W\x7f\xc2\x85\xc2\x9b\x1b[2J";
  object.addMap(typeCode("WGHT"), name, 1).set(0, std::array<float, 1>{0.5f}.data());
  const std::string input = save("controls.lwo", object).string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"info", input, "--json"}, {"info", input, input, "--json"},
        {"falloff", input, "--fg", "1", "--weight-map", name, "--json"}}) {
    SCOPED_TRACE(arguments[0] + " " + std::to_string(arguments.size()));
    const Outcome ran = run(arguments);
    EXPECT_EQ(ran.status, success) << ran.err;
    EXPECT_EQ(rawControls(ran.out), "") << ran.out;
    for (const char* escape : {"\\u007f", "\\u0085", "\\u009b", "\\u001b"})
      EXPECT_NE(ran.out.find(escape), std::string::npos) << escape;
    const std::string first = ran.out.substr(0, arguments.size() == 4 ? ran.out.find('\n') : std::string::npos);
    EXPECT_NE(nlohmann::json::parse(first).dump().find(nlohmann::json(name).dump()), std::string::npos);
  }
}

}  // namespace

namespace {

// What a run says it cannot do names what is true, and its way out works.
TEST_F(HostileInput, MessagesNameWhatIsTrue) {
  mesh::Object target;  // one layer, three points away from the source's
  target.layers.push_back({0, 0, {}, "Target", std::nullopt});
  for (int i = 0; i < 3; ++i) target.points.push_back({{double(i), 5, 0}, 0, false});
  mesh::Object pointsOnly = target;  // a source with points and no polygon
  for (mesh::Point& point : pointsOnly.points) point.position.y = 0;
  pointsOnly.addMap(typeCode("WGHT"), "W", 1).set(0, std::array<float, 1>{0.5f}.data());
  mesh::Object noLayers;
  const auto layerless = lwo::writeNewObject(noLayers, {}, {lwo::Format::lwo3});
  std::ofstream(path("layerless.lwo"), std::ios::binary)
      .write(reinterpret_cast<const char*>(layerless.data()), std::streamsize(layerless.size()));
  std::ofstream(path("afile")) << "not a folder";
  const std::string targetFile = save("target.lwo", target).string(), source = save("points.lwo", pointsOnly).string();
  struct Case {
    std::vector<std::string> arguments;
    std::string told;
    const char* wrong;  // what it once said
  };
  const Case cases[] = {
      {{"transfer", targetFile, "--from", source, "--choose", "all", "--sample", "surface"},
       "the source has no polygons to sample; give one with polygons or pair points with --tolerance", "--max-distance"},
      {{"transfer", path("layerless.lwo").string(), "--from", source, "--choose", "all"},
       "brackwen: the object has no layers\n", "foreground and the background"},
      {{"normalize", targetFile, "--choose", "all", "-o", path("afile").string() + "/"},
       "brackwen: " + path("afile").string() + "/: " + path("afile").string() + " is a file, not a folder\n",
       "make it first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    const Outcome ran = run(c.arguments);
    const std::string both = ran.out + ran.err;
    EXPECT_NE(both.find(c.told), std::string::npos) << both;
    EXPECT_EQ(both.find(c.wrong), std::string::npos) << both;
  }
}

}  // namespace

namespace {

// As root, another user's link in a sticky folder all may write is followed nowhere on any path the
// command line opens: as a folder on the way (to another folder, to ".."), reading as writing.
TEST_F(HostileInput, AStrangersLinkInAStickyFolderLeadsNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  const std::string example = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm.lwo";
  fs::create_directories(path("private"));
  fs::create_directories(path("shared"));
  ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
  fs::copy_file(example, path("private/a.lwo"));
  fs::copy_file(fs::path(BRACKWEN_CLI_FILE).parent_path() / "Brackwen.p", path("private/Brackwen.p"));
  for (const auto& [link, names] : {std::pair{"shared/dir", path("private").string()}, {"shared/up", ".."}}) {
    fs::create_symlink(names, path(link));
    ASSERT_EQ(::lchown(path(link).c_str(), 65534, 65534), 0);
  }
  const std::string through = path("shared/dir").string(), up = path("shared/up").string();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string link;  // the link refused
  };
  const Case cases[] = {
      {{"info", through + "/a.lwo"}, fileError, through},
      {{"transfer", example, "--fg", "2", "--from", through + "/a.lwo", "--choose", "all"}, fileError, through},
      {{"normalize", example, "--fg", "2", "--choose", "all", "-o", through + "/b.lwo"}, fileError, through},
      {{"normalize", example, "--fg", "2", "--choose", "all", "-o", up + "/shared/../c.lwo"}, fileError, up},
      {{"normalize", example, std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm-lwo3.lwo", "--fg", "2", "--choose", "all",
        "-o", through + "/"},
       fileError,
       through},
      {{"normalize", through + "/a.lwo", "--fg", "2", "--choose", "all", "--in-place"}, fileError, through},
      {{"normalize", example, "--fg", "2", "--choose", "all", "-o", through + "/made/"}, fileError, through},
      {{"servers", "--module", through + "/Brackwen.p"}, 4, through},
      {{"info", example, "--module", through + "/Brackwen.p"}, success, ""},  // info loads no module
      {{"normalize", example, "--fg", "2", "--choose", "all", "--module", through + "/Brackwen.p"}, 4, through},
  };
  const std::string before = clitest::readText(path("private/a.lwo"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    const Outcome ran = run(c.arguments);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    if (!c.link.empty()) {
      // "leads through the symlink LINK, which is owned by", or of the folder that LINK is: "LINK: is a symlink owned by"
      const bool named = ran.err.find("leads through the symlink " + c.link + ", which is owned by ") != std::string::npos ||
                         ran.err.find(c.link + ": is a symlink owned by ") != std::string::npos;
      EXPECT_TRUE(named) << ran.err;
      EXPECT_NE(ran.err.find("(uid 65534) in " + path("shared").string() + ", a sticky folder"), std::string::npos)
          << ran.err;
    }
  }
  EXPECT_EQ(clitest::readText(path("private/a.lwo")), before);
  for (const char* never : {"private/b.lwo", "c.lwo", "private/arm.lwo", "private/arm-lwo3.lwo", "private/made"}) EXPECT_FALSE(fs::exists(path(never))) << never;
}

}  // namespace
