// The nearest-point search against a literal one: the least distance, and of
// equal distances the first point in the set's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "geometry/nearest_points.h"
#include "tests/cli/pairing_references.h"

namespace {

using geometry::Position;

// Ties a label for failure messages to a generator of points. The agreement test below builds a
// search over each cloud in turn and holds both its single and its batched answers to a literal
// scan. All clouds draw from one engine in table order, so adding or moving an entry changes the
// random points of those after it.
struct Cloud {
  const char* name;
  std::vector<Position> (*points)(std::mt19937_64&);
};

// The queries drawn from -2 to 14 mostly fall outside this cube, so the search must also answer
// from well beyond its points.
std::vector<Position> uniform(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Position> points(3000);
  for (Position& p : points) p = {unit(random), unit(random), unit(random)};
  return points;
}

// Integer points: a query halfway between two is equally near both.
std::vector<Position> lattice(std::mt19937_64& random) {
  std::vector<Position> points;
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y)
      for (int z = 0; z < 12; ++z) points.push_back({double(x), double(y), double(z)});
  // Unshuffled, the index would rise with x, then y, then z, and a tie settled by position could
  // pass for one settled by index.
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// A flat sheet with a few places each held by hundreds of points.
std::vector<Position> stackedSheet(std::mt19937_64& random) {
  std::vector<Position> points;
  // Coordinates are exact eighths from 0 to 4.875, which gives 1600 possible places for 2000
  // points, so some places repeat and equal distances come out exactly equal.
  for (int k = 0; k < 2000; ++k) points.push_back({double(random() % 40) / 8, double(random() % 40) / 8, 0.0});
  // The place (1, 1, 0) is itself one of the sheet's eighths. A query nearest to it has at least
  // 1500 candidates at one distance, and the lowest index must win.
  for (int k = 0; k < 1500; ++k) points.push_back({1.0, 1.0, 0.0});
  std::shuffle(points.begin(), points.end(), random);
  return points;
}

// A sheet and one point a million units away: on the curve's grid the whole
// sheet falls into a few cells.
std::vector<Position> crowdedByAFarPoint(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 2);
  std::vector<Position> points(3000);
  for (Position& p : points) p = {unit(random), unit(random), 0.0};
  // Overwrites a random point instead of appending one, so the far point can hold any index and
  // the count stays at 3000.
  points[random() % points.size()] = {1e6, 0, 0};
  return points;
}

// Takes the background half of a mesh alone; the agreement test draws the foreground half of
// another mesh as extra queries.
std::vector<Position> awkward(std::mt19937_64& random) {
  std::vector<Position> points = pairingtest::awkwardMesh(random, 1500).background;
  return points;
}

const Cloud clouds[] = {{"uniform", uniform},
                        {"lattice", lattice},
                        {"stacked sheet", stackedSheet},
                        {"crowded by a far point", crowdedByAFarPoint},
                        {"awkward", awkward}};

TEST(NearestPoints, AgreeWithTheLiteralSearch) {
  std::mt19937_64 random(21);
  // Reaches past the lattice, which runs from 0 to 11, by at least two units on either side.
  std::uniform_real_distribution<double> around(-2, 14);
  for (const Cloud& cloud : clouds) {
    const std::vector<Position> points = cloud.points(random);
    const geometry::NearestPoints search(points);
    std::vector<Position> queries;
    for (int k = 0; k < 300; ++k) {
      queries.push_back(points[random() % points.size()]);                               // on a point
      // With x = 3.5, y = 5 and z = 0.5, the lattice points with x of 3 or 4 and z of 0 or 1 are
      // all equally near, so the index decides among four.
      queries.push_back({std::round(around(random)) + 0.5, std::round(around(random)), 0.5});  // between lattice points
      queries.push_back({around(random), around(random), around(random)});
    }
    for (const Position& q : pairingtest::awkwardMesh(random, 200).foreground) queries.push_back(q);
    const std::vector<geometry::Nearest> ofEach = search.nearestOfEach(queries);
    ASSERT_EQ(ofEach.size(), queries.size());
    for (std::size_t k = 0; k < queries.size(); ++k) {
      const Position& q = queries[k];
      const geometry::Nearest expected = pairingtest::literalNearest(q, points);
      const geometry::Nearest found = search.nearest(q);
      ASSERT_EQ(found.index, expected.index) << cloud.name << " at " << q.x << ", " << q.y << ", " << q.z;
      // Compared without a tolerance: the distance must be the very double that the literal search
      // computes.
      ASSERT_EQ(found.distance, expected.distance) << cloud.name;
      ASSERT_EQ(ofEach[k], expected) << cloud.name << ", searched along the curve, at " << q.x << ", " << q.y << ", " << q.z;
    }
  }
}

TEST(NearestPoints, NoneAmongPointsThatAreNotFiniteOrForAQueryThatIsNot) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Position> odd = {{inf, 0, 0}, {0, nan, 0}, {0, 0, -inf}};
  // A default Nearest is the answer for none, both when no point is finite and when the set is
  // empty.
  EXPECT_EQ(geometry::NearestPoints(odd).nearest({0, 0, 0}), geometry::Nearest{});
  EXPECT_EQ(geometry::NearestPoints(std::vector<Position>{}).nearest({0, 0, 0}), geometry::Nearest{});
  // The infinite point is passed over while the finite one keeps its index in the caller's list,
  // 0.
  const std::vector<Position> plain = {{1, 0, 0}, {inf, 0, 0}};
  EXPECT_EQ(geometry::NearestPoints(plain).nearest({0, nan, 0}), geometry::Nearest{});
  EXPECT_EQ(geometry::NearestPoints(plain).nearest({-inf, 0, 0}), geometry::Nearest{});
  EXPECT_EQ(geometry::NearestPoints(plain).nearest({0, 0, 0}), (geometry::Nearest{0, 1.0}));
  // Queries without an answer stand between those with one, so each result must stay in its
  // query's slot. Both (0, 0, 0) and (2, 0, 0) are 1 away from point 0.
  const std::vector<Position> queries = {{0, nan, 0}, {0, 0, 0}, {inf, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(geometry::NearestPoints(plain).nearestOfEach(queries),
            (std::vector<geometry::Nearest>{{}, {0, 1.0}, {}, {0, 1.0}}));
  EXPECT_EQ(geometry::NearestPoints(odd).nearestOfEach(queries), std::vector<geometry::Nearest>(4));
}

}  // namespace
