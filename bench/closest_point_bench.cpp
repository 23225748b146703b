// The closest-point search at its worst: queries near the centre of a
// sphere, each about as far from every triangle as from any other, so that
// no box of the tree can be ruled out by its distance alone. With the
// transfer's default bound (5 % of the diagonal) a query looks at the few
// boxes around the centre, whatever the sphere's size; without one it looks
// at every triangle, the growth this benchmark shows (nodes a query visits,
// and its time, as the sphere grows fourfold).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <map>

#include "bench/hostile_objects.h"
#include "geometry/triangle_index.h"

namespace {

struct Sphere {
  std::vector<geometry::Position> points;
  std::vector<geometry::Triangle> triangles;
  std::vector<geometry::Position> queries;  // within a hundredth of the radius of the centre
  double diagonal = 0;
};

const Sphere& sphereOf(std::size_t points) {
  static std::map<std::size_t, Sphere> spheres;
  Sphere& sphere = spheres[points];
  if (!sphere.points.empty()) return sphere;
  const mesh::Object object = bench::pointsInsideASphere(points, 1000);
  for (const mesh::Point& point : object.points) {
    const geometry::Position at{point.position.x, point.position.y, point.position.z};
    (point.layer == 0 ? sphere.points : sphere.queries).push_back(at);
  }
  for (const mesh::PolygonTable::View polygon : object.polygons)
    for (std::size_t fan = 0; fan + 2 < polygon.corners.size(); ++fan)
      sphere.triangles.push_back({{polygon.corners[0], polygon.corners[fan + 1], polygon.corners[fan + 2]}});
  sphere.diagonal = 2 * std::sqrt(3.0);
  return sphere;
}

// range(0): the sphere's points; range(1): 1 for the default bound, 0 for none.
void ClosestPointInsideASphere(benchmark::State& state) {
  const Sphere& sphere = sphereOf(std::size_t(state.range(0)));
  const geometry::TriangleIndex index(sphere.points, sphere.triangles);
  const double bound = state.range(1) != 0 ? 0.05 * sphere.diagonal : std::numeric_limits<double>::infinity();
  geometry::SearchWork work;
  for (auto _ : state) {
    work = {};
    for (const geometry::Position& query : sphere.queries)
      benchmark::DoNotOptimize(index.nearest(query, bound * bound, &work).squared);
  }
  const double queries = double(sphere.queries.size());
  state.counters["triangles"] = double(sphere.triangles.size());
  state.counters["nodesPerQuery"] = double(work.nodes) / queries;
  state.counters["trianglesPerQuery"] = double(work.triangles) / queries;
  state.counters["queries/s"] = benchmark::Counter(queries, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ClosestPointInsideASphere)
    ->ArgsProduct({{2'500, 10'000, 40'000, 160'000}, {1, 0}})
    ->ArgNames({"points", "bounded"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
