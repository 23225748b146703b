// The triangle index, built on one thread or several, against a look at
// every triangle: the same nearest triangle (the first of those as near) for
// each query, on random meshes big enough that the build splits its work.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "geometry/triangle_index.h"

namespace {

using geometry::Position;
using geometry::Triangle;

struct Mesh {
  std::vector<Position> points;
  std::vector<Triangle> triangles;
};

// Small triangles scattered through a unit cube, some sharing a corner with
// the one before (ties at that corner), some with a corner not finite.
Mesh randomMesh(std::size_t triangles, std::uint32_t seed, bool flat) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1), near(-0.01, 0.01);
  Mesh mesh;
  for (std::size_t t = 0; t < triangles; ++t) {
    const Position centre{unit(random), unit(random), flat ? 0.0 : unit(random)};
    auto corner = [&] {
      mesh.points.push_back({centre.x + near(random), centre.y + near(random), flat ? 0.0 : centre.z + near(random)});
      return std::uint32_t(mesh.points.size() - 1);
    };
    Triangle triangle{{corner(), corner(), corner()}};
    if (t > 0 && random() % 4 == 0) triangle.corners[0] = mesh.triangles.back().corners[1];
    if (random() % 64 == 0) mesh.points[triangle.corners[2]].x = std::numeric_limits<double>::quiet_NaN();
    mesh.triangles.push_back(triangle);
  }
  return mesh;
}

std::uint32_t nearestByScan(const Mesh& mesh, const Position& query, double withinSquared) {
  double best = withinSquared;
  std::uint32_t nearest = geometry::noPoint;
  for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
    const std::uint32_t* c = mesh.triangles[t].corners;
    const Position &a = mesh.points[c[0]], &b = mesh.points[c[1]], &d = mesh.points[c[2]];
    if (!geometry::isFinite(a) || !geometry::isFinite(b) || !geometry::isFinite(d)) continue;
    const double squared = geometry::squaredDistance(query, geometry::closestOnTriangle(query, a, b, d).point);
    if (squared < best || (squared == best && nearest == geometry::noPoint)) best = squared, nearest = t;
  }
  return nearest;
}

TEST(TriangleIndex, BuiltOnAnyNumberOfThreadsAnswersAsAScanOfEveryTriangle) {
  struct Case {
    const char* name;
    std::size_t triangles;
    std::uint32_t seed;
    bool flat;  // every triangle in one plane: many boxes alike
    double within;
  };
  const Case cases[] = {
      {"few, one subtree", 3'000, 1, false, std::numeric_limits<double>::infinity()},
      {"scattered", 150'000, 2, false, std::numeric_limits<double>::infinity()},
      {"flat", 150'000, 3, true, std::numeric_limits<double>::infinity()},
      {"bounded", 150'000, 4, false, 0.004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = randomMesh(c.triangles, c.seed, c.flat);
    std::mt19937 random(c.seed + 100);
    std::uniform_real_distribution<double> around(-0.1, 1.1);
    std::vector<Position> queries;
    for (int q = 0; q < 40; ++q) queries.push_back({around(random), around(random), c.flat ? 0.001 : around(random)});
    // On corners too, where the triangles sharing one tie.
    for (std::size_t t = 0; t < mesh.triangles.size(); t += mesh.triangles.size() / 20)
      queries.push_back(mesh.points[mesh.triangles[t].corners[0]]);
    std::vector<std::uint32_t> scanned;
    for (const Position& query : queries) scanned.push_back(nearestByScan(mesh, query, c.within * c.within));
    std::optional<std::size_t> nodesOnOne;  // the same tree opens the same nodes
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      const geometry::TriangleIndex index(mesh.points, mesh.triangles, threads);
      geometry::SearchWork work;
      for (std::size_t q = 0; q < queries.size(); ++q)
        EXPECT_EQ(index.nearest(queries[q], c.within * c.within, &work).triangle, scanned[q]) << "query " << q;
      if (!nodesOnOne) nodesOnOne = work.nodes;
      EXPECT_EQ(work.nodes, *nodesOnOne);
    }
  }
}

// Enough queries that the search along the curve splits them between the
// threads, each answered as a search of its own answers it.
TEST(TriangleIndex, NearestOfEachOnAnyNumberOfThreadsAnswersAsEachAlone) {
  const Mesh mesh = randomMesh(3'000, 5, false);
  std::mt19937 random(6);
  std::uniform_real_distribution<double> around(-0.1, 1.1);
  std::vector<Position> queries;
  for (std::size_t t = 0; queries.size() < 2'400; t = (t + 7) % mesh.triangles.size()) {
    queries.push_back(mesh.points[mesh.triangles[t].corners[t % 3]]);  // ties among the triangles sharing it
    queries.push_back({around(random), around(random), around(random)});
  }
  queries.push_back({std::numeric_limits<double>::quiet_NaN(), 0, 0});
  for (const double within : {std::numeric_limits<double>::infinity(), 0.02}) {
    SCOPED_TRACE(within);
    const geometry::TriangleIndex index(mesh.points, mesh.triangles);
    std::vector<geometry::TriangleHit> alone;
    for (const Position& query : queries) alone.push_back(index.nearest(query, within * within));
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      const std::vector<geometry::TriangleHit> each = index.nearestOfEach(queries, within * within, threads);
      ASSERT_EQ(each.size(), queries.size());
      for (std::size_t q = 0; q < queries.size(); ++q) {
        ASSERT_EQ(each[q].triangle, alone[q].triangle) << "query " << q;
        EXPECT_EQ(each[q].squared, alone[q].squared) << "query " << q;
      }
    }
  }
}

}  // namespace
