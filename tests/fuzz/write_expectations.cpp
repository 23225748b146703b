#include "tests/fuzz/write_expectations.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace fuzzing {
namespace {

using lwo::ChunkKind;
using lwo::noIndex;

template <typename List>
std::uint32_t listOf(const std::vector<List>& lists, std::uint32_t index) {
  auto after = std::upper_bound(lists.begin(), lists.end(), index,
                                [](std::uint32_t i, const List& list) { return i < list.first; });
  return std::uint32_t(after - lists.begin() - 1);
}

template <typename List>
std::size_t endOf(const std::vector<List>& lists) {
  return lists.empty() ? 0 : std::size_t(lists.back().first) + lists.back().count;
}

// Whether some chunk has both lists current; the later list's own chunk does if any does.
bool currentTogether(const lwo::FileLayout& file, std::uint32_t pointList, std::uint32_t polygonList) {
  const std::size_t at = std::max(file.pointLists[pointList].chunk, file.polygonLists[polygonList].chunk);
  return file.chunks[at].pointList == pointList && file.chunks[at].polygonList == polygonList;
}

bool isMapChunk(const lwo::Chunk& chunk) {
  return chunk.kind == ChunkKind::pointMap || chunk.kind == ChunkKind::polygonMap;
}

std::pair<mesh::TypeCode, std::string> mapOf(const lwo::FileLayout& file, const lwo::Chunk& chunk) {
  return {file.maps[chunk.map].type, file.maps[chunk.map].name};
}

std::string chunkText(const lwo::FileLayout& file, std::size_t index) {
  const lwo::Chunk& chunk = file.chunks[index];
  return "chunk " + std::to_string(index) + " (" + mesh::typeText(chunk.id) + " at byte " +
         std::to_string(chunk.offset) + ")";
}

bool mapChunkHoldsValues(const lwo::FileLayout& file, const lwo::Chunk& chunk) {
  const std::size_t name = file.maps[chunk.map].name.size() + 1;
  return chunk.length > 6 + name + (name & 1);
}

}  // namespace

std::optional<std::string> whyUnwritable(const lwo::LoadedObject& loaded) {
  const mesh::Object& object = loaded.object;
  const lwo::FileLayout& file = loaded.file;
  if (object.points.size() != endOf(file.pointLists) || object.polygons.size() != endOf(file.polygonLists) ||
      object.layers.size() != file.layerChunks.size())
    return "layers, points or polygons added or removed";
  std::set<std::pair<mesh::TypeCode, std::string>> filed;
  for (const lwo::FileMap& map : file.maps) filed.insert({map.type, map.name});
  for (const mesh::VertexMap& map : object.maps) {
    const bool inFile = filed.count({map.type(), map.name()}) != 0;
    if (inFile ? !map.modified : map.pointValueCount() + map.polygonValueCount() == 0) continue;
    const std::string what = mesh::typeText(map.type()) + " map \"" + map.name() + "\"";
    if (map.name().find('\0') != std::string::npos) return what + ": a NUL in the name";
    if (map.dimension() > 0xffff) return what + ": dimension beyond a U2";
    std::optional<std::string> reason;
    map.forEachPointValue([&](std::uint32_t point, const float*) {
      if (!reason && point >= object.points.size()) reason = what + ": a value beyond the points";
    });
    map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float*) {
      if (reason) return;
      if (point >= object.points.size() || polygon >= object.polygons.size())
        reason = what + ": a per-polygon value beyond the points or polygons";
      else if (!currentTogether(file, listOf(file.pointLists, point), listOf(file.polygonLists, polygon)))
        reason = what + ": a per-polygon value whose point and polygon lists are never current together";
    });
    if (reason) return reason;
  }
  return std::nullopt;
}

std::optional<std::string> brokenKeep(const lwo::LoadedObject& written, const lwo::FileLayout& readBack) {
  const lwo::FileLayout& file = written.file;
  if (readBack.format != file.format)
    return std::string("the file was ") + lwo::formatName(file.format) + ", the written one is " +
           lwo::formatName(readBack.format);
  if (readBack.surfaces != file.surfaces) return "the written file names other surfaces";
  std::set<std::pair<mesh::TypeCode, std::string>> rewritten;
  for (const mesh::VertexMap& map : written.object.maps)
    if (map.modified) rewritten.insert({map.type(), map.name()});

  // Where each old chunk went; the chunks between are new.
  std::vector<std::size_t> placeOf(file.chunks.size());
  std::size_t next = 0;
  for (std::size_t k = 0; k < readBack.chunks.size(); ++k) {
    const lwo::Chunk& chunk = readBack.chunks[k];
    if (next < file.chunks.size()) {
      const lwo::Chunk& old = file.chunks[next];
      if (old.id == chunk.id && (!isMapChunk(chunk) || mapOf(file, old) == mapOf(readBack, chunk))) {
        placeOf[next++] = k;
        continue;
      }
    }
    if (!isMapChunk(chunk)) return "the written " + chunkText(readBack, k) + " is neither an old chunk nor a map's";
  }
  if (next < file.chunks.size()) return "the written file lost the old " + chunkText(file, next);

  for (std::size_t j = 0; j < file.chunks.size(); ++j) {
    const lwo::Chunk &old = file.chunks[j], &now = readBack.chunks[placeOf[j]];
    if (isMapChunk(old) && rewritten.count(mapOf(file, old))) continue;
    if (!std::equal(file.bytes.begin() + long(old.offset), file.bytes.begin() + long(old.offset + old.extent()),
                    readBack.bytes.begin() + long(now.offset),
                    readBack.bytes.begin() + long(now.offset + now.extent())))
      return "the old " + chunkText(file, j) + " changed its bytes, its map unchanged";
    if (old.id == mesh::typeCode("VMPA") && j + 1 < file.chunks.size() && isMapChunk(file.chunks[j + 1]) &&
        placeOf[j + 1] != placeOf[j] + 1)
      return "a chunk was put between the old " + chunkText(file, j) + " and its map";
  }
  if (!std::equal(file.bytes.begin() + long(file.formEnd), file.bytes.end(),
                  readBack.bytes.begin() + long(readBack.formEnd), readBack.bytes.end()))
    return "the bytes after the FORM changed";
  return std::nullopt;
}

bool rewritesAsRead(const lwo::FileLayout& file) {
  std::set<std::tuple<std::uint32_t, bool, std::uint32_t, std::uint32_t>> seen;
  for (const lwo::Chunk& chunk : file.chunks) {
    if (chunk.kind != ChunkKind::pointMap && chunk.kind != ChunkKind::polygonMap) continue;
    const bool perPolygon = chunk.kind == ChunkKind::polygonMap;
    const bool first =
        seen.insert({chunk.map, perPolygon, chunk.pointList, perPolygon ? chunk.polygonList : noIndex}).second;
    if (!first && mapChunkHoldsValues(file, chunk)) return false;
  }
  return true;
}

}  // namespace fuzzing
