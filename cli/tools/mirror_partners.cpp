/*
 * Counts how an object's selected points pair across a centre plane, and words the counts as text
 * or JSON. countMirrorPartners gathers two lists in one pass, the foreground points on the source
 * side and the mirrored places of the selected points opposite, and then matches them in a single
 * search.
 */
#include "cli/tools/mirror_partners.h"

#include <vector>

#include "geometry/coincidence.h"
#include "geometry/coincident_points.h"

namespace cli {

MirrorPartners countMirrorPartners(const mesh::Object& object, const std::string& side) {
  MirrorPartners partners;
  partners.side = side;
  // "-Y" gives axis 1 and sign -1; a side that is not two characters long falls back to the X
  // axis.
  const int axis = side.size() == 2 ? (side[1] == 'X' ? 0 : side[1] == 'Y' ? 1 : 2) : 0;
  const double sign = side.empty() || side[0] != '-' ? 1.0 : -1.0;
  auto coordinate = [axis](const mesh::Vec3& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };

  std::vector<geometry::Position> sources, mirrored;
  for (const mesh::Point& point : object.points) {
    if (object.layers[point.layer].role != mesh::LayerRole::foreground) continue;
    const double along = sign * coordinate(point.position);
    // Unselected points can be partners too, so this comes before the selection test.
    if (along > geometry::matchTolerance) sources.push_back(point.position);
    if (!point.selected) continue;
    ++partners.selected;
    if (along < -geometry::matchTolerance) {
      // Only the coordinate along the axis changes sign: for "+X", a point at (-2, 1, 0) looks for
      // a partner at (2, 1, 0).
      geometry::Position place = point.position;
      (axis == 0 ? place.x : axis == 1 ? place.y : place.z) = -coordinate(point.position);
      mirrored.push_back(place);
    } else if (!(along > geometry::matchTolerance)) {
      // The negated test also takes a coordinate that is not a number, so selected is always the
      // sum of otherSide and centre.
      ++partners.centre;
    }
  }
  partners.otherSide = mirrored.size();
  for (std::uint32_t partner : geometry::firstCoincident(mirrored, sources))
    if (partner != geometry::noPoint) ++partners.paired;
  return partners;
}

void printMirrorPartners(std::ostream& out, const MirrorPartners& partners) {
  out << partners.paired << " of " << partners.otherSide << " selected points on the other side of " << partners.side
      << " found a partner; " << partners.unpaired() << " did not\n";
  if (partners.centre > 0)
    out << partners.centre << (partners.centre == 1 ? " selected point lies" : " selected points lie")
        << " on the centre plane and " << (partners.centre == 1 ? "is" : "are") << " left as "
        << (partners.centre == 1 ? "it is" : "they are") << "\n";
}

nlohmann::json mirrorPartnersJson(const MirrorPartners& partners) {
  return {{"side", partners.side},
          {"selectedPoints", partners.selected},
          {"otherSide", partners.otherSide},
          {"matched", partners.paired},
          {"unmatched", partners.unpaired()},
          {"centre", partners.centre}};
}

}  // namespace cli
