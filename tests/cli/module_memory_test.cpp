// Memory running out inside the module ends a run as memory running out in
// brackwen's own work does: exit 3, one message, nothing written. The counted
// build of the module takes its heap from the Modeler, which refuses one
// request of the run after another.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/run/driver.h"
#include "tests/lwo/scratch_folder.h"

namespace {

const std::string armObject = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
const std::string outOfMemoryLine =
    "brackwen: out of memory: the run needed more memory than the system would give\n";

struct Command {
  const char* server;
  cli::RunOptions options;
};

cli::RunOptions onTarget(const char* command) {
  cli::RunOptions options;
  options.command = command;
  options.object = armObject;
  options.fg = "2";
  return options;
}

std::vector<Command> commands() {
  Command falloff{"SetWgtByDist", onTarget("falloff")};
  falloff.options.weightMap = "Falloff";
  Command normalize{"NormalizeWghtMap", onTarget("normalize")};
  normalize.options.choices = {"every"};
  Command transfer{"Brackwen", onTarget("transfer")};
  transfer.options.bg = "1";
  transfer.options.choices = {"all"};
  return {falloff, normalize, transfer};
}

struct Ran {
  int status;
  std::string out, err;
};

Ran run(const Command& command, const cli::RunOptions& options) {
  std::ostringstream out, err;
  const int status = cli::runCommand(BRACKWEN_COUNTED_MODULE_FILE, command.server, options, {out, err});
  return {status, out.str(), err.str()};
}

// Every heap request the command makes, refused in turn, until a run makes no more than it refuses.
TEST(ModuleMemory, EachRefusedHeapRequestOfTheModuleIsExitThreeWithTheOneMessage) {
  lwotest::ScratchFolder folder;
  for (Command command : commands()) {
    SCOPED_TRACE(command.server);
    command.options.output = folder.file("out.lwo");
    std::size_t refused = 0;
    for (std::size_t k = 1; k < 200; ++k) {
      SCOPED_TRACE(testing::Message() << "request " << k << " refused");
      cli::RunOptions options = command.options;
      options.refusedHeapRequest = k;
      const Ran ran = run(command, options);
      if (ran.status == cli::exitSuccess) break;
      ++refused;
      EXPECT_EQ(ran.status, cli::exitFile) << ran.out << ran.err;
      EXPECT_EQ(ran.err, outOfMemoryLine);
      EXPECT_NE(ran.out.find("out of memory; nothing written"), std::string::npos) << ran.out;
      EXPECT_FALSE(std::filesystem::exists(*options.output));
    }
    EXPECT_GE(refused, 1u);
    EXPECT_TRUE(std::filesystem::exists(*command.options.output)) << "a run with every request granted writes";
    std::filesystem::remove(*command.options.output);

    cli::RunOptions json = command.options;
    json.refusedHeapRequest = 1;
    json.json = true;
    const Ran reported = run(command, json);
    EXPECT_EQ(reported.status, cli::exitFile);
    const nlohmann::json report = nlohmann::json::parse(reported.out);
    EXPECT_EQ(report["status"], cli::exitFile);
    EXPECT_EQ(report["outcome"], "file");
    EXPECT_EQ(report["error"], "out of memory: the run needed more memory than the system would give");
    EXPECT_EQ(report["errorCode"], "memory.exhausted");
    EXPECT_EQ(report["written"], nullptr);
  }
}

}  // namespace
