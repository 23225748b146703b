// What runCommand tells of its own run besides the report: each phase's time
// and, when asked for, the host's time apart from the module's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/run/driver.h"

namespace {

// Leaves timeCalls at its default; the test sets it per case before the run.
cli::RunOptions armTransfer() {
  cli::RunOptions options;
  options.command = "transfer";
  options.object = std::string(BRACKWEN_SOURCE_DIR) + "/examples/arm.lwo";
  options.fg = "2";
  options.bg = "1";
  options.choices = {"all"};
  return options;
}

struct Case {
  const char* name;
  bool timeCalls;
};

class RunPhasesTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunPhasesTest, TheHostsCallsAreTimedOnlyWhenAsked) {
  cli::RunOptions options = armTransfer();
  options.timeCalls = GetParam().timeCalls;
  std::ostringstream out, err;
  cli::RunPhases phases;
  // Fatal, since the phases checked below mean something only after a successful run; a failure
  // prints what the command wrote to err.
  ASSERT_EQ(cli::runCommand(BRACKWEN_MODULE_FILE, "Brackwen", options, {out, err}, &phases), cli::exitSuccess)
      << err.str();
  EXPECT_GT(phases.command.count(), 0);
  // The optional itself tells whether timing was on: filled for "timed", empty for "untimed".
  ASSERT_EQ(phases.callTimes.has_value(), GetParam().timeCalls);
  if (!phases.callTimes) return;
  EXPECT_EQ(phases.callTimes->activations, 1u);
  // byCall is indexed by the enumerator's numeric value.
  EXPECT_GT(phases.callTimes->byCall[std::size_t(modeler::HostCall::pntVMap)].calls, 0u);
  // Durations vary by machine and run, so only their being above zero is checked.
  EXPECT_GT(phases.callTimes->moduleNanoseconds, 0);
  EXPECT_GT(phases.callTimes->hostNanoseconds, 0);
}

// GoogleTest appends these names to the test's, as in ".../timed", so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Cli, RunPhasesTest, ::testing::Values(Case{"timed", true}, Case{"untimed", false}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
