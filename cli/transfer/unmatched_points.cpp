#include "cli/transfer/unmatched_points.h"

#include <sstream>

#include "cli/transfer/partner_report.h"

namespace cli {
namespace {

constexpr std::size_t pointsNamed = 5;

}  // namespace

bool noPointPaired(const SelectedPairing& pairing, const PartnerReport& report) {
  return report.selected > 0 && report.matched() == 0 && !pairing.points.background.empty();
}

std::string noPartnerText(const mesh::Object& object, const SelectedPairing& pairing, const PartnerReport& report,
                          const LayerUse& layers, std::uint32_t sourcePointBase) {
  std::ostringstream text;
  text.precision(6);
  text << "none of the " << report.selected << (report.selected == 1 ? " selected point has" : " selected points have")
       << " a partner in " << layerListText(layers.background, layers.source);
  if (report.tolerance) text << " within --tolerance " << *report.tolerance;
  else text << " (a point at the same place, every axis within 2^-23)";
  text << "\n";
  std::size_t named = 0;
  for (std::size_t i = 0; i < pairing.partners.size() && named < pointsNamed; ++i, ++named) {
    const std::uint32_t point = pairing.points.foreground[i];
    const mesh::Vec3& at = object.points[point].position;
    text << "  point " << point << " at (" << at.x << ", " << at.y << ", " << at.z << "): ";
    const PointPartner& nearest = pairing.partners[i];
    if (nearest.background == noPoint) {
      text << "no background point at a finite distance\n";
      continue;
    }
    text << "the nearest background point, " << pairing.points.background[nearest.background] - sourcePointBase << ", is "
         << nearest.distance << " away\n";
  }
  if (pairing.partners.size() > named) text << "  and " << pairing.partners.size() - named << " more\n";
  std::ostringstream figures;
  printPartners(figures, report);
  const std::string lines = figures.str();
  // The first line repeats the counts said above; the rest gives the distances.
  const std::size_t end = lines.find('\n');
  if (end != std::string::npos) text << lines.substr(end + 1);
  return text.str();
}

void markPoints(mesh::Object& object, const std::string& name, const std::vector<std::uint32_t>& points) {
  mesh::VertexMap* set = object.findMap(mesh::typeCode("PICK"), name);
  if (set == nullptr) set = &object.addMap(mesh::typeCode("PICK"), name, 0);
  std::vector<std::uint32_t> held;
  set->forEachPointValue([&](std::uint32_t p, const float*) { held.push_back(p); });
  for (std::uint32_t p : held) set->remove(p);
  for (std::uint32_t p : points) set->set(p, nullptr);
  set->modified = true;
}

}  // namespace cli
