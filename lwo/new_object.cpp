#include "lwo/new_object.h"

#include <algorithm>
#include <limits>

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
    throw Error("layer number " + std::to_string(layer.number) + " does not fit an LWO2 file");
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
      throw Error("polygon " + std::to_string(i) + " has more corners or flags than an LWO2 file holds");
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

void writeSurface(ByteWriter& out, const std::string& name) {
  std::size_t at = out.openChunk(typeCode("SURF"));
  out.s0(name);
  out.s0("");  // no source surface
  out.closeChunk(at);
}

}  // namespace

std::vector<std::uint8_t> writeNewObject(const mesh::Object& object, const Surfaces& surfaces) {
  if (!surfaces.polygonSurface.empty() && surfaces.polygonSurface.size() != object.polygons.size())
    throw Error("surfaces name " + std::to_string(surfaces.polygonSurface.size()) + " polygons of " +
                std::to_string(object.polygons.size()));
  for (const mesh::VertexMap& map : object.maps)
    if (map.dimension() > 0xffff || map.name().find('\0') != std::string::npos)
      throw Error(mesh::typeText(map.type()) + " map \"" + map.name() + "\" cannot be written to an LWO2 file");
  const std::vector<LayerRange> ranges = layerRanges(object);

  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  std::size_t form = out.openChunk(typeCode("FORM"));
  out.id4(typeCode("LWO2"));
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
  for (const std::string& name : surfaces.names) writeSurface(out, name);
  out.closeChunk(form);
  return bytes;
}

}  // namespace lwo
