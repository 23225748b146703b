// BrackwenLimitWeights, BrackwenPruneWeights, BrackwenQuantizeWeights and
// BrackwenSmoothWeights on small objects whose results are known by hand,
// and on random ones against a literal model of each rule.
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <set>

#include "tests/tools/tools_fixture.h"

namespace {

using modeler::Modeler;
using modeler::UserAction;
using namespace tools_test;

// NaN compares unequal to everything, itself included, so a table entry that expects it is checked
// with isnan in the test body and not with EXPECT_EQ.
const float nan = std::numeric_limits<float>::quiet_NaN();

// The index in the name is also the order in which maps are added to the object, and the tie cases
// depend on that order: W0 is the earlier map of a tie with W1.
std::string mapName(std::size_t j) { return "W" + std::to_string(j); }

// One selected point (point 0) holding before[j] in map j; point 1, unselected, holds 1 in every
// map, so that every map is listed and stays as it is.
struct PointCase {
  const char* what;
  const char* server;
  const char* argument;
  // Both vectors are indexed by map, and after must be at least as long as before. An entry of
  // none means that the point holds no value in that map, which is different from holding 0.
  std::vector<Value> before;
  std::vector<Value> after;
  // Counting calls pins down which values are rewritten. Limiting {1, 3, 0.5} to 2 takes two sets
  // and one removal, so 3; with raw the kept values are not set again and just the removals count.
  std::size_t writes;  // pntVMap calls, removals included
};

// GoogleTest finds this overload by argument type and prints a failing parameter with it, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const PointCase& c, std::ostream* out) { *out << c.server << ": " << c.what; }

class OnePoint : public testing::TestWithParam<PointCase> {};

// Runs one tool with all maps chosen, then compares point 0 with the table and point 1 with its
// starting value. Values are compared bit for bit, so the expected numbers must be written with
// the same float or double arithmetic that the rule uses.
TEST_P(OnePoint, TheRuleGivesTheKnownValues) {
  const PointCase& c = GetParam();
  std::vector<FixtureMap> maps;
  for (std::size_t j = 0; j < c.before.size(); ++j) maps.push_back(weightMap(mapName(j), {c.before[j], 1.0f}));
  Modeler host(toolObject(pointsInARow({true, false}), maps));
  ASSERT_EQ(runTool(host, c.server, c.argument, chooseAll()), 0);
  for (std::size_t j = 0; j < c.before.size(); ++j) {
    SCOPED_TRACE(mapName(j));
    const Value stored = storedWeight(host, mapName(j), 0);
    // This has to be an ASSERT: the branches below dereference c.after[j] on the strength of
    // stored alone, which is valid just when both agree on having a value.
    ASSERT_EQ(stored.has_value(), c.after[j].has_value());
    if (stored && std::isnan(*c.after[j])) {
      EXPECT_TRUE(std::isnan(*stored));
    } else if (stored) {
      EXPECT_EQ(*stored, *c.after[j]);
    }
    EXPECT_EQ(storedWeight(host, mapName(j), 1), 1.0f) << "the unselected point stays";
  }
  // Catches what the stored values can't show, such as a write that puts back the value already
  // there or a removal of a value that was missing.
  EXPECT_EQ(callsNamed(host, "pntVMap"), c.writes);
  EXPECT_TRUE(host.journal().messages.empty());
  expectCleanEnd(host);
}

const auto none = std::nullopt;

// In the first case 3 and 1 are kept, their sum is 4, and they become 0.75 and 0.25. With 3e38
// twice the float sum overflows to infinity, so dividing would give 0; the kept values stay and
// the one call is the removal of the third. In the last case the two values of 0.0625 tie for
// fourth place, the earlier one wins, and the kept sum is 0.9375.
INSTANTIATE_TEST_SUITE_P(
    Limit, OnePoint,
    testing::Values(
        PointCase{"the two largest kept and normalized", "BrackwenLimitWeights", "2", {1.0f, 3.0f, 0.5f}, {0.25f, 0.75f, none}, 3},
        PointCase{"ties go to the map listed earlier", "BrackwenLimitWeights", "2", {2.0f, 2.0f, 2.0f}, {0.5f, 0.5f, none}, 3},
        PointCase{"one kept of a tie becomes 1", "BrackwenLimitWeights", "1", {0.2f, 0.7f, 0.7f}, {none, 1.0f, none}, 3},
        PointCase{"zero, negative and NaN removed", "BrackwenLimitWeights", "4", {0.0f, -1.0f, nan, 4.0f}, {none, none, none, 1.0f}, 4},
        PointCase{"missing values stay missing", "BrackwenLimitWeights", "", {none, 2.0f, none, 6.0f}, {none, 0.25f, none, 0.75f}, 2},
        PointCase{"fewer values than N are all kept", "BrackwenLimitWeights", "", {0.5f, 1.5f}, {0.25f, 0.75f}, 2},
        PointCase{"raw keeps the values as they are", "BrackwenLimitWeights", "2 raw", {1.0f, 3.0f, 0.5f, -2.0f}, {1.0f, 3.0f, none, none}, 2},
        PointCase{"an infinite sum keeps the kept values", "BrackwenLimitWeights", "2", {3e38f, 3e38f, 1.0f}, {3e38f, 3e38f, none}, 1},
        PointCase{"five maps to the default four", "BrackwenLimitWeights", "", {0.5f, 0.25f, 0.125f, 0.0625f, 0.0625f},
                  {0.5f / 0.9375f, 0.25f / 0.9375f, 0.125f / 0.9375f, 0.0625f / 0.9375f, none}, 5}));

// The threshold is compared as a double: 0.1f is about 0.1000000015, which is above the double
// 0.1, so it stays and nothing is written. In the first case four entries end as none but there
// are 3 writes, since the value that was missing from the start needs no removal.
INSTANTIATE_TEST_SUITE_P(
    Prune, OnePoint,
    testing::Values(
        PointCase{"at or below the threshold", "BrackwenPruneWeights", "0.25", {0.125f, 0.25f, 0.5f, -1.0f, none}, {none, none, 0.5f, none, none}, 3},
        PointCase{"the default removes zero and below", "BrackwenPruneWeights", "", {0.0f, 0.3f, -0.2f}, {none, 0.3f, none}, 2},
        PointCase{"a NaN is not at or below anything", "BrackwenPruneWeights", "0.5", {nan, 0.4f}, {nan, none}, 1},
        PointCase{"a negative threshold", "BrackwenPruneWeights", "-0.5", {-0.5f, -0.25f, -1.0f}, {none, -0.25f, none}, 2},
        PointCase{"a float just above the threshold's double stays", "BrackwenPruneWeights", "0.1", {0.1f}, {0.1f}, 0}));

// With 4 steps, 0.3, 0.3 and 0.4 are 1.2, 1.2 and 1.6 units. Rounding down gives 1 each, the
// rounded total is 4, and the unit left goes to the remainder 0.6. With 255 steps the floors 127,
// 63 and 63 leave two units, which go to the two remainders of 0.75 and not to the 0.5. A positive
// value is written even if it comes out unchanged, hence 1 write for {-0.5, 0, 1}.
INSTANTIATE_TEST_SUITE_P(
    Quantize, OnePoint,
    testing::Values(
        PointCase{"the largest remainder takes the unit left", "BrackwenQuantizeWeights", "4", {0.3f, 0.3f, 0.4f}, {0.25f, 0.25f, 0.5f}, 3},
        PointCase{"equal remainders: the map listed earlier", "BrackwenQuantizeWeights", "3", {0.5f, 0.5f}, {float(2.0 / 3), float(1.0 / 3)}, 2},
        PointCase{"no unit: removed", "BrackwenQuantizeWeights", "2", {0.1f, 0.9f}, {none, 1.0f}, 2},
        PointCase{"zero and negative values stay", "BrackwenQuantizeWeights", "", {-0.5f, 0.0f, 1.0f}, {-0.5f, 0.0f, 1.0f}, 1},
        PointCase{"a sum below 1 keeps its rounded total", "BrackwenQuantizeWeights", "10", {0.2f, 0.2f}, {0.2f, 0.2f}, 2},
        PointCase{"the default 255 steps", "BrackwenQuantizeWeights", "", {0.5f, 0.25f, 0.25f},
                  {float(127.0 / 255), float(64.0 / 255), float(64.0 / 255)}, 3},
        PointCase{"a sum above 1 is not normalized", "BrackwenQuantizeWeights", "4", {1.0f, 1.0f}, {1.0f, 1.0f}, 2},
        PointCase{"an infinite value leaves the point", "BrackwenQuantizeWeights", "4", {std::numeric_limits<float>::infinity(), 0.5f},
                  {std::numeric_limits<float>::infinity(), 0.5f}, 0}));

// Maps not chosen, and points not selected, are left as they are.
TEST(WeightTools, LeaveUnchosenMapsAndUnselectedPoints) {
  for (const char* server : weightServers) {
    SCOPED_TRACE(server);
    // The triangle gives the smoothing tool neighbours to work with. Point 1 holds 4 in each map,
    // so a limit run that wrongly included it would normalize it to 0.5 in A and C and be noticed.
    Modeler host(toolObject(pointsInARow({true, false, true}),
                            {weightMap("A", {0.5f, 4.0f, 0.0f}), weightMap("B", {0.5f, 4.0f, 0.0f}),
                             weightMap("C", {0.25f, 4.0f, 0.0f})},
                            {{0, 1, 2}}));
    // The clicks pick the first and third list entries, A and C, leaving B out between two chosen
    // maps. The empty argument makes each tool use its defaults.
    ASSERT_EQ(runTool(host, server, "", {UserAction::click(0), UserAction::click(2), UserAction::confirm()}), 0);
    EXPECT_EQ(storedWeight(host, "B", 0), 0.5f);
    EXPECT_EQ(storedWeight(host, "B", 2), 0.0f);
    for (const char* map : {"A", "B", "C"}) EXPECT_EQ(storedWeight(host, map, 1), 4.0f);
    // Looks at the journal as well as the stored values, because writing an unchanged value back
    // would pass the checks above.
    for (const modeler::ValueWrite& write : host.journal().writes) EXPECT_NE(write.name, "B");
    for (const modeler::ValueWrite& write : host.journal().writes) EXPECT_NE(write.point, 1u);
    expectCleanEnd(host);
  }
}

// ---- Smooth -------------------------------------------------------------

struct SmoothCase {
  const char* what;
  // The number of steps, then the factor, as in "2 0.5". The first case shows that an empty
  // argument acts as one step with factor 0.5.
  const char* argument;
  std::vector<bool> selected;
  // Corner lists by point index. They are the source of neighbours: points are neighbours if a
  // polygon edge joins them, not because they lie close together in the row.
  std::vector<std::vector<std::uint32_t>> polygons;
  std::vector<Value> before;
  std::vector<Value> after;
};

void PrintTo(const SmoothCase& c, std::ostream* out) { *out << c.what; }

class Smooth : public testing::TestWithParam<SmoothCase> {};

TEST_P(Smooth, StepsTowardsTheNeighboursMean) {
  const SmoothCase& c = GetParam();
  // A second map holds a value on every point, so that the first is listed even when it holds none.
  std::vector<Value> full(c.selected.size(), 1.0f);
  Modeler host(toolObject(pointsInARow(c.selected), {weightMap("W", c.before), weightMap("Full", full)}, c.polygons));
  // Just the first list entry is clicked, so Full stays out of the run and serves the listing
  // alone.
  ASSERT_EQ(runTool(host, "BrackwenSmoothWeights", c.argument, {UserAction::click(0), UserAction::confirm()}), 0);
  // Comparing the optionals checks presence and value together: none equals none, and none differs
  // from 0.
  for (std::uint32_t p = 0; p < c.after.size(); ++p) EXPECT_EQ(storedWeight(host, "W", p), c.after[p]) << "point " << p;
  expectCleanEnd(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Smooth,
    testing::Values(
        SmoothCase{"one step; a missing value counts as 0", "", {true, true, true}, {{0, 1, 2}}, {1.0f, none, none}, {0.5f, 0.25f, 0.25f}},
        SmoothCase{"two steps, each from the previous one's values", "2 0.5", {true, true, true}, {{0, 1, 2}}, {1.0f, none, none},
                   {0.375f, 0.3125f, 0.3125f}},
        SmoothCase{"an unselected neighbour pulls but stays", "1 1", {true, false, false}, {{0, 1, 2}}, {0.0f, 1.0f, 0.5f},
                   {0.75f, 1.0f, 0.5f}},
        SmoothCase{"a shared edge counts its neighbour once", "1 1", {true, true, true, true}, {{0, 1, 2}, {0, 2, 3}},
                   {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f / 3.0f, 0.5f, 0.0f, 0.5f}},
        SmoothCase{"no value that ends at 0 gets none", "3 0.5", {true, true, true}, {{0, 1, 2}}, {none, none, 0.0f},
                   {none, none, 0.0f}},
        SmoothCase{"a point with no neighbour is left", "1 1", {true, true, true, true}, {{0, 1, 2}}, {0.0f, 1.0f, 1.0f, 0.5f},
                   {1.0f, 0.5f, 0.5f, 0.5f}},
        SmoothCase{"factor 0 keeps the values", "5 0", {true, true, true}, {{0, 1, 2}}, {0.25f, none, 1.0f}, {0.25f, none, 1.0f}},
        SmoothCase{"a line of two corners is one edge", "1 1", {true, true, true}, {{0, 1}, {1, 2}}, {1.0f, 0.0f, 0.5f},
                   {0.0f, 0.75f, 0.0f}}));

// ---- Literal models on random objects ----------------------------------

using Matrix = std::vector<std::vector<Value>>;  // [map][point]

// Takes one point's values across the maps and returns what limiting to n should leave. Missing,
// zero, negative and NaN entries all fail the test for being above 0, so they never compete for a
// place and end up as none.
std::vector<Value> limitModel(std::vector<Value> values, int n, bool raw) {
  std::vector<std::size_t> positive;
  for (std::size_t j = 0; j < values.size(); ++j)
    if (values[j] && *values[j] > 0.0f) positive.push_back(j);
  // Indices are sorted, not values, and the sort must be stable so that equal weights keep their
  // map order. For {2, 2, 2} and n = 2 that keeps maps 0 and 1.
  std::stable_sort(positive.begin(), positive.end(), [&](std::size_t a, std::size_t b) { return *values[a] > *values[b]; });
  // The clamp matters when fewer than n values are positive; without it the range would run past
  // the end of the vector.
  std::set<std::size_t> kept(positive.begin(), positive.begin() + std::min<std::ptrdiff_t>(n, std::ssize(positive)));
  for (std::size_t j = 0; j < values.size(); ++j)
    if (!kept.contains(j)) values[j].reset();
  if (raw) return values;
  // The sum is a float added up in map order. Another order or a double could round differently,
  // and the results are compared exactly.
  float sum = 0.0f;
  for (std::size_t j : kept) sum += *values[j];  // std::set runs in map order
  // The sum is 0 when nothing was kept and infinite when it overflows. In both cases the values
  // stay as they are.
  if (sum != 0.0f && std::isfinite(sum))
    for (std::size_t j : kept) values[j] = *values[j] / sum;
  return values;
}

// Shares out whole units of 1/steps by largest remainder, so that the rounded values add up to the
// rounded total. Entries that are missing or not above 0 take no part and are returned unchanged.
std::vector<Value> quantizeModel(std::vector<Value> values, int steps) {
  const double s = steps;
  double sum = 0;
  std::vector<std::size_t> positive;
  for (std::size_t j = 0; j < values.size(); ++j)
    if (values[j] && *values[j] > 0.0f) {
      positive.push_back(j);
      sum += double(*values[j]);
    }
  // An infinite weight has no finite number of units, so the whole point is returned as it came,
  // its finite values included.
  if (!std::isfinite(sum * s)) return values;
  std::map<std::size_t, double> units;
  double given = 0;
  // Stores each map's rounded-down units and adds them to the running total in one expression.
  for (std::size_t j : positive) given += units[j] = std::floor(double(*values[j]) * s);
  std::vector<std::size_t> byRemainder = positive;
  auto remainder = [&](std::size_t j) { return double(*values[j]) * s - units[j]; };
  // The order has to be settled before units are handed out below, because remainder reads units
  // and would change with them. Stability gives equal remainders to the earlier map: {0.5, 0.5}
  // with 3 steps is 1.5 units each, and map 0 gets the third unit.
  std::stable_sort(byRemainder.begin(), byRemainder.end(), [&](std::size_t a, std::size_t b) { return remainder(a) > remainder(b); });
  const double left = std::round(sum * s) - given;
  for (std::size_t i = 0; double(i) < left && i < byRemainder.size(); ++i) units[byRemainder[i]] += 1;
  for (std::size_t j : positive) {
    // A weight too small to earn a unit is removed and not stored as 0. With 2 steps, 0.1 is 0.2
    // units and 0.9 is 1.8; the spare unit goes to the second, leaving none and 1.
    if (units[j] == 0)
      values[j].reset();
    else
      values[j] = float(units[j] / s);
  }
  return values;
}

// Returns the values expected after the given number of steps. Neighbours come from polygon edges
// alone, and unselected points contribute their values but are not changed.
Matrix smoothModel(const Matrix& before, const std::vector<bool>& selected,
                   const std::vector<std::vector<std::uint32_t>>& polygons, int iterations, double factor) {
  // Sets, so that an edge shared by two polygons counts each neighbour once in the mean.
  std::vector<std::set<std::uint32_t>> neighbours(selected.size());
  for (const auto& corners : polygons) {
    const std::size_t n = corners.size();
    // Three or more corners form a closed loop with as many edges as corners. Two corners are one
    // edge, and fewer have none. The modulo below joins the last corner back to the first.
    const std::size_t edges = n >= 3 ? n : n == 2 ? 1 : 0;
    for (std::size_t e = 0; e < edges; ++e) {
      const std::uint32_t a = corners[e], b = corners[(e + 1) % n];
      // Random polygons may repeat a corner, and a point must not become its own neighbour.
      if (a == b) continue;
      neighbours[a].insert(b);
      neighbours[b].insert(a);
    }
  }
  Matrix after = before;
  for (std::size_t j = 0; j < before.size(); ++j) {
    std::vector<double> w(selected.size());
    // A missing value takes part as 0, both as a starting value and as a neighbour's. Whether it
    // was missing is looked up again in before at the end.
    for (std::size_t p = 0; p < w.size(); ++p) w[p] = before[j][p] ? double(*before[j][p]) : 0.0;
    for (int k = 0; k < iterations; ++k) {
      // Each step reads w and writes next, so the result does not depend on the order in which
      // points are visited.
      std::vector<double> next = w;
      for (std::size_t p = 0; p < w.size(); ++p) {
        if (!selected[p] || neighbours[p].empty()) continue;
        double sum = 0;
        for (std::uint32_t q : neighbours[p]) sum += w[q];
        next[p] = (1 - factor) * w[p] + factor * (sum / double(neighbours[p].size()));
      }
      w = next;
    }
    for (std::size_t p = 0; p < w.size(); ++p) {
      if (!selected[p] || neighbours[p].empty()) continue;
      // Steps run in double and are rounded to float once here; rounding after each step could
      // change the last bits.
      const float value = float(w[p]);
      // A missing value that ends at 0 stays missing, while a stored 0 remains a stored 0.
      if (!before[j][p] && value == 0.0f) continue;
      after[j][p] = value;
    }
  }
  return after;
}

// Values drawn so that ties, zeros, negatives and missing values turn up often.
Value randomValue(std::mt19937& random) {
  // Of ten equally likely kinds, two give a missing value, one each gives 0, -0.25, 0.5 and 0.125,
  // and the other four give a random weight from 0 up to 1. NaN is not drawn, so exact comparison
  // works on the results.
  std::uniform_int_distribution<int> kind(0, 9);
  switch (kind(random)) {
    case 0: return std::nullopt;
    case 1: return std::nullopt;
    case 2: return 0.0f;
    case 3: return -0.25f;
    case 4: return 0.5f;
    case 5: return 0.125f;
    default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
  }
}

// The values are indexed by map and then by point; selected has one entry per point, and the
// corner lists hold indices of those same points.
struct RandomObject {
  std::vector<bool> selected;
  Matrix values;
  std::vector<std::vector<std::uint32_t>> polygons;
};

RandomObject randomObject(std::mt19937& random) {
  RandomObject object;
  const std::size_t points = std::uniform_int_distribution<std::size_t>(3, 24)(random);
  const std::size_t maps = std::uniform_int_distribution<std::size_t>(1, 7)(random);
  for (std::size_t p = 0; p < points; ++p) object.selected.push_back(std::bernoulli_distribution(0.7)(random));
  object.values.assign(maps, std::vector<Value>(points));
  for (auto& map : object.values) {
    for (auto& value : map) value = randomValue(random);
    map[0] = 1.0f;  // every map listed, in the host's order
  }
  std::uniform_int_distribution<std::uint32_t> corner(0, std::uint32_t(points - 1));
  const std::size_t polygons = std::uniform_int_distribution<std::size_t>(0, points)(random);
  for (std::size_t i = 0; i < polygons; ++i) {
    std::vector<std::uint32_t> corners;
    // Two to five corners drawn independently give lines, repeated corners and shared edges, the
    // cases the neighbour search has to get right.
    const std::size_t n = std::uniform_int_distribution<std::size_t>(2, 5)(random);
    for (std::size_t c = 0; c < n; ++c) corners.push_back(corner(random));
    object.polygons.push_back(corners);
  }
  return object;
}

Modeler randomHost(const RandomObject& object) {
  std::vector<FixtureMap> maps;
  for (std::size_t j = 0; j < object.values.size(); ++j) maps.push_back(weightMap(mapName(j), object.values[j]));
  return Modeler(toolObject(pointsInARow(object.selected), maps, object.polygons));
}

// The ASSERT macros return from this function alone, so a mismatch ends the comparison at the
// first difference while the calling test goes on. The context names the round and argument needed
// to find the failing object.
void expectStored(const Modeler& host, const Matrix& expected, const std::string& context) {
  for (std::size_t j = 0; j < expected.size(); ++j)
    for (std::uint32_t p = 0; p < expected[j].size(); ++p) {
      const Value stored = storedWeight(host, mapName(j), p);
      ASSERT_EQ(stored.has_value(), expected[j][p].has_value()) << context << " map " << j << " point " << p;
      if (stored) {
        ASSERT_EQ(*stored, *expected[j][p]) << context << " map " << j << " point " << p;
      }
    }
}

// The per-point rules: each selected point's values across the maps, by the model.
TEST(WeightToolModels, LimitAndQuantizeMatchTheirLiteralModels) {
  // The fixed seed makes a failing round repeatable. The engine's sequence is set by the standard
  // but the distributions are up to the library, so another standard library may draw other
  // objects.
  std::mt19937 random(20270105);
  for (int round = 0; round < 150; ++round) {
    const RandomObject object = randomObject(random);
    const int n = std::uniform_int_distribution<int>(1, 5)(random);
    const bool raw = std::bernoulli_distribution(0.3)(random);
    // Half the rounds use 255 steps. The others use 1 to 20, where many weights earn no unit and
    // have to be removed.
    const int steps = std::uniform_int_distribution<int>(0, 1)(random) != 0 ? 255 : std::uniform_int_distribution<int>(1, 20)(random);
    // Each tool gets a host built afresh from the same object, so the second run does not start
    // from the first one's results.
    for (const bool limit : {true, false}) {
      Matrix expected = object.values;
      for (std::size_t p = 0; p < object.selected.size(); ++p) {
        if (!object.selected[p]) continue;
        std::vector<Value> values;
        // Gathers one point's column across the maps, since the matrix is stored by map while both
        // rules work by point.
        for (const auto& map : object.values) values.push_back(map[p]);
        values = limit ? limitModel(values, n, raw) : quantizeModel(values, steps);
        for (std::size_t j = 0; j < values.size(); ++j) expected[j][p] = values[j];
      }
      Modeler host = randomHost(object);
      const std::string argument = limit ? std::to_string(n) + (raw ? " raw" : "") : std::to_string(steps);
      ASSERT_EQ(runTool(host, limit ? "BrackwenLimitWeights" : "BrackwenQuantizeWeights", argument, chooseAll()), 0);
      expectStored(host, expected, "round " + std::to_string(round) + (limit ? " limit " : " quantize ") + argument);
      expectCleanEnd(host);
    }
  }
}

TEST(WeightToolModels, SmoothMatchesItsLiteralModel) {
  std::mt19937 random(5012027);
  for (int round = 0; round < 150; ++round) {
    const RandomObject object = randomObject(random);
    const int iterations = std::uniform_int_distribution<int>(1, 6)(random);
    // Multiples of 0.25 from 0 to 1 print exactly in the six decimals of std::to_string, so the
    // tool parses the same factor the model uses.
    const double factor = std::uniform_int_distribution<int>(0, 4)(random) * 0.25;
    Modeler host = randomHost(object);
    const std::string argument = std::to_string(iterations) + " " + std::to_string(factor);
    ASSERT_EQ(runTool(host, "BrackwenSmoothWeights", argument, chooseAll()), 0);
    expectStored(host, smoothModel(object.values, object.selected, object.polygons, iterations, factor),
                 "round " + std::to_string(round) + " smooth " + argument);
    expectCleanEnd(host);
  }
}

// Neighbours found through every way from a corner to its point: rows of
// quads in order (each corner one place past the same corner of the quad
// before), then rows in a shuffled order, quads that start at another
// corner, triangles among the quads, then rows in order again.
TEST(WeightToolModels, SmoothMatchesItsLiteralModelOnRowsOfPolygonsInAnyOrder) {
  std::mt19937 random(20270106);
  constexpr std::uint32_t side = 48;
  std::vector<std::vector<std::uint32_t>> rows(side - 1);
  for (std::uint32_t row = 0; row + 1 < side; ++row)
    for (std::uint32_t column = 0; column + 1 < side; ++column) {
      // The lowest-numbered corner of a quad stands for the quad. The last row and column start
      // none, which makes 47 by 47 quads on 48 by 48 points.
      const std::uint32_t a = row * side + column;
      rows[row].push_back(a);
    }
  std::vector<std::vector<std::uint32_t>> polygons;
  std::vector<std::uint32_t> shuffled;
  for (std::uint32_t row = 0; row + 1 < side; ++row) {
    // Rows 0 to 11 and 36 to 46 are emitted in order. Rows 12 to 35 are collected first and
    // emitted together, shuffled, when row 35 is reached; if the bound 36 moves, the 35 below must
    // move with it or the collected quads are lost.
    const bool inOrder = row < 12 || row >= 36;
    if (!inOrder) {
      shuffled.insert(shuffled.end(), rows[row].begin(), rows[row].end());
      if (row != 35) continue;
      std::shuffle(shuffled.begin(), shuffled.end(), random);
    }
    for (std::uint32_t a : inOrder ? rows[row] : shuffled) {
      std::vector<std::uint32_t> quad = {a, a + 1, a + side + 1, a + side};
      if (!inOrder && random() % 4 == 0) std::rotate(quad.begin(), quad.begin() + 1, quad.end());
      // Splitting along the diagonal makes quad[0] and quad[2] neighbours, which an unsplit quad
      // does not. The inOrder tests come first, so rows in order draw no random numbers here.
      if (!inOrder && random() % 5 == 0) {
        polygons.push_back({quad[0], quad[1], quad[2]});
        polygons.push_back({quad[0], quad[2], quad[3]});
      } else {
        polygons.push_back(quad);
      }
    }
  }
  std::vector<bool> selected(side * side);
  for (std::size_t p = 0; p < selected.size(); ++p) selected[p] = random() % 5 != 0;
  Matrix values(2, std::vector<Value>(selected.size()));
  for (auto& map : values) {
    for (auto& value : map) value = randomValue(random);
    map[0] = 1.0f;
  }
  // Three steps also show errors that build up from one step to the next, on a new host so that
  // both runs start from the same values.
  for (const int iterations : {1, 3}) {
    std::vector<FixtureMap> maps;
    for (std::size_t j = 0; j < values.size(); ++j) maps.push_back(weightMap(mapName(j), values[j]));
    Modeler host(toolObject(pointsInARow(selected), maps, polygons));
    const std::string argument = std::to_string(iterations) + " 0.5";
    ASSERT_EQ(runTool(host, "BrackwenSmoothWeights", argument, chooseAll()), 0);
    expectStored(host, smoothModel(values, selected, polygons, iterations, 0.5), "smooth " + argument);
    expectCleanEnd(host);
  }
}

}  // namespace
