#include "modeler/listed_maps.h"

namespace modeler {
namespace {

// "\x03(i:N)" or "\x03(i:N,M)" at the start of text: its length, 0 if none.
std::size_t markupLength(std::string_view text) {
  if (text.substr(0, 4) != "\x03(i:") return 0;
  std::size_t at = 4;
  auto digits = [&] {
    std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
  };
  if (!digits()) return 0;
  if (at < text.size() && text[at] == ',') {
    ++at;
    if (!digits()) return 0;
  }
  return at < text.size() && text[at] == ')' ? at + 1 : 0;
}

}  // namespace

std::optional<MapKind> listedKind(const ListView& list) {
  if (list.headings.size() < 2) return std::nullopt;
  std::string_view heading = list.headings[1].afterIcons();
  if (heading == "Weight map") return MapKind::weight;
  if (heading == "Morph map") return MapKind::morph;
  if (heading == "UV map") return MapKind::uv;
  return std::nullopt;
}

std::string_view listedName(std::string_view entryBytes) {
  // As the toolkit draws it: blanks before an icon and one blank after the last icon belong to the icons.
  std::size_t at = 0;
  bool icon = false;
  for (;;) {
    std::size_t blanks = entryBytes.find_first_not_of(' ', at);
    if (blanks == std::string_view::npos) break;
    std::size_t length = markupLength(entryBytes.substr(blanks));
    if (length == 0) break;
    at = blanks + length;
    icon = true;
  }
  if (icon && at < entryBytes.size() && entryBytes[at] == ' ') ++at;
  return icon ? entryBytes.substr(at) : entryBytes;
}

MapValueCounts valueCountsOf(const mesh::Object& object) {
  return [&object](MapKind kind, std::string_view type, std::string_view name) -> std::optional<std::size_t> {
    const mesh::VertexMap* map = nullptr;
    switch (kind) {
      case MapKind::weight:
        if (type == "Sub")
          map = object.mapAt(mesh::typeCode("MNVW"), 0);  // the transfer's one subpatch weight entry
        else
          map = object.findMap(type == "Sel" ? mesh::typeCode("PICK") : mesh::typeCode("WGHT"), name);
        break;
      case MapKind::morph: map = object.findMap(type == "Abs" ? mesh::typeCode("SPOT") : mesh::typeCode("MORF"), name); break;
      case MapKind::uv: map = object.findMap(mesh::typeCode("TXUV"), name); break;
    }
    if (map == nullptr) return std::nullopt;
    return map->pointValueCount();
  };
}

}  // namespace modeler
