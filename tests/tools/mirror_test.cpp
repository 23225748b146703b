// BrackwenMirror: which point takes which partner, which map each map is
// mirrored into, and how each kind of value turns with the mirror.
#include <cmath>
#include <ostream>

#include "tests/tools/tools_fixture.h"

namespace {

using modeler::Modeler;
using modeler::UserAction;
using namespace tools_test;

// These codes name the map kinds a test here builds or looks up beside the plain weight map, whose
// code wght is used without being declared here. A map is found by code and name together, so a
// lookup with the wrong code misses a map of the right name.
const mesh::TypeCode pick = mesh::typeCode("PICK");
const mesh::TypeCode morf = mesh::typeCode("MORF");
const mesh::TypeCode spot = mesh::typeCode("SPOT");
const mesh::TypeCode mnvw = mesh::typeCode("MNVW");
// Exactly 2^-23, written out. The cases below straddle it: offsets of 1e-7 must still match and
// 2e-7 must not, so changing this value means choosing those offsets anew.
constexpr double tolerance = 1.1920928955078125e-7;

// A map name and the name its mirror image goes to. The two are equal when the name carries no
// side that the command recognises, and the map is then mirrored into itself.
struct FlipCase {
  const char* name;
  const char* flipped;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter, so a failing case is listed by its map name.
void PrintTo(const FlipCase& c, std::ostream* out) { *out << c.name; }

class MirrorNames : public testing::TestWithParam<FlipCase> {};

// The value of the source point in map NAME lands on its mirror image in the
// map of the flipped name, made when missing.
TEST_P(MirrorNames, TheValueLandsInTheFlippedMap) {
  const FlipCase& c = GetParam();
  // Point 0 is unselected and holds the only value; point 1 keeps the default selection and holds
  // none. Any value found on point 1 afterwards must therefore have come from the mirror.
  Modeler host(toolObject({{{1, 0, 0}, false}, {{-1, 0, 0}}}, {weightMap(c.name, {0.5f})}));
  ASSERT_EQ(runTool(host, "BrackwenMirror", "", chooseAll()), 0);
  EXPECT_EQ(storedWeight(host, c.flipped, 1), 0.5f);
  // For "arm.L" the flipped map is a new one, where the source point must hold nothing. For
  // "Spine" source and target map are the same, so point 0 still has its own 0.5 there.
  EXPECT_EQ(storedWeight(host, c.flipped, 0), std::string(c.name) == c.flipped ? std::optional<float>(0.5f) : std::nullopt);
  const mesh::VertexMap* made = host.object().findMap(wght, c.flipped);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->dimension(), 1);
  expectCleanEnd(host);
}

// A side counts as a separate letter or as a whole word, and its letter case is kept: "leg-r"
// gives "leg-l", "RIGHT.leg" gives "LEFT.leg". With a mark at both ends only the last turns, so
// "L_arm_R" becomes "L_arm_L". A side's letters inside a longer word, as in "Leftover" or
// "Upright", do not count, nor does a name that is nothing but the side.
INSTANTIATE_TEST_SUITE_P(
    Names, MirrorNames,
    testing::Values(FlipCase{"arm.L", "arm.R"}, FlipCase{"arm.R", "arm.L"}, FlipCase{"L_arm", "R_arm"},
                    FlipCase{"leg-r", "leg-l"}, FlipCase{"Leg R", "Leg L"}, FlipCase{"Left_Arm", "Right_Arm"},
                    FlipCase{"LeftHand", "RightHand"}, FlipCase{"handRight", "handLeft"},
                    FlipCase{"hand_left", "hand_right"}, FlipCase{"RIGHT.leg", "LEFT.leg"},
                    FlipCase{"leftFoot", "rightFoot"}, FlipCase{"L_arm_R", "L_arm_L"}, FlipCase{"Spine", "Spine"},
                    FlipCase{"Leftover", "Leftover"}, FlipCase{"Lamp", "Lamp"}, FlipCase{"Upright", "Upright"},
                    FlipCase{"Left", "Left"}, FlipCase{"armL", "armL"}, FlipCase{"l", "l"}));

// One layout of points and the weights map "W" must hold after mirroring from +X. An empty entry
// in the expected list means the point has no weight at all, which is not the same as a weight of
// zero.
struct PairCase {
  const char* what;
  std::vector<FixturePoint> points;     // point 0 carries the value 0.25, any later source point 0.75
  std::vector<Value> after;          // in map "W" per point
};

void PrintTo(const PairCase& c, std::ostream* out) { *out << c.what; }

class MirrorPairs : public testing::TestWithParam<PairCase> {};

TEST_P(MirrorPairs, EachTargetTakesTheFirstPointAtItsMirroredPlace) {
  const PairCase& c = GetParam();
  // Each point starts without a value. Point 0 then gets 0.25 wherever it lies, while later points
  // get 0.75 only strictly beyond the tolerance, so a point at exactly 2^-23 stays empty and would
  // show a value wrongly written to it.
  std::vector<Value> values(c.points.size());
  values[0] = 0.25f;
  for (std::size_t p = 1; p < c.points.size(); ++p)
    if (c.points[p].position.x > tolerance) values[p] = 0.75f;
  Modeler host(toolObject(c.points, {weightMap("W", values)}));
  ASSERT_EQ(runTool(host, "BrackwenMirror", "+X", chooseAll()), 0);
  for (std::uint32_t p = 0; p < c.after.size(); ++p) EXPECT_EQ(storedWeight(host, "W", p), c.after[p]) << "point " << p;
  expectCleanEnd(host);
}

const auto none = std::nullopt;

// The two different source weights tell which partner was taken. In "the first even when it lies
// farther" the target at -1 looks for a source at 1: point 0 is 1e-7 away and point 1 is exact,
// yet 0.25 is expected, because scan order decides among all points within the tolerance, not
// distance.
INSTANTIATE_TEST_SUITE_P(
    Cases, MirrorPairs,
    testing::Values(
        PairCase{"the exact mirror image", {{{1, 2, 3}, false}, {{-1, 2, 3}}}, {0.25f, 0.25f}},
        PairCase{"within 2^-23 on every axis", {{{1, 2, 3}, false}, {{-1 - 1e-7, 2 + 1e-7, 3 - 1e-7}}}, {0.25f, 0.25f}},
        PairCase{"beyond 2^-23 on one axis", {{{1, 2, 3}, false}, {{-1, 2, 3 + 2e-7}}}, {0.25f, none}},
        PairCase{"an unselected target is left", {{{1, 2, 3}, false}, {{-1, 2, 3}, false}}, {0.25f, none}},
        PairCase{"centre points are left", {{{1e-8, 0, 0}}, {{-1e-8, 0, 0}}, {{tolerance, 0, 0}}, {{-tolerance, 0, 0}}},
                 {0.25f, none, none, none}},
        PairCase{"of two sources at the place the first in scan order", {{{1, 0, 0}, false}, {{1 + 5e-8, 0, 0}, false}, {{-1, 0, 0}}},
                 {0.25f, 0.75f, 0.25f}},
        PairCase{"the first even when it lies farther", {{{1 + 1e-7, 0, 0}, false}, {{1, 0, 0}, false}, {{-1, 0, 0}}},
                 {0.25f, 0.75f, 0.25f}},
        PairCase{"a source point is never a target", {{{1, 0, 0}}, {{-1, 0, 0}, false}}, {0.25f, none}},
        PairCase{"no source there: left", {{{1, 0, 0}, false}, {{-2, 0, 0}}}, {0.25f, none}},
        // Places far beyond the sources' own extent, or far out altogether, are still only compared.
        PairCase{"a target far beyond every source: left", {{{1, 0, 0}, false}, {{-1e300, 0, 0}}}, {0.25f, none}},
        PairCase{"far out, its exact mirror image", {{{1e300, -1e300, 3}, false}, {{-1e300, -1e300, 3}}},
                 {0.25f, 0.25f}}));

// A partner without a value takes the target's away; a target without a partner keeps its own.
TEST(Mirror, APartnerWithoutAValueRemovesTheTargets) {
  // Point 0 is the partner of point 1 and has no value in arm.L. Point 2 looks for a source at x =
  // 3, where there is none. Point 3 gives arm.L a value so that the map is in use, and with no
  // target at x = -2 it is nobody's partner.
  Modeler host(toolObject({{{1, 0, 0}, false}, {{-1, 0, 0}}, {{-3, 0, 0}}, {{2, 0, 0}, false}},
                          {weightMap("arm.L", {std::nullopt, std::nullopt, std::nullopt, 0.5f}),
                           weightMap("arm.R", {std::nullopt, 0.9f, 0.8f, std::nullopt})}));
  // Only the first row is chosen, so arm.R serves purely as the destination. Choosing every row
  // would mirror arm.R into arm.L as well and add to the writes counted below.
  ASSERT_EQ(runTool(host, "BrackwenMirror", "", {UserAction::click(0), UserAction::confirm()}), 0);
  EXPECT_EQ(storedWeight(host, "arm.R", 1), std::nullopt);
  EXPECT_EQ(storedWeight(host, "arm.R", 2), 0.8f);
  EXPECT_EQ(storedWeight(host, "arm.L", 3), 0.5f);
  // A single write, the removal at point 1, shows that point 2 was not touched at all, rather than
  // having its old 0.8 written back.
  ASSERT_EQ(host.journal().writes.size(), 1u);
  EXPECT_TRUE(host.journal().writes[0].removal);
  expectCleanEnd(host);
}

// A removal into a map that is not there is not asked for.
TEST(Mirror, NoRemovalIntoAMissingMap) {
  // The 0.5 at x = 2 puts arm.L in use but has no target at x = -2. The one pair, points 1 and 0,
  // would call for a removal in arm.R, a map that does not exist, so nothing is left to write.
  Modeler host(toolObject({{{1, 0, 0}, false}, {{-1, 0, 0}}, {{2, 0, 0}, false}}, {weightMap("arm.L", {std::nullopt, std::nullopt, 0.5f})}));
  ASSERT_EQ(runTool(host, "BrackwenMirror", "", chooseAll()), 0);
  EXPECT_EQ(callsNamed(host, "pntVMap"), 0u);
  EXPECT_EQ(host.object().findMap(wght, "arm.R"), nullptr);
  expectCleanEnd(host);
}

// One spelling of the side argument with the index of its axis, 0 to 2 for x to z, and a pair of
// points that differ only in the sign of that coordinate.
struct SideCase {
  const char* argument;
  int axis;
  mesh::Vec3 source, target;
};

void PrintTo(const SideCase& c, std::ostream* out) { *out << c.argument; }

class MirrorSides : public testing::TestWithParam<SideCase> {};

// The argument names the source side; morphs turn on its axis: a relative
// offset's component and an absolute position's coordinate change sign.
TEST_P(MirrorSides, TheSourceSideAndTheMorphsTurnOnItsAxis) {
  const SideCase& c = GetParam();
  const std::vector<float> offset = {0.5f, -1.5f, 2.5f};
  // The absolute map stores the source's own position, so its mirrored value must equal the
  // target's position. This lets the expected result be read straight from the case.
  const std::vector<float> place = {float(c.source.x), float(c.source.y), float(c.source.z)};
  Modeler host(toolObject({{c.source, false}, {c.target}},
                          {weightMap("W.L", {0.25f}), FixtureMap{morf, "smile.L", {offset}}, FixtureMap{spot, "pose", {place}}}));
  ASSERT_EQ(runTool(host, "BrackwenMirror", c.argument, chooseAllOnBothTabs()), 0);
  EXPECT_EQ(storedWeight(host, "W.R", 1), 0.25f);
  std::vector<float> turned = offset;
  // Only the component on the mirror axis changes sign: with axis 1 the offset (0.5, -1.5, 2.5)
  // becomes (0.5, 1.5, 2.5).
  turned[std::size_t(c.axis)] = -turned[std::size_t(c.axis)];
  EXPECT_EQ(storedValues(host, morf, "smile.R", 1), turned);
  EXPECT_EQ(storedValues(host, spot, "pose", 1),
            (std::vector<float>{float(c.target.x), float(c.target.y), float(c.target.z)}));
  EXPECT_EQ(host.object().findMap(morf, "smile.R")->dimension(), 3);
  expectCleanEnd(host);
}

// Every axis is tried from both sides. Lower and upper case letters are mixed on purpose, since
// the argument is read in either case.
INSTANTIATE_TEST_SUITE_P(Sides, MirrorSides,
                         testing::Values(SideCase{"+X", 0, {2, 1, 1}, {-2, 1, 1}}, SideCase{"-X", 0, {-2, 1, 1}, {2, 1, 1}},
                                         SideCase{"+y", 1, {1, 3, 1}, {1, -3, 1}}, SideCase{"-Y", 1, {1, -3, 1}, {1, 3, 1}},
                                         SideCase{"+Z", 2, {1, 1, 4}, {1, 1, -4}}, SideCase{"-z", 2, {1, 1, -4}, {1, 1, 4}}));

// The panel lists the first subpatch weight map as its entry, the weight maps
// and the selection sets on one tab, the morphs on the other, and no UV tab;
// each is mirrored as its own type.
TEST(Mirror, ListsAndMirrorsEveryKindButUvs) {
  // The UV map holds a value on point 0 like the others, so its absence from the rows and from
  // point 1 cannot be put down to an empty map.
  Modeler host(toolObject({{{1, 0, 0}, false}, {{-1, 0, 0}}},
                          {FixtureMap{mnvw, "base", {std::vector<float>{0.5f}}}, weightMap("W", {0.25f}),
                           FixtureMap{pick, "Top.L", {std::vector<float>{}}}, FixtureMap{morf, "bulge", {std::vector<float>{1, 2, 3}}},
                           FixtureMap{mesh::typeCode("TXUV"), "UV", {std::vector<float>{0.1f, 0.2f}}}}));
  std::vector<std::string> tabs;
  std::vector<std::vector<std::string>> rows;
  // The callback runs while the command has its panel open, inside host.run below. It fills tabs
  // and rows by reference, and they are compared only after the run has ended.
  host.panels().enqueue([&](modeler::OpenPanel& panel) {
    for (int tab = 0; tab < 2; ++tab) {
      panel.chooseTab(tab);
      // The view is taken again after each switch of tab, because the rows shown belong to the
      // current tab.
      const modeler::PanelView view = panel.view();
      std::vector<std::string> shown;
      for (const modeler::ListRowView& row : view.lists.at(0).rows)
        shown.push_back(std::string(row.cells.at(1).afterIcons()) + "|" + std::string(row.cells.at(2).afterIcons()));
      rows.push_back(shown);
      if (tab == 0)
        for (const modeler::ShownText& label : view.tabs) tabs.push_back(label.shown);
      // Sent once per tab, after that tab's rows are recorded. No row is clicked, yet the maps of
      // both tabs are expected to be mirrored below.
      panel.perform(UserAction::key(113));
    }
    panel.perform(UserAction::key(51));  // the third tab's key, on a panel of two
    EXPECT_EQ(panel.view().currentTab, 1);
    panel.perform(UserAction::confirm());
  });
  ASSERT_EQ(host.run(toolsModule(), "BrackwenMirror", ""), 0);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Weight", "Morph  "}));
  ASSERT_NE(host.panels().lastPanel(), nullptr);
  EXPECT_EQ(host.panels().lastPanel()->title, "Mirror Vertex Maps");
  // The refused key has to be the last key recorded, so no other key may be sent between it and
  // the confirmation.
  EXPECT_EQ(host.panels().lastPanel()->keys.back(), (std::pair<std::uint16_t, bool>{51, false})) << "declined";
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"SubPatch Weight|Sub", "W|", "Top.L|Sel"}, {"bulge|"}}));
  EXPECT_EQ(storedValues(host, mnvw, "base", 1), std::vector<float>{0.5f});
  EXPECT_EQ(storedWeight(host, "W", 1), 0.25f);
  // A selection set stores no numbers, only membership. The test therefore asks whether point 1
  // has an entry in the flipped set, not what it contains.
  EXPECT_TRUE(storedValues(host, pick, "Top.R", 1).has_value());
  EXPECT_EQ(storedValues(host, morf, "bulge", 1), (std::vector<float>{-1, 2, 3}));
  EXPECT_EQ(storedValues(host, mesh::typeCode("TXUV"), "UV", 1), std::nullopt);
  expectCleanEnd(host);
}

// The current weight and morph maps are selected again, in that order.
TEST(Mirror, ReselectsTheCurrentWeightAndMorphMaps) {
  Modeler host(toolObject({{{1, 0, 0}, false}, {{-1, 0, 0}}}, {weightMap("W", {0.25f}), FixtureMap{morf, "bulge", {std::vector<float>{1, 2, 3}}}}));
  host.settings().currentMaps[0] = modeler::CurrentMap{wght, "W"};
  host.settings().currentMaps[2] = modeler::CurrentMap{morf, "bulge"};
  ASSERT_EQ(runTool(host, "BrackwenMirror", "", chooseAll()), 0);
  // Fixing the count first makes the indexing below valid and rules out a third reselection.
  ASSERT_EQ(host.journal().commands.size(), 2u);
  EXPECT_EQ(host.journal().commands[0].arguments, (std::vector<modeler::CommandArgument>{std::string("WGHT"), std::string("W")}));
  EXPECT_EQ(host.journal().commands[1].arguments, (std::vector<modeler::CommandArgument>{std::string("MORF"), std::string("bulge")}));
  expectCleanEnd(host);
}

}  // namespace
