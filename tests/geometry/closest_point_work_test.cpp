// The work of the closest-point and nearest-point searches, counted in the
// tree's nodes they visit: queries near the centre of a sphere are about as
// far from every triangle and every point, so that a search held to a
// distance bound must find them beyond it at once, one without a bound still
// passes over every box that cannot beat the best found, and the nearest
// point (the report's, for a point left without a partner) is found among
// few nodes all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bench/hostile_objects.h"
#include "geometry/nearest_points.h"
#include "geometry/triangle_index.h"

namespace {

using geometry::Position;

struct Sphere {
  std::vector<Position> points;
  std::vector<geometry::Triangle> triangles;
  std::vector<Position> inside;  // within a hundredth of the radius of the centre
};

Sphere sphereOf(std::size_t points, std::size_t inside) {
  const mesh::Object object = bench::pointsInsideASphere(points, inside);
  Sphere sphere;
  for (const mesh::Point& point : object.points)
    (point.layer == 0 ? sphere.points : sphere.inside).push_back({point.position.x, point.position.y, point.position.z});
  for (const mesh::PolygonTable::View polygon : object.polygons)
    for (std::size_t fan = 0; fan + 2 < polygon.corners.size(); ++fan)
      sphere.triangles.push_back({{polygon.corners[0], polygon.corners[fan + 1], polygon.corners[fan + 2]}});
  return sphere;
}

// The first of the points nearest to query, by a look at each.
std::uint32_t literalNearest(const std::vector<Position>& points, const Position& query) {
  double best = std::numeric_limits<double>::infinity();
  std::uint32_t nearest = geometry::noPoint;
  for (std::uint32_t p = 0; p < points.size(); ++p) {
    const double squared = geometry::squaredDistance(query, points[p]);
    if (squared < best) best = squared, nearest = p;
  }
  return nearest;
}

// The nodes a query visits on average, and the answers' agreement with a search through every triangle.
struct Work {
  double nodesPerQuery = 0;
  std::size_t found = 0;
};

Work workOf(const Sphere& sphere, const std::vector<Position>& queries, double within) {
  const geometry::TriangleIndex index(sphere.points, sphere.triangles);
  geometry::SearchWork work;
  Work told;
  for (const Position& query : queries) {
    const geometry::TriangleHit hit = index.nearest(query, within * within, &work);
    told.found += hit.found();
    // The same answer as a look at every triangle.
    double best = within * within;
    std::uint32_t nearest = geometry::noPoint;
    for (std::uint32_t t = 0; t < sphere.triangles.size(); ++t) {
      const std::uint32_t* c = sphere.triangles[t].corners;
      const geometry::TrianglePoint at =
          geometry::closestOnTriangle(query, sphere.points[c[0]], sphere.points[c[1]], sphere.points[c[2]]);
      const double squared = geometry::squaredDistance(query, at.point);
      if (squared < best) best = squared, nearest = t;
    }
    EXPECT_EQ(hit.triangle, nearest);
  }
  told.nodesPerQuery = double(work.nodes) / double(queries.size());
  return told;
}

TEST(ClosestPointWork, ABoundedSearchInsideASphereVisitsAsManyNodesWhateverItsSize) {
  const double defaultBound = 0.05 * 2 * std::sqrt(3.0);  // 5 % of the sphere's diagonal
  std::vector<double> visits;
  for (std::size_t points : {2'500, 10'000, 40'000}) {
    SCOPED_TRACE(points);
    const Sphere sphere = sphereOf(points, 50);
    const Work work = workOf(sphere, sphere.inside, defaultBound);
    EXPECT_EQ(work.found, 0u);  // the surface is farther than the bound from each
    visits.push_back(work.nodesPerQuery);
  }
  // Linear in the queries: sixteen times the triangles, no more nodes a query.
  EXPECT_LE(visits.back(), visits.front() * 1.5 + 4) << visits.front() << " " << visits.back();
  EXPECT_LT(visits.back(), 64);
}

TEST(ClosestPointWork, AnUnboundedSearchPassesOverBoxesThatCannotBeatTheBest) {
  std::vector<double> visits;
  std::size_t nodes = 0;
  for (std::size_t points : {2'500, 10'000, 40'000}) {
    SCOPED_TRACE(points);
    const Sphere sphere = sphereOf(points, 50);
    // Just inside the surface: the nearest triangle is plain, the rest of the sphere far.
    std::vector<Position> nearSurface;
    for (const Position& p : sphere.inside) {
      const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      nearSurface.push_back({0.98 * p.x / length, 0.98 * p.y / length, 0.98 * p.z / length});
    }
    const Work work = workOf(sphere, nearSurface, std::numeric_limits<double>::infinity());
    EXPECT_EQ(work.found, nearSurface.size());
    visits.push_back(work.nodesPerQuery);
    nodes = 2 * sphere.triangles.size() / 4;  // about the tree's nodes, four triangles a leaf
  }
  // A share of the tree that shrinks as the tree grows: what cannot beat the best is never opened.
  EXPECT_LT(visits.back(), double(nodes) / 50) << visits.back() << " of about " << nodes;
  EXPECT_LE(visits.back(), visits.front() * 3) << visits.front() << " " << visits.back();
}

TEST(ClosestPointWork, TheNearestPointInsideASphereIsFoundAmongFewNodes) {
  std::vector<double> visits;
  for (std::size_t points : {2'500, 10'000, 40'000}) {
    SCOPED_TRACE(points);
    const Sphere sphere = sphereOf(points, 200);
    std::vector<Position> queries = sphere.inside;
    queries.push_back({0, 0, 0});  // as far from every point of the sphere, to rounding
    std::size_t opened = 0;
    const std::vector<geometry::Nearest> found = geometry::NearestPoints(sphere.points).nearestOfEach(queries, &opened);
    for (std::size_t q = 0; q < queries.size(); ++q) EXPECT_EQ(found[q].index, literalNearest(sphere.points, queries[q])) << q;
    visits.push_back(double(opened) / double(queries.size()));
  }
  // Sixteen times the points, a few more nodes a query; boxes alone opened 850, then 11,500 (40,000 points).
  EXPECT_LE(visits.back(), visits.front() * 3) << visits.front() << " " << visits.back();
  EXPECT_LT(visits.back(), 400) << visits.back();
}

// The cones only ever pass over what cannot be nearer: far from the origin, among points a hair apart,
// for queries at the centre, on the points and beside them, the answers are the literal search's.
TEST(ClosestPointWork, TheConesLoseNoNearestPoint) {
  const Sphere sphere = sphereOf(10'000, 100);
  const Position offset{1e5, -3e4, 2e5};
  for (double scale : {1e-6, 1.0, 1e4}) {
    SCOPED_TRACE(scale);
    std::vector<Position> points, queries;
    for (const Position& p : sphere.points) points.push_back({offset.x + scale * p.x, offset.y + scale * p.y, offset.z + scale * p.z});
    for (std::size_t k = 0; k < sphere.inside.size(); ++k) {
      const Position& in = sphere.inside[k];
      const Position& on = sphere.points[(k * 97) % sphere.points.size()];
      queries.push_back({offset.x + scale * in.x, offset.y + scale * in.y, offset.z + scale * in.z});
      queries.push_back({offset.x + scale * on.x * (1 + 1e-9), offset.y + scale * on.y, offset.z + scale * on.z});
      queries.push_back({offset.x + scale * on.x * 0.5, offset.y + scale * on.y * 0.5, offset.z + scale * on.z * 0.5});
    }
    const std::vector<geometry::Nearest> found = geometry::NearestPoints(points).nearestOfEach(queries);
    for (std::size_t q = 0; q < queries.size(); ++q) EXPECT_EQ(found[q].index, literalNearest(points, queries[q])) << q;
  }
}

}  // namespace
