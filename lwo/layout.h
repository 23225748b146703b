// How an object file was laid out: its chunks in file order, what each one
// holds and which layer, point list, polygon list and map it belongs to. The
// writer uses it to put every chunk back where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mesh/object.h"

namespace lwo {

using ChunkId = mesh::TypeCode;

inline constexpr std::uint32_t noIndex = 0xffffffffu;

// The two layouts of an object file; a file is written back in the one it was read in.
enum class Format : std::uint8_t {
  lwo2,  // surfaces, clips and envelopes as chunks of sub-chunks with U2 lengths
  lwo3,  // the same geometry and map chunks; surfaces, clips and envelopes as nested FORMs; OTAG
};

// The form type, as an ID and as text: "LWO2", "LWO3".
inline constexpr ChunkId formTypeOf(Format format) {
  return format == Format::lwo3 ? mesh::typeCode("LWO3") : mesh::typeCode("LWO2");
}
inline const char* formatName(Format format) { return format == Format::lwo3 ? "LWO3" : "LWO2"; }

enum class ChunkKind : std::uint8_t {
  layer,        // LAYR
  points,       // PNTS
  polygons,     // POLS
  tags,         // TAGS
  polygonTags,  // PTAG
  pointMap,     // VMAP
  polygonMap,   // VMAD
  mapOptions,   // VMPA
  form,         // a nested FORM of an LWO3 file (SURF, CLIP, ENVL, ...), kept unread but for a surface's name
  other,        // everything kept unread: SURF, CLIP, ENVL, BBOX, OTAG, unknown IDs, ...
};

// One chunk, or a run of chunks that the object does not read: consecutive
// chunks of kind other, but for SURF (whose name is read) and BBOX (which new
// maps go after), share the first one's entry, whose extent covers them all,
// so that a file of millions of empty chunks costs one entry and the table at
// most one per chunk read and one per run between them.
struct Chunk {
  ChunkId id = 0;
  ChunkKind kind = ChunkKind::other;
  std::size_t offset = 0;    // of its header in the file
  std::uint32_t length = 0;  // of its data, the pad byte not counted
  std::uint32_t folded = 0;  // bytes of the chunks after it that this entry holds too
  // What is current after this chunk; noIndex when nothing is.
  std::uint32_t layer = noIndex;        // index into Object::layers
  std::uint32_t pointList = noIndex;    // index into FileLayout::pointLists
  std::uint32_t polygonList = noIndex;  // index into FileLayout::polygonLists
  std::uint32_t map = noIndex;          // VMAP, VMAD: index into FileLayout::maps
  ChunkId formType = 0;                 // a nested FORM's form type

  std::size_t dataOffset() const { return offset + 8; }
  std::size_t extent() const { return 8 + std::size_t(length) + (length & 1u) + folded; }  // header, data, pad, run
};

// The points of one PNTS chunk: global point indexes first .. first + count - 1.
struct PointList {
  std::uint32_t chunk = 0, layer = 0, first = 0, count = 0;
};

// The polygons of one POLS chunk: global polygon indexes first .. first + count - 1.
struct PolygonList {
  std::uint32_t chunk = 0, layer = 0, first = 0, count = 0;
  ChunkId type = 0;
};

// A map as the file has it; the object's map of the same type and name holds its values.
struct FileMap {
  mesh::TypeCode type = 0;
  std::string name;
  int dimension = 0;
};

// What an object's bytes were when they were set aside (setBytesAside), to know them by when read again.
struct BytesSetAside {
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
};

struct FileLayout {
  std::string name;                 // the file's name in messages: its path when read from a file
  std::string path;                 // the file read; "" when read from bytes
  Format format = Format::lwo2;     // as the FORM's form type says
  bool regularFile = false;         // path is a regular file, which can be read again
  std::vector<std::uint8_t> bytes;  // the file as read; empty while set aside
  std::optional<BytesSetAside> setAside;
  std::size_t formEnd = 0;          // bytes from here on follow the FORM and are kept as they are
  std::vector<Chunk> chunks;        // in file order
  std::vector<PointList> pointLists;
  std::vector<PolygonList> polygonLists;
  std::vector<FileMap> maps;               // in order of first appearance, as Object::maps after reading
  std::vector<std::uint32_t> layerChunks;  // per object layer: its LAYR chunk, noIndex for the default layer
  std::vector<std::string> tags;           // TAGS strings, in order
  // The surfaces' names in file order, as their bytes: of each SURF chunk, and
  // in LWO3 of each SURF form (from its leading four-blank chunk; "" without one).
  std::vector<std::string> surfaces;
};

}  // namespace lwo
