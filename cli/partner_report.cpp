#include "cli/partner_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace cli {
namespace {

std::string distanceText(double distance) {
  if (std::isinf(distance)) return "infinitely far";
  std::ostringstream text;
  text.precision(6);
  text << distance;
  return text.str();
}

nlohmann::json distanceJson(double distance) {
  return std::isfinite(distance) ? nlohmann::json(distance) : nlohmann::json(nullptr);
}

nlohmann::json figuresJson(const std::optional<DistanceFigures>& figures) {
  if (!figures) return nullptr;
  return {{"largest", distanceJson(figures->largest)}, {"median", distanceJson(figures->median)}};
}

}  // namespace

std::string toleranceCovering(double distance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", distance);  // "d.de+XX"
  double covering = std::strtod(text, nullptr);
  if (covering < distance) {
    // Rounded down: one more in the second digit, "9.9e-04" becoming "1.0e-03".
    int digits = (text[0] - '0') * 10 + (text[2] - '0') + 1;
    int exponent = std::atoi(text + 4);
    if (digits == 100) {
      digits = 10;
      ++exponent;
    }
    std::snprintf(text, sizeof text, "%d.%de%d", digits / 10, digits % 10, exponent);
    covering = std::strtod(text, nullptr);
  }
  std::ostringstream shortest;
  shortest.precision(2);
  shortest << covering;
  return shortest.str();
}

void printPartners(std::ostream& out, const PartnerReport& report) {
  out << report.matched() << " of " << report.selected << " selected points found a partner; "
      << report.withoutPartner.size() << " did not\n";
  if (report.tolerance) {
    out << "  " << report.exact << " at the same place, " << report.near.size() << " within "
        << distanceText(*report.tolerance);
    if (report.nearDistances)
      out << ": " << distanceText(report.nearDistances->largest) << " away at most, median "
          << distanceText(report.nearDistances->median);
    out << "\n";
  }
  if (report.nearestDistances) {
    const DistanceFigures& nearest = *report.nearestDistances;
    out << "  nearest background point of those without: " << distanceText(nearest.largest) << " away at most, median "
        << distanceText(nearest.median);
    if (std::isfinite(nearest.largest)) out << "; --tolerance " << toleranceCovering(nearest.largest) << " pairs them all";
    out << "\n";
  }
}

nlohmann::json partnersJson(const PartnerReport& report) {
  return {{"selectedPoints", report.selected},
          {"matched", report.matched()},
          {"unmatched", report.withoutPartner.size()},
          {"exact", report.exact},
          {"near", report.near.size()},
          {"tolerance", report.tolerance ? distanceJson(*report.tolerance) : nlohmann::json(nullptr)},
          {"nearDistance", figuresJson(report.nearDistances)},
          {"unmatchedNearestDistance", figuresJson(report.nearestDistances)}};
}

}  // namespace cli
