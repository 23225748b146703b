// matchPoints against the plain loop over every pair, on point sets built to
// sit where a grid can go wrong: cell borders, the tolerance's edges, huge,
// tiny and non-finite coordinates, clusters and duplicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/coincidence.h"
#include "commands/transfer/matching.h"
#include "module/heap.h"
#include "module/pointer_array.h"
#include "tests/module/test_heap.h"
#include "tests/transfer/literal_references.h"

namespace {

constexpr double tol = geometry::matchTolerance;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

LWPntID fakeId(std::uintptr_t n) { return reinterpret_cast<LWPntID>(n); }

struct PointSets {
  std::vector<PointSample> fg, bg;  // without the zero end entries
};

// The partner of every foreground point, as bgPoints indexes (-1 for none);
// sole, when asked for, gets what matchPoints tells of each partner being the
// only coinciding point.
std::vector<int32_t> fastPartners(const PointSets& sets, std::vector<std::uint8_t>* sole = nullptr) {
  std::vector<PointSample> fg = sets.fg, bg = sets.bg;
  fg.push_back({});
  bg.push_back({});
  int32_t fgCount = int32_t(sets.fg.size()), bgCount = int32_t(sets.bg.size());
  TransferContext context = {};
  context.fgPoints = fg.data();
  context.bgPoints = bg.data();
  context.pointIds = allocPointerArrayOf<LWPntID>(fgCount + bgCount);
  for (int32_t k = 0; k < fgCount + bgCount; ++k) context.pointIds[k] = fakeId(0xdead);
  std::vector<int32_t> indexes(std::size_t(fgCount) + 1, 7);
  if (sole != nullptr) sole->assign(std::size_t(fgCount) + 1, 7);
  EXPECT_TRUE(matchPoints(&context, fgCount, bgCount, indexes.data(), sole != nullptr ? sole->data() : nullptr));
  if (sole != nullptr) sole->resize(std::size_t(fgCount));
  std::vector<int32_t> partners;
  for (int32_t i = 0; i < fgCount; ++i) {
    LWPntID id = context.pointIds[i];
    partners.push_back(id == nullptr ? -1 : int32_t(reinterpret_cast<std::uintptr_t>(id) - 1));
  }
  for (int32_t k = fgCount; k < fgCount + bgCount; ++k) EXPECT_EQ(context.pointIds[k], nullptr) << k;
  EXPECT_EQ(context.pointIds[fgCount + bgCount], nullptr);
  heapRelease(context.pointIds);
  indexes.resize(std::size_t(fgCount));
  EXPECT_EQ(indexes, partners);
  return partners;
}

// How many background points coincide with point.
int coinciding(const PointSample& point, const std::vector<PointSample>& background) {
  int count = 0;
  for (const PointSample& b : background) count += geometry::coincide(point, b);
  return count;
}

std::vector<int32_t> literalPartners(const PointSets& sets) {
  std::vector<int32_t> partners;
  for (const PointSample& point : sets.fg)
    partners.push_back(literalPartner(point, sets.bg.data(), int32_t(sets.bg.size())));
  return partners;
}

struct Generator {
  std::mt19937_64 random;
  explicit Generator(std::uint64_t seed) : random(seed) {}
  std::size_t below(std::size_t n) { return std::size_t(random() % n); }
  double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
  bool chance(double p) { return uniform(0, 1) < p; }
  template <typename T>
  const T& pick(const std::vector<T>& values) { return values[below(values.size())]; }
};

// Background ids are 1 + index, so a partner id reads back as an index.
void addBackground(PointSets& sets, double x, double y, double z) {
  sets.bg.push_back({fakeId(sets.bg.size() + 1), x, y, z});
}
void addForeground(PointSets& sets, double x, double y, double z) {
  sets.fg.push_back({fakeId(0x100000 + sets.fg.size()), x, y, z});
}

// The tolerance away from value, up or down, then 0, 1 or -1 doubles further out.
double toleranceEdge(double value, double sign, int further) {
  double edge = value + sign * tol;
  double outwards = sign > 0 ? inf : -inf;
  if (further > 0) edge = std::nextafter(edge, outwards);
  if (further < 0) edge = std::nextafter(edge, -outwards);
  return edge;
}

// A copy of a background point moved on some axes to the tolerance's edge.
void addNearCopy(PointSets& sets, Generator& g) {
  PointSample b = sets.bg[g.below(sets.bg.size())];
  double* axes[3] = {&b.x, &b.y, &b.z};
  for (double* axis : axes) {
    if (g.chance(0.5)) *axis = toleranceEdge(*axis, g.chance(0.5) ? 1.0 : -1.0, int(g.below(3)) - 1);
  }
  addForeground(sets, b.x, b.y, b.z);
}

using Scenario = std::function<PointSets(Generator&)>;

struct Case {
  std::string name;
  Scenario build;
};

std::vector<Case> scenarios() {
  constexpr double cell = 1.0 / 262144.0;  // the grid's cell width; its borders are where a grid errs
  return {
      {"clusters",
       [](Generator& g) {
         PointSets sets;
         std::vector<double> centres;
         for (int c = 0; c < 5; ++c) centres.push_back(g.uniform(-2, 2));
         auto near = [&] { return g.pick(centres) + g.uniform(-4 * tol, 4 * tol); };
         for (int j = 0; j < 400; ++j) addBackground(sets, near(), near(), near());
         for (int i = 0; i < 300; ++i) addForeground(sets, near(), near(), near());
         for (int i = 0; i < 100; ++i) addNearCopy(sets, g);
         return sets;
       }},
      {"exact duplicates",
       [](Generator& g) {
         PointSets sets;
         std::vector<PointSample> places;
         for (int p = 0; p < 20; ++p) places.push_back({nullptr, g.uniform(-1, 1), g.uniform(-1, 1), g.uniform(-1, 1)});
         for (int j = 0; j < 300; ++j) {
           const PointSample& place = g.pick(places);
           addBackground(sets, place.x, place.y, place.z);
         }
         for (int i = 0; i < 200; ++i) {
           const PointSample& place = g.pick(places);
           addForeground(sets, place.x, place.y, place.z);
         }
         for (int i = 0; i < 60; ++i) addForeground(sets, g.uniform(-1, 1), g.uniform(-1, 1), g.uniform(-1, 1));
         return sets;
       }},
      {"tolerance edges at cell borders",
       [](Generator& g) {
         PointSets sets;
         auto border = [&] {
           double at = double(std::int64_t(g.below(2001)) - 1000) * cell;
           return at + g.pick(std::vector<double>{0.0, tol, -tol, 2 * tol, -2 * tol, std::nextafter(at, inf) - at});
         };
         for (int j = 0; j < 300; ++j) addBackground(sets, border(), border(), border());
         for (int i = 0; i < 500; ++i) addNearCopy(sets, g);
         for (int i = 0; i < 100; ++i) addForeground(sets, border(), border(), border());
         return sets;
       }},
      {"thousands of points around cell borders",
       [](Generator& g) {
         // Enough background points that the grid's buckets take more than one sorting pass.
         PointSets sets;
         auto near = [&] { return double(std::int64_t(g.below(41)) - 20) * cell + g.uniform(-3 * tol, 3 * tol); };
         for (int j = 0; j < 5000; ++j) addBackground(sets, near(), near(), near());
         for (int i = 0; i < 1500; ++i) addForeground(sets, near(), near(), near());
         for (int i = 0; i < 1500; ++i) addNearCopy(sets, g);
         return sets;
       }},
      {"huge and tiny magnitudes",
       [](Generator& g) {
         PointSets sets;
         const std::vector<double> values = {
             0.0, -0.0, 5e-324, -5e-324, 1e-300, 2.2250738585072014e-308, tol, -tol,
             2147483648.0, 2147483648.0 + 1.0 / 2097152, 4294967296.0, std::ldexp(1.0, 39),
             std::ldexp(1.0, 40), std::nextafter(std::ldexp(1.0, 40), 0.0), -std::ldexp(1.0, 40),
             1e15, -1e15, 1e300, -1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
         auto value = [&] {
           double v = g.pick(values);
           if (g.chance(0.3)) v = std::nextafter(v, g.chance(0.5) ? inf : -inf);
           if (g.chance(0.2)) v = std::ldexp(g.uniform(-1, 1), int(g.below(2000)) - 1000);
           return v;
         };
         for (int j = 0; j < 400; ++j) addBackground(sets, value(), value(), value());
         for (int i = 0; i < 200; ++i) addForeground(sets, value(), value(), value());
         for (int i = 0; i < 200; ++i) addNearCopy(sets, g);
         return sets;
       }},
      {"not a number and infinities",
       [](Generator& g) {
         PointSets sets;
         auto value = [&] {
           switch (g.below(6)) {
             case 0: return nan;
             case 1: return inf;
             case 2: return -inf;
             default: return double(g.below(3));
           }
         };
         for (int j = 0; j < 300; ++j) addBackground(sets, value(), value(), value());
         for (int i = 0; i < 300; ++i) addForeground(sets, value(), value(), value());
         for (int i = 0; i < 100; ++i) addNearCopy(sets, g);
         return sets;
       }},
  };
}

class MatchPoints : public testing::Test {
 protected:
  void SetUp() override { testheap::reset(); }
  void TearDown() override { EXPECT_TRUE(testheap::state().held.empty()) << "a block was not released"; }
};

TEST_F(MatchPoints, AgreesWithTheLoopOverEveryPair) {
  int soleTold = 0, soleThere = 0;
  for (const Case& scenario : scenarios()) {
    int matched = 0, unmatched = 0, shared = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(scenario.name + ", seed " + std::to_string(seed));
      Generator g(seed);
      PointSets sets = scenario.build(g);
      std::vector<int32_t> expected = literalPartners(sets);
      std::vector<std::uint8_t> sole;
      std::vector<int32_t> actual = fastPartners(sets, &sole);
      ASSERT_EQ(actual.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const PointSample& p = sets.fg[i];
        ASSERT_EQ(actual[i], expected[i]) << "foreground point " << i << " at " << p.x << ", " << p.y << ", " << p.z;
        // Told only where true: the UV copy then takes every other point for far.
        const int count = coinciding(p, sets.bg);
        ASSERT_LE(int(sole[i]), 1);
        if (sole[i] != 0) {
          ASSERT_EQ(count, 1) << "foreground point " << i << " at " << p.x << ", " << p.y << ", " << p.z;
        }
        soleTold += sole[i];
        soleThere += count == 1;
      }
      std::vector<int> uses(sets.bg.size());
      for (int32_t j : expected) {
        if (j < 0) {
          ++unmatched;
        } else {
          ++matched;
          if (++uses[std::size_t(j)] == 2) ++shared;
        }
      }
    }
    // Each scenario must exercise both outcomes, and partners shared by several points.
    EXPECT_GT(matched, 50) << scenario.name;
    EXPECT_GT(unmatched, 50) << scenario.name;
    EXPECT_GT(shared, 0) << scenario.name;
  }
  // Where the grid answers, it tells of every sole partner; only points too wide for it go untold.
  EXPECT_GT(soleTold, soleThere * 9 / 10);
}

TEST_F(MatchPoints, DecidesTheEdgesOfTheToleranceOnEveryAxis) {
  struct Edge {
    const char* what;
    int further;  // doubles beyond the tolerance's edge
    bool matches;
  };
  const Edge edges[] = {
      {"exactly the tolerance", 0, true},
      {"just under it", -1, true},
      {"just beyond it", 1, false},
  };
  for (const Edge& edge : edges) {
    for (int axis = 0; axis < 3; ++axis) {
      for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(std::string(edge.what) + ", axis " + std::to_string(axis) + (sign > 0 ? " up" : " down"));
        PointSets sets;
        addBackground(sets, 0.25, -0.5, 1.0);
        double shifted[3] = {0.25, -0.5, 1.0};
        shifted[axis] = toleranceEdge(shifted[axis], sign, edge.further);
        addForeground(sets, shifted[0], shifted[1], shifted[2]);
        EXPECT_EQ(fastPartners(sets), (std::vector<int32_t>{edge.matches ? 0 : -1}));
      }
    }
  }
}

TEST_F(MatchPoints, TakesTheFirstBackgroundPointWithinToleranceNotTheNearest) {
  PointSets sets;
  addBackground(sets, 5.0, 5.0, 5.0);                // far
  addBackground(sets, 1.0 + tol, 1.0, 1.0 - tol);    // within, delivered first
  addBackground(sets, 1.0, 1.0, 1.0);                // exact, delivered later
  addForeground(sets, 1.0, 1.0, 1.0);
  addForeground(sets, 1.0, 1.0, 1.0);
  EXPECT_EQ(fastPartners(sets), (std::vector<int32_t>{1, 1}));
}

TEST_F(MatchPoints, NeverPairsANumberThatIsNotOneOrTwoEqualInfinities) {
  PointSets sets;
  addBackground(sets, nan, 0, 0);
  addBackground(sets, inf, 0, 0);
  addBackground(sets, 0, -inf, 0);
  addForeground(sets, nan, 0, 0);
  addForeground(sets, inf, 0, 0);
  addForeground(sets, 0, -inf, 0);
  addForeground(sets, std::numeric_limits<double>::max(), 0, 0);
  EXPECT_EQ(fastPartners(sets), (std::vector<int32_t>{-1, -1, -1, -1}));
}

TEST_F(MatchPoints, LeavesEveryEntryNullWithoutPointsOnEitherSide) {
  PointSets onlyForeground, onlyBackground;
  addForeground(onlyForeground, 0, 0, 0);
  addBackground(onlyBackground, 0, 0, 0);
  EXPECT_EQ(fastPartners(onlyForeground), (std::vector<int32_t>{-1}));
  EXPECT_EQ(fastPartners(onlyBackground), (std::vector<int32_t>{}));
  EXPECT_EQ(testheap::state().requests, 2u) << "only the two match lists";
}

TEST_F(MatchPoints, AnswersFalseWithEveryEntryNullWhenItsGridIsRefused) {
  PointSample fg[] = {{fakeId(9), 1, 1, 1}, {}};
  PointSample bg[] = {{fakeId(1), 1, 1, 1}, {}};
  LWPntID ids[] = {fakeId(7), fakeId(7), nullptr};
  TransferContext context = {};
  context.fgPoints = fg;
  context.bgPoints = bg;
  context.pointIds = ids;
  testheap::state().failAt = 1;
  EXPECT_FALSE(matchPoints(&context, 1, 1));
  EXPECT_EQ(ids[0], nullptr);
  EXPECT_EQ(ids[1], nullptr);
  testheap::state().failAt = 0;
  EXPECT_TRUE(matchPoints(&context, 1, 1));
  EXPECT_EQ(ids[0], fakeId(1));
}

// Each of its blocks refused in turn: false, every entry null, nothing held;
// then, with every request granted, the pairs.
TEST_F(MatchPoints, ReleasesEveryBlockWhicheverRequestIsRefused) {
  PointSample fg[] = {{fakeId(9), 1, 1, 1}, {fakeId(8), 5, 5, 5}, {}};
  PointSample bg[] = {{fakeId(1), 2, 2, 2}, {fakeId(2), 1, 1, 1}, {fakeId(3), 1, 1, 1}, {}};
  LWPntID ids[6] = {};
  int32_t partners[2] = {7, 7};
  TransferContext context = {};
  context.fgPoints = fg;
  context.bgPoints = bg;
  context.pointIds = ids;
  for (int32_t* asked : {static_cast<int32_t*>(nullptr), partners}) {
    std::size_t refused = 1;
    for (;; ++refused) {
      testheap::reset();
      testheap::state().failAt = refused;
      const bool paired = matchPoints(&context, 2, 3, asked);
      EXPECT_TRUE(testheap::state().held.empty()) << "request " << refused << " refused";
      if (paired) break;
      for (LWPntID id : ids) EXPECT_EQ(id, nullptr) << "request " << refused << " refused";
      if (asked != nullptr) {
        EXPECT_EQ(std::vector<int32_t>(partners, partners + 2), (std::vector<int32_t>{-1, -1}));
      }
    }
    EXPECT_GT(refused, 3u) << "the positions and the grid's blocks are requested";
    EXPECT_EQ(ids[0], fakeId(2));
    EXPECT_EQ(ids[1], nullptr);
    if (asked != nullptr) {
      EXPECT_EQ(std::vector<int32_t>(partners, partners + 2), (std::vector<int32_t>{1, -1}));
    }
  }
  testheap::reset();
}

}  // namespace
