#include "lwo/new_object.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "lwo/bytes.h"

namespace lwo {
namespace {

using mesh::typeCode;

// A run of consecutive polygons of one type in one layer: one POLS chunk.
struct PolygonRun {
  std::uint32_t first, end;
};

struct LayerRange {
  std::uint32_t pointBegin = 0, pointEnd = 0, polygonBegin = 0, polygonEnd = 0;
};

// Where each layer's points and polygons lie; throws unless they are grouped by layer in layer order.
template <typename LayerOf>
void findRanges(std::size_t count, LayerOf layerOf, const char* what, std::vector<LayerRange>& ranges,
                std::uint32_t LayerRange::*begin, std::uint32_t LayerRange::*end) {
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t layer = layerOf(i);
    if (layer >= ranges.size())
      throw Error(std::string(what) + " " + std::to_string(i) + " is in layer " + std::to_string(layer) +
                  ", which the object lacks");
    if (i > 0 && layer < previous) throw Error(std::string(what) + "s must be grouped by layer in layer order");
    if (i == 0 || layer != previous) ranges[layer].*begin = std::uint32_t(i);
    ranges[layer].*end = std::uint32_t(i + 1);
    previous = layer;
  }
}

std::vector<LayerRange> layerRanges(const mesh::Object& object) {
  std::vector<LayerRange> ranges(object.layers.size());
  findRanges(
      object.points.size(), [&](std::size_t p) { return object.points[p].layer; }, "point", ranges,
      &LayerRange::pointBegin, &LayerRange::pointEnd);
  findRanges(
      object.polygons.size(), [&](std::size_t q) { return object.polygons.layer(q); }, "polygon", ranges,
      &LayerRange::polygonBegin, &LayerRange::polygonEnd);
  return ranges;
}

void writeLayer(ByteWriter& out, const mesh::Layer& layer) {
  if (layer.number < 0 || layer.number > 0xffff)
    throw Error("layer number " + std::to_string(layer.number) + " does not fit an object file");
  std::size_t at = out.openChunk(typeCode("LAYR"));
  out.u2(std::uint16_t(layer.number));
  out.u2(layer.flags);
  out.f4(float(layer.pivot.x));
  out.f4(float(layer.pivot.y));
  out.f4(float(layer.pivot.z));
  out.s0(layer.name);
  out.i2(std::int16_t(layer.parent ? *layer.parent : -1));
  out.closeChunk(at);
}

void writePointsAndBox(ByteWriter& out, const mesh::Object& object, const LayerRange& range) {
  std::size_t at = out.openChunk(typeCode("PNTS"));
  float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
  float high[3] = {-low[0], -low[1], -low[2]};
  for (std::uint32_t p = range.pointBegin; p < range.pointEnd; ++p) {
    const mesh::Vec3& position = object.points[p].position;
    const float xyz[3] = {float(position.x), float(position.y), float(position.z)};
    for (int axis = 0; axis < 3; ++axis) {
      out.f4(xyz[axis]);
      low[axis] = std::min(low[axis], xyz[axis]);
      high[axis] = std::max(high[axis], xyz[axis]);
    }
  }
  out.closeChunk(at);
  if (range.pointBegin == range.pointEnd) return;
  at = out.openChunk(typeCode("BBOX"));
  for (float value : low) out.f4(value);
  for (float value : high) out.f4(value);
  out.closeChunk(at);
}

void writePointMaps(ByteWriter& out, const mesh::Object& object, const LayerRange& range) {
  std::vector<float> values;
  for (const mesh::VertexMap& map : object.maps) {
    bool any = false;
    for (std::uint32_t p = range.pointBegin; p < range.pointEnd && !any; ++p) any = map.has(p);
    if (!any) continue;
    values.resize(std::max(std::size_t(map.dimension()), std::size_t(1)));
    std::size_t at = out.openChunk(typeCode("VMAP"));
    out.id4(map.type());
    out.u2(std::uint16_t(map.dimension()));
    out.s0(map.name());
    for (std::uint32_t p = range.pointBegin; p < range.pointEnd; ++p) {
      if (!map.get(p, values.data())) continue;
      out.vx(p - range.pointBegin);
      for (int d = 0; d < map.dimension(); ++d) out.f4(values[std::size_t(d)]);
    }
    out.closeChunk(at);
  }
}

void writePolygons(ByteWriter& out, const mesh::Object& object, const LayerRange& range, const PolygonRun& run) {
  std::size_t at = out.openChunk(typeCode("POLS"));
  out.id4(object.polygons.type(run.first));
  for (std::uint32_t i = run.first; i < run.end; ++i) {
    const mesh::PolygonTable::View polygon = object.polygons[i];
    if (polygon.corners.size() > 0x3ff || polygon.flags > 0x3f)
      throw Error("polygon " + std::to_string(i) + " has more corners or flags than an object file holds");
    out.u2(std::uint16_t((polygon.flags << 10) | polygon.corners.size()));
    for (std::uint32_t corner : polygon.corners) {
      if (corner < range.pointBegin || corner >= range.pointEnd)
        throw Error("polygon " + std::to_string(i) + " has a corner outside its layer");
      out.vx(corner - range.pointBegin);
    }
  }
  out.closeChunk(at);
}

void writeSurfaceTags(ByteWriter& out, const Surfaces& surfaces, const PolygonRun& run) {
  std::size_t at = out.openChunk(typeCode("PTAG"));
  out.id4(typeCode("SURF"));
  for (std::uint32_t i = run.first; i < run.end; ++i) {
    std::uint32_t tag = surfaces.polygonSurface.empty() ? 0 : surfaces.polygonSurface[i];
    if (tag >= surfaces.names.size()) throw Error("polygon " + std::to_string(i) + " names a surface the object lacks");
    out.vx(i - run.first);
    out.u2(std::uint16_t(tag));
  }
  out.closeChunk(at);
}

// The per-polygon values on the run's polygons, in the order the map keeps them.
void writePolygonMaps(ByteWriter& out, const mesh::Object& object, const LayerRange& range, const PolygonRun& run) {
  for (const mesh::VertexMap& map : object.maps) {
    std::size_t at = 0, count = 0;
    map.forEachPolygonValue([&](std::uint32_t point, std::uint32_t polygon, const float* values) {
      if (polygon < run.first || polygon >= run.end) return;
      if (point < range.pointBegin || point >= range.pointEnd)
        throw Error(mesh::typeText(map.type()) + " map \"" + map.name() + "\" has a value on polygon " +
                    std::to_string(polygon) + " for point " + std::to_string(point) + " of another layer");
      if (count++ == 0) {
        at = out.openChunk(typeCode("VMAD"));
        out.id4(map.type());
        out.u2(std::uint16_t(map.dimension()));
        out.s0(map.name());
      }
      out.vx(point - range.pointBegin);
      out.vx(polygon - run.first);
      for (int d = 0; d < map.dimension(); ++d) out.f4(values[d]);
    });
    if (count > 0) out.closeChunk(at);
  }
}

constexpr ChunkId idForm = typeCode("FORM");
constexpr ChunkId idBlank = typeCode("    ");

// The parts of surfaces and clips in the file's format. A group (a surface, a
// clip, a block) is a chunk at the top level and a sub-chunk within in LWO2,
// its header data first; in LWO3 it is a FORM, its header data in a leading
// four-blank chunk. An attribute is a sub-chunk in LWO2, a chunk in LWO3.
class PartWriter {
 public:
  struct Part {
    std::size_t at;
    enum { chunk, subChunk, none } kind;
  };

  PartWriter(ByteWriter& out, Format format) : out_(out), lwo3_(format == Format::lwo3) {}

  Part group(ChunkId id, bool topLevel) {
    if (!lwo3_) return topLevel ? Part{out_.openChunk(id), Part::chunk} : attribute(id);
    Part form{out_.openChunk(idForm), Part::chunk};
    out_.id4(id);
    return form;
  }
  // What goes between header() and its close is the group's header data.
  Part header() { return lwo3_ ? Part{out_.openChunk(idBlank), Part::chunk} : Part{0, Part::none}; }
  Part attribute(ChunkId id) {
    return lwo3_ ? Part{out_.openChunk(id), Part::chunk} : Part{out_.openSubChunk(id), Part::subChunk};
  }
  void close(Part part) {
    if (part.kind == Part::chunk) out_.closeChunk(part.at);
    if (part.kind == Part::subChunk) out_.closeSubChunk(part.at);
  }

 private:
  ByteWriter& out_;
  bool lwo3_;
};

// Its name and no source surface; a texture block for each of its textures.
void writeSurface(ByteWriter& out, PartWriter& parts, const Surfaces& surfaces, std::uint32_t surface) {
  const PartWriter::Part record = parts.group(typeCode("SURF"), true);
  const PartWriter::Part header = parts.header();
  out.s0(surfaces.names[surface]);
  out.s0("");
  parts.close(header);
  std::uint8_t ordinal = 0x80;  // orders the blocks: one byte, from 0x80 on
  for (std::size_t t = 0; t < surfaces.textures.size(); ++t) {
    const ImageTexture& texture = surfaces.textures[t];
    if (texture.surface != surface) continue;
    const PartWriter::Part block = parts.group(typeCode("BLOK"), false);
    const PartWriter::Part map = parts.group(typeCode("IMAP"), false);
    const PartWriter::Part mapHeader = parts.header();
    out.s0(std::string_view(reinterpret_cast<const char*>(&ordinal), 1));
    ordinal = std::uint8_t(ordinal == 0xff ? 0xff : ordinal + 1);
    parts.close(mapHeader);
    const PartWriter::Part channel = parts.attribute(typeCode("CHAN"));
    out.id4(typeCode("COLR"));
    parts.close(channel);
    parts.close(map);
    const PartWriter::Part projection = parts.attribute(typeCode("PROJ"));
    out.u2(5);  // UV
    parts.close(projection);
    const PartWriter::Part image = parts.attribute(typeCode("IMAG"));
    out.vx(std::uint32_t(t + 1));
    parts.close(image);
    const PartWriter::Part uv = parts.attribute(typeCode("VMAP"));
    out.s0(texture.uvMap);
    parts.close(uv);
    parts.close(block);
  }
  parts.close(record);
}

// A still image, numbered from 1.
void writeClip(ByteWriter& out, PartWriter& parts, std::uint32_t number, const std::string& image) {
  const PartWriter::Part clip = parts.group(typeCode("CLIP"), true);
  const PartWriter::Part header = parts.header();
  out.u4(number);
  parts.close(header);
  const PartWriter::Part still = parts.group(typeCode("STIL"), false);
  const PartWriter::Part name = parts.header();
  out.s0(image);
  parts.close(name);
  parts.close(still);
  parts.close(clip);
}

void checkText(std::string_view text, const std::string& what) {
  if (text.find('\0') != std::string_view::npos) throw Error(what + " has a NUL, which the file cannot hold");
}

void checkSurfaces(const Surfaces& surfaces, const mesh::Object& object, const NewFileForm& form) {
  if (!surfaces.polygonSurface.empty() && surfaces.polygonSurface.size() != object.polygons.size())
    throw Error("surfaces name " + std::to_string(surfaces.polygonSurface.size()) + " polygons of " +
                std::to_string(object.polygons.size()));
  for (const std::string& name : surfaces.names) checkText(name, "surface \"" + name + "\"");
  for (const ImageTexture& texture : surfaces.textures) {
    if (texture.surface >= surfaces.names.size())
      throw Error("a texture is on surface " + std::to_string(texture.surface) + ", which the object lacks");
    checkText(texture.image, "texture image \"" + texture.image + "\"");
    checkText(texture.uvMap, "texture UV map \"" + texture.uvMap + "\"");
  }
  if (!form.objectTags.empty() && form.format != Format::lwo3)
    throw Error("object tags (OTAG) are LWO3's; an LWO2 file cannot hold them");
  for (const ObjectTag& tag : form.objectTags) checkText(tag.name, "object tag \"" + tag.name + "\"");
}

}  // namespace

std::vector<std::uint8_t> writeNewObject(const mesh::Object& object, const Surfaces& surfaces,
                                         const NewFileForm& form) {
  checkSurfaces(surfaces, object, form);
  for (const mesh::VertexMap& map : object.maps)
    if (map.dimension() > 0xffff || map.name().find('\0') != std::string::npos)
      throw Error(mesh::typeText(map.type()) + " map \"" + map.name() + "\" cannot be written to an object file");
  const std::vector<LayerRange> ranges = layerRanges(object);

  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  std::size_t file = out.openChunk(typeCode("FORM"));
  out.id4(formTypeOf(form.format));
  if (!surfaces.names.empty()) {
    std::size_t at = out.openChunk(typeCode("TAGS"));
    for (const std::string& name : surfaces.names) out.s0(name);
    out.closeChunk(at);
  }
  for (std::size_t l = 0; l < object.layers.size(); ++l) {
    const LayerRange& range = ranges[l];
    writeLayer(out, object.layers[l]);
    writePointsAndBox(out, object, range);
    writePointMaps(out, object, range);
    for (std::uint32_t first = range.polygonBegin; first < range.polygonEnd;) {
      PolygonRun run{first, first + 1};
      while (run.end < range.polygonEnd && object.polygons.type(run.end) == object.polygons.type(first)) ++run.end;
      writePolygons(out, object, range, run);
      if (!surfaces.names.empty()) writeSurfaceTags(out, surfaces, run);
      writePolygonMaps(out, object, range, run);
      first = run.end;
    }
  }
  for (const ObjectTag& tag : form.objectTags) {
    std::size_t at = out.openChunk(typeCode("OTAG"));
    out.id4(tag.type);
    out.s0(tag.name);
    out.closeChunk(at);
  }
  PartWriter parts(out, form.format);
  for (std::size_t t = 0; t < surfaces.textures.size(); ++t)
    writeClip(out, parts, std::uint32_t(t + 1), surfaces.textures[t].image);
  for (std::uint32_t s = 0; s < surfaces.names.size(); ++s) writeSurface(out, parts, surfaces, s);
  out.closeChunk(file);
  return bytes;
}

}  // namespace lwo
