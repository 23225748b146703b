// The two host forms of a transfer: classic scans and four idle scans at the
// start of the writing edit below build 998, fast scans and none from 998 on.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Modeler;

std::vector<std::string> callsOfWritingEdit(const modeler::Journal& journal) {
  const std::size_t begin = firstCall(journal, "editBegin", firstCall(journal, "editBegin") + 1);
  const std::size_t done = lastCall(journal, "done");
  return {journal.calls.begin() + std::ptrdiff_t(begin) + 1, journal.calls.begin() + std::ptrdiff_t(done)};
}

std::size_t count(const std::vector<std::string>& calls, const std::string& name) {
  return std::size_t(std::count(calls.begin(), calls.end(), name));
}

TEST(TransferHostVersions, ClassicAndFastFormsWriteTheSameValues) {
  const FullScene full = fullScene();
  Modeler classic(full.scene.object), fast(full.scene.object);
  classic.settings().version.build = 997;
  fast.settings().version.build = 998;
  ASSERT_EQ(runTransfer(classic, chooseEverything()), 0);
  ASSERT_EQ(runTransfer(fast, chooseEverything()), 0);
  expectCleanEnd(classic);
  expectCleanEnd(fast);

  const std::vector<std::string>& classicCalls = classic.journal().calls;
  const std::vector<std::string>& fastCalls = fast.journal().calls;
  EXPECT_EQ(count(classicCalls, "fastPointScan"), 0u);
  EXPECT_EQ(count(classicCalls, "pointPos"), 0u);
  EXPECT_GT(count(fastCalls, "fastPointScan"), 0u);
  EXPECT_EQ(count(fastCalls, "pointScan"), 0u);

  const std::vector<std::string> classicWriting = callsOfWritingEdit(classic.journal());
  ASSERT_GE(classicWriting.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(classicWriting.begin(), classicWriting.begin() + 4),
            (std::vector<std::string>{"polyScan", "polyScan", "pointScan", "pointScan"}));
  EXPECT_EQ(count(classicWriting, "polyScan") + count(classicWriting, "pointScan"), 4u);
  const std::vector<std::string> fastWriting = callsOfWritingEdit(fast.journal());
  EXPECT_EQ(count(fastWriting, "polyScan") + count(fastWriting, "pointScan") + count(fastWriting, "fastPointScan"),
            0u);

  for (const mesh::VertexMap& map : classic.object().maps) {
    SCOPED_TRACE(map.name());
    const mesh::VertexMap* other = fast.object().findMap(map.type(), map.name());
    ASSERT_NE(other, nullptr);
    for (std::uint32_t p = 0; p < full.scene.object.points.size(); ++p) {
      EXPECT_EQ(pointValue(classic.object(), map.type(), map.name(), p),
                pointValue(fast.object(), map.type(), map.name(), p));
      for (std::uint32_t q = 0; q < full.scene.object.polygons.size(); ++q)
        EXPECT_EQ(polygonValue(classic.object(), map.type(), map.name(), p, q),
                  polygonValue(fast.object(), map.type(), map.name(), p, q));
    }
  }
  EXPECT_EQ(classic.object().maps.size(), fast.object().maps.size());
}

// The full scene after a transfer of everything.
TEST(TransferHostVersions, FullTransferCopiesEveryKind) {
  const FullScene full = fullScene();
  Modeler modeler(full.scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  const Object& object = modeler.object();
  using mesh::typeCode;
  EXPECT_EQ(pointValue(object, typeCode("MNVW"), "base", 1), Values{0.5f});
  EXPECT_EQ(pointValue(object, typeCode("MNVW"), "Subdiv", 1), std::nullopt);
  EXPECT_EQ(pointValue(object, typeCode("WGHT"), "Weight", 0), Values{0.25f});
  EXPECT_EQ(pointValue(object, typeCode("WGHT"), "Weight", 1), Values{0.5f});
  EXPECT_EQ(pointValue(object, typeCode("WGHT"), "Weight", 2), std::nullopt);
  EXPECT_TRUE(pointValue(object, typeCode("PICK"), "Set", 3).has_value());
  EXPECT_EQ(pointValue(object, typeCode("MORF"), "Smile", 2), (Values{1, 2, 3}));
  EXPECT_EQ(pointValue(object, typeCode("SPOT"), "Pose", 0), (Values{4, 5, 6}));
  EXPECT_EQ(polygonValue(object, typeCode("TXUV"), "UV", 0, full.fgQuad), (Values{0.1f, 0.2f}));
  EXPECT_EQ(pointValue(object, typeCode("TXUV"), "UV", 0), (Values{0.6f, 0.6f}));

  // Group by group, in catalog order within each group.
  std::vector<std::pair<std::string, std::string>> changed;
  for (const modeler::MapChange& change : modeler.journal().changes)
    changed.emplace_back(mesh::typeText(change.type), change.name);
  EXPECT_EQ(changed, (std::vector<std::pair<std::string, std::string>>{{"MNVW", "base"},
                                                                      {"WGHT", "Weight"},
                                                                      {"PICK", "Set"},
                                                                      {"MORF", "Smile"},
                                                                      {"SPOT", "Pose"},
                                                                      {"TXUV", "UV"}}));
}

}  // namespace
}  // namespace transfer_test
