#include "lwo/reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>

#include "lwo/bytes.h"
#include "lwo/file_io.h"
#include "lwo/file_io_shared.h"

namespace lwo {
namespace {

using mesh::typeCode;

constexpr ChunkId idLwo2 = formTypeOf(Format::lwo2);
constexpr ChunkId idLwo3 = formTypeOf(Format::lwo3);
constexpr ChunkId idLwob = typeCode("LWOB");
constexpr ChunkId idForm = typeCode("FORM");
constexpr ChunkId idSurf = typeCode("SURF");
constexpr ChunkId idBlank = typeCode("    ");  // the chunk that leads a surface's or a clip's form
constexpr ChunkId idLayr = typeCode("LAYR");
constexpr ChunkId idPnts = typeCode("PNTS");
constexpr ChunkId idPols = typeCode("POLS");
constexpr ChunkId idTags = typeCode("TAGS");
constexpr ChunkId idPtag = typeCode("PTAG");
constexpr ChunkId idVmap = typeCode("VMAP");
constexpr ChunkId idVmad = typeCode("VMAD");
constexpr ChunkId idVmpa = typeCode("VMPA");

// Polygon tag types whose tags index TAGS; the others are kept unread.
constexpr ChunkId tagTypesNamingTags[] = {idSurf, typeCode("PART")};

// A chunk the object takes nothing from and the writer places nothing by: kept as bytes, in a run with its
// neighbours of the same sort (layout.h). SURF gives a surface's name; new maps go after a BBOX.
bool keptUnread(ChunkId id, Format format) {
  switch (id) {
    case idLayr:
    case idPnts:
    case idPols:
    case idTags:
    case idPtag:
    case idVmap:
    case idVmad:
    case idVmpa:
    case idSurf:
    case typeCode("BBOX"): return false;
    case idForm: return format != Format::lwo3;
    default: return true;
  }
}

// The entries of the chunk table from pos on, counted over the chunk headers
// alone, so that the table is reserved at its size once rather than grown to
// as much as twice it. Stops at a header that does not fit, where the read fails.
std::size_t tableEntries(const std::uint8_t* data, std::size_t pos, std::size_t end, Format format) {
  std::size_t entries = 0;
  bool lastUnread = false;
  while (pos < end && end - pos >= 8) {
    const std::uint32_t length = loadU4(data + pos + 4);
    if (length > end - pos - 8) break;
    const bool unread = keptUnread(loadU4(data + pos), format);
    if (!(unread && lastUnread)) ++entries;
    lastUnread = unread;
    pos += 8 + std::size_t(length) + (length & 1u);
  }
  return entries;
}


class Reader;

static_assert(sizeof(Chunk) <= 48, "the chunk table's share of the read's memory, as reader.h reckons it");

struct FormHeader {
  std::uint32_t length;
  Format format;
};

// The FORM header alone.
FormHeader checkFormHeader(std::span<const std::uint8_t> head, const std::string& name) {
  auto fail = [&](const char* chunk, std::size_t offset, std::string reason, Fault fault = Fault::malformed) {
    throw FormatError(name, chunk, 0, offset, std::move(reason), fault);
  };
  constexpr Fault none = Fault::notAnObject;
  if (head.empty()) fail("", 0, "empty file, not an LWO2 or LWO3 object", none);
  if (head.size() < 4 || std::memcmp(head.data(), "FORM", 4) != 0)
    fail("", 0, "not an LWO2 or LWO3 object: not an IFF FORM", none);
  if (head.size() < 12) fail("FORM", head.size(), "file ends inside the FORM header");
  const std::uint32_t formType = loadU4(head.data() + 8);
  if (formType == idLwob) fail("FORM", 8, "not an LWO2 or LWO3 object: form type LWOB, the format before layers", none);
  if (formType != idLwo2 && formType != idLwo3)
    fail("FORM", 8, "not an LWO2 or LWO3 object: form type " + idText(formType), none);
  const std::uint32_t formLength = loadU4(head.data() + 4);
  if (formLength < 4) fail("FORM", 4, "FORM length " + std::to_string(formLength) + " leaves no room for its form type");
  return {formLength, formType == idLwo3 ? Format::lwo3 : Format::lwo2};
}

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The data of one chunk; every read checks the chunk's end first.
class Cursor {
 public:
  Cursor(const Reader& reader, const std::uint8_t* data, std::size_t begin, std::size_t end)
      : reader_(reader), data_(data), pos_(begin), end_(end) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  bool atEnd() const { return pos_ == end_; }

  std::uint16_t u2(const char* what) {
    need(2, what);
    pos_ += 2;
    return loadU2(data_ + pos_ - 2);
  }
  std::uint32_t id4(const char* what) {
    need(4, what);
    pos_ += 4;
    return loadU4(data_ + pos_ - 4);
  }
  mesh::Vec3 vec12(const char* what) {
    need(12, what);
    const std::uint8_t* p = data_ + pos_;
    pos_ += 12;
    return {loadF4(p), loadF4(p + 4), loadF4(p + 8)};
  }
  void floats(float* out, std::size_t count, const char* what) {
    need(4 * count, what);
    for (std::size_t i = 0; i < count; ++i) out[i] = loadF4(data_ + pos_ + 4 * i);
    pos_ += 4 * count;
  }
  std::uint32_t vx(const char* what) {
    need(2, what);
    if (data_[pos_] != 0xff) return u2(what);
    need(4, what);
    pos_ += 4;
    return loadU4(data_ + pos_ - 4) & maxVxIndex;
  }
  std::string s0(const char* what);

 private:
  void need(std::size_t count, const char* what) const;

  const Reader& reader_;
  const std::uint8_t* data_;
  std::size_t pos_, end_;
};

class Reader {
 public:
  Reader(std::vector<std::uint8_t> bytes, std::string name, ReadLimits limits, const ReadProgress& progress)
      : limits_(limits), progress_(progress) {
    loaded_.file.bytes = std::move(bytes);
    loaded_.file.name = std::move(name);
  }

  LoadedObject run();

  [[noreturn]] void fail(std::size_t offset, std::string reason) const {
    throw FormatError(loaded_.file.name, chunkId_, chunkOffset_, offset, std::move(reason));
  }

 private:
  void readChunk(Chunk& chunk);
  void readLayer(Cursor& in);
  void readPoints(const Chunk& chunk);
  void readPolygons(Cursor& in);
  void readTags(Cursor& in);
  void readPolygonTags(Cursor& in);
  void readMap(Cursor& in, Chunk& chunk, bool perPolygon);
  void readForm(Chunk& chunk);
  void addSurface(std::size_t nameOffset, std::size_t room);
  void ensureLayer();
  std::uint32_t findOrAddMap(mesh::TypeCode type, std::string name, int dimension, std::size_t dimensionOffset);
  std::uint32_t checkedPoint(std::uint32_t index, std::size_t at) const;    // returns the global index
  std::uint32_t checkedPolygon(std::uint32_t index, std::size_t at) const;  // returns the global index

  mesh::Object& object() { return loaded_.object; }
  FileLayout& file() { return loaded_.file; }
  std::uint32_t chunkIndex() const { return std::uint32_t(loaded_.file.chunks.size() - 1); }

  LoadedObject loaded_;
  std::string chunkId_;  // of the chunk being read, for messages; "" between chunks
  std::size_t chunkOffset_ = 0;
  std::uint32_t layer_ = noIndex, pointList_ = noIndex, polygonList_ = noIndex;
  std::vector<float> values_;  // one map entry's values, reused
  std::vector<std::uint32_t> corners_;  // one polygon's corners, reused
  std::unordered_map<std::string, std::uint32_t> mapOfKey_;  // type letters + name -> FileLayout::maps
  // The nested forms open while one is walked, outermost first; reused.
  struct OpenForm {
    std::size_t offset, end, next;  // of its header, of its data's end, of what follows its pad
    ChunkId type;
  };
  std::vector<OpenForm> openForms_;
  ReadLimits limits_;
  const ReadProgress& progress_;
  std::size_t mapBytes_ = 0;  // of every map read so far, kept up to date chunk by chunk
  std::size_t surfaceNameBytes_ = 0;  // of every surface name read so far
  void checkMemory(std::size_t offset);
};

void Cursor::need(std::size_t count, const char* what) const {
  if (end_ - pos_ < count) reader_.fail(pos_, std::string(what) + " cut off by the end of the chunk");
}

std::string Cursor::s0(const char* what) {
  const void* nul = std::memchr(data_ + pos_, 0, end_ - pos_);
  if (!nul) reader_.fail(pos_, std::string(what) + " has no terminating NUL before the end of the chunk");
  std::size_t length = std::size_t(static_cast<const std::uint8_t*>(nul) - (data_ + pos_));
  std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length + 1;
  if (((length + 1) & 1) && pos_ < end_) ++pos_;  // the pad to even length
  return text;
}

LoadedObject Reader::run() {
  const std::vector<std::uint8_t>& bytes = file().bytes;
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  const FormHeader header = checkFormHeader(bytes, file().name);
  const std::uint32_t formLength = header.length;
  file().format = header.format;
  chunkId_ = "FORM";
  const std::size_t formEnd = 8 + std::size_t(formLength);
  const bool truncated = formEnd > size;
  const std::size_t end = std::min(formEnd, size);
  const std::string truncation = "the file is truncated: its FORM length " + std::to_string(formLength) + " needs " +
                                 std::to_string(formEnd) + " bytes, the file has " + std::to_string(size);
  std::size_t pos = 12;
  file().chunks.reserve(tableEntries(data, pos, end, header.format));
  bool lastUnread = false;  // the last entry is a run of chunks kept unread, which the next such chunk joins
  while (pos < end) {
    chunkOffset_ = pos;
    chunkId_.clear();
    if (end - pos < 8) {
      if (end - pos >= 4) chunkId_ = idText(loadU4(data + pos));
      fail(end, truncated ? "chunk header cut off: " + truncation : "chunk header cut off by the end of the FORM");
    }
    Chunk chunk;
    chunk.id = loadU4(data + pos);
    chunk.offset = pos;
    chunk.length = loadU4(data + pos + 4);
    const std::size_t room = end - pos - 8;
    // The ID as messages tell it, made only for a chunk read or refused: a run of millions of empty ones
    // costs no text each.
    if (chunk.length > room) {
      chunkId_ = idText(chunk.id);
      fail(pos + 4, "length " + std::to_string(chunk.length) + " runs past the end of the " +
                        (truncated ? "file; " + truncation : "FORM (" + counted(room, "byte") + " left)"));
    }
    if ((chunk.length & 1) && chunk.length == room) {
      chunkId_ = idText(chunk.id);
      fail(pos + 8 + chunk.length, truncated ? "pad byte after the odd length missing: " + truncation
                                             : "pad byte after the odd length missing at the end of the FORM");
    }
    const bool unread = keptUnread(chunk.id, file().format);
    if (unread && lastUnread) {
      file().chunks.back().folded += std::uint32_t(chunk.extent());  // within the FORM, so below 4 GiB
    } else {
      chunkId_ = idText(chunk.id);
      file().chunks.push_back(chunk);
      readChunk(file().chunks.back());
      checkMemory(pos);
    }
    lastUnread = unread;
    pos += chunk.extent();
    if (progress_) progress_(pos, size);
  }
  if (truncated) {
    chunkId_ = "FORM";
    chunkOffset_ = 0;
    fail(size, truncation);
  }
  file().formEnd = formEnd;
  return std::move(loaded_);
}

// Storage grows with what the file holds, so this only trips on a file whose
// few bytes ask for much; checked after every chunk, before the next can add.
void Reader::checkMemory(std::size_t offset) {
  const std::size_t limit = limits_.memoryPerFileByte * file().bytes.size() + limits_.memoryAllowance;
  const mesh::Object& read = loaded_.object;
  const FileLayout& layout = loaded_.file;
  const std::size_t held = read.points.capacity() * sizeof(mesh::Point) + read.polygons.bytes() + mapBytes_ +
                           read.layers.capacity() * sizeof(mesh::Layer) + layout.chunks.capacity() * sizeof(Chunk) +
                           layout.surfaces.capacity() * sizeof(std::string) + surfaceNameBytes_ +
                           openForms_.capacity() * sizeof(OpenForm);
  if (held > limit)
    fail(offset, "the object would need more than " + std::to_string(limit >> 20) + " MiB of memory (" +
                     std::to_string(limits_.memoryPerFileByte) + " times the file's size, and " +
                     std::to_string(limits_.memoryAllowance >> 20) + " MiB more); refused");
}

void Reader::readChunk(Chunk& chunk) {
  const std::uint8_t* data = file().bytes.data();
  Cursor in(*this, data, chunk.dataOffset(), chunk.dataOffset() + chunk.length);
  switch (chunk.id) {
    case idLayr:
      chunk.kind = ChunkKind::layer;
      readLayer(in);
      break;
    case idPnts:
      chunk.kind = ChunkKind::points;
      ensureLayer();
      readPoints(chunk);
      break;
    case idPols:
      chunk.kind = ChunkKind::polygons;
      ensureLayer();
      readPolygons(in);
      break;
    case idTags:
      chunk.kind = ChunkKind::tags;
      readTags(in);
      break;
    case idPtag:
      chunk.kind = ChunkKind::polygonTags;
      ensureLayer();
      readPolygonTags(in);
      break;
    case idVmap:
    case idVmad:
      chunk.kind = chunk.id == idVmap ? ChunkKind::pointMap : ChunkKind::polygonMap;
      ensureLayer();
      readMap(in, chunk, chunk.id == idVmad);
      break;
    case idVmpa:
      chunk.kind = ChunkKind::mapOptions;
      break;
    case idSurf:
      addSurface(chunk.dataOffset(), chunk.length);
      break;
    case idForm:
      if (file().format == Format::lwo3) readForm(chunk);  // in LWO2 an unknown chunk like any other
      break;
    default:
      break;
  }
  chunk.layer = layer_;
  chunk.pointList = pointList_;
  chunk.polygonList = polygonList_;
}

// The name at the start of a surface's data: its bytes up to a NUL or the end
// of what holds it. Nothing else of a surface is read.
void Reader::addSurface(std::size_t nameOffset, std::size_t room) {
  const char* name = reinterpret_cast<const char*>(file().bytes.data()) + nameOffset;
  file().surfaces.emplace_back(name, std::find(name, name + room, '\0'));
  surfaceNameBytes_ += file().surfaces.back().size();
}

// A nested FORM: its form type, then chunks with U4 lengths and pad bytes as
// at the top level, any of them a FORM again, each inside the form that holds
// it. Walked with a stack of the open forms rather than by recursion, as a
// hostile file may nest deep. Of a SURF form, the name in its leading
// four-blank chunk is read; nothing else.
void Reader::readForm(Chunk& chunk) {
  chunk.kind = ChunkKind::form;
  if (chunk.length < 4)
    fail(chunk.offset + 4, "FORM length " + std::to_string(chunk.length) + " leaves no room for its form type");
  const std::uint8_t* data = file().bytes.data();
  const std::size_t begin = chunk.dataOffset() + 4, end = chunk.dataOffset() + chunk.length;
  chunk.formType = loadU4(data + begin - 4);
  openForms_.assign(1, {chunk.offset, end, end, chunk.formType});
  std::size_t pos = begin;
  while (!openForms_.empty()) {
    const OpenForm form = openForms_.back();
    if (pos == form.end) {
      pos = form.next;
      openForms_.pop_back();
      continue;
    }
    auto fault = [&](std::size_t at, std::size_t offset, std::string reason) {
      const bool headed = form.end - at >= 4;
      return FormatError(file().name, headed ? idText(loadU4(data + at)) : "FORM", headed ? at : form.offset, offset,
                         std::move(reason));
    };
    auto formText = [&] { return "the " + idText(form.type) + " form at byte " + std::to_string(form.offset); };
    const std::size_t room = form.end - pos;
    if (room < 8) throw fault(pos, form.end, "chunk header cut off by the end of " + formText());
    const ChunkId id = loadU4(data + pos);
    const std::uint32_t length = loadU4(data + pos + 4);
    if (length > room - 8)
      throw fault(pos, pos + 4, "length " + std::to_string(length) + " runs past the end of " + formText() + " (" +
                                    counted(room - 8, "byte") + " left)");
    if ((length & 1) && length == room - 8)
      throw fault(pos, pos + 8 + length, "pad byte after the odd length missing at the end of " + formText());
    const std::size_t next = pos + 8 + length + (length & 1);
    if (id != idForm) {
      pos = next;
      continue;
    }
    if (length < 4)
      throw fault(pos, pos + 4, "FORM length " + std::to_string(length) + " leaves no room for its form type");
    openForms_.push_back({pos, pos + 8 + length, next, loadU4(data + pos + 8)});
    pos += 12;
  }
  if (chunk.formType == idSurf) {
    const bool named = end - begin >= 8 && loadU4(data + begin) == idBlank;
    addSurface(begin + 8, named ? loadU4(data + begin + 4) : 0);  // its length checked by the walk
  }
}

void Reader::ensureLayer() {
  if (layer_ != noIndex) return;
  object().layers.push_back(mesh::Layer{});
  file().layerChunks.push_back(noIndex);
  layer_ = std::uint32_t(object().layers.size() - 1);
}

void Reader::readLayer(Cursor& in) {
  mesh::Layer layer;
  layer.number = in.u2("layer number");
  layer.flags = in.u2("layer flags");
  layer.pivot = in.vec12("layer pivot");
  layer.name = in.s0("layer name");
  if (in.remaining() >= 2) {
    auto parent = std::int16_t(in.u2("layer parent"));
    if (parent != -1) layer.parent = parent;
  }
  object().layers.push_back(std::move(layer));
  file().layerChunks.push_back(chunkIndex());
  layer_ = std::uint32_t(object().layers.size() - 1);
  pointList_ = noIndex;
  polygonList_ = noIndex;
}

void Reader::readPoints(const Chunk& chunk) {
  if (chunk.length % 12 != 0)
    fail(chunk.offset + 4, "length " + std::to_string(chunk.length) + " is not a multiple of 12");
  std::vector<mesh::Point>& points = object().points;
  const std::size_t first = points.size(), count = chunk.length / 12;
  if (first + count > 0xffffffffu) fail(chunk.offset, "more points than an object can hold");
  if (points.capacity() < first + count) points.reserve(std::max(first + count, 2 * points.capacity()));
  const std::uint8_t* p = file().bytes.data() + chunk.dataOffset();
  for (std::size_t i = 0; i < count; ++i, p += 12) {
    mesh::Point& point = points.emplace_back();
    point.position = {loadF4(p), loadF4(p + 4), loadF4(p + 8)};
    point.layer = layer_;
  }
  file().pointLists.push_back({chunkIndex(), layer_, std::uint32_t(first), std::uint32_t(count)});
  pointList_ = std::uint32_t(file().pointLists.size() - 1);
}

std::uint32_t Reader::checkedPoint(std::uint32_t index, std::size_t at) const {
  if (pointList_ == noIndex)
    fail(at, "point index " + std::to_string(index) + " refers to no points: no PNTS before it in its layer");
  const PointList& list = loaded_.file.pointLists[pointList_];
  if (index >= list.count)
    fail(at, "point index " + std::to_string(index) + " is out of range: the current PNTS has " +
                 counted(list.count, "point"));
  return list.first + index;
}

std::uint32_t Reader::checkedPolygon(std::uint32_t index, std::size_t at) const {
  if (polygonList_ == noIndex)
    fail(at, "polygon index " + std::to_string(index) + " refers to no polygons: no POLS before it in its layer");
  const PolygonList& list = loaded_.file.polygonLists[polygonList_];
  if (index >= list.count)
    fail(at, "polygon index " + std::to_string(index) + " is out of range: the current POLS has " +
                 counted(list.count, "polygon"));
  return list.first + index;
}

void Reader::readPolygons(Cursor& in) {
  const std::uint32_t type = in.id4("polygon type");
  mesh::PolygonTable& polygons = object().polygons;
  const std::size_t first = polygons.size();
  // Every polygon takes at least its two-byte count word, every corner two bytes.
  polygons.reserve(first + in.remaining() / 2, polygons.cornerCount() + in.remaining() / 2);
  while (!in.atEnd()) {
    std::uint16_t word = in.u2("polygon corner count");
    corners_.resize(word & 0x3ffu);
    for (std::uint32_t& corner : corners_) {
      std::size_t at = in.offset();
      corner = checkedPoint(in.vx("polygon corner"), at);
    }
    if (polygons.size() >= 0xfffffffeu) fail(in.offset(), "more polygons than an object can hold");
    polygons.add(type, std::uint16_t(word >> 10), layer_, corners_);
  }
  file().polygonLists.push_back(
      {chunkIndex(), layer_, std::uint32_t(first), std::uint32_t(polygons.size() - first), type});
  polygonList_ = std::uint32_t(file().polygonLists.size() - 1);
}

void Reader::readTags(Cursor& in) {
  while (!in.atEnd()) file().tags.push_back(in.s0("tag"));
}

void Reader::readPolygonTags(Cursor& in) {
  const std::uint32_t type = in.id4("tag type");
  const bool namesTag =
      std::find(std::begin(tagTypesNamingTags), std::end(tagTypesNamingTags), type) != std::end(tagTypesNamingTags);
  while (!in.atEnd()) {
    std::size_t at = in.offset();
    checkedPolygon(in.vx("polygon index"), at);
    at = in.offset();
    std::uint16_t tag = in.u2("tag index");
    if (namesTag && tag >= file().tags.size())
      fail(at,
           "tag index " + std::to_string(tag) + " is out of range: TAGS holds " + counted(file().tags.size(), "tag"));
  }
}

std::uint32_t Reader::findOrAddMap(mesh::TypeCode type, std::string name, int dimension,
                                   std::size_t dimensionOffset) {
  std::vector<FileMap>& maps = file().maps;
  auto [found, added] = mapOfKey_.try_emplace(mesh::mapKey(type, name), std::uint32_t(maps.size()));
  if (!added) {
    const FileMap& map = maps[found->second];
    if (map.dimension != dimension)
      fail(dimensionOffset, "dimension " + std::to_string(dimension) + " differs from dimension " +
                                std::to_string(map.dimension) + " of the map's earlier chunks");
    return found->second;
  }
  object().addMap(type, name, dimension);
  maps.push_back({type, std::move(name), dimension});
  return found->second;
}

void Reader::readMap(Cursor& in, Chunk& chunk, bool perPolygon) {
  const std::uint32_t type = in.id4("map type");
  const std::size_t dimensionOffset = in.offset();
  const std::uint16_t dimension = in.u2("map dimension");
  std::string name = in.s0("map name");
  chunk.map = findOrAddMap(type, std::move(name), dimension, dimensionOffset);
  mesh::VertexMap& map = object().maps[chunk.map];
  mapBytes_ -= std::min(mapBytes_, map.bytes());
  struct Counted {
    std::size_t& total;
    const mesh::VertexMap& map;
    ~Counted() { total += map.bytes(); }
  } recount{mapBytes_, map};
  // Each value takes at least its index and its floats.
  if (!perPolygon) map.reservePoints(map.pointSlotCount() + in.remaining() / (2 + 4 * std::size_t(dimension)));
  values_.resize(std::max<std::size_t>(dimension, 1));
  while (!in.atEnd()) {
    std::size_t at = in.offset();
    std::uint32_t point = checkedPoint(in.vx("point index"), at);
    std::uint32_t polygon = 0;
    if (perPolygon) {
      at = in.offset();
      polygon = checkedPolygon(in.vx("polygon index"), at);
    }
    in.floats(values_.data(), dimension, "map value");
    if (perPolygon)
      map.setOnPolygon(point, polygon, values_.data());
    else
      map.set(point, values_.data());
  }
}

}  // namespace

LoadedObject readObjectBytes(std::vector<std::uint8_t> bytes, std::string name, ReadLimits limits,
                             const ReadProgress& progress) {
  return Reader(std::move(bytes), std::move(name), limits, progress).run();
}

namespace {

// Refused on its header alone, before the rest is read: bytes that are no object (/dev/zero, say),
// and a stream whose FORM is longer than a file may be. regular, when given, tells whether the file is a
// regular one.
HeadCheck objectHead(const std::string& path, bool* regular = nullptr) {
  return {12, [&path, regular](std::span<const std::uint8_t> head, bool regularFile) {
            if (regular != nullptr) *regular = regularFile;
            const std::uint64_t formEnd = 8 + std::uint64_t(checkFormHeader(head, path).length);
            if (!regularFile && formEnd > defaultReadLimit)
              throw IoError(path, fileio::streamFormOverLimitText(formEnd, defaultReadLimit), Fault::tooLarge);
          }};
}

// Four lanes of multiplies and rotations over 8-byte words, then the tail byte by byte: a few
// milliseconds for the file of a million points, and every byte moves the result.
std::uint64_t checksumOf(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t spread = 0x9e3779b185ebca87u, mix = 0xc2b2ae3d27d4eb4fu;
  std::uint64_t lanes[4] = {spread + mix, mix, 0, ~spread};
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  for (; size - at >= 32; at += 32)
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, data + at + 8 * lane, 8);
      lanes[lane] = std::rotl(lanes[lane] + word * mix, 31) * spread;
    }
  std::uint64_t sum = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
  for (; at < size; ++at) sum = std::rotl(sum ^ (data[at] * spread), 11) * mix;
  sum ^= size;
  sum = (sum ^ (sum >> 33)) * spread;
  return sum ^ (sum >> 29);
}

}  // namespace

LoadedObject readObject(const std::string& path, ReadLimits limits, const ReadProgress& progress) {
  bool regular = false;
  LoadedObject loaded =
      readObjectBytes(readFileBytes(path, defaultReadLimit, objectHead(path, &regular)), path, limits, progress);
  loaded.file.path = path;
  loaded.file.regularFile = regular;
  return loaded;
}

void setBytesAside(LoadedObject& loaded) {
  FileLayout& file = loaded.file;
  if (!file.regularFile || file.path.empty() || file.setAside) return;
  file.setAside = BytesSetAside{file.bytes.size(), checksumOf(file.bytes)};
  std::vector<std::uint8_t>().swap(file.bytes);
}

void takeBytesBack(LoadedObject& loaded) {
  FileLayout& file = loaded.file;
  if (!file.setAside) return;
  const BytesSetAside aside = *file.setAside;
  // A file that cannot be read again is not the one read, as far as the write can know.
  const IoError changed(file.path, fileio::changedText(), Fault::changed);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readFileBytes(file.path, aside.size);
  } catch (const IoError&) {
    throw changed;
  }
  if (bytes.size() != aside.size || checksumOf(bytes) != aside.checksum) throw changed;
  file.bytes = std::move(bytes);
  file.setAside.reset();
}

LoadedObject readObjectFromStandardInput(const std::string& name, ReadLimits limits, const ReadProgress& progress) {
  return readObjectBytes(readStandardInput(name, defaultReadLimit, objectHead(name)), name, limits, progress);
}

}  // namespace lwo
