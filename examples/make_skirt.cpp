// Makes examples/legs.lwo and examples/skirt.lwo, the worked example of
// `brackwen transfer --sample surface --inpaint`: two legs, tubes of 12
// sides and 9 rings side by side, each weighted whole to its own map ("Left",
// "Right"), and a skirt over both modelled apart (a tube of 24 sides and 7
// rings, wider at the hem), whose points lie on none of the legs'. Between
// the legs the closest surface belongs to one leg or the other, and plain
// sampling tears the weights there; only the skirt's sides near the waist lie
// close to a leg.
//
//   make_skirt legs|skirt OUT.lwo        writes one of them
//   make_skirt --check legs|skirt FILE   exits 1 unless FILE holds exactly what it would write
#include <cmath>
#include <vector>

#include "examples/example_pair.h"

namespace {

using mesh::typeCode;

constexpr double pi = 3.14159265358979323846;

// A tube of FACE quads around a vertical axis through (x, 0, 0), in layer 0,
// its radius going from `low` at the bottom ring to `high` at the top.
void addTube(mesh::Object& object, double x, std::uint32_t sides, std::uint32_t rings, double bottom, double top,
             double low, double high) {
  const auto first = std::uint32_t(object.points.size());
  auto at = [&](std::uint32_t ring, std::uint32_t side) { return first + ring * sides + side % sides; };
  for (std::uint32_t ring = 0; ring < rings; ++ring) {
    const double share = double(ring) / double(rings - 1);
    const double radius = low + (high - low) * share, y = bottom + (top - bottom) * share;
    for (std::uint32_t side = 0; side < sides; ++side) {
      const double angle = 2 * pi * (side + 0.5) / sides;
      object.points.push_back({{x + radius * std::cos(angle), y, radius * std::sin(angle)}, 0});
    }
  }
  for (std::uint32_t ring = 0; ring + 1 < rings; ++ring)
    for (std::uint32_t side = 0; side < sides; ++side)
      object.polygons.add({typeCode("FACE"), 0, 0, {at(ring, side), at(ring + 1, side), at(ring + 1, side + 1), at(ring, side + 1)}});
}

mesh::Object legs() {
  mesh::Object object;
  object.layers.push_back({0, 0, {0, 0, 0}, "Legs", std::nullopt});
  addTube(object, -0.6, 12, 9, 0, 4, 0.45, 0.45);
  const auto right = std::uint32_t(object.points.size());
  addTube(object, 0.6, 12, 9, 0, 4, 0.45, 0.45);
  mesh::VertexMap& leftLeg = object.addMap(typeCode("WGHT"), "Left", 1);
  mesh::VertexMap& rightLeg = object.addMap(typeCode("WGHT"), "Right", 1);
  const float whole = 1;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) (p < right ? leftLeg : rightLeg).set(p, &whole);
  return object;
}

mesh::Object skirt() {
  mesh::Object object;
  object.layers.push_back({0, 0, {0, 0, 0}, "Skirt", std::nullopt});
  addTube(object, 0, 24, 7, 1, 4, 1.5, 1.15);
  return object;
}

}  // namespace

int main(int argc, char** argv) {
  return examples::writeOrCheck("make_skirt", argc, argv, {{"legs", "Skin", legs}, {"skirt", "Cloth", skirt}});
}
