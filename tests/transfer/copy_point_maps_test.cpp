// The per-point copy: each matched selected point takes its partner's value,
// or loses its own when the partner has none, in every map type copied point
// by point.
#include <gtest/gtest.h>

#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Modeler;
using mesh::typeCode;

// Pairs along the x axis, foreground over background, and three extra
// foreground points:
//
//   x:        0        1         2        3         10
//   fg:   0 gain   1 replace  2 remove  3 neither  4 no partner (value kept)
//         5 unselected, value kept; 6 shares partner 7 with point 0
//   bg:   7 value  8 value    9 none    10 none
struct PairScene {
  Scene scene;
  std::uint32_t gain, replace, remove, neither, alone, unselected, sharing;
  std::uint32_t bgGain, bgReplace;
};

PairScene pairScene() {
  PairScene s;
  s.gain = s.scene.fg({0, 0, 0});
  s.replace = s.scene.fg({1, 0, 0});
  s.remove = s.scene.fg({2, 0, 0});
  s.neither = s.scene.fg({3, 0, 0});
  s.alone = s.scene.fg({10, 0, 0});
  s.unselected = s.scene.fg({0, 0, 0}, false);
  s.sharing = s.scene.fg({0, 0, 0});
  s.bgGain = s.scene.bg({0, 0, 0});
  s.bgReplace = s.scene.bg({1, 0, 0});
  s.scene.bg({2, 0, 0});
  s.scene.bg({3, 0, 0});
  return s;
}

Values valueFor(int dimension, float base) {
  Values values;
  for (int c = 0; c < dimension; ++c) values.push_back(base + float(c));
  return values;
}

struct MapKind {
  TypeCode type;
  const char* typeName;
  const char* name;
};

void PrintTo(const MapKind& param, std::ostream* out) { *out << param.typeName; }

class PointCopy : public ::testing::TestWithParam<MapKind> {};

TEST_P(PointCopy, GainsReplacesRemovesAndLeavesAlone) {
  const TypeCode type = GetParam().type;
  const std::string name = GetParam().name;
  const int dimension = dimensionOf(type);
  PairScene s = pairScene();
  mesh::VertexMap& map = s.scene.map(type, name);
  const Values gained = valueFor(dimension, 0.5f), replaced = valueFor(dimension, 0.6f);
  const Values old = valueFor(dimension, 0.1f), kept = valueFor(dimension, 0.3f);
  map.set(s.bgGain, gained.data());
  map.set(s.bgReplace, replaced.data());
  map.set(s.replace, old.data());
  map.set(s.remove, old.data());
  map.set(s.alone, kept.data());
  map.set(s.unselected, kept.data());

  Modeler modeler(s.scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  const Object& after = modeler.object();
  EXPECT_EQ(pointValue(after, type, name, s.gain), gained);
  EXPECT_EQ(pointValue(after, type, name, s.replace), replaced);
  EXPECT_EQ(pointValue(after, type, name, s.remove), std::nullopt);
  EXPECT_EQ(pointValue(after, type, name, s.neither), std::nullopt);
  EXPECT_EQ(pointValue(after, type, name, s.alone), kept);
  EXPECT_EQ(pointValue(after, type, name, s.unselected), kept);
  EXPECT_EQ(pointValue(after, type, name, s.sharing), gained);
  EXPECT_EQ(after.findMap(type, name)->dimension(), dimension);
  // Background points are read, never written.
  EXPECT_EQ(pointValue(after, type, name, s.bgGain), gained);
}

// PICK maps are written with dimension 0: presence is their whole value.
INSTANTIATE_TEST_SUITE_P(Brackwen, PointCopy,
                         ::testing::Values(MapKind{typeCode("WGHT"), "WGHT", "Weight"}, MapKind{typeCode("PICK"), "PICK", "Set"},
                                           MapKind{typeCode("MORF"), "MORF", "Smile"},
                                           MapKind{typeCode("SPOT"), "SPOT", "Pose"}),
                         [](const ::testing::TestParamInfo<MapKind>& param) { return std::string(param.param.typeName); });

// The first subpatch weight map is read under its own name and written to the
// one named "base", whatever the first is called.
TEST(BaseEntryCopy, WritesTheFirstSubpatchMapsValuesAsBase) {
  PairScene s = pairScene();
  const float source = 0.5f, other = 0.9f, own = 0.2f;
  s.scene.map(typeCode("MNVW"), "Subdiv").set(s.bgGain, &source);
  s.scene.map(typeCode("MNVW"), "Subdiv").set(s.gain, &own);
  s.scene.map(typeCode("MNVW"), "Second").set(s.bgReplace, &other);

  Modeler modeler(s.scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  const Object& after = modeler.object();
  EXPECT_EQ(pointValue(after, typeCode("MNVW"), "base", s.gain), Values{0.5f});
  EXPECT_EQ(pointValue(after, typeCode("MNVW"), "base", s.sharing), Values{0.5f});
  EXPECT_EQ(pointValue(after, typeCode("MNVW"), "base", s.replace), std::nullopt) << "only the first map is read";
  EXPECT_EQ(pointValue(after, typeCode("MNVW"), "Subdiv", s.gain), Values{0.2f});
  EXPECT_EQ(pointValue(after, typeCode("MNVW"), "Second", s.replace), std::nullopt);
  ASSERT_EQ(modeler.journal().changes.size(), 1u);
  EXPECT_EQ(modeler.journal().changes[0].type, typeCode("MNVW"));
  EXPECT_EQ(modeler.journal().changes[0].name, "base");
  EXPECT_TRUE(modeler.journal().changes[0].created);
}

// Weight list rows: "SubPatch Weight", "Weight", "Other", then "Set"; only
// the rows clicked are copied.
TEST(EntryChoice, EntriesNotChosenAreLeftAlone) {
  PairScene s = pairScene();
  const float value = 0.5f;
  for (const char* name : {"Weight", "Other"}) s.scene.map(typeCode("WGHT"), name).set(s.bgGain, &value);
  s.scene.map(typeCode("MNVW"), "Subdiv").set(s.bgGain, &value);
  s.scene.map(typeCode("PICK"), "Set").set(s.bgGain, &value);
  const float morph[3] = {1, 2, 3};
  s.scene.map(typeCode("MORF"), "Smile").set(s.bgGain, morph);

  Modeler modeler(s.scene.object);
  ASSERT_EQ(runTransfer(modeler, {UserAction::click(1), UserAction::confirm()}), 0);
  expectCleanEnd(modeler);
  const Object& after = modeler.object();
  EXPECT_EQ(pointValue(after, typeCode("WGHT"), "Weight", s.gain), Values{0.5f});
  EXPECT_EQ(pointValue(after, typeCode("WGHT"), "Other", s.gain), std::nullopt);
  EXPECT_EQ(after.findMap(typeCode("MNVW"), "base"), nullptr);
  EXPECT_EQ(pointValue(after, typeCode("PICK"), "Set", s.gain), std::nullopt);
  EXPECT_EQ(pointValue(after, typeCode("MORF"), "Smile", s.gain), std::nullopt);
  ASSERT_EQ(modeler.journal().changes.size(), 1u);
  EXPECT_EQ(modeler.journal().changes[0].name, "Weight");
}

}  // namespace
}  // namespace transfer_test
