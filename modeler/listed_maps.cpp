#include "modeler/listed_maps.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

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

// The object's map a row stands for, by its type and name.
const mesh::VertexMap* listedMap(const mesh::Object& object, mesh::TypeCode type, std::string_view name) {
  if (type == mesh::typeCode("MNVW")) return object.mapAt(type, 0);  // the transfer's one subpatch weight entry
  return object.findMap(type, name);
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

mesh::TypeCode listedType(MapKind kind, std::string_view typeText) {
  switch (kind) {
    case MapKind::weight:
      return mesh::typeCode(typeText == "Sub" ? "MNVW" : typeText == "Sel" ? "PICK" : "WGHT");
    case MapKind::morph: return mesh::typeCode(typeText == "Abs" ? "SPOT" : "MORF");
    case MapKind::uv: return mesh::typeCode("TXUV");
  }
  return 0;
}

std::vector<MapList> listedMaps(OpenPanel& panel) {
  std::vector<MapList> lists;
  auto read = [&lists](const PanelView& view, int tab) {
    if (view.lists.empty()) return;
    const ListView& list = view.lists.front();
    const std::optional<MapKind> kind = listedKind(list);
    if (!kind) return;
    MapList maps{tab, *kind, {}};
    for (const ListRowView& row : list.rows) {
      if (row.cells.size() < 2) continue;
      const std::string_view typeText = row.cells.size() > 2 ? std::string_view(row.cells[2].bytes) : std::string_view();
      const std::string& bytes = row.cells[1].bytes;
      maps.rows.push_back({tab, row.row, *kind, listedType(*kind, typeText), bytes, std::string(listedName(bytes)),
                           std::string(row.cells[1].afterIcons()), row.chosen});
    }
    lists.push_back(std::move(maps));
  };
  const PanelView view = panel.view();
  if (view.tabs.empty()) {
    read(view, -1);
    return lists;
  }
  for (int tab = 0; tab < int(view.tabs.size()); ++tab) {
    panel.chooseTab(tab);
    read(panel.view(), tab);
  }
  return lists;
}

MapValueCounts valueCountsOf(const mesh::Object& object, std::size_t pointEnd) {
  auto counted = std::make_shared<std::map<const mesh::VertexMap*, std::size_t>>();
  return [&object, pointEnd, counted](MapKind kind, std::string_view type,
                                      std::string_view name) -> std::optional<std::size_t> {
    const mesh::VertexMap* map = listedMap(object, listedType(kind, type), name);
    if (map == nullptr) return std::nullopt;
    if (pointEnd >= object.points.size()) return map->pointValueCount();
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    const auto placed = counted->try_emplace(map, 0);
    std::size_t& count = placed.first->second;
    if (placed.second)
      map->forEachPointValueIn(0, std::uint32_t(std::min<std::size_t>(pointEnd, UINT32_MAX)),
                               [&count](std::uint32_t, const float*) { ++count; });
    return count;
  };
}

}  // namespace modeler
