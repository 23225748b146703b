/*
 * Answers nearest-point queries on polygons by handing their fan triangles to a triangle index and
 * translating its hits back. The constructor numbers the triangles polygon by polygon, and
 * fanStarts_ records where each polygon's run begins. Searches go through triangles_ and then
 * hitOf, which needs those starts; nearestOn instead measures a single polygon directly.
 */
#include "cli/transfer/surface_index.h"

#include <algorithm>
#include <utility>

#include "geometry/on_threads.h"

namespace cli {
namespace {

// Each polygon's fan starts where the fans before it end: counted in one
// pass, then written on up to `threads` threads, a range of polygons each.
std::vector<geometry::Triangle> fansOf(const SurfacePolygons& polygons, std::vector<std::uint32_t>& starts,
                                       unsigned threads) {
  // The extra last entry closes the final run. Corner counts 4, 2, 3 give starts 0, 2, 2, 3: a
  // polygon without triangles shares its start with the next.
  starts.resize(polygons.size() + 1);
  std::uint32_t triangles = 0;
  for (std::size_t q = 0; q < polygons.size(); ++q) {
    starts[q] = triangles;
    const std::uint32_t corners = polygons.starts[q + 1] - polygons.starts[q];
    triangles += corners > 2 ? corners - 2 : 0;
  }
  starts[polygons.size()] = triangles;
  std::vector<geometry::Triangle> fans(triangles);
  constexpr std::size_t perThreadAtLeast = 8192;
  geometry::onRanges(polygons.size(), threads, perThreadAtLeast, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t q = begin; q < end; ++q) {
      const std::span<const std::uint32_t> corners = polygons.of(q);
      for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan)
        fans[starts[q] + fan] = {{corners[0], corners[fan + 1], corners[fan + 2]}};
    }
  });
  return fans;
}

}  // namespace

// Members initialise in declaration order, and fansOf reads polygons_ and fills fanStarts_ while
// triangles_ is being set up. Both must stay declared before triangles_.
SurfaceIndex::SurfaceIndex(std::vector<Position> points, SurfacePolygons polygons, unsigned threads)
    : polygons_(std::move(polygons)), triangles_(std::move(points), fansOf(polygons_, fanStarts_, threads), threads) {}

// Must list triangles in the same order as fansOf, because nearestFrom passes them with the number
// of the first.
std::vector<geometry::Triangle> SurfaceIndex::fanOf(std::uint32_t polygon) const {
  const std::span<const std::uint32_t> corners = polygons_.of(polygon);
  std::vector<geometry::Triangle> fan;
  for (std::uint32_t f = 0; f + 2 < corners.size(); ++f) fan.push_back({{corners[0], corners[f + 1], corners[f + 2]}});
  return fan;
}

SurfaceHit SurfaceIndex::hitOf(const geometry::TriangleHit& hit) const {
  if (!hit.found()) return {};
  // The polygon whose fan holds the triangle: the last to start at or before it.
  const auto polygon = std::uint32_t(std::upper_bound(fanStarts_.begin(), fanStarts_.end(), hit.triangle) -
                                     fanStarts_.begin() - 1);
  // With starts 0, 2, 2, 3, triangle 2 belongs to polygon 2, fan 0; the empty polygon 1 is passed
  // over.
  return {polygon, hit.triangle - fanStarts_[polygon], hit.at, hit.squared};
}

// Afterwards only nearestOn may still be asked: the other searches depend on fanStarts_, which is
// emptied here.
void SurfaceIndex::releaseSearch() {
  triangles_.releaseSearch();
  fanStarts_ = {};
}

SurfaceHit SurfaceIndex::nearest(const Position& query, double withinSquared) const {
  return hitOf(triangles_.nearest(query, withinSquared));
}

SurfaceHit SurfaceIndex::nearestFrom(const Position& query, std::uint32_t likelyPolygon) const {
  return hitOf(triangles_.nearestFrom(query, fanOf(likelyPolygon), fanStarts_[likelyPolygon]));
}

SurfaceHit SurfaceIndex::nearestOn(std::uint32_t polygon, const Position& query) const {
  const std::span<const std::uint32_t> corners = polygons_.of(polygon);
  const std::span<const Position> points = triangles_.points();
  SurfaceHit hit;
  for (std::uint32_t fan = 0; fan + 2 < corners.size(); ++fan) {
    const TrianglePoint at =
        geometry::closestOnTriangle(query, points[corners[0]], points[corners[fan + 1]], points[corners[fan + 2]]);
    const double squared = geometry::squaredDistance(query, at.point);
    // Strict, so the earlier triangle keeps a tie. A polygon of fewer than three corners leaves
    // hit as not found.
    if (squared < hit.squared) hit = {polygon, fan, at, squared};
  }
  return hit;
}

std::vector<SurfaceHit> SurfaceIndex::nearestOfEach(std::span<const Position> queries, double withinSquared,
                                                    unsigned threads) const {
  const std::vector<geometry::TriangleHit> found = triangles_.nearestOfEach(queries, withinSquared, threads);
  std::vector<SurfaceHit> hits(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) hits[k] = hitOf(found[k]);
  return hits;
}

}  // namespace cli
