/*
 * Matches the points of two meshes in two passes, first by equal number and then, for the points
 * that fail there, by one batch search over positions.
 */
#include "cli/transfer/picture_pairing.h"

#include <cmath>

namespace picture {
namespace {

cli::Position positionOf(const Vec3f& p) { return {p.x, p.y, p.z}; }

bool coincide(const Vec3f& a, const Vec3f& b) {
  // The casts carry the subtraction out in double, so the gap is not rounded to float before the
  // test; a NaN coordinate fails it.
  return std::fabs(double(a.x) - b.x) <= coincidence && std::fabs(double(a.y) - b.y) <= coincidence &&
         std::fabs(double(a.z) - b.z) <= coincidence;
}

}  // namespace

std::vector<std::uint32_t> coincidentPoints(std::span<const Vec3f> from, std::span<const Vec3f> to) {
  std::vector<std::uint32_t> partner(to.size(), noPartner);
  std::vector<std::uint32_t> searched;
  for (std::uint32_t i = 0; i < to.size(); ++i) {
    if (i < from.size() && coincide(to[i], from[i])) partner[i] = i;
    else searched.push_back(i);
  }
  if (searched.empty()) return partner;

  // The others take the first coincident point, by the transfer's own rule.
  std::vector<cli::Position> sources, points;
  sources.reserve(from.size());
  for (const Vec3f& p : from) sources.push_back(positionOf(p));
  points.reserve(searched.size());
  for (std::uint32_t i : searched) points.push_back(positionOf(to[i]));
  const std::vector<std::uint32_t> found = cli::firstExactPartners(points, sources);
  // found runs in step with searched, not with to: with searched = {2, 5}, found[1] belongs to
  // partner[5].
  for (std::size_t k = 0; k < searched.size(); ++k) partner[searched[k]] = found[k];
  return partner;
}

}  // namespace picture
