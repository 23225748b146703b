// The transfer's pairing told to a person or, as JSON fields, to a script.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/transfer/partners.h"

namespace cli {

// "10 of 12 selected points found a partner; 2 did not", then with a
// tolerance how many were near, and for the points left without a partner
// how far their nearest background points are, and a tolerance that would
// pair them all.
void printPartners(std::ostream& out, const PartnerReport& report);

// selectedPoints, matched, unmatched, exact, near, tolerance (null when not
// given, "infinity"),
// nearDistance and unmatchedNearestDistance ({largest, median}, or null),
// unreachable.
nlohmann::json partnersJson(const PartnerReport& report);

// The smallest number of two significant digits that is at least distance,
// as text: a --tolerance to suggest. Finite distances only.
std::string toleranceCovering(double distance);

}  // namespace cli
