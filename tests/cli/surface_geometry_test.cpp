// The geometry of --sample surface: the closest point of a triangle (every
// region, triangles without area), mean value weights over a polygon (at a
// corner, on an edge, inside, whatever corner the polygon starts at), and
// the surface search against a search through every triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "geometry/closest_point.h"
#include "geometry/interpolation_weights.h"
#include "cli/transfer/surface_index.h"

namespace {

using geometry::Position;
using geometry::operator+;
using geometry::operator-;
using geometry::operator*;

// Each coordinate is held to the tolerance on its own. A NaN coordinate fails too, since no
// difference with NaN is within any bound.
void expectNear(const Position& a, const Position& b, double within = 1e-12) {
  EXPECT_NEAR(a.x, b.x, within);
  EXPECT_NEAR(a.y, b.y, within);
  EXPECT_NEAR(a.z, b.z, within);
}

TEST(ClosestOnTriangle, EachRegionLandsOnItsFeatureWithItsWeights) {
  // With legs of 4 along the axes, the weights at (x, y, 0) are 1 - (x + y) / 4, x / 4 and y / 4,
  // so the table can be checked by hand: (1, 2, 0) gives 0.25, 0.25 and 0.5.
  const Position a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
  struct Case {
    const char* name;
    Position query, point;
    double weights[3];
  };
  // Queries off the plane check that height changes neither the point nor the weights. Beyond bc,
  // (3, 3, 0) has x + y = 6; going straight back to the line x + y = 4 takes 1 off each coordinate
  // and lands on (2, 2, 0), halfway along the edge.
  const Case cases[] = {
      {"over the interior", {1, 1, 3}, {1, 1, 0}, {0.5, 0.25, 0.25}},
      {"under the interior", {1, 2, -2}, {1, 2, 0}, {0.25, 0.25, 0.5}},
      {"beyond edge ab", {1, -5, 1}, {1, 0, 0}, {0.75, 0.25, 0}},
      {"beyond edge ca", {-2, 3, 0}, {0, 3, 0}, {0.25, 0, 0.75}},
      {"beyond edge bc", {3, 3, 0}, {2, 2, 0}, {0, 0.5, 0.5}},
      {"beyond corner a", {-1, -1, 5}, {0, 0, 0}, {1, 0, 0}},
      {"beyond corner b", {6, -1, 0}, {4, 0, 0}, {0, 1, 0}},
      {"beyond corner c", {-1, 7, 0}, {0, 4, 0}, {0, 0, 1}},
      {"on an edge", {2, 0, 0}, {2, 0, 0}, {0.5, 0.5, 0}},
      {"at a corner", {4, 0, 0}, {4, 0, 0}, {0, 1, 0}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const geometry::TrianglePoint at = geometry::closestOnTriangle(test.query, a, b, c);
    expectNear(at.point, test.point);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.weights[k], test.weights[k], 1e-12) << k;
  }
}

TEST(ClosestOnTriangle, ATriangleWithoutAreaIsItsEdges) {
  struct Case {
    const char* name;
    Position a, b, c, query, point;
  };
  // No weights are listed because they are not unique here. For the corners in a line, (2, 0, 0)
  // is half b and half c, but also a third of a and two thirds of c. The loop below therefore
  // accepts any finite weights that are not negative, sum to 1 and blend the corners into the
  // returned point.
  const Case cases[] = {
      {"three corners in a line", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 5, 0}, {2, 0, 0}},
      {"a repeated corner", {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 0, 0}},
      {"one place", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {1, 1, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const geometry::TrianglePoint at = geometry::closestOnTriangle(test.query, test.a, test.b, test.c);
    expectNear(at.point, test.point);
    const Position corners[3] = {test.a, test.b, test.c};
    Position blended{0, 0, 0};
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(at.weights[k]));
      EXPECT_GE(at.weights[k], 0);
      blended = blended + at.weights[k] * corners[k];
      sum += at.weights[k];
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    expectNear(blended, at.point);  // the weights say where the point is
  }
}

// The vector must have one entry per corner before the call. A refusal is recorded as a failure
// but does not stop the test, so the caller goes on with whatever the vector then holds.
std::vector<double> weightsAt(const std::vector<Position>& corners, const Position& at) {
  std::vector<double> weights(corners.size());
  EXPECT_TRUE(geometry::meanValueWeights(corners, at, weights));
  return weights;
}

TEST(MeanValueWeights, ACornerAndAnEdgeTakeTheirCornersAndTheCentreOfASquareAllFour) {
  const std::vector<Position> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  struct Case {
    const char* name;
    Position at;
    std::vector<double> weights;
  };
  // On an edge only its two ends count, in linear proportion: (2, 0.5) is a quarter of the way
  // from corner 1 to corner 2, hence 0.75 and 0.25. The closing edge runs from corner 3 back to
  // corner 0, which checks that the corner index wraps around.
  const Case cases[] = {
      {"at a corner", {2, 2, 0}, {0, 0, 1, 0}},
      {"on an edge", {2, 0.5, 0}, {0, 0.75, 0.25, 0}},
      {"on the closing edge", {0, 1.5, 0}, {0.25, 0, 0, 0.75}},
      {"at the centre", {1, 1, 0}, {0.25, 0.25, 0.25, 0.25}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<double> weights = weightsAt(square, test.at);
    for (std::size_t k = 0; k < weights.size(); ++k) EXPECT_NEAR(weights[k], test.weights[k], 1e-12) << k;
  }
}

// Inside a convex polygon the weights reproduce any linear function of the
// position, and they do not depend on where the corner list starts (so not
// on how the polygon would be split into triangles).
TEST(MeanValueWeights, ReproduceThePositionAndIgnoreTheFirstCorner) {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 200; ++round) {
    // A convex polygon of 4 to 9 corners around a circle, tilted out of the plane.
    const std::size_t n = 4 + std::size_t(random() % 6);
    std::vector<double> angles(n);
    for (double& angle : angles) angle = unit(random) * 2 * std::numbers::pi;
    // Sorted angles put the corners in order around the circle. Without this the outline would
    // cross itself and the polygon would not be convex.
    std::sort(angles.begin(), angles.end());
    std::vector<Position> corners;
    for (double angle : angles) {
      const double x = std::cos(angle), y = std::sin(angle);
      // The height is a linear function of x and y, so the tilted corners still share one plane.
      corners.push_back({x, y, 0.3 * x - 0.2 * y});
    }
    // Since s + t stays within 1, the point lies in the triangle of the first three corners, and
    // so within the convex polygon. For example s = 0.5 and a second draw of 0.5 give t = 0.25,
    // leaving 0.25 for corner 0.
    const double s = unit(random), t = unit(random) * (1 - s);
    const Position at = corners[0] + s * (corners[1] - corners[0]) + t * (corners[2] - corners[0]);
    const std::vector<double> weights = weightsAt(corners, at);
    Position blended{0, 0, 0};
    for (std::size_t k = 0; k < n; ++k) blended = blended + weights[k] * corners[k];
    expectNear(blended, at, 1e-9);

    // From 1 to n - 1, so the rotated list starts at another corner in every round.
    const std::size_t shift = 1 + std::size_t(random() % (n - 1));
    std::vector<Position> rotated(corners.begin() + std::ptrdiff_t(shift), corners.end());
    rotated.insert(rotated.end(), corners.begin(), corners.begin() + std::ptrdiff_t(shift));
    const std::vector<double> again = weightsAt(rotated, at);
    // Entry k of the rotated list is corner (k + shift) % n of the first one. With n = 5 and shift
    // = 2 the order is 2, 3, 4, 0, 1, and entry 3 is corner 0.
    for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(again[k], weights[(k + shift) % n], 1e-12);
  }
}

TEST(MeanValueWeights, APolygonOfNoExtentHasNone) {
  const std::vector<Position> one = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  std::vector<double> weights(4);
  EXPECT_FALSE(geometry::meanValueWeights(one, {1, 1, 1.5}, weights));
}

// ---- the surface search ----

struct Brute {
  // Starting at infinity lets any finite distance win. A NaN distance never compares less, so
  // without a usable triangle the polygon stays noPoint.
  double squared = std::numeric_limits<double>::infinity();
  std::uint32_t polygon = cli::noPoint, fan = 0;
};

Brute bruteNearest(const std::vector<Position>& points, const cli::SurfacePolygons& polygons, const Position& query) {
  Brute best;
  for (std::uint32_t q = 0; q < polygons.size(); ++q) {
    const auto corners = polygons.of(q);
    // Each polygon is a fan around its first corner: a pentagon gives (0, 1, 2), (0, 2, 3) and (0,
    // 3, 4). Adding 2 to fan, rather than subtracting from the unsigned size, keeps polygons of
    // fewer than three corners from wrapping around.
    for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan) {
      const geometry::TrianglePoint at =
          geometry::closestOnTriangle(query, points[corners[0]], points[corners[fan + 1]], points[corners[fan + 2]]);
      const double squared = geometry::squaredDistance(query, at.point);
      if (squared < best.squared) best = {squared, q, fan};  // the first of equals stays
    }
  }
  return best;
}

struct Soup {
  const char* name;
  std::vector<Position> points;
  cli::SurfacePolygons polygons;
};

// A bumpy grid of quads, shared corners and all: queries over an edge are equally near two triangles.
Soup bumpyGrid(std::mt19937_64& random) {
  Soup soup{"grid", {}, {}};
  constexpr int side = 40;
  std::uniform_real_distribution<double> bump(-0.02, 0.02);
  // Stored row by row, so point (x, y) has index y * side + x, which the quads below rely on.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) soup.points.push_back({x / 8.0, y / 8.0, (x + y) % 3 == 0 ? bump(random) : 0.0});
  for (std::uint32_t y = 0; y + 1 < side; ++y)
    for (std::uint32_t x = 0; x + 1 < side; ++x) {
      const std::uint32_t a = y * side + x;
      // In order around the quad: for x = 2, y = 1 these are 42, 43, 83 and 82. The fan splits it
      // along the diagonal from a to a + side + 1.
      const std::uint32_t quad[4] = {a, a + 1, a + side + 1, a + side};
      soup.polygons.add(quad);
    }
  return soup;
}

// Triangles and pentagons of random sizes anywhere, some without area.
Soup scattered(std::mt19937_64& random) {
  Soup soup{"scattered", {}, {}};
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 1500; ++k) {
    const Position centre{unit(random), unit(random), unit(random)};
    const std::size_t n = k % 3 == 0 ? 5 : 3;
    std::vector<std::uint32_t> corners;
    for (std::size_t c = 0; c < n; ++c) {
      corners.push_back(std::uint32_t(soup.points.size()));
      // Every fiftieth polygon has all its corners at its centre.
      const double size = k % 50 == 0 ? 0.0 : 0.1;
      soup.points.push_back(centre + size * Position{unit(random), unit(random), unit(random)});
    }
    soup.polygons.add(corners);
  }
  return soup;
}

TEST(SurfaceIndex, FindsWhatASearchThroughEveryTriangleFinds) {
  std::mt19937_64 random(2323);
  std::uniform_real_distribution<double> unit(-1.2, 5.5);
  for (Soup (*make)(std::mt19937_64&) : {bumpyGrid, scattered}) {
    const Soup soup = make(random);
    SCOPED_TRACE(soup.name);
    const cli::SurfaceIndex index(soup.points, soup.polygons);
    std::vector<Position> queries;
    for (int k = 0; k < 3000; ++k) {
      Position q{unit(random), unit(random), unit(random) / 4};
      if (k % 4 == 0) q = soup.points[random() % soup.points.size()];  // at a corner
      // Steps of 1/16 over a grid of 1/8 put even draws right over grid lines and odd ones midway
      // between them.
      if (k % 4 == 1) q = {double(random() % 40) / 16, double(random() % 40) / 16, 0.25};  // over edges
      queries.push_back(q);
    }
    const std::vector<cli::SurfaceHit> each = index.nearestOfEach(queries, std::numeric_limits<double>::infinity(), 3);
    for (std::size_t k = 0; k < queries.size(); ++k) {
      const Brute expected = bruteNearest(soup.points, soup.polygons, queries[k]);
      const cli::SurfaceHit hit = index.nearest(queries[k]);
      ASSERT_TRUE(hit.found());
      // Compared exactly, so the index has to reach the very same double. Polygon and fan must
      // match as well, which makes ties go to the lowest polygon and then the lowest fan, in
      // whatever order the index looks at them.
      EXPECT_EQ(hit.squared, expected.squared) << k;
      EXPECT_EQ(hit.polygon, expected.polygon) << k;
      EXPECT_EQ(hit.fan, expected.fan) << k;
      EXPECT_EQ(each[k].squared, hit.squared) << k;
      EXPECT_EQ(each[k].polygon, hit.polygon) << k;
      // Within a bound: the same answer where it lies within, none beyond.
      const double bound = 0.01;
      const cli::SurfaceHit bounded = index.nearest(queries[k], bound);
      // The bound applies to the squared distance and includes its own value: 0.01 reaches as far
      // as a distance of 0.1.
      EXPECT_EQ(bounded.found(), expected.squared <= bound) << k;
      if (bounded.found()) {
        EXPECT_EQ(bounded.polygon, expected.polygon) << k;
      }
    }
  }
}

TEST(SurfaceIndex, LeavesOutWhatCannotBeNearest) {
  const std::vector<Position> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::nan(""), 0, 0}, {5, 5, 5}};
  cli::SurfacePolygons polygons;
  // Two corners span no triangle, and the second polygon uses the point with the NaN coordinate.
  const std::uint32_t line[2] = {0, 1}, broken[3] = {0, 3, 2}, triangle[3] = {0, 1, 2};
  polygons.add(line);
  polygons.add(broken);
  polygons.add(triangle);
  const cli::SurfaceIndex index(points, polygons);
  const cli::SurfaceHit hit = index.nearest({0.2, 0.2, 1});
  // Polygons left out still keep their numbers, so the only usable one is found as 2, not 0.
  EXPECT_EQ(hit.polygon, 2u);
  EXPECT_FALSE(index.nearest({std::nan(""), 0, 0}).found());
  EXPECT_TRUE(cli::SurfaceIndex({}, {}).empty());
}

}  // namespace
