// Refusing every heap request of a full transfer in turn: each refusal ends
// the run with "err", discards the open edit, and leaves nothing held.
#include <gtest/gtest.h>

#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Modeler;

struct Walk {
  const char* name;
  int build;
};

void PrintTo(const Walk& param, std::ostream* out) { *out << param.name; }

class TransferHeapWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(TransferHeapWalk, EveryRefusedRequestEndsWithErrAndReleasesEverything) {
  const FullScene full = fullScene();
  Modeler complete(full.scene.object);
  complete.settings().version.build = GetParam().build;
  ASSERT_EQ(runTransfer(complete, chooseEverything()), 0);
  ASSERT_EQ(doneCodes(complete.journal()), (std::vector<int>{4, 0}));
  const std::size_t requests = complete.heap().requests();
  // The run's fourteen blocks, the panel's texts, the matching and the UV corners.
  ASSERT_GE(requests, 17u);

  for (std::size_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE("refused request " + std::to_string(k) + " of " + std::to_string(requests));
    Modeler modeler(full.scene.object);
    modeler.settings().version.build = GetParam().build;
    modeler.settings().currentMaps[0] = modeler::CurrentMap{mesh::typeCode("WGHT"), "Weight"};
    modeler.heap().failRequest(k);
    EXPECT_EQ(runTransfer(modeler, chooseEverything()), 0);

    const modeler::Journal& journal = modeler.journal();
    ASSERT_EQ(journal.messages.size(), 1u);
    EXPECT_EQ(journal.messages[0].channel, modeler::Channel::error);
    EXPECT_EQ(journal.messages[0].text, "err");
    for (int code : doneCodes(journal)) EXPECT_EQ(code, 4);
    EXPECT_TRUE(journal.changes.empty());
    EXPECT_TRUE(journal.commands.empty()) << "maps selected again after a failed run";
    expectCleanEnd(modeler);
  }

  Modeler spared(full.scene.object);
  spared.settings().version.build = GetParam().build;
  spared.heap().failRequest(requests + 1);
  EXPECT_EQ(runTransfer(spared, chooseEverything()), 0);
  EXPECT_TRUE(spared.journal().messages.empty());
  EXPECT_EQ(doneCodes(spared.journal()), (std::vector<int>{4, 0}));
  expectCleanEnd(spared);
}

INSTANTIATE_TEST_SUITE_P(Brackwen, TransferHeapWalk, ::testing::Values(Walk{"classic", 997}, Walk{"fast", 998}),
                         [](const ::testing::TestParamInfo<Walk>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace transfer_test
