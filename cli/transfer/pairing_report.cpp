/*
 * Turns a Pairing whose partners and figures are already counted into prose, warnings and JSON,
 * without changing it. printPairing and pairingJson tell the same figures to a person and to a
 * script, and both take the far-sampling warning from samplingWarning. noPartnerText covers a run
 * in which nothing paired: it explains the first few points, then reuses printPairing's output
 * without its opening line. The advice on what to try next comes from remedyFor, which gets its
 * suggested distance from toleranceCovering.
 */
#include "cli/transfer/pairing_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace cli {
namespace {

// Bounds the unpaired parts named by printInpainting and the points that noPartnerText describes
// on a line each.
constexpr std::size_t pointsNamed = 5;

// Shared by the prose list and the JSON array, so that both stop at the same point.
constexpr std::size_t pointsListed = 20;

// "points 12, 13 and 14", "points 12, ..., 31 and 5 more": the first pointsListed.
std::string pointList(const std::vector<std::uint32_t>& points) {
  std::ostringstream text;
  text << (points.size() == 1 ? "point " : "points ");
  const std::size_t listed = std::min(points.size(), pointsListed);
  // The last separator is " and " only when the list is complete. A cut list keeps its commas to
  // the end, since " and N more" closes it.
  for (std::size_t i = 0; i < listed; ++i)
    text << (i == 0 ? "" : i + 1 == listed && listed == points.size() ? " and " : ", ") << points[i];
  if (points.size() > listed) text << " and " << points.size() - listed << " more";
  return text.str();
}

// The array is cut without a sign of it; a script learns of the cut by comparing its length with
// the beyondMaxDistance count. Taking the smaller size keeps the end iterator inside a shorter
// vector.
nlohmann::json namedPoints(const std::vector<std::uint32_t>& points) {
  return std::vector<std::uint32_t>(points.begin(), points.begin() + std::ptrdiff_t(std::min(points.size(), pointsListed)));
}

// Six significant digits without trailing zeros: 0.5 stays "0.5" and 1234567 becomes
// "1.23457e+06". An infinite distance prints as "inf".
std::string distanceText(double distance) {
  std::ostringstream text;
  text.precision(6);
  text << distance;
  return text.str();
}

// JSON has no number for infinity or NaN, so both become null here.
nlohmann::json distanceJson(double distance) {
  return std::isfinite(distance) ? nlohmann::json(distance) : nlohmann::json(nullptr);
}

// A null means that there were no distances at all, which a script can thus tell from distances
// that are all 0.
nlohmann::json figuresJson(const std::optional<DistanceFigures>& figures) {
  if (!figures) return nullptr;
  return {{"largest", distanceJson(figures->largest)}, {"median", distanceJson(figures->median)}};
}

// "1.2 %": a distance as a share of the background's diagonal.
std::string shareText(double distance, double diagonal) {
  // Divides by the diagonal unchecked, so callers test that it is above 0 first. A distance of 0.3
  // over a diagonal of 25 gives "1.2 %".
  char text[32];
  std::snprintf(text, sizeof text, "%.2g %%", 100 * distance / diagonal);
  return text;
}

// These are fractions, not percentages: 0.3 over a diagonal of 25 is 0.012 here but "1.2 %" in the
// text. The negated test refuses a NaN diagonal as well as the 0 of a background without extent.
nlohmann::json sharesJson(const std::optional<DistanceFigures>& figures, double diagonal) {
  if (!figures || !(diagonal > 0)) return nullptr;
  return {{"largest", distanceJson(figures->largest / diagonal)}, {"median", distanceJson(figures->median / diagonal)}};
}

// What pairs the points left without a partner, from the distance to their nearest background point.
// A --tolerance past a hundredth of the diagonal copies whole values from
// points that far: there the surface is what pairs them.
std::string remedyFor(const Pairing& pairing, double largest) {
  const std::string covering = toleranceCovering(largest);
  // A point without a background point at a finite distance is not in largest, so no suggested
  // number can promise to pair it; "them all" is kept for when there is no such point.
  const std::string them = pairing.unreachable > 0 ? "those" : "them all";
  // No distance samples a surface that is not there.
  if (pairing.sampling && pairing.surfacePolygons == 0)
    return "the source has no polygons to sample; give one with polygons or pair points with --tolerance";
  // Tested before plain sampling, because a run that inpaints can be sampling too and would
  // otherwise get the --max-distance advice below.
  if (pairing.inpainting)
    return "a wider --max-distance or --max-angle trusts points on their parts, from which they are filled in";
  if (pairing.sampling) return "--max-distance " + covering + " samples " + them;
  const double diagonal = pairing.backgroundDiagonal;
  // With a diagonal of 0 there is no scale to judge by, so a tolerance is suggested whatever its
  // size. With a diagonal of 10 the limit is 0.1: a largest distance of 0.084 suggests
  // "--tolerance 0.084", while 0.5 suggests sampling the surface.
  if (diagonal == 0 || largest <= nearShareLimit * diagonal) return "--tolerance " + covering + " pairs " + them;
  return "--sample surface takes their values from the source's surface";
}

std::string pointsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " point" : " points"); }

void printInpainting(std::ostream& out, const InpaintFigures& figures) {
  out << "  " << figures.trusted << " sampled and trusted, " << figures.inpainted << " filled in";
  if (figures.smoothSteps > 0)
    out << " and smoothed " << figures.smoothSteps << (figures.smoothSteps == 1 ? " step" : " steps");
  // The two counts don't overlap, since facingAway holds only points within maxDistance, so the
  // sum counts no point twice.
  const std::size_t untrusted = figures.tooFar + figures.facingAway;
  if (untrusted > 0) {
    out << "; not trusted:";
    if (figures.tooFar > 0) out << " " << figures.tooFar << " farther than " << distanceText(figures.maxDistance);
    if (figures.tooFar > 0 && figures.facingAway > 0) out << ",";
    if (figures.facingAway > 0)
      out << " " << figures.facingAway << " facing more than " << distanceText(figures.maxAngle)
          << " degrees away from the surface";
  }
  out << "\n";
  const std::vector<UnpairedPart>& parts = figures.unpairedParts;
  if (parts.empty()) return;
  out << "  " << parts.size() << (parts.size() == 1 ? " part" : " parts")
      << " of the target without a trusted point, left without a partner:";
  // A part of three points and a part of one read " 3 points from point 40, 1 point (point 77)".
  for (std::size_t k = 0; k < parts.size() && k < pointsNamed; ++k)
    out << (k == 0 ? " " : ", ") << pointsText(parts[k].points) << (parts[k].points == 1 ? " (" : " from ") << "point "
        << parts[k].firstPoint << (parts[k].points == 1 ? ")" : "");
  if (parts.size() > pointsNamed) out << " and " << parts.size() - pointsNamed << " more";
  out << "\n";
}

// Null stands for a run that did not inpaint.
nlohmann::json inpaintingJson(const std::optional<InpaintFigures>& figures) {
  if (!figures) return nullptr;
  // Made an array explicitly, because a default json value is null and a run with no unpaired
  // parts should give []. All parts go in, where the text stops after pointsNamed.
  nlohmann::json parts = nlohmann::json::array();
  for (const UnpairedPart& part : figures->unpairedParts)
    parts.push_back({{"firstPoint", part.firstPoint}, {"points", part.points}});
  return {{"maxDistance", distanceJson(figures->maxDistance)},
          {"maxAngle", figures->maxAngle},
          {"smoothSteps", figures->smoothSteps},
          {"trusted", figures->trusted},
          {"inpainted", figures->inpainted},
          {"tooFar", figures->tooFar},
          {"facingAway", figures->facingAway},
          {"unpairedParts", parts}};
}

// "5 %": the share of the diagonal that bounds the sampling by default.
std::string defaultShareText() {
  // Derived from the constant, so the messages follow when defaultSampleShare changes; 0.05 gives
  // "5 %".
  char text[16];
  std::snprintf(text, sizeof text, "%g %%", 100 * defaultSampleShare);
  return text;
}

// "--max-distance 0.5", or the bound a run without it keeps to.
std::string maxDistanceText(const Pairing& pairing) {
  // Both branches dereference maxDistance, so this may be called only where a bound is set.
  // printPairing relies on beyondMaxDistance being above 0 only under a bound; noPartnerText tests
  // for one. A default bound with a diagonal of 20 reads "5 % of the source's diagonal (1)".
  if (!pairing.maxDistanceByDefault) return "--max-distance " + distanceText(*pairing.maxDistance);
  return defaultShareText() + " of the source's diagonal (" + distanceText(*pairing.maxDistance) + ")";
}

}  // namespace

std::optional<std::string> samplingWarning(const Pairing& pairing) {
  // Any bound, given or default, silences the warning, and so does inpainting, which has its own
  // trust distance. What remains is sampling with the bound lifted.
  if (!pairing.sampling || pairing.maxDistance || pairing.inpainting || pairing.farSampled == 0) return std::nullopt;
  std::ostringstream text;
  text.precision(6);
  text << pairing.farSampled << (pairing.farSampled == 1 ? " point was" : " points were")
       << " sampled farther from the source's surface than " << defaultShareText() << " of its diagonal ("
       << defaultSampleShare * pairing.backgroundDiagonal << "), as --max-distance none lets them; "
       << "--max-distance D leaves points farther than D without a partner";
  return text.str();
}

std::string toleranceCovering(double distance) {
  char text[32];
  // Rounds to the nearest two digits, which may land below the distance, and a tolerance that
  // small would miss the farthest point. The fixed offsets 0, 2 and 4 read below hold only for a
  // finite, non-negative number. For 0.01234 the text is "1.2e-02", which is too low, so 12
  // becomes 13 and the result is 0.013. A distance of 0 passes through as "0".
  std::snprintf(text, sizeof text, "%.1e", distance);  // "d.de+XX"
  double covering = std::strtod(text, nullptr);
  if (covering < distance) {
    // Rounded down: one more in the second digit, "9.9e-04" becoming "1.0e-03".
    int digits = (text[0] - '0') * 10 + (text[2] - '0') + 1;
    // atoi takes the sign along: "-02" gives -2 and "+02" gives 2.
    int exponent = std::atoi(text + 4);
    if (digits == 100) {
      digits = 10;
      ++exponent;
    }
    // Going through text again yields the double nearest to the decimal, the same one that parsing
    // the printed suggestion gives; scaling by powers of ten could differ in the last bit.
    std::snprintf(text, sizeof text, "%d.%de%d", digits / 10, digits % 10, exponent);
    covering = std::strtod(text, nullptr);
  }
  std::ostringstream shortest;
  // At two digits of precision the default format turns to an exponent from 100 on, hence the
  // fixed format there.
  if (covering >= 100) shortest << std::fixed << std::setprecision(0) << covering;  // "130", not "1.3e+02"
  else shortest << std::setprecision(2) << covering;
  return shortest.str();
}

void printPairing(std::ostream& out, const Pairing& pairing) {
  // Must stay a single line that holds just the counts: noPartnerText cuts everything up to the
  // first line break.
  out << pairing.matched() << " of " << pairing.selected << " selected points found a partner; "
      << pairing.withoutPartner.size() << " did not\n";
  if (pairing.tolerance) {
    out << "  " << pairing.exact << " at the same place, " << pairing.near.size() << " within "
        << distanceText(*pairing.tolerance);
    if (pairing.nearDistances)
      out << ": " << distanceText(pairing.nearDistances->largest) << " away at most, median "
          << distanceText(pairing.nearDistances->median);
    out << "\n";
  }
  if (pairing.sampling) {
    out << "  " << pairing.exact << " at the same place, " << pairing.sampled << " sampled from the source's surface";
    if (pairing.sampledDistances) {
      const DistanceFigures& sampled = *pairing.sampledDistances;
      const double diagonal = pairing.backgroundDiagonal;
      out << ": " << distanceText(sampled.largest) << " away at most";
      if (diagonal > 0) out << " (" << shareText(sampled.largest, diagonal) << " of its diagonal)";
      out << ", median " << distanceText(sampled.median);
      if (diagonal > 0) out << " (" << shareText(sampled.median, diagonal) << ")";
    }
    out << "\n";
    // Said only while some selected point is still alone; if the exact partners cover them all,
    // the lack of polygons changed nothing.
    if (pairing.surfacePolygons == 0 && pairing.matched() < pairing.selected)
      out << "  the source has no FACE or SUBD polygons to sample\n";
    if (pairing.beyondMaxDistance > 0) {
      out << "  " << pairing.beyondMaxDistance << (pairing.beyondMaxDistance == 1 ? " lies" : " lie")
          << " farther than " << maxDistanceText(pairing) << " from the surface: left without a partner ("
          << pointList(pairing.beyondMaxDistancePoints) << ")";
      if (pairing.maxDistanceByDefault) out << "; --max-distance D sets the bound, --max-distance none lifts it";
      out << "\n";
    }
    if (pairing.inpainting) printInpainting(out, *pairing.inpainting);
    if (const std::optional<std::string> warning = samplingWarning(pairing)) out << "  warning: " << *warning << "\n";
  }
  // Empty when everything paired, and also when no point left over has a finite distance;
  // unreachable tells these two apart in the other branch.
  if (pairing.nearestDistances) {
    const DistanceFigures& nearest = *pairing.nearestDistances;
    out << "  nearest background point of those without: " << distanceText(nearest.largest) << " away at most, median "
        << distanceText(nearest.median) << "; " << remedyFor(pairing, nearest.largest);
    if (pairing.unreachable > 0)
      out << "; " << pairing.unreachable << (pairing.unreachable == 1 ? " has" : " have") << " none at a finite distance";
    out << "\n";
  } else if (pairing.unreachable > 0) {
    out << "  none of those without has a background point at a finite distance\n";
  }
}

nlohmann::json pairingJson(const Pairing& pairing) {
  // The same keys are written for each run, with null where an option was not in use, so a script
  // need not test for their presence. An infinite tolerance is the string "infinity", distinct
  // from the null of one not given. maxDistanceRule explains a null maxDistance: "none" when
  // sampling has no bound, null when there is no sampling. The operands of each choice are wrapped
  // in json because ?: needs a common type.
  return {{"selectedPoints", pairing.selected},
          {"matched", pairing.matched()},
          {"unmatched", pairing.withoutPartner.size()},
          {"exact", pairing.exact},
          {"near", pairing.near.size()},
          {"tolerance", !pairing.tolerance           ? nlohmann::json(nullptr)
                        : std::isinf(*pairing.tolerance) ? nlohmann::json("infinity")
                                                        : nlohmann::json(*pairing.tolerance)},
          {"nearDistance", figuresJson(pairing.nearDistances)},
          {"unmatchedNearestDistance", figuresJson(pairing.nearestDistances)},
          {"unreachable", pairing.unreachable},
          {"sampling", pairing.sampling ? nlohmann::json("surface") : nlohmann::json(nullptr)},
          {"sampled", pairing.sampled},
          {"sampledDistance", figuresJson(pairing.sampledDistances)},
          {"sampledShareOfDiagonal", sharesJson(pairing.sampledDistances, pairing.backgroundDiagonal)},
          {"backgroundDiagonal", distanceJson(pairing.backgroundDiagonal)},
          {"maxDistance", pairing.maxDistance ? nlohmann::json(*pairing.maxDistance) : nlohmann::json(nullptr)},
          {"maxDistanceRule", !pairing.sampling             ? nlohmann::json(nullptr)
                              : pairing.maxDistanceByDefault ? nlohmann::json("default")
                              : pairing.maxDistance          ? nlohmann::json("given")
                                                             : nlohmann::json("none")},
          {"beyondMaxDistance", pairing.beyondMaxDistance},
          {"beyondMaxDistancePoints", namedPoints(pairing.beyondMaxDistancePoints)},
          {"farSampled", pairing.farSampled},
          {"inpainting", inpaintingJson(pairing.inpainting)},
          {"samplingWarning", samplingWarning(pairing) ? nlohmann::json(*samplingWarning(pairing)) : nlohmann::json(nullptr)}};
}

std::string noPartnerText(const mesh::Object& object, const Pairing& pairing, const std::string& background,
                          std::uint32_t sourcePointBase) {
  std::ostringstream text;
  text.precision(6);
  text << "none of the " << pairing.selected << (pairing.selected == 1 ? " selected point has" : " selected points have")
       << " a partner in " << background;
  if (pairing.tolerance) text << " within --tolerance " << *pairing.tolerance;
  else if (pairing.inpainting) text << " nor a trusted point sampled from its surface";
  else if (pairing.sampling && pairing.maxDistance && pairing.surfacePolygons > 0) {
    // The bound is blamed only if there are polygons to reach; without them the next branch names
    // their absence instead.
    text << " nor a surface within " << maxDistanceText(pairing);
    if (pairing.maxDistanceByDefault) text << " (--max-distance D sets the bound, --max-distance none lifts it)";
  }
  else if (pairing.sampling) text << " nor a surface of FACE or SUBD polygons to sample";
  else text << " (a point at the same place, every axis within 2^-23)";
  text << "\n";
  std::size_t named = 0;
  // partners and foreground run in parallel, so i serves both. named advances on the continue
  // below too, so at most pointsNamed points are described.
  for (std::size_t i = 0; i < pairing.partners.size() && named < pointsNamed; ++i, ++named) {
    const std::uint32_t point = pairing.foreground[i];
    // Read from the object, not from foregroundPositions, which releasePositions may have emptied.
    // The object must therefore still carry the point numbers of the pairing.
    const mesh::Vec3& at = object.points[point].position;
    text << "  point " << point << " at (" << at.x << ", " << at.y << ", " << at.z << "): ";
    const PointPartner& nearest = pairing.partners[i];
    // noPoint is no index, so it has to be caught before the lookup in background below.
    if (nearest.background == noPoint) {
      text << "no background point at a finite distance\n";
      continue;
    }
    // Two steps: the partner's index becomes an object point number, and subtracting the base
    // gives the number in the source. With a base of 1200, object point 1207 is named 7. The base
    // must not exceed the point number, as the unsigned difference would wrap.
    text << "the nearest background point, " << pairing.background[nearest.background] - sourcePointBase << ", is "
         << nearest.distance << " away\n";
  }
  if (pairing.partners.size() > named) text << "  and " << pairing.partners.size() - named << " more\n";
  std::ostringstream figures;
  printPairing(figures, pairing);
  const std::string lines = figures.str();
  // The first line repeats the counts said above; the rest gives the distances.
  const std::size_t end = lines.find('\n');
  // Skips the line break itself as well, so the figures follow directly on the lines above.
  if (end != std::string::npos) text << lines.substr(end + 1);
  return text.str();
}

}  // namespace cli
