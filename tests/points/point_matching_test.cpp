// pairByPlace over plain arrays, as a command other than the transfer would
// call it: a point paired with the point at its mirrored place, and against
// the plain loop over every pair on random clusters.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "commands/points/point_matching.h"
#include "geometry/coincidence.h"
#include "tests/module/test_heap.h"

namespace {

using geometry::Position;

std::vector<int32_t> pairs(const std::vector<Position>& points, const std::vector<Position>& background) {
  std::vector<int32_t> partners(points.size(), 7);
  EXPECT_TRUE(pairByPlace(points.data(), int32_t(points.size()), background.data(), int32_t(background.size()),
                          partners.data()));
  return partners;
}

TEST(PairByPlace, PairsEachPointWithTheOneAtItsMirroredPlace) {
  // A symmetric strip across x = 0, the middle point its own mirror, one point without a twin.
  const std::vector<Position> points = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-2, 3, 1}, {2, 3, 1}, {0.5, 7, 0}};
  std::vector<Position> mirrored;
  for (const Position& p : points) mirrored.push_back({-p.x, p.y, p.z});
  EXPECT_EQ(pairs(mirrored, points), (std::vector<int32_t>{2, 1, 0, 4, 3, -1}));
  testheap::reset();
}

TEST(PairByPlace, AgreesWithTheLoopOverEveryPairOnClusters) {
  std::mt19937_64 random(30);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> steps(-3, 3);
  for (int round = 0; round < 20; ++round) {
    // Points a few tolerances apart around a few centres, so that many pairs sit on the tolerance's edges.
    std::vector<Position> centres(4), points, background;
    for (Position& c : centres) c = {unit(random), unit(random), unit(random)};
    auto near = [&](const Position& c) {
      const double t = geometry::matchTolerance / 2;
      return Position{c.x + steps(random) * t, c.y + steps(random) * t, c.z + steps(random) * t};
    };
    for (int k = 0; k < 200; ++k) points.push_back(near(centres[k % 4]));
    for (int k = 0; k < 300; ++k) background.push_back(near(centres[k % 4]));
    std::vector<int32_t> expected;
    for (const Position& p : points) {
      int32_t first = -1;
      for (std::size_t j = 0; j < background.size() && first < 0; ++j)
        if (geometry::coincide(p, background[j])) first = int32_t(j);
      expected.push_back(first);
    }
    ASSERT_EQ(pairs(points, background), expected) << "round " << round;
  }
  EXPECT_TRUE(testheap::state().held.empty());
  testheap::reset();
}

TEST(PairByPlace, NoneWithoutPointsOnEitherSide) {
  EXPECT_EQ(pairs({{0, 0, 0}}, {}), (std::vector<int32_t>{-1}));
  EXPECT_EQ(pairs({}, {{0, 0, 0}}), (std::vector<int32_t>{}));
  testheap::reset();
}

}  // namespace
