#include "lwo/writer.h"

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

#include "lwo/bytes.h"
#include "lwo/file_io.h"

namespace lwo {
namespace {

using mesh::typeCode;
using mesh::VertexMap;

constexpr ChunkId idVmap = typeCode("VMAP");
constexpr ChunkId idVmad = typeCode("VMAD");
constexpr ChunkId idBbox = typeCode("BBOX");

std::string mapText(const VertexMap& map) { return mesh::typeText(map.type()) + " map \"" + map.name() + "\""; }

// One per-polygon value with the point list and polygon list it falls in.
struct PolygonValue {
  std::uint32_t pointList, polygonList, point, polygon;
  const float* values;
};

// A map of the object whose chunks are written from its values.
struct MapPlan {
  const VertexMap* map = nullptr;
  std::uint32_t order = 0;                      // its index in Object::maps
  std::vector<std::uint32_t> pointValueCounts;  // per point list
  std::vector<PolygonValue> polygonValues;      // grouped by (pointList, polygonList); first-set order within
};

// A map chunk the file lacks, written before chunks[position].
struct NewChunk {
  std::size_t position;
  std::uint32_t order;
  bool perPolygon;
  std::uint32_t plan, pointList, polygonList;
  auto key() const { return std::tie(position, order, perPolygon, pointList, polygonList); }
};

// Which values one map chunk holds: its map, its kind and the lists its indexes refer to.
using ChunkContext = std::tuple<std::uint32_t, bool, std::uint32_t, std::uint32_t>;

class Writer {
 public:
  explicit Writer(const LoadedObject& loaded) : object_(loaded.object), file_(loaded.file), out_(bytes_) {}
  std::vector<std::uint8_t> run();

 private:
  void checkGeometry() const;
  std::size_t plannedBytes() const;
  void planMaps();
  void gatherValues(MapPlan& plan) const;
  void planNewChunks();
  std::uint32_t pointListOf(std::uint32_t point) const;
  std::uint32_t polygonListOf(std::uint32_t polygon) const;
  std::size_t pointMapPosition(std::uint32_t pointList) const;
  std::size_t polygonMapPosition(const MapPlan& plan, std::uint32_t pointList, std::uint32_t polygonList) const;
  ChunkContext contextOf(const Chunk& chunk) const;
  std::size_t writePointMap(const MapPlan& plan, std::uint32_t pointList, bool empty);
  std::size_t writePolygonMap(const MapPlan& plan, std::uint32_t pointList, std::uint32_t polygonList, bool empty);
  void writeNewChunk(const NewChunk& chunk);
  void rewriteMapChunk(const Chunk& chunk, bool holdsValues);
  bool holdsSameValues(const Chunk& chunk, const MapPlan& plan, std::size_t valueCount) const;
  void copy(const Chunk& chunk);
  std::pair<std::size_t, std::size_t> polygonValueRange(const MapPlan& plan, std::uint32_t pointList,
                                                        std::uint32_t polygonList) const;

  const mesh::Object& object_;
  const FileLayout& file_;
  std::vector<std::uint8_t> bytes_;
  ByteWriter out_;
  std::vector<MapPlan> plans_;
  std::vector<std::uint32_t> planOfFileMap_;  // noIndex: the map's chunks keep their bytes
  std::set<ChunkContext> filedContexts_;      // of the chunks the file has for planned maps
  std::vector<NewChunk> newChunks_;
};

std::vector<std::uint8_t> Writer::run() {
  if (file_.setAside) throw Error(file_.name + ": its bytes are set aside; takeBytesBack gives them back to write");
  if (file_.bytes.empty()) throw Error("the object was not read from a file; writeNewObject writes it");
  checkGeometry();
  planMaps();
  if (plans_.empty()) return file_.bytes;  // nothing changed: every chunk and the FORM length stay
  planNewChunks();

  bytes_.reserve(file_.bytes.size() + 64 + plannedBytes());
  out_.id4(typeCode("FORM"));
  out_.u4(0);
  out_.id4(formTypeOf(file_.format));  // as read: the formats differ in more than the chunks written here
  std::set<ChunkContext> written;
  std::size_t next = 0;
  for (std::size_t i = 0; i <= file_.chunks.size(); ++i) {
    for (; next < newChunks_.size() && newChunks_[next].position == i; ++next) writeNewChunk(newChunks_[next]);
    if (i == file_.chunks.size()) break;
    const Chunk& chunk = file_.chunks[i];
    bool planned = (chunk.kind == ChunkKind::pointMap || chunk.kind == ChunkKind::polygonMap) &&
                   planOfFileMap_[chunk.map] != noIndex;
    if (!planned) {
      copy(chunk);
      continue;
    }
    // The first chunk of a context holds all its values; any later one of the same context is emptied.
    rewriteMapChunk(chunk, written.insert(contextOf(chunk)).second);
  }
  std::size_t formLength = bytes_.size() - 8;
  if (formLength > 0xffffffffu) throw Error(std::string("the object is too large for an ") + formatName(file_.format) + " file");
  for (int i = 0; i < 4; ++i) bytes_[4 + std::size_t(i)] = std::uint8_t(formLength >> (24 - 8 * i));
  out_.bytes(file_.bytes.data() + file_.formEnd, file_.bytes.size() - file_.formEnd);
  return std::move(bytes_);
}

// At most what the planned maps' chunks take, so that the new file's bytes
// are obtained once, not grown to twice their size and copied.
std::size_t Writer::plannedBytes() const {
  std::size_t bytes = 0;
  for (const MapPlan& plan : plans_) {
    const std::size_t values = 4 * std::size_t(plan.map->dimension());
    bytes += plan.map->pointValueCount() * (4 + values) + plan.map->polygonValueCount() * (8 + values);
  }
  for (const NewChunk& chunk : newChunks_) bytes += 8 + 6 + plans_[chunk.plan].map->name().size() + 2;
  return bytes;
}

void Writer::checkGeometry() const {
  std::size_t points = file_.pointLists.empty() ? 0 : file_.pointLists.back().first + file_.pointLists.back().count;
  std::size_t polygons =
      file_.polygonLists.empty() ? 0 : file_.polygonLists.back().first + file_.polygonLists.back().count;
  if (object_.points.size() != points || object_.polygons.size() != polygons ||
      object_.layers.size() != file_.layerChunks.size())
    throw Error(file_.name +
                ": the object's layers, points or polygons were added or removed; only map values are written back");
}

void Writer::planMaps() {
  std::map<std::pair<mesh::TypeCode, std::string_view>, std::uint32_t> fileMapOf;
  for (std::size_t i = 0; i < file_.maps.size(); ++i)
    fileMapOf.emplace(std::pair{file_.maps[i].type, std::string_view(file_.maps[i].name)}, std::uint32_t(i));
  planOfFileMap_.assign(file_.maps.size(), noIndex);
  for (std::size_t i = 0; i < object_.maps.size(); ++i) {
    const VertexMap& map = object_.maps[i];
    auto found = fileMapOf.find({map.type(), std::string_view(map.name())});
    bool inFile = found != fileMapOf.end();
    if (inFile ? !map.modified : map.pointValueCount() + map.polygonValueCount() == 0) continue;
    if (map.name().find('\0') != std::string::npos) throw Error(mapText(map) + ": a name with a NUL cannot be written");
    if (map.dimension() > 0xffff)
      throw Error(mapText(map) + ": dimension " + std::to_string(map.dimension()) + " is too large for an " +
                  formatName(file_.format) + " file");
    MapPlan& plan = plans_.emplace_back();
    plan.map = &map;
    plan.order = std::uint32_t(i);
    gatherValues(plan);
    if (inFile) planOfFileMap_[found->second] = std::uint32_t(plans_.size() - 1);
  }
}

std::uint32_t Writer::pointListOf(std::uint32_t point) const {
  auto after = std::upper_bound(file_.pointLists.begin(), file_.pointLists.end(), point,
                                [](std::uint32_t p, const PointList& list) { return p < list.first; });
  return std::uint32_t(after - file_.pointLists.begin() - 1);
}

std::uint32_t Writer::polygonListOf(std::uint32_t polygon) const {
  auto after = std::upper_bound(file_.polygonLists.begin(), file_.polygonLists.end(), polygon,
                                [](std::uint32_t p, const PolygonList& list) { return p < list.first; });
  return std::uint32_t(after - file_.polygonLists.begin() - 1);
}

void Writer::gatherValues(MapPlan& plan) const {
  const VertexMap& map = *plan.map;
  const std::size_t points = object_.points.size(), polygons = object_.polygons.size();
  plan.pointValueCounts.assign(file_.pointLists.size(), 0);
  std::uint32_t list = 0;
  map.forEachPointValue([&](std::uint32_t point, const float*) {
    if (point >= points)
      throw Error(mapText(map) + " has a value on point " + std::to_string(point) + ", beyond the object's " +
                  std::to_string(points) + " points");
    while (point >= file_.pointLists[list].first + file_.pointLists[list].count) ++list;
    ++plan.pointValueCounts[list];
  });
  plan.polygonValues.reserve(map.polygonValueCount());
  map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float* values) {
    if (point >= points || polygon >= polygons)
      throw Error(mapText(map) + " has a value on point " + std::to_string(point) + " of polygon " +
                  std::to_string(polygon) + ", beyond the object's " + std::to_string(points) + " points and " +
                  std::to_string(polygons) + " polygons");
    plan.polygonValues.push_back({pointListOf(point), polygonListOf(polygon), point, polygon, values});
  });
  std::stable_sort(plan.polygonValues.begin(), plan.polygonValues.end(),
                   [](const PolygonValue& a, const PolygonValue& b) {
                     return std::tie(a.pointList, a.polygonList) < std::tie(b.pointList, b.polygonList);
                   });
}

ChunkContext Writer::contextOf(const Chunk& chunk) const {
  bool perPolygon = chunk.kind == ChunkKind::polygonMap;
  return {planOfFileMap_[chunk.map], perPolygon, chunk.pointList, perPolygon ? chunk.polygonList : noIndex};
}

void Writer::planNewChunks() {
  for (const Chunk& chunk : file_.chunks)
    if ((chunk.kind == ChunkKind::pointMap || chunk.kind == ChunkKind::polygonMap) &&
        planOfFileMap_[chunk.map] != noIndex)
      filedContexts_.insert(contextOf(chunk));
  for (std::uint32_t p = 0; p < plans_.size(); ++p) {
    const MapPlan& plan = plans_[p];
    for (std::uint32_t list = 0; list < plan.pointValueCounts.size(); ++list)
      if (plan.pointValueCounts[list] > 0 && !filedContexts_.count({p, false, list, noIndex}))
        newChunks_.push_back({pointMapPosition(list), plan.order, false, p, list, noIndex});
    for (std::size_t i = 0; i < plan.polygonValues.size();) {
      const PolygonValue& value = plan.polygonValues[i];
      if (!filedContexts_.count({p, true, value.pointList, value.polygonList}))
        newChunks_.push_back({polygonMapPosition(plan, value.pointList, value.polygonList), plan.order, true, p,
                              value.pointList, value.polygonList});
      i = polygonValueRange(plan, value.pointList, value.polygonList).second;
    }
  }
  std::sort(newChunks_.begin(), newChunks_.end(),
            [](const NewChunk& a, const NewChunk& b) { return a.key() < b.key(); });
}

std::pair<std::size_t, std::size_t> Writer::polygonValueRange(const MapPlan& plan, std::uint32_t pointList,
                                                              std::uint32_t polygonList) const {
  auto range = std::equal_range(plan.polygonValues.begin(), plan.polygonValues.end(),
                                PolygonValue{pointList, polygonList, 0, 0, nullptr},
                                [](const PolygonValue& a, const PolygonValue& b) {
                                  return std::tie(a.pointList, a.polygonList) < std::tie(b.pointList, b.polygonList);
                                });
  return {std::size_t(range.first - plan.polygonValues.begin()),
          std::size_t(range.second - plan.polygonValues.begin())};
}

// After the other VMAPs of the point list and before its polygons; with
// neither, right after its PNTS (and BBOX). Never between a VMPA and its map.
std::size_t Writer::pointMapPosition(std::uint32_t pointList) const {
  const std::vector<Chunk>& chunks = file_.chunks;
  const std::size_t points = file_.pointLists[pointList].chunk;
  std::size_t end = points + 1;
  while (end < chunks.size() && chunks[end].pointList == pointList) ++end;
  std::size_t polygonPart = points + 1;
  while (polygonPart < end && chunks[polygonPart].kind != ChunkKind::polygons &&
         chunks[polygonPart].kind != ChunkKind::polygonTags && chunks[polygonPart].kind != ChunkKind::polygonMap)
    ++polygonPart;
  std::size_t position = 0;
  for (std::size_t k = polygonPart; k > points + 1 && position == 0; --k)
    if (chunks[k - 1].kind == ChunkKind::pointMap) position = k;
  if (position == 0) {
    position = polygonPart;
    if (polygonPart == end) {
      position = points + 1;
      if (position < end && chunks[position].id == idBbox) ++position;
    }
  }
  while (position > points + 1 && chunks[position - 1].kind == ChunkKind::mapOptions) --position;
  return position;
}

// After the other VMADs of the polygon list, else after its PTAGs, else right after its POLS.
std::size_t Writer::polygonMapPosition(const MapPlan& plan, std::uint32_t pointList, std::uint32_t polygonList) const {
  const std::vector<Chunk>& chunks = file_.chunks;
  const std::size_t first =
      std::max<std::size_t>(file_.pointLists[pointList].chunk, file_.polygonLists[polygonList].chunk);
  auto inContext = [&](std::size_t k) {
    return chunks[k].pointList == pointList && chunks[k].polygonList == polygonList;
  };
  if (!inContext(first))
    throw Error(mapText(*plan.map) + " has per-polygon values on points of the PNTS at byte " +
                std::to_string(chunks[file_.pointLists[pointList].chunk].offset) +
                " and polygons of the POLS at byte " +
                std::to_string(chunks[file_.polygonLists[polygonList].chunk].offset) +
                ", which no place in the file has current together");
  std::size_t last = first;
  while (last + 1 < chunks.size() && inContext(last + 1)) ++last;
  std::size_t position = 0;
  for (std::size_t k = last + 1; k > first + 1 && position == 0; --k)
    if (chunks[k - 1].kind == ChunkKind::polygonMap) position = k;
  for (std::size_t k = last + 1; k > first + 1 && position == 0; --k)
    if (chunks[k - 1].kind == ChunkKind::polygonTags) position = k;
  if (position == 0) position = first + 1;
  while (position > first + 1 && chunks[position - 1].kind == ChunkKind::mapOptions) --position;
  return position;
}

std::size_t Writer::writePointMap(const MapPlan& plan, std::uint32_t pointList, bool empty) {
  const VertexMap& map = *plan.map;
  std::size_t at = out_.openChunk(idVmap);
  out_.id4(map.type());
  out_.u2(std::uint16_t(map.dimension()));
  out_.s0(map.name());
  std::size_t count = 0;
  if (!empty && pointList != noIndex && plan.pointValueCounts[pointList] > 0) {
    const PointList& list = file_.pointLists[pointList];
    const std::size_t dimension = std::size_t(map.dimension());
    map.forEachPointValueIn(list.first, list.first + list.count, [&](std::uint32_t point, const float* values) {
      out_.vx(point - list.first);
      for (std::size_t d = 0; d < dimension; ++d) out_.f4(values[d]);
      ++count;
    });
  }
  out_.closeChunk(at);
  return count;
}

std::size_t Writer::writePolygonMap(const MapPlan& plan, std::uint32_t pointList, std::uint32_t polygonList,
                                    bool empty) {
  const VertexMap& map = *plan.map;
  std::size_t at = out_.openChunk(idVmad);
  out_.id4(map.type());
  out_.u2(std::uint16_t(map.dimension()));
  out_.s0(map.name());
  std::size_t count = 0;
  if (!empty && pointList != noIndex && polygonList != noIndex) {
    auto [begin, end] = polygonValueRange(plan, pointList, polygonList);
    const std::uint32_t firstPoint = file_.pointLists[pointList].first;
    const std::uint32_t firstPolygon = file_.polygonLists[polygonList].first;
    for (std::size_t i = begin; i < end; ++i) {
      const PolygonValue& value = plan.polygonValues[i];
      out_.vx(value.point - firstPoint);
      out_.vx(value.polygon - firstPolygon);
      for (int d = 0; d < map.dimension(); ++d) out_.f4(value.values[d]);
    }
    count = end - begin;
  }
  out_.closeChunk(at);
  return count;
}

void Writer::writeNewChunk(const NewChunk& chunk) {
  const MapPlan& plan = plans_[chunk.plan];
  if (chunk.perPolygon)
    writePolygonMap(plan, chunk.pointList, chunk.polygonList, false);
  else
    writePointMap(plan, chunk.pointList, false);
}

void Writer::rewriteMapChunk(const Chunk& chunk, bool holdsValues) {
  const MapPlan& plan = plans_[planOfFileMap_[chunk.map]];
  const std::size_t start = bytes_.size();
  std::size_t count = chunk.kind == ChunkKind::pointMap
                          ? writePointMap(plan, chunk.pointList, !holdsValues)
                          : writePolygonMap(plan, chunk.pointList, chunk.polygonList, !holdsValues);
  const std::uint8_t* original = file_.bytes.data() + chunk.offset;
  const std::size_t written = bytes_.size() - start;
  if (written == chunk.extent() && std::equal(original, original + written, bytes_.data() + start)) return;
  // Values unchanged but written otherwise (order, repeats, long indexes, pad bytes): the original bytes stay.
  if (holdsSameValues(chunk, plan, count)) {
    bytes_.resize(start);
    copy(chunk);
  }
}

// Whether reading the original chunk would give the values the map holds in its context.
bool Writer::holdsSameValues(const Chunk& chunk, const MapPlan& plan, std::size_t valueCount) const {
  const VertexMap& map = *plan.map;
  const std::uint8_t* data = file_.bytes.data();
  std::size_t pos = chunk.dataOffset();
  const std::size_t end = pos + chunk.length;
  if (end - pos < 6 || loadU4(data + pos) != map.type() || loadU2(data + pos + 4) != map.dimension()) return false;
  pos += 6;
  const std::size_t nameEnd = std::size_t(std::find(data + pos, data + end, 0) - data);
  if (nameEnd == end || std::string_view(reinterpret_cast<const char*>(data + pos), nameEnd - pos) != map.name())
    return false;
  pos = nameEnd + 1;
  if (((nameEnd - chunk.dataOffset() - 6 + 1) & 1) && pos < end) ++pos;

  const bool perPolygon = chunk.kind == ChunkKind::polygonMap;
  const std::size_t valueBytes = 4 * std::size_t(map.dimension());
  auto readVx = [&](std::size_t& at, std::uint32_t& index) {
    if (end - at < 2) return false;
    if (data[at] != 0xff) {
      index = loadU2(data + at);
      at += 2;
      return true;
    }
    if (end - at < 4) return false;
    index = loadU4(data + at) & maxVxIndex;
    at += 4;
    return true;
  };
  struct Entry {
    std::uint32_t point, polygon;
    std::size_t values;
  };
  std::vector<Entry> entries;
  while (pos < end) {
    Entry entry{0, 0, 0};
    if (!readVx(pos, entry.point) || (perPolygon && !readVx(pos, entry.polygon)) || end - pos < valueBytes)
      return false;
    entry.values = pos;
    pos += valueBytes;
    entries.push_back(entry);
  }
  if (chunk.pointList == noIndex || (perPolygon && chunk.polygonList == noIndex))
    return entries.empty() && valueCount == 0;  // no list current: no values either way
  const PointList& points = file_.pointLists[chunk.pointList];
  const std::uint32_t firstPolygon = perPolygon ? file_.polygonLists[chunk.polygonList].first : 0;
  std::vector<std::uint8_t> seenPoints(perPolygon ? 0 : points.count, 0);
  std::unordered_set<std::uint64_t> seenPairs;
  std::size_t distinct = 0;
  std::vector<float> current(std::max<std::size_t>(std::size_t(map.dimension()), 1));
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {  // the last value of a repeat is the one read
    if (entry->point >= points.count) return false;
    const std::uint32_t point = points.first + entry->point, polygon = firstPolygon + entry->polygon;
    if (perPolygon) {
      if (!seenPairs.insert((std::uint64_t(point) << 32) | polygon).second) continue;
      if (!map.getOnPolygon(point, polygon, current.data())) return false;
    } else {
      if (seenPoints[entry->point]) continue;
      seenPoints[entry->point] = 1;
      if (!map.get(point, current.data())) return false;
    }
    ++distinct;
    for (int d = 0; d < map.dimension(); ++d)
      if (std::bit_cast<std::uint32_t>(current[std::size_t(d)]) != loadU4(data + entry->values + 4 * std::size_t(d)))
        return false;
  }
  return distinct == valueCount;
}

void Writer::copy(const Chunk& chunk) { out_.bytes(file_.bytes.data() + chunk.offset, chunk.extent()); }

}  // namespace

std::vector<std::uint8_t> writeObject(const LoadedObject& loaded) { return Writer(loaded).run(); }

FileReplacement prepareObjectFile(const std::string& path, const std::string& source, WriteOptions options) {
  if (!options.inPlace && !source.empty() && sameFile(source, path))
    throw IoError(path, "is the file the object was read from; writing over it must be asked for (in place)",
                  Fault::refused);
  FileReplacement::Options replacing;
  replacing.splitLinks = options.splitLinks;
  return FileReplacement(path, replacing);
}

void writeObjectFile(const LoadedObject& loaded, FileReplacement& target) { target.commit(writeObject(loaded)); }

void writeObjectFile(const LoadedObject& loaded, const std::string& path, WriteOptions options) {
  FileReplacement target = prepareObjectFile(path, loaded.file.path, options);
  writeObjectFile(loaded, target);
}

}  // namespace lwo
