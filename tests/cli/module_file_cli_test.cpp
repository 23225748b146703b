// Which module file brackwen loads, and what it says of one it cannot load.
#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
namespace fs = std::filesystem;

// The exit status expected both when a module file is found but cannot be loaded and when no
// module file is found at all.
constexpr int moduleError = 4;

// The first bytes of a 64-bit Windows DLL: the DOS stub pointing at the "PE" signature.
std::string madeUpWindowsModule() {
  // A DOS header is 64 (0x40) bytes long, zero here except for the three bytes set below.
  std::string bytes(0x40, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The header's last four bytes, from 0x3C, hold the little-endian offset of the "PE" signature.
  // 0x40 is the current length of the string, so the append below puts the signature exactly
  // there; a longer header would need a new offset.
  bytes[0x3C] = 0x40;
  // The length must be given, because the literal holds zero bytes and would otherwise end after
  // "PE". The last two bytes are the machine field, 0x8664 in little-endian order, which marks
  // 64-bit x86.
  bytes += std::string_view("PE\0\0\x64\x86", 6);
  bytes.resize(1024, '\0');
  return bytes;
}

// u8string() yields char8_t, which std::string does not accept directly, so the bytes are copied
// over unchanged.
std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

class ModuleLoading : public clitest::Workspace {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
  // before a later run opens it. An existing file is replaced.
  void write(const fs::path& file, const std::string& bytes) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // The program as a user runs it from folder, by the path given.
  Outcome runIn(const fs::path& folder, const std::string& program, const std::vector<std::string>& arguments) const {
    // The cd happens in the child shell, so the test process keeps its own current folder. A
    // relative program, argument or output file is resolved against folder.
    std::string command = "cd " + clitest::quoted(folder.string()) + " && " + clitest::quoted(program);
    for (const auto& argument : arguments) command += " " + clitest::quoted(argument);
    // Each call overwrites the same two capture files. Empty input means a program that reads it
    // meets end of file instead of waiting.
    command += " >" + clitest::quoted(path("stdout").string()) + " 2>" + clitest::quoted(path("stderr").string()) +
               " </dev/null";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not an exit code: on Linux an exit with 4 arrives as 1024.
    // The -1 matches no status a test expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, clitest::readText(path("stdout")), clitest::readText(path("stderr"))};
  }
};

// "invalid ELF header" alone leaves a user guessing; every command that loads the module says which build it needs.
TEST_F(ModuleLoading, AWindowsModuleIsNamedAsOne) {
  const fs::path module = path(utf8(fs::path(u8"M\u00fcller")) + "/Brackwen.p");
  write(module, madeUpWindowsModule());
  auto object = save("line.lwo", [] {
    mesh::Object line;
    line.layers.push_back({0, 0, {}, "Line", std::nullopt});
    for (int i = 0; i < 3; ++i) line.points.push_back({{double(i), 0, 0}, 0, false});
    return line;
  }());
  const std::string expected = "brackwen: cannot load the module file " + module.string() +
                               ": Brackwen.p is a Windows module; this brackwen runs on Linux and needs the Linux build\n";
  const std::vector<std::vector<std::string>> commands = {
      {"servers"},
      {"falloff", object.string(), "--weight-map", "W", "-o", path("out.lwo").string()},
      {"transfer", object.string(), "--choose", "all", "-o", path("out.lwo").string()},
      {"run", "NormalizeWghtMap", object.string(), "--cancel"},
  };
  // Taken by value because the module option goes in front. After the insert, command[2] is the
  // command's name, which labels the failures.
  for (std::vector<std::string> command : commands) {
    command.insert(command.begin(), {"--module", module.string()});
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.status, moduleError) << command[2];
    EXPECT_EQ(outcome.err, expected) << command[2];
    EXPECT_FALSE(fs::exists(path("out.lwo"))) << command[2];
  }
}

// Without --module the module beside the program itself, whatever the current folder and the
// folder's name; a bare --module name is the file in the current folder.
TEST_F(ModuleLoading, TheDefaultModuleIsBesideTheProgram) {
  const fs::path installed = path(utf8(fs::path(u8"\u30e2\u30c7\u30eb")));
  fs::create_directories(installed);
  std::error_code linked;
  // A hard link keeps the program's own location in installed; a symbolic link could lead it back
  // to the module in the build folder. Hard links cannot cross file systems, hence the copy as
  // fallback.
  fs::create_hard_link(BRACKWEN_CLI_FILE, installed / "brackwen", linked);
  if (linked) fs::copy_file(BRACKWEN_CLI_FILE, installed / "brackwen");
  const fs::path work = path("work");
  fs::create_directories(work);
  const std::string program = (installed / "brackwen").string();

  // The unloadable module serves as a marker: the error quotes its full path, which proves which
  // file was picked.
  write(installed / "Brackwen.p", madeUpWindowsModule());
  Outcome beside = runIn(work, program, {"servers"});
  EXPECT_EQ(beside.status, moduleError);
  EXPECT_NE(beside.err.find("the module file " + (installed / "Brackwen.p").string() + ": Brackwen.p is a Windows module"),
            std::string::npos)
      << beside.err;

  // The folder beside the program still holds the Windows module, so success here can only come
  // from the file in work.
  fs::copy_file(fs::path(BRACKWEN_CLI_FILE).parent_path() / "Brackwen.p", work / "Brackwen.p");
  Outcome bare = runIn(work, program, {"--module", "Brackwen.p", "servers"});
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_NE(bare.out.find("CommandSequence  SetWgtByDist"), std::string::npos) << bare.out;

  // Without overwrite_existing the copy would throw, as the Windows module is still in place.
  fs::copy_file(work / "Brackwen.p", installed / "Brackwen.p", fs::copy_options::overwrite_existing);
  Outcome found = runIn(path("."), program, {"servers"});
  EXPECT_EQ(found.status, 0) << found.err;
}

// cmake --install puts the program and the module where the program finds it, under any prefix; a
// program that finds none names every place it looked at and the way to give it.
TEST_F(ModuleLoading, AnInstallFindsItsModuleAndAProgramWithoutOneSaysWhereItLooked) {
  const fs::path prefix = path("install prefix");
  const std::string install = clitest::quoted(BRACKWEN_CMAKE_COMMAND) + " --install " +
                              clitest::quoted(BRACKWEN_BUILD_DIR) + " --prefix " + clitest::quoted(prefix.string()) +
                              " >" + clitest::quoted(path("install.log").string()) + " 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << clitest::readText(path("install.log"));
  ASSERT_TRUE(fs::is_regular_file(prefix / "bin/brackwen"));
  ASSERT_TRUE(fs::is_regular_file(prefix / "bin/Brackwen.p"));
  ASSERT_TRUE(fs::is_regular_file(prefix / "bin/BrackwenTools.p"));

  auto object = save("line.lwo", [] {
    mesh::Object line;
    line.layers.push_back({0, 0, {}, "Line", std::nullopt});
    for (int i = 0; i < 3; ++i) line.points.push_back({{double(i), 0, 0}, 0, false});
    return line;
  }());
  const fs::path work = path("work");
  fs::create_directories(work);
  fs::create_directories(path("links"));
  // The links folder holds no module, so the program must follow the link to its real place to
  // find one.
  fs::create_symlink(prefix / "bin/brackwen", path("links/brackwen"));
  for (const fs::path& program : {prefix / "bin/brackwen", path("links/brackwen")}) {
    Outcome servers = runIn(work, program.string(), {"servers"});
    EXPECT_EQ(servers.status, 0) << program << ": " << servers.err;
    EXPECT_NE(servers.out.find("CommandSequence  SetWgtByDist"), std::string::npos) << servers.out;
    Outcome falloff = runIn(work, program.string(), {"falloff", object.string(), "--weight-map", "W", "-o", "out.lwo"});
    EXPECT_EQ(falloff.status, 0) << program << ": " << falloff.err;
  }

  // The bin folder matters: the second place searched is lib/brackwen beside it, under alone.
  const fs::path alone = path("alone/bin");
  fs::create_directories(alone);
  fs::copy_file(prefix / "bin/brackwen", alone / "brackwen");
  const std::string expected = "brackwen: cannot find the module file Brackwen.p: looked for it at " +
                               (alone / "Brackwen.p").string() + " and " +
                               (path("alone") / "lib/brackwen/Brackwen.p").string() +
                               "; give its path with --module PATH\n";
  const std::vector<std::vector<std::string>> commands = {
      {"servers"},
      {"falloff", object.string(), "--weight-map", "W", "-o", "never.lwo"},
      {"transfer", object.string(), "--choose", "all", "-o", "never.lwo"},
  };
  for (const std::vector<std::string>& command : commands) {
    Outcome lost = runIn(work, (alone / "brackwen").string(), command);
    EXPECT_EQ(lost.status, moduleError) << command[0];
    EXPECT_EQ(lost.err, expected) << command[0];
  }
  // The relative output name resolves to work, where runIn starts each command, so one check after
  // the loop covers them all.
  EXPECT_FALSE(fs::exists(work / "never.lwo"));
  Outcome given = runIn(work, (alone / "brackwen").string(),
                        {"--module", (prefix / "bin/Brackwen.p").string(), "servers"});
  EXPECT_EQ(given.status, 0) << given.err;
  // Each module lists its own servers.
  Outcome tools = runIn(work, (alone / "brackwen").string(),
                        {"--module", (prefix / "bin/BrackwenTools.p").string(), "servers"});
  EXPECT_EQ(tools.status, 0) << tools.err;
  EXPECT_EQ(tools.out, "CommandSequence  BrackwenMirror\nCommandSequence  BrackwenLimitWeights\n"
                       "CommandSequence  BrackwenPruneWeights\nCommandSequence  BrackwenSmoothWeights\n"
                       "CommandSequence  BrackwenQuantizeWeights\n");
}

}  // namespace
