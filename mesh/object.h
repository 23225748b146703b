// The object the emulated Modeler works on: layers, points, polygons and
// vertex maps, stored flat. Indexes are positions in the tables: a point's
// index, a polygon's index, a map's index in creation order. Storage grows
// with what the object holds, never with the largest index a map names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/position.h"
#include "mesh/flat_index.h"

namespace mesh {

using TypeCode = std::uint32_t;

constexpr TypeCode typeCode(const char (&letters)[5]) {
  return (TypeCode(std::uint8_t(letters[0])) << 24) | (TypeCode(std::uint8_t(letters[1])) << 16) |
         (TypeCode(std::uint8_t(letters[2])) << 8) | TypeCode(std::uint8_t(letters[3]));
}
std::string typeText(TypeCode type);  // "WGHT"; four bytes as they are
// One text for a map's type and name together, to find a map by both in a hash table.
std::string mapKey(TypeCode type, std::string_view name);

// A point's place, the one position type of every spatial search.
using Vec3 = geometry::Position;

enum class LayerRole { none, foreground, background };

struct Layer {
  std::int32_t number = 0;  // as stored in the file; the Modeler shows number + 1
  std::uint16_t flags = 0;  // bit 0 hidden
  Vec3 pivot;
  std::string name;
  std::optional<std::int32_t> parent;  // a layer number; none when absent or -1
  LayerRole role = LayerRole::none;
};

struct Point {
  Vec3 position;
  std::uint32_t layer = 0;  // index into Object::layers
  bool selected = false;
};

// A polygon as it is built or handed in; PolygonTable keeps polygons flat.
struct Polygon {
  TypeCode type = typeCode("FACE");
  std::uint16_t flags = 0;  // the top 6 bits of the file's count word
  std::uint32_t layer = 0;  // index into Object::layers
  std::vector<std::uint32_t> corners;  // point indexes, in the polygon's order
};

// Polygons in one flat table of cells, a cell per polygon: the corners of a
// polygon of one to four, in place; past that its start and count in one
// array of the longer polygons' corners. A polygon looked up at random costs
// one cache line. Type and layer kept per run of polygons that share them,
// as the file's polygon lists do.
class PolygonTable {
 public:
  struct View {
    TypeCode type;
    std::uint16_t flags;
    std::uint32_t layer;
    std::span<const std::uint32_t> corners;
  };
  struct Run {
    std::uint32_t first;  // polygons first .. the next run's first - 1
    std::uint32_t layer;
    TypeCode type;
  };

  std::size_t size() const { return flags_.size(); }
  bool empty() const { return flags_.empty(); }
  std::size_t cornerCount() const { return cornerCount_; }

  std::span<const std::uint32_t> corners(std::size_t polygon) const {
    const Cell& cell = cells_[polygon];
    if (cell.slots[0] == outside) return {overflow_.data() + cell.slots[1], cell.slots[2]};
    return {cell.slots, inPlaceCount(cell)};
  }
  // Corners may be renumbered in place; a polygon keeps its corner count.
  std::span<std::uint32_t> corners(std::size_t polygon) {
    Cell& cell = cells_[polygon];
    if (cell.slots[0] == outside) return {overflow_.data() + cell.slots[1], cell.slots[2]};
    return {cell.slots, inPlaceCount(cell)};
  }
  std::uint16_t flags(std::size_t polygon) const { return flags_[polygon]; }
  const Run& runOf(std::size_t polygon) const;
  std::uint32_t layer(std::size_t polygon) const { return runOf(polygon).layer; }
  TypeCode type(std::size_t polygon) const { return runOf(polygon).type; }
  View operator[](std::size_t polygon) const;
  Polygon copy(std::size_t polygon) const;  // as a value of its own
  const std::vector<Run>& runs() const { return runs_; }

  std::uint32_t add(TypeCode type, std::uint16_t flags, std::uint32_t layer, std::span<const std::uint32_t> corners);
  std::uint32_t add(const Polygon& polygon) { return add(polygon.type, polygon.flags, polygon.layer, polygon.corners); }
  // Appends polygons on one layer, polygon k of types[k], flags[k] and
  // counts[k] corners, each corner 0 until written through corners(polygon)
  // (a point index, as every corner is): for builders that fill them in
  // place, from several threads, a polygon each. Returns the first's index.
  std::uint32_t appendBlank(std::uint32_t layer, std::span<const TypeCode> types, std::span<const std::uint16_t> flags,
                            std::span<const std::uint32_t> counts);
  // Moves one polygon to another layer; costs a pass over the runs, for building, not for bulk.
  void setLayer(std::size_t polygon, std::uint32_t layer);
  void reserve(std::size_t polygons, std::size_t corners = 0);
  void truncate(std::size_t polygons);  // keeps the first polygons

  // Polygons in order, as views.
  class Iterator {
   public:
    Iterator(const PolygonTable& table, std::size_t polygon) : table_(&table), polygon_(polygon) {}
    View operator*() const { return (*table_)[polygon_]; }
    Iterator& operator++() {
      ++polygon_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return polygon_ == other.polygon_; }

   private:
    const PolygonTable* table_;
    std::size_t polygon_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }
  std::size_t bytes() const;

 private:
  // In place, the slots past the last corner hold `outside`; a polygon whose
  // corners are elsewhere (none, more than four, or one that is `outside`
  // itself) holds `outside`, then its start in overflow_ and its count.
  static constexpr std::uint32_t outside = UINT32_MAX;
  static constexpr std::size_t inPlace = 4;
  struct Cell {
    std::uint32_t slots[inPlace];
  };
  static std::size_t inPlaceCount(const Cell& cell) {
    return cell.slots[3] != outside ? 4 : cell.slots[2] != outside ? 3 : cell.slots[1] != outside ? 2 : 1;
  }

  std::vector<Cell> cells_;
  std::vector<std::uint32_t> overflow_;
  std::vector<std::uint16_t> flags_;
  std::vector<Run> runs_;
  std::size_t cornerCount_ = 0;
};

// One vertex map, known by type and name. A point may have no value, which is
// distinct from every value; it may also have values per polygon that
// override its point value on that polygon only. Values live in slots made
// by their first set; a slot outlives the value's removal, so re-setting a
// value keeps its place.
class VertexMap {
 public:
  VertexMap(TypeCode type, std::string name, int dimension);

  TypeCode type() const { return type_; }
  const std::string& name() const { return name_; }
  int dimension() const { return dimension_; }

  // Point values. get() copies dimension() floats into out when present.
  bool has(std::uint32_t point) const { return presentSlot(pointSlot(point), pointPresent_); }
  bool get(std::uint32_t point, float* out) const;
  void set(std::uint32_t point, const float* values);
  bool remove(std::uint32_t point);  // false when there was no value
  std::size_t pointValueCount() const { return pointValueCount_; }

  // Per-polygon values of a point.
  bool hasOnPolygon(std::uint32_t point, std::uint32_t polygon) const {
    return presentSlot(polygonSlots_.find(key(point, polygon)), polygonPresent_);
  }
  bool getOnPolygon(std::uint32_t point, std::uint32_t polygon, float* out) const;
  void setOnPolygon(std::uint32_t point, std::uint32_t polygon, const float* values) {
    setPolygonSlot(point, polygon, values);
  }
  bool removeOnPolygon(std::uint32_t point, std::uint32_t polygon) {
    std::uint32_t slot = slotOf(point, polygon);
    return slot != noSlot && removePolygonAt(slot);
  }
  std::size_t polygonValueCount() const { return polygonValueCount_; }

  // The same by the value's slot, found once: for a writer that counts what it did per value.
  static constexpr std::uint32_t noSlot = FlatIndex<std::uint32_t>::none;
  std::size_t pointSlotCount() const { return pointOfSlot_.size(); }
  std::size_t polygonSlotCount() const { return polygonKeys_.size(); }
  std::uint32_t slotOf(std::uint32_t point) const { return pointSlot(point); }
  // A slot's value set or taken away; a point without a slot gets one with its value.
  void setAt(std::uint32_t slot, const float* values) {
    if (!pointPresent_[slot]) ++pointValueCount_;
    pointPresent_[slot] = 1;
    copyValues(values, pointValues_.data() + std::size_t(slot) * std::size_t(dimension_));
  }
  bool removeAt(std::uint32_t slot) {
    if (!pointPresent_[slot]) return false;
    pointPresent_[slot] = 0;
    --pointValueCount_;
    return true;
  }
  std::uint32_t addSlot(std::uint32_t point, const float* values) { return newPointSlot(point, values); }
  // Slots for count points that have none, each once: fill(points, values)
  // writes their points and dimension() floats each, in the order the slots
  // take them. The map grows and is indexed once for all of them, where a
  // slot at a time would index each and may rebuild the index as it grows.
  template <typename Fill>
  void addSlots(std::size_t count, Fill&& fill) {
    const std::size_t first = beginSlots(count);
    fill(pointOfSlot_.data() + first, pointValues_.data() + first * std::size_t(dimension_));
    endSlots(first);
  }
  std::uint32_t slotOf(std::uint32_t point, std::uint32_t polygon) const { return polygonSlots_.find(key(point, polygon)); }
  void setPolygonAt(std::uint32_t slot, const float* values) {
    if (!polygonPresent_[slot]) ++polygonValueCount_;
    polygonPresent_[slot] = 1;
    copyValues(values, polygonValues_.data() + std::size_t(slot) * std::size_t(dimension_));
  }
  bool removePolygonAt(std::uint32_t slot) {
    if (!polygonPresent_[slot]) return false;
    polygonPresent_[slot] = 0;
    --polygonValueCount_;
    return true;
  }
  // The slot of the point's value on the polygon, made when it has none, with the values set.
  std::uint32_t setPolygonSlot(std::uint32_t point, std::uint32_t polygon, const float* values);
  // Per-polygon slots for count values that have none, each once, as addSlots
  // makes point slots: fill(keys, values) writes their polygonKey and
  // dimension() floats each, in the order the slots take them.
  static std::uint64_t polygonKey(std::uint32_t point, std::uint32_t polygon) { return key(point, polygon); }
  template <typename Fill>
  void addPolygonSlots(std::size_t count, Fill&& fill) {
    const std::size_t first = beginPolygonSlots(count);
    fill(polygonKeys_.data() + first, polygonValues_.data() + first * std::size_t(dimension_));
    endPolygonSlots(first);
  }
  // A slot's dimension() floats into out, present or not.
  void copyPointSlot(std::uint32_t slot, float* out) const {
    copyValues(pointValues_.data() + std::size_t(slot) * std::size_t(dimension_), out);
  }
  void copyPolygonSlot(std::uint32_t slot, float* out) const {
    copyValues(polygonValues_.data() + std::size_t(slot) * std::size_t(dimension_), out);
  }
  bool pointPresentAt(std::uint32_t slot) const { return pointPresent_[slot] != 0; }
  bool polygonPresentAt(std::uint32_t slot) const { return polygonPresent_[slot] != 0; }
  // What a slot holds now: nothing (null), or dimension() floats; a value of
  // no dimension, as a selection set holds, is not null either.
  const float* pointSlotValues(std::uint32_t slot) const {
    if (!pointPresent_[slot]) return nullptr;
    return dimension_ == 0 ? &noFloats : pointValues_.data() + std::size_t(slot) * std::size_t(dimension_);
  }
  const float* polygonSlotValues(std::uint32_t slot) const {
    if (!polygonPresent_[slot]) return nullptr;
    return dimension_ == 0 ? &noFloats : polygonValues_.data() + std::size_t(slot) * std::size_t(dimension_);
  }

  // Points in ascending order.
  template <typename Visit>
  void forEachPointValue(Visit&& visit) const {
    forEachPointValueIn(0, UINT32_MAX, visit);
  }
  // Points begin .. end - 1 that have a value, in ascending order.
  template <typename Visit>
  void forEachPointValueIn(std::uint32_t begin, std::uint32_t end, Visit&& visit) const {
    const auto d = std::size_t(dimension_);
    if (inOrder()) {
      const std::uint64_t last = std::min<std::uint64_t>(end, std::uint64_t(orderBase_) + inOrder_);
      for (std::uint64_t p = std::max(begin, orderBase_); p < last; ++p)
        if (const std::size_t slot = std::size_t(p - orderBase_); pointPresent_[slot])
          visit(std::uint32_t(p), pointValues_.data() + slot * d);
      return;
    }
    if (!sparse_) {
      const std::uint64_t last = std::min<std::uint64_t>(end, std::uint64_t(indexBase_) + slotOfPoint_.size());
      for (std::uint64_t p = std::max(begin, indexBase_); p < last; ++p)
        if (std::uint32_t slot = slotOfPoint_[std::size_t(p - indexBase_)]; presentSlot(slot, pointPresent_))
          visit(std::uint32_t(p), pointValues_.data() + std::size_t(slot) * d);
      return;
    }
    for (std::uint32_t slot : slotsByPoint())
      if (pointOfSlot_[slot] >= begin && pointOfSlot_[slot] < end)
        visit(pointOfSlot_[slot], pointValues_.data() + std::size_t(slot) * d);
  }
  // Per-polygon values in the order they were first set (file order after a read).
  template <typename Visit>
  void forEachPolygonValue(Visit&& visit) const {
    for (std::size_t slot = 0; slot < polygonKeys_.size(); ++slot)
      if (polygonPresent_[slot])
        visit(std::uint32_t(polygonKeys_[slot] >> 32), std::uint32_t(polygonKeys_[slot]),
              polygonValues_.data() + slot * std::size_t(dimension_));
  }

  // Drops the values of points from pointEnd on and of polygons from polygonEnd on.
  void truncate(std::uint32_t pointEnd, std::uint32_t polygonEnd);
  // Takes every value of from, of the same dimension, with its point moved by
  // pointBase and its polygon by polygonBase, as another object's points
  // appended past this one's: slots copied whole, the point index made once.
  // std::invalid_argument when a moved point would not lie past every point
  // that has a slot here, or the dimensions differ.
  void appendShifted(const VertexMap& from, std::uint32_t pointBase, std::uint32_t polygonBase);
  // Values for points first, first + 1, ..., past every point with a slot:
  // the point first + k takes values[k * dimension() ...] where present[k]
  // is set, in slots made in point order, the index sized once.
  // std::invalid_argument when first does not lie past the map's points, or
  // the counts differ.
  void appendPointValues(std::uint32_t first, std::span<const std::uint8_t> present, std::span<const float> values);
  void reservePoints(std::size_t count);
  std::size_t bytes() const;

  bool modified = false;  // set when a kept edit wrote to it; cleared by whoever saves it

 private:
  static std::uint64_t key(std::uint32_t point, std::uint32_t polygon) {
    return (std::uint64_t(point) << 32) | polygon;
  }
  static constexpr float noFloats = 0;  // where a present value of no dimension points
  static bool presentSlot(std::uint32_t slot, const std::vector<std::uint8_t>& present) {
    return slot != noSlot && present[slot] != 0;
  }
  // Below a base the difference wraps past every size, so one comparison bounds both ends.
  std::uint32_t pointSlot(std::uint32_t point) const {
    if (point - orderBase_ < inOrder_) return point - orderBase_;
    if (inOrder()) return noSlot;
    if (!sparse_) {
      const std::uint32_t at = point - indexBase_;
      return at < slotOfPoint_.size() ? slotOfPoint_[at] : noSlot;
    }
    return sparseSlotOfPoint_.find(point);
  }
  std::uint32_t newPointSlot(std::uint32_t point, const float* values);
  std::size_t beginSlots(std::size_t count);  // answers the first new slot
  void endSlots(std::size_t first);
  std::size_t beginPolygonSlots(std::size_t count);
  void endPolygonSlots(std::size_t first);
  // Values are a few floats: copied in place, not through a library call.
  void copyValues(const float* from, float* to) const {
    switch (dimension_) {
      case 0: return;
      case 1: to[0] = from[0]; return;
      case 2: to[0] = from[0], to[1] = from[1]; return;
      case 3: to[0] = from[0], to[1] = from[1], to[2] = from[2]; return;
      default: std::copy_n(from, dimension_, to);
    }
  }
  void indexPoint(std::uint32_t point, std::uint32_t slot);
  void rebuildPointIndex(std::size_t expectedPoints);  // a sparse index sized for them at once
  // The array made to cover points low .. end - 1 too, grown ahead when grow is set.
  void coverDense(std::uint32_t low, std::uint64_t end, bool grow);
  void extendInOrder();  // the run of slots in point order from slot 0, as far as it goes
  void spanSlots(std::size_t first);  // the lowest and highest points taken over slots from first on
  bool wantsSparse() const;
  std::vector<std::uint32_t> slotsByPoint() const;  // a sparse map's present slots, ascending by point

  TypeCode type_;
  std::string name_;
  int dimension_;

  // Point values. The index from point to slot is a plain array while the
  // map is dense enough, a hash table when its points are few and far apart.
  std::vector<std::uint32_t> pointOfSlot_;
  std::vector<float> pointValues_;
  std::vector<std::uint8_t> pointPresent_;
  std::size_t pointValueCount_ = 0;
  bool sparse_ = false;
  std::uint32_t pointSpan_ = 0;  // the largest point with a slot, + 1
  std::uint32_t pointLow_ = 0;   // the smallest point with a slot
  // Slots 0 .. inOrder_ - 1 hold points orderBase_ .. orderBase_ + inOrder_ - 1,
  // as a map read from a file that gives every point a value does (from 0),
  // or one another object brought past this one's points (from where they
  // begin): their look-up needs no index, which read at random costs a
  // cache miss of its own. While every slot is so (inOrder()), the map keeps
  // no index at all.
  std::uint32_t inOrder_ = 0;
  std::uint32_t orderBase_ = 0;
  bool inOrder() const { return inOrder_ == pointOfSlot_.size(); }
  // The dense index's entry k is the slot of point indexBase_ + k: it spans
  // the points that have slots, not every point below them, so that a map
  // of points appended past another object's holds no entries for those.
  std::vector<std::uint32_t> slotOfPoint_;
  std::uint32_t indexBase_ = 0;
  FlatIndex<std::uint32_t> sparseSlotOfPoint_;

  FlatIndex<std::uint64_t> polygonSlots_;
  std::vector<std::uint64_t> polygonKeys_;
  std::vector<std::uint8_t> polygonPresent_;
  std::vector<float> polygonValues_;
  std::size_t polygonValueCount_ = 0;
};

// The object's maps in creation order, found by type and name and, per type,
// by the host's index.
class MapTable {
 public:
  std::size_t size() const { return maps_.size(); }
  bool empty() const { return maps_.empty(); }
  VertexMap& operator[](std::size_t index) { return maps_[index]; }
  const VertexMap& operator[](std::size_t index) const { return maps_[index]; }
  auto begin() { return maps_.begin(); }
  auto end() { return maps_.end(); }
  auto begin() const { return maps_.begin(); }
  auto end() const { return maps_.end(); }
  VertexMap& back() { return maps_.back(); }

  // The reference stays valid while more maps are added.
  VertexMap& add(TypeCode type, std::string name, int dimension);
  std::optional<std::size_t> indexOf(TypeCode type, std::string_view name) const;
  int countOfType(TypeCode type) const;
  std::optional<std::size_t> indexOfType(TypeCode type, int index) const;  // the index-th map of that type
  // Keeps the maps for which keep(map) answers true, in their order.
  template <typename Keep>
  void keepIf(Keep&& keep) {
    std::deque<VertexMap> kept;
    for (VertexMap& map : maps_)
      if (keep(map)) kept.push_back(std::move(map));
    maps_ = std::move(kept);
    reindex();
  }
  std::size_t bytes() const;

 private:
  void reindex();
  std::deque<VertexMap> maps_;
  std::unordered_map<std::string, std::uint32_t> byKey_;
  std::unordered_map<TypeCode, std::vector<std::uint32_t>> byType_;
};

// How much an object holds: a run that adds layers, points, polygons or maps
// for a while (a second object as background, a temporary layer) cuts the
// object back to what it held before.
struct Extent {
  std::size_t layers = 0, points = 0, polygons = 0, maps = 0;
};

struct Object {
  std::vector<Layer> layers;
  std::vector<Point> points;
  PolygonTable polygons;
  MapTable maps;

  VertexMap* findMap(TypeCode type, std::string_view name);
  const VertexMap* findMap(TypeCode type, std::string_view name) const;
  VertexMap& addMap(TypeCode type, std::string name, int dimension) { return maps.add(type, std::move(name), dimension); }
  int countMaps(TypeCode type) const { return maps.countOfType(type); }
  const VertexMap* mapAt(TypeCode type, int index) const;  // index-th map of that type, or null
  Extent extent() const { return {layers.size(), points.size(), polygons.size(), maps.size()}; }
  // Drops the layers, points and polygons past extent and their map values,
  // and the maps past it that hold no value any more.
  void cutBackTo(const Extent& extent);
  // What the object holds in memory, roughly: its tables' capacities.
  std::size_t bytes() const;
};

}  // namespace mesh
