// Every command has work to do on the example object. The counts are of values
// that changed: three of the target layer's UVs are the source's already.
#include "tests/cli/cli_runner.h"

namespace {

class ExampleOnTheCommandLine : public clitest::Workspace {};

TEST_F(ExampleOnTheCommandLine, TransferCopiesEveryKindOfMapOntoTheNewLayer) {
  auto run = this->run({"transfer", BRACKWEN_SOURCE_DIR "/examples/arm.lwo", "--fg", "2", "--bg", "1", "--choose",
                        "all", "-o", path("out.lwo").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("12 of 12 selected points found a partner; 0 did not"), std::string::npos) << run.out;
  for (const char* line : {"MNVW \"base\": 12 points set", "WGHT \"Shoulder\": 12 points set",
                           "WGHT \"Elbow\": 8 points set", "PICK \"Top Ring\": 4 points set",
                           "MORF \"Bulge\": 4 points set", "TXUV \"UV\": 9 points set, 0 removed; 4 per-polygon values set"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

}  // namespace
