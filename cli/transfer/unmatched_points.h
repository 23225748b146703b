// Selected points that no background point pairs with: the message of a
// transfer in which none has a partner, and the selection set that keeps
// them (--unmatched-set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/run/layer_choice.h"
#include "cli/transfer/partners.h"
#include "mesh/object.h"

namespace cli {

// True when there are selected points and none has a partner, while the
// background holds points (without any, the module's own message says more).
bool noPointPaired(const SelectedPairing& pairing, const PartnerReport& report);

// "none of the 3 selected points has a partner in layer 1 "Old" of old.lwo", then
// for the first few of them how far their nearest background point is, then the
// distances over all of them and a tolerance that would pair them.
// Background points are named by their number in the source: the object's
// point number less sourcePointBase.
std::string noPartnerText(const mesh::Object& object, const SelectedPairing& pairing, const PartnerReport& report,
                          const LayerUse& layers, std::uint32_t sourcePointBase);

// The selection set name holds exactly points, replacing what a set of that name held.
void markPoints(mesh::Object& object, const std::string& name, const std::vector<std::uint32_t>& points);

}  // namespace cli
