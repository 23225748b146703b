// The transfer's pairing told to a person or, as JSON fields, to a script;
// and when no selected point has a partner, why, told before the panel.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/transfer/pairing.h"
#include "mesh/object.h"

namespace cli {

// "10 of 12 selected points found a partner; 2 did not", then with a
// tolerance how many were near, and for the points left without a partner
// how far their nearest background points are, and a tolerance that would
// pair them all.
void printPairing(std::ostream& out, const Pairing& pairing);

// selectedPoints, matched, unmatched, exact, near, tolerance (null when not
// given, "infinity"),
// nearDistance and unmatchedNearestDistance ({largest, median}, or null),
// unreachable.
nlohmann::json pairingJson(const Pairing& pairing);

// With --sample surface and no --max-distance, when points were sampled
// farther than 5 % of the background's diagonal: the warning that says so.
std::optional<std::string> samplingWarning(const Pairing& pairing);

// The smallest number of two significant digits that is at least distance,
// as text: a --tolerance to suggest. Finite distances only.
std::string toleranceCovering(double distance);

// For a pairing that nonePaired(): "none of the 3 selected points has a
// partner in layer 1 "Old" of old.lwo" (background: how the layers are
// named), then for the first few of them how far their nearest background
// point is, then the distances over all of them and a tolerance that would
// pair them. Background points are named by their number in the source: the
// object's point number less sourcePointBase.
std::string noPartnerText(const mesh::Object& object, const Pairing& pairing, const std::string& background,
                          std::uint32_t sourcePointBase);

}  // namespace cli
