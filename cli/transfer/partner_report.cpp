/*
 * Tells a PartnerReport as prose through printPartners and as JSON fields through partnersJson,
 * leaving the report unchanged. Both read the same counts and distance figures, so they agree on a
 * run. For points left alone the prose also suggests a tolerance, which toleranceCovering rounds
 * up so that it reaches the farthest of them.
 */
#include "cli/transfer/partner_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace cli {
namespace {

// Six significant digits, so 0.1234567 prints as "0.123457".
std::string distanceText(double distance) {
  std::ostringstream text;
  text.precision(6);
  text << distance;
  return text.str();
}

// Infinity and NaN have no JSON number and become null.
nlohmann::json distanceJson(double distance) {
  return std::isfinite(distance) ? nlohmann::json(distance) : nlohmann::json(nullptr);
}

nlohmann::json figuresJson(const std::optional<DistanceFigures>& figures) {
  if (!figures) return nullptr;
  return {{"largest", distanceJson(figures->largest)}, {"median", distanceJson(figures->median)}};
}

}  // namespace

// Expects a finite distance of 0 or more, since the digits are picked from fixed places in the
// printed text.
std::string toleranceCovering(double distance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", distance);  // "d.de+XX"
  double covering = std::strtod(text, nullptr);
  // Only a result rounded below the distance is raised: 0.0841 prints as "8.4e-02" and becomes
  // 0.085, while 0.0849 prints as "8.5e-02" and is kept.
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
  // A distance of 123.4 is raised from 120 to 130 and printed without an exponent.
  if (covering >= 100) shortest << std::fixed << std::setprecision(0) << covering;  // "130", not "1.3e+02"
  else shortest << std::setprecision(2) << covering;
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
  // The figures cover finite distances only, so the suggestion says "those" as soon as one point
  // is unreachable.
  if (report.nearestDistances) {
    const DistanceFigures& nearest = *report.nearestDistances;
    out << "  nearest background point of those without: " << distanceText(nearest.largest) << " away at most, median "
        << distanceText(nearest.median) << "; --tolerance " << toleranceCovering(nearest.largest) << " pairs "
        << (report.unreachable > 0 ? "those" : "them all");
    if (report.unreachable > 0)
      out << "; " << report.unreachable << (report.unreachable == 1 ? " has" : " have") << " none at a finite distance";
    out << "\n";
  } else if (report.unreachable > 0) {
    out << "  none of those without has a background point at a finite distance\n";
  }
}

nlohmann::json partnersJson(const PartnerReport& report) {
  // near is written as a count, without the pairs themselves. A tolerance of 0 shows as null,
  // because pairSelectedPoints drops it before the report is made.
  return {{"selectedPoints", report.selected},
          {"matched", report.matched()},
          {"unmatched", report.withoutPartner.size()},
          {"exact", report.exact},
          {"near", report.near.size()},
          {"tolerance", !report.tolerance           ? nlohmann::json(nullptr)
                        : std::isinf(*report.tolerance) ? nlohmann::json("infinity")
                                                        : nlohmann::json(*report.tolerance)},
          {"nearDistance", figuresJson(report.nearDistances)},
          {"unmatchedNearestDistance", figuresJson(report.nearestDistances)},
          {"unreachable", report.unreachable}};
}

}  // namespace cli
