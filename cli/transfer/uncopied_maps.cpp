#include "cli/transfer/uncopied_maps.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

constexpr const char* copiedKinds = "the transfer copies weight, selection, subpatch, morph and UV maps";

}  // namespace

bool copiedType(mesh::TypeCode type) {
  using mesh::typeCode;
  return type == typeCode("WGHT") || type == typeCode("PICK") || type == typeCode("MNVW") ||
         type == typeCode("MORF") || type == typeCode("SPOT") || type == typeCode("TXUV");
}

std::string whyNotCopied(mesh::TypeCode type) {
  const bool colour = type == mesh::typeCode("RGB ") || type == mesh::typeCode("RGBA");
  return std::string(colour ? "a colour map" : "a map of type " + mesh::typeText(type)) + "; " + copiedKinds;
}

std::string whyNotCopied(std::string_view text) {
  if (text.size() != 3 && text.size() != 4) return "";
  if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) ||
                                                                  std::isdigit(static_cast<unsigned char>(c)); }))
    return "";
  std::string letters(text);
  letters.resize(4, ' ');
  const mesh::TypeCode type = mesh::TypeCode(std::uint32_t(std::uint8_t(letters[0])) << 24 |
                                             std::uint32_t(std::uint8_t(letters[1])) << 16 |
                                             std::uint32_t(std::uint8_t(letters[2])) << 8 | std::uint8_t(letters[3]));
  return copiedType(type) ? "" : whyNotCopied(type);
}

std::vector<UncopiedMap> uncopiedMaps(const mesh::Object& object) {
  std::vector<UncopiedMap> maps;
  std::vector<std::uint8_t> held;
  for (const mesh::VertexMap& map : object.maps) {
    if (copiedType(map.type())) continue;
    held.assign(object.points.size(), 0);
    auto mark = [&](std::uint32_t p) {
      if (p < object.points.size() && object.layers[object.points[p].layer].role == mesh::LayerRole::background)
        held[p] = 1;
    };
    map.forEachPointValue([&](std::uint32_t p, const float*) { mark(p); });
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t, const float*) { mark(p); });
    const auto points = std::size_t(std::count(held.begin(), held.end(), 1));
    if (points > 0) maps.push_back({map.type(), map.name(), points});
  }
  return maps;
}

}  // namespace cli
