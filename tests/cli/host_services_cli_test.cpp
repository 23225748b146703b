// A Modeler that answers only the newest service names, as one that dropped
// the 9.x names would: every command writes what it writes on today's host.
#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;

class HostServicesCommandLine : public clitest::Workspace {};

TEST_F(HostServicesCommandLine, EveryCommandWritesTheSameObjectOnANewestNamesHost) {
  const std::string example = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"falloff", {"falloff", example, "--fg", "2", "--weight-map", "Falloff"}},
      {"transfer", {"transfer", example, "--fg", "2", "--bg", "1", "--choose", "all"}},
      {"normalize", {"normalize", example, "--fg", "2", "--choose", "weight:Shoulder"}},
  };
  for (const Case& c : cases) {
    // Index 0 holds the run with the old names, index 1 the run with the newest.
    std::string written[2];
    std::string output[2];
    for (int newest = 0; newest < 2; ++newest) {
      // Each run writes to a path of its own, so the second cannot replace the first's object
      // before the two are compared.
      const auto out = path(std::string(c.name) + (newest ? "-newest" : "-old") + ".lwo");
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.end(), {"--host-services", newest ? "newest" : "old", "-o", out.string()});
      Outcome run = this->run(arguments);
      ASSERT_EQ(run.status, 0) << c.name << (newest ? " newest\n" : " old\n") << run.err;
      written[newest] = clitest::readText(out);
      output[newest] = run.out;
    }
    // Two empty files would compare equal, so the first must hold something for the next check to
    // mean anything.
    EXPECT_FALSE(written[0].empty()) << c.name;
    EXPECT_EQ(written[0], written[1]) << c.name;
    // The text from the last "wrote" on names the output path, which differs by "-old" and
    // "-newest", so only what comes before it is compared.
    EXPECT_EQ(output[0].substr(0, output[0].rfind("wrote")), output[1].substr(0, output[1].rfind("wrote"))) << c.name;
  }
}

TEST_F(HostServicesCommandLine, AnUnknownNamingIsAUsageError) {
  // A near miss of "newest" must not be taken for it: the run ends with status 2 and names the
  // option.
  Outcome run = this->run({"falloff", BRACKWEN_SOURCE_DIR "/examples/arm.lwo", "--host-services", "newer"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("--host-services"), std::string::npos) << run.err;
}

}  // namespace
