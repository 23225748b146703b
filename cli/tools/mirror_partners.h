// What the mirror's report tells of the selected points: which lie on the
// other side and found a partner at their mirrored place, which did not, and
// which lie on the centre plane, by the rule the module pairs them with.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "mesh/object.h"

namespace cli {

struct MirrorPartners {
  std::string side;             // as the argument gives it: "+X"
  std::size_t selected = 0;     // selected foreground points
  std::size_t otherSide = 0;    // of them, beyond 2^-23 on the other side
  std::size_t paired = 0;       // of those, with a foreground point at the mirrored place on the source side
  std::size_t centre = 0;       // selected points within 2^-23 of the centre plane
  std::size_t unpaired() const { return otherSide - paired; }
};

// side: "+X", "-X", "+Y", "-Y", "+Z" or "-Z".
MirrorPartners countMirrorPartners(const mesh::Object& object, const std::string& side);

// "4 of 6 selected points on the other side of +X found a partner; 2 did not", and the centre points.
void printMirrorPartners(std::ostream& out, const MirrorPartners& partners);
nlohmann::json mirrorPartnersJson(const MirrorPartners& partners);

}  // namespace cli
