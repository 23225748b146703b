/*
 * Stores polygons and vertex-map values in flat arrays indexed by small integers, with bulk ways
 * to append to them and cut them back. Polygons share their type and layer through runs of
 * neighbours, and corner lists that do not fit a polygon's cell go to a common overflow array. A
 * map gives a point a slot and finds it by arithmetic while the points ascend by one, else through
 * a dense array or a hash table chosen by density. Adding and cutting keep the order count, span,
 * presence flags and index in step. The map table finds maps by type and name, and cutBackTo
 * shrinks the whole object.
 */
#include "mesh/object.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace mesh {

// Takes the bytes from the highest down, so 0x54585556 gives "TXUV" whatever the machine's byte
// order.
std::string typeText(TypeCode type) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[std::size_t(i)] = char((type >> (24 - 8 * i)) & 0xff);
  return text;
}

// ---- polygons ----

const PolygonTable::Run& PolygonTable::runOf(std::size_t polygon) const {
  // Finds the first run that starts after the polygon; the one before it holds the polygon. With
  // runs starting at 0, 4 and 9, polygon 6 stops at 9 and steps back to 4. The polygon must exist:
  // in an empty table there is no run to step back to.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), polygon,
                                [](std::size_t q, const Run& run) { return q < run.first; });
  return *(after - 1);
}

PolygonTable::View PolygonTable::operator[](std::size_t polygon) const {
  const Run& run = runOf(polygon);
  return {run.type, flags_[polygon], run.layer, corners(polygon)};
}

// The result holds its own corner list, so it stays good when the table changes later.
Polygon PolygonTable::copy(std::size_t polygon) const {
  const Run& run = runOf(polygon);
  std::span<const std::uint32_t> points = corners(polygon);
  return {run.type, flags_[polygon], run.layer, {points.begin(), points.end()}};
}

std::uint32_t PolygonTable::add(TypeCode type, std::uint16_t flags, std::uint32_t layer,
                                std::span<const std::uint32_t> corners) {
  // Checked before anything is changed, so a refused polygon leaves the table as it was.
  if (flags_.size() >= UINT32_MAX - 1 || cornerCount_ + corners.size() >= UINT32_MAX)
    throw std::length_error("more polygons or corners than an object can number");
  auto index = std::uint32_t(flags_.size());
  // A run stores only where it starts; its end is the next run's start or the end of the table. A
  // new one is needed only when the type or layer differs from the last polygon's.
  if (runs_.empty() || runs_.back().layer != layer || runs_.back().type != type) runs_.push_back({index, layer, type});
  Cell cell{{outside, outside, outside, outside}};
  // A corner equal to the filler value would be taken for an unused slot or for the overflow mark,
  // so such a polygon goes to the overflow array however few corners it has, as does one without
  // corners.
  const bool fits = !corners.empty() && corners.size() <= inPlace &&
                    std::find(corners.begin(), corners.end(), outside) == corners.end();
  if (fits) {
    std::copy(corners.begin(), corners.end(), cell.slots);
  } else {
    // The first slot stays at the filler value as the mark of an overflow cell; the second holds
    // where the corners start and the third how many there are. Six corners added when the
    // overflow holds 5 entries give a start of 5 and a count of 6.
    cell.slots[1] = std::uint32_t(overflow_.size());
    cell.slots[2] = std::uint32_t(corners.size());
    overflow_.insert(overflow_.end(), corners.begin(), corners.end());
  }
  cells_.push_back(cell);
  flags_.push_back(flags);
  cornerCount_ += corners.size();
  return index;
}

// Adds polygons whose corners are all point 0, with room for the given counts, and returns the
// index of the first. The three spans run in parallel, one entry a polygon.
std::uint32_t PolygonTable::appendBlank(std::uint32_t layer, std::span<const TypeCode> types,
                                       std::span<const std::uint16_t> flags, std::span<const std::uint32_t> counts) {
  if (flags.size() != types.size() || counts.size() != types.size())
    throw std::invalid_argument("appended polygons of other counts of types, flags and corners");
  // Summed in 64 bits, so that many large counts cannot wrap around and slip under the limit
  // tested below.
  std::uint64_t corners = 0, outsideCells = 0;
  for (std::uint32_t count : counts) {
    corners += count;
    if (count == 0 || count > inPlace) outsideCells += count;
  }
  if (flags_.size() + types.size() >= UINT32_MAX - 1 || cornerCount_ + corners >= UINT32_MAX)
    throw std::length_error("more polygons or corners than an object can number");
  const auto first = std::uint32_t(flags_.size());
  cells_.reserve(cells_.size() + types.size());
  overflow_.reserve(overflow_.size() + std::size_t(outsideCells));
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (runs_.empty() || runs_.back().layer != layer || runs_.back().type != types[k])
      runs_.push_back({first + std::uint32_t(k), layer, types[k]});
    Cell cell{{outside, outside, outside, outside}};
    if (counts[k] > 0 && counts[k] <= inPlace) {
      // The slots past the count keep the filler value, so a blank triangle is 0, 0, 0 and one
      // filler.
      std::fill_n(cell.slots, counts[k], 0u);
    } else {
      cell.slots[1] = std::uint32_t(overflow_.size());
      cell.slots[2] = counts[k];
      overflow_.resize(overflow_.size() + counts[k], 0);
    }
    cells_.push_back(cell);
  }
  flags_.insert(flags_.end(), flags.begin(), flags.end());
  cornerCount_ += std::size_t(corners);
  return first;
}

void PolygonTable::setLayer(std::size_t polygon, std::uint32_t layer) {
  // Leaves early when nothing changes, which also spares the rebuild of the runs.
  if (runOf(polygon).layer == layer) return;
  // The polygon becomes a run of its own, between what remains of its old run; equal neighbours merge.
  auto at = std::upper_bound(runs_.begin(), runs_.end(), polygon,
                             [](std::size_t q, const Run& run) { return q < run.first; }) - 1;
  // Copied, because the erase below invalidates what the iterator points to.
  const Run old = *at;
  const auto first = std::uint32_t(polygon), next = std::uint32_t(polygon + 1);
  std::vector<Run> replacement;
  if (old.first < first) replacement.push_back(old);
  replacement.push_back({first, layer, old.type});
  // Tells whether the old run has polygons after this one. Moving polygon 4 out of a run of 0 to 9
  // gives runs starting at 0, 4 and 5; moving polygon 9 gives only 0 and 9, since a run starting
  // at 10 would hold nothing.
  const bool oldContinues = at + 1 == runs_.end() ? next < size() : next < (at + 1)->first;
  if (oldContinues) replacement.push_back({next, old.layer, old.type});
  at = runs_.erase(at);
  runs_.insert(at, replacement.begin(), replacement.end());
  // Moving polygon 4 back leaves three runs of equal layer and type, which this pass folds into
  // one starting at 0. The later starts can be dropped because a run reaches as far as the next
  // one.
  std::vector<Run> merged;
  for (const Run& run : runs_)
    if (merged.empty() || merged.back().layer != run.layer || merged.back().type != run.type) merged.push_back(run);
  runs_ = std::move(merged);
}

// Corners beyond four a polygon are few in a modelled mesh: only what the
// polygons' cells cannot hold is reserved elsewhere.
void PolygonTable::reserve(std::size_t polygons, std::size_t corners) {
  cells_.reserve(polygons);
  flags_.reserve(polygons);
  if (corners > polygons * inPlace) overflow_.reserve(corners - polygons * inPlace);
}

// Drops the polygons from the given index on; a count at or past the present size does nothing.
void PolygonTable::truncate(std::size_t polygons) {
  if (polygons >= size()) return;
  std::size_t overflowEnd = overflow_.size();
  for (std::size_t q = size(); q-- > polygons;) {
    cornerCount_ -= corners(q).size();
    // Overflow corners are appended in polygon order, so walking backwards ends with the start of
    // the lowest dropped polygon's corners, and everything from there on belongs to dropped
    // polygons. The cells must still be whole here, as both the start and the corner count are
    // read from them.
    if (cells_[q].slots[0] == outside) overflowEnd = cells_[q].slots[1];
  }
  overflow_.resize(overflowEnd);
  cells_.resize(polygons);
  flags_.resize(polygons);
  while (!runs_.empty() && runs_.back().first >= polygons) runs_.pop_back();
}

std::size_t PolygonTable::bytes() const {
  return cells_.capacity() * sizeof(Cell) + overflow_.capacity() * sizeof(std::uint32_t) +
         flags_.capacity() * sizeof(std::uint16_t) + runs_.capacity() * sizeof(Run);
}

// ---- vertex maps ----

namespace {

// A point index array may cost this many entries per value before the map
// keeps its points in a hash table instead; small maps always use the array.
constexpr std::uint64_t denseSpanPerValue = 4, denseSpanAllowance = 64;

// With 10 values the array may span 104 points; a span of 105 asks for the hash table.
bool denseEnough(std::uint64_t span, std::uint64_t values) {
  return span <= denseSpanPerValue * values + denseSpanAllowance;
}

}  // namespace

VertexMap::VertexMap(TypeCode type, std::string name, int dimension)
    : type_(type), name_(std::move(name)), dimension_(dimension) {
  // Dimension 0 is allowed and gives a map that only records which points belong to it. A negative
  // one would turn into a huge size where it is cast for the value arrays.
  if (dimension < 0) throw std::invalid_argument("vertex map dimension below 0");
}

// Finding a slot is not enough, since a slot can outlive its value; the presence flag decides.
// When the result is false, out is left untouched.
bool VertexMap::get(std::uint32_t point, float* out) const {
  std::uint32_t slot = pointSlot(point);
  if (!presentSlot(slot, pointPresent_)) return false;
  copyValues(pointValues_.data() + std::size_t(slot) * std::size_t(dimension_), out);
  return true;
}

void VertexMap::indexPoint(std::uint32_t point, std::uint32_t slot) {
  if (sparse_) {
    sparseSlotOfPoint_.insert(point, slot);
    return;
  }
  // The subtraction is unsigned, so a point below the base wraps to a large number and this one
  // test catches both ends: base 10 and point 7 give 4294967293.
  if (point - indexBase_ >= slotOfPoint_.size()) coverDense(point, std::uint64_t(point) + 1, true);
  slotOfPoint_[point - indexBase_] = slot;
}

// A point past either end grows the array by doubling toward it, within the
// map's density allowance, so that points set one by one in either
// direction cost a pass over the array as often as upward alone does.
void VertexMap::coverDense(std::uint32_t low, std::uint64_t end, bool grow) {
  const std::uint64_t base = indexBase_, size = slotOfPoint_.size();
  if (size == 0) {
    indexBase_ = low;
    slotOfPoint_.assign(std::size_t(end - low), noSlot);
    return;
  }
  // The new range covers both the old array and the request, so entries already set are not lost.
  const std::uint64_t lo = std::min<std::uint64_t>(base, low), hi = std::max(base + size, end);
  if (lo == base && hi == base + size) return;
  std::uint64_t wanted = hi - lo;
  if (grow) {
    wanted = std::max(wanted, size * 2);
    // The doubling is capped at the span the map's density permits, and the next line lifts it
    // again to what is needed now.
    wanted = std::min<std::uint64_t>(wanted, denseSpanPerValue * pointOfSlot_.size() + denseSpanAllowance);
    wanted = std::max(wanted, hi - lo);
  }
  if (lo == base) {
    slotOfPoint_.resize(std::size_t(wanted), noSlot);
    return;
  }
  // Spare room goes below the lowest point, but not below 0. With base 100, size 10 and a new
  // point 99, 11 entries are needed and 20 wanted, so the base becomes 90 and the old entries move
  // to offset 10.
  const std::uint64_t newBase = lo - std::min(lo, wanted - (hi - lo));
  std::vector<std::uint32_t> grown(std::size_t(hi - newBase), noSlot);
  std::copy(slotOfPoint_.begin(), slotOfPoint_.end(), grown.begin() + std::ptrdiff_t(base - newBase));
  slotOfPoint_ = std::move(grown);
  indexBase_ = std::uint32_t(newBase);
}

// Counts the leading slots whose points rise by one from the first slot's point: points 5, 6, 7, 9
// give base 5 and a count of 3. The test against the base keeps a lower point from wrapping in the
// subtraction.
void VertexMap::extendInOrder() {
  if (inOrder_ == 0 && !pointOfSlot_.empty()) orderBase_ = pointOfSlot_[0];
  while (inOrder_ < pointOfSlot_.size() && pointOfSlot_[inOrder_] >= orderBase_ &&
         pointOfSlot_[inOrder_] - orderBase_ == inOrder_)
    ++inOrder_;
}

// Widens the point range by the slots from first on. The upper end is one past the highest point
// and is only ever raised here, so a caller that has dropped slots must set it to 0 first.
void VertexMap::spanSlots(std::size_t first) {
  if (first == 0 && !pointOfSlot_.empty()) pointLow_ = pointOfSlot_[0];
  for (std::size_t slot = first; slot < pointOfSlot_.size(); ++slot) {
    pointLow_ = std::min(pointLow_, pointOfSlot_[slot]);
    pointSpan_ = std::max(pointSpan_, pointOfSlot_[slot] + 1);
  }
}

bool VertexMap::wantsSparse() const {
  return !denseEnough(pointOfSlot_.empty() ? 0 : pointSpan_ - pointLow_, pointOfSlot_.size());
}

// Builds the index anew for the kind sparse_ names, so sparse_ must be decided before the call. A
// map wholly in order gets none, and both old indexes are emptied. The expected count only sizes
// the hash table.
void VertexMap::rebuildPointIndex(std::size_t expectedPoints) {
  slotOfPoint_.clear();
  slotOfPoint_.shrink_to_fit();
  sparseSlotOfPoint_.clear();
  if (inOrder()) return;
  if (!sparse_) coverDense(pointLow_, pointSpan_, false);
  if (sparse_) sparseSlotOfPoint_.reserve(expectedPoints);
  for (std::uint32_t slot = 0; slot < pointOfSlot_.size(); ++slot) indexPoint(pointOfSlot_[slot], slot);
}

// The point must have no slot yet. values must not point into this map's own value array, as the
// resize may move that array before the values are read.
std::uint32_t VertexMap::newPointSlot(std::uint32_t point, const float* values) {
  if (pointOfSlot_.size() >= noSlot - 1) throw std::length_error("more values than a map can number");
  auto slot = std::uint32_t(pointOfSlot_.size());
  // Taken before the slot is added, because the order count is compared with the number of slots.
  // After points 5 and 6, adding 9 leaves the count at 2 of 3 slots, and the rebuild below then
  // indexes all three.
  const bool wasInOrder = inOrder();
  if (slot == 0) orderBase_ = pointLow_ = point;
  if (wasInOrder && point >= orderBase_ && point - orderBase_ == slot) ++inOrder_;
  pointOfSlot_.push_back(point);
  pointValues_.resize(pointValues_.size() + std::size_t(dimension_));
  copyValues(values, pointValues_.data() + std::size_t(slot) * std::size_t(dimension_));
  pointPresent_.push_back(1);
  ++pointValueCount_;
  pointSpan_ = std::max(pointSpan_, point + 1);
  pointLow_ = std::min(pointLow_, point);
  if (inOrder()) return slot;  // still no index
  // Dense while the index array stays within a few entries per value; the
  // switch happens as the map grows, so each costs one pass over its slots.
  const bool wantSparse = wantsSparse();
  if (wasInOrder || wantSparse != sparse_) {  // the first slot out of order indexes all the others too
    sparse_ = wantSparse;
    rebuildPointIndex(0);  // a reservation may be generous: the index grows as the points come
  } else {
    indexPoint(point, slot);
  }
  return slot;
}

// Opens a bulk addition: the caller fills the points and values of the new slots, then passes the
// returned first slot to endSlots. Until then the presence flags, counts and index do not cover
// them, so the map must not be looked up or changed otherwise. The points must be distinct and new
// to the map, as nothing checks for repeats.
std::size_t VertexMap::beginSlots(std::size_t count) {
  const std::size_t first = pointOfSlot_.size();
  // Subtracting from the limit, rather than adding count to first, keeps a huge count from
  // wrapping.
  if (count >= std::size_t(noSlot - 1) - first) throw std::length_error("more values than a map can number");
  pointOfSlot_.resize(first + count);
  pointValues_.resize((first + count) * std::size_t(dimension_));
  return first;
}

// The state the slots' one-by-one addition would leave: the points in order
// as far as they go from slot 0, the span, and the index of the kind the
// map's density asks for, holding every slot.
void VertexMap::endSlots(std::size_t first) {
  const std::size_t size = pointOfSlot_.size();
  pointPresent_.resize(size, 1);
  pointValueCount_ += size - first;
  const bool wasInOrder = inOrder_ == first;
  if (wasInOrder) extendInOrder();
  spanSlots(first);
  if (inOrder()) return;
  const bool wantSparse = wantsSparse();
  if (wasInOrder || wantSparse != sparse_) {
    sparse_ = wantSparse;
    rebuildPointIndex(size);
    return;
  }
  // The index kind is unchanged, so only the new slots are entered. Making room for the full range
  // first spares repeated growth.
  if (sparse_)
    sparseSlotOfPoint_.reserve(size);
  else
    coverDense(pointLow_, pointSpan_, false);
  for (std::size_t slot = first; slot < size; ++slot) indexPoint(pointOfSlot_[slot], std::uint32_t(slot));
}

void VertexMap::set(std::uint32_t point, const float* values) {
  // The test is for a slot, not for a value, so a point whose value was removed does not get a
  // second slot.
  if (std::uint32_t slot = pointSlot(point); slot != noSlot)
    setAt(slot, values);
  else
    newPointSlot(point, values);
}

bool VertexMap::remove(std::uint32_t point) {
  std::uint32_t slot = pointSlot(point);
  return slot != noSlot && removeAt(slot);
}

bool VertexMap::getOnPolygon(std::uint32_t point, std::uint32_t polygon, float* out) const {
  std::uint32_t slot = polygonSlots_.find(key(point, polygon));
  if (!presentSlot(slot, polygonPresent_)) return false;
  copyValues(polygonValues_.data() + std::size_t(slot) * std::size_t(dimension_), out);
  return true;
}

std::uint32_t VertexMap::setPolygonSlot(std::uint32_t point, std::uint32_t polygon, const float* values) {
  if (polygonKeys_.size() >= noSlot - 1) throw std::length_error("more values than a map can number");
  auto fresh = std::uint32_t(polygonKeys_.size());
  // One lookup both finds and adds: existing slots are all below fresh, so getting fresh back
  // means the key was new and the arrays must now grow to match.
  std::uint32_t slot = polygonSlots_.insert(key(point, polygon), fresh);
  if (slot == fresh) {
    polygonKeys_.push_back(key(point, polygon));
    polygonPresent_.push_back(1);
    polygonValues_.resize(polygonValues_.size() + std::size_t(dimension_));
    copyValues(values, polygonValues_.data() + std::size_t(slot) * std::size_t(dimension_));
    ++polygonValueCount_;
    return slot;
  }
  setPolygonAt(slot, values);
  return slot;
}

// The counterpart of beginSlots for values on polygons: the caller fills the keys and values, then
// calls endPolygonSlots with the returned slot. A key holds the point in its upper 32 bits and the
// polygon in its lower 32.
std::size_t VertexMap::beginPolygonSlots(std::size_t count) {
  const std::size_t first = polygonKeys_.size();
  if (count >= std::size_t(noSlot - 1) - first) throw std::length_error("more values than a map can number");
  polygonKeys_.resize(first + count);
  polygonValues_.resize((first + count) * std::size_t(dimension_));
  return first;
}

// The index sized once for every slot; the new keys are distinct and new to it.
void VertexMap::endPolygonSlots(std::size_t first) {
  const std::size_t size = polygonKeys_.size();
  polygonPresent_.resize(size, 1);
  polygonValueCount_ += size - first;
  polygonSlots_.reserve(size);
  for (std::size_t slot = first; slot < size; ++slot) polygonSlots_.insert(polygonKeys_[slot], std::uint32_t(slot));
}

// Lists the slots that hold a value, by ascending point, without reordering the map itself.
std::vector<std::uint32_t> VertexMap::slotsByPoint() const {
  std::vector<std::uint32_t> slots;
  slots.reserve(pointValueCount_);
  for (std::uint32_t slot = 0; slot < pointOfSlot_.size(); ++slot)
    if (pointPresent_[slot]) slots.push_back(slot);
  std::sort(slots.begin(), slots.end(), [&](std::uint32_t a, std::uint32_t b) { return pointOfSlot_[a] < pointOfSlot_[b]; });
  return slots;
}

// In place, in one pass over the slots: a run's temporary layer of points and
// polygons sits past the object's own, and leaving it out must not cost a
// rebuild of every map value by value. The values kept keep their order;
// slots without a value go.
void VertexMap::truncate(std::uint32_t pointEnd, std::uint32_t polygonEnd) {
  const auto d = std::size_t(dimension_);
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < pointOfSlot_.size(); ++slot) {
    const std::uint32_t point = pointOfSlot_[slot];
    // The write position never passes the read position, so no unread slot is overwritten. Of
    // points 0 to 9 with 3 removed and an end of 8, seven slots stay: 0, 1, 2, 4, 5, 6, 7.
    if (!pointPresent_[slot] || point >= pointEnd) continue;
    pointOfSlot_[kept] = point;
    std::copy_n(pointValues_.begin() + std::ptrdiff_t(slot * d), d, pointValues_.begin() + std::ptrdiff_t(kept * d));
    ++kept;
  }
  // What was left out is given back: the file's writer wants the room next.
  pointOfSlot_.resize(kept);
  pointOfSlot_.shrink_to_fit();
  pointValues_.resize(kept * d);
  pointValues_.shrink_to_fit();
  // The range and order count are worked out from nothing, since both helpers only extend what
  // they find. They must come before the choice of index kind, which reads the range, and the
  // rebuild, which reads both.
  pointSpan_ = 0;
  spanSlots(0);
  inOrder_ = 0;
  extendInOrder();
  pointPresent_.assign(kept, 1);
  pointPresent_.shrink_to_fit();
  pointValueCount_ = kept;
  sparse_ = wantsSparse();
  rebuildPointIndex(kept);

  kept = 0;
  for (std::size_t slot = 0; slot < polygonKeys_.size(); ++slot) {
    const std::uint64_t k = polygonKeys_[slot];
    // A polygon value goes when either its point or its polygon is cut off.
    if (!polygonPresent_[slot] || std::uint32_t(k >> 32) >= pointEnd || std::uint32_t(k) >= polygonEnd) continue;
    polygonKeys_[kept] = k;
    std::copy_n(polygonValues_.begin() + std::ptrdiff_t(slot * d), d, polygonValues_.begin() + std::ptrdiff_t(kept * d));
    ++kept;
  }
  polygonKeys_.resize(kept);
  polygonKeys_.shrink_to_fit();
  polygonValues_.resize(kept * d);
  polygonValues_.shrink_to_fit();
  polygonPresent_.assign(kept, 1);
  polygonPresent_.shrink_to_fit();
  polygonValueCount_ = kept;
  polygonSlots_.clear();
  polygonSlots_.reserve(kept);
  for (std::size_t slot = 0; slot < kept; ++slot) polygonSlots_.insert(polygonKeys_[slot], std::uint32_t(slot));
}

// Appends another map's slots with points and polygons moved up by the bases, including slots
// without a value. from must be a different map, since a vector cannot insert a range of its own.
// The moved polygon keys must be new here: the answer of the index insert is not looked at.
void VertexMap::appendShifted(const VertexMap& from, std::uint32_t pointBase, std::uint32_t polygonBase) {
  if (from.dimension_ != dimension_) throw std::invalid_argument("appended values of another dimension");
  if (!pointOfSlot_.empty() && pointBase < pointSpan_)
    throw std::invalid_argument("appended points that do not lie past the map's own");
  if (pointOfSlot_.size() + from.pointOfSlot_.size() >= noSlot - 1 ||
      polygonKeys_.size() + from.polygonKeys_.size() >= noSlot - 1)
    throw std::length_error("more values than a map can number");
  if (!from.pointOfSlot_.empty() && std::uint64_t(from.pointSpan_) + pointBase > UINT32_MAX)
    throw std::length_error("more points than an object can number");
  // Slots in point order run on into the other's when this map is in order
  // and empty, or ends where the other's run begins once moved.
  const bool wasEmpty = pointOfSlot_.empty();
  // Decided before slots are added, while the order count can still be compared with this map's
  // size. Points 0 to 3 followed by 0 to 2 moved by 4 run on, giving 7 in order; moved by 5 they
  // leave a gap, the count stays at 4 and an index is built.
  const bool runsOn = inOrder() && from.inOrder_ > 0 &&
                      (wasEmpty || std::uint64_t(orderBase_) + inOrder_ == std::uint64_t(from.orderBase_) + pointBase);
  pointOfSlot_.reserve(pointOfSlot_.size() + from.pointOfSlot_.size());
  for (std::uint32_t point : from.pointOfSlot_) pointOfSlot_.push_back(point + pointBase);
  pointValues_.insert(pointValues_.end(), from.pointValues_.begin(), from.pointValues_.end());
  pointPresent_.insert(pointPresent_.end(), from.pointPresent_.begin(), from.pointPresent_.end());
  pointValueCount_ += from.pointValueCount_;
  if (!from.pointOfSlot_.empty()) {
    pointSpan_ = std::max(pointSpan_, from.pointSpan_ + pointBase);
    // Only an empty map needs its low end set: otherwise the appended points lie past the present
    // ones.
    if (wasEmpty) pointLow_ = from.pointLow_ + pointBase;
    if (runsOn) {
      if (wasEmpty) orderBase_ = from.orderBase_ + pointBase;
      inOrder_ += from.inOrder_;
    }
    if (!inOrder()) {
      sparse_ = wantsSparse();
      rebuildPointIndex(pointOfSlot_.size());
    }
  }
  if (!from.polygonKeys_.empty()) polygonSlots_.reserve(polygonKeys_.size() + from.polygonKeys_.size());
  for (std::size_t slot = 0; slot < from.polygonKeys_.size(); ++slot) {
    const std::uint64_t moved = key(std::uint32_t(from.polygonKeys_[slot] >> 32) + pointBase,
                                    std::uint32_t(from.polygonKeys_[slot]) + polygonBase);
    polygonSlots_.insert(moved, std::uint32_t(polygonKeys_.size()));
    polygonKeys_.push_back(moved);
  }
  polygonPresent_.insert(polygonPresent_.end(), from.polygonPresent_.begin(), from.polygonPresent_.end());
  polygonValues_.insert(polygonValues_.end(), from.polygonValues_.begin(), from.polygonValues_.end());
  polygonValueCount_ += from.polygonValueCount_;
}

// Entry k stands for point first + k, and values has room for absent entries too. With first 10,
// dimension 2 and flags 1, 0, 1, point 10 takes values 0 and 1, and point 12 takes values 4 and 5.
void VertexMap::appendPointValues(std::uint32_t first, std::span<const std::uint8_t> present,
                                  std::span<const float> values) {
  const auto d = std::size_t(dimension_);
  if (values.size() != present.size() * d) throw std::invalid_argument("appended values and flags of other counts");
  if (!pointOfSlot_.empty() && first < pointSpan_)
    throw std::invalid_argument("appended points that do not lie past the map's own");
  const auto adding = std::size_t(std::count_if(present.begin(), present.end(), [](std::uint8_t p) { return p != 0; }));
  if (adding == 0) return;
  if (pointOfSlot_.size() + adding >= noSlot - 1) throw std::length_error("more values than a map can number");
  if (std::uint64_t(first) + present.size() > UINT32_MAX)
    throw std::length_error("more points than an object can number");
  const bool wasInOrder = inOrder();
  const std::size_t firstSlot = pointOfSlot_.size();
  pointOfSlot_.reserve(firstSlot + adding);
  pointValues_.reserve((firstSlot + adding) * d);
  for (std::size_t k = 0; k < present.size(); ++k) {
    if (!present[k]) continue;
    pointOfSlot_.push_back(first + std::uint32_t(k));
    pointValues_.insert(pointValues_.end(), values.begin() + std::ptrdiff_t(k * d),
                        values.begin() + std::ptrdiff_t((k + 1) * d));
  }
  pointPresent_.resize(firstSlot + adding, 1);
  pointValueCount_ += adding;
  spanSlots(firstSlot);
  // If the map was already out of order its leading run ended earlier, and later slots cannot
  // lengthen it.
  if (wasInOrder) extendInOrder();
  if (inOrder()) return;
  const bool wantSparse = wantsSparse();
  if (wasInOrder || wantSparse != sparse_) {
    sparse_ = wantSparse;
    rebuildPointIndex(pointOfSlot_.size());
    return;
  }
  if (sparse_) sparseSlotOfPoint_.reserve(pointOfSlot_.size());
  else coverDense(pointLow_, pointSpan_, false);
  for (auto slot = std::uint32_t(firstSlot); slot < pointOfSlot_.size(); ++slot) indexPoint(pointOfSlot_[slot], slot);
}

// Room for the slots only; the index is left to grow with the points that come.
void VertexMap::reservePoints(std::size_t count) {
  pointOfSlot_.reserve(count);
  pointValues_.reserve(count * std::size_t(dimension_));
  pointPresent_.reserve(count);
}

std::size_t VertexMap::bytes() const {
  return sizeof *this + name_.capacity() + pointOfSlot_.capacity() * 4 + pointValues_.capacity() * 4 +
         pointPresent_.capacity() + slotOfPoint_.capacity() * 4 + sparseSlotOfPoint_.bytes() + polygonSlots_.bytes() +
         polygonKeys_.capacity() * 8 + polygonPresent_.capacity() + polygonValues_.capacity() * 4;
}

// ---- the map table ----

std::string mapKey(TypeCode type, std::string_view name) {
  std::string key(sizeof type, '\0');
  // The type fills a fixed number of bytes ahead of the name, so two different pairs cannot give
  // the same key. The bytes are in the machine's own order, which does for lookups in memory but
  // not for a file.
  std::memcpy(key.data(), &type, sizeof type);
  return key.append(name);
}

VertexMap& MapTable::add(TypeCode type, std::string name, int dimension) {
  auto index = std::uint32_t(maps_.size());
  // The key is built before the name is moved into the map. The indexes are changed only after the
  // map is constructed, so a refused dimension leaves them alone.
  std::string key = mapKey(type, name);
  VertexMap& map = maps_.emplace_back(type, std::move(name), dimension);
  byKey_.try_emplace(std::move(key), index);  // a second map of one name is reached by index only
  byType_[type].push_back(index);
  return map;
}

std::optional<std::size_t> MapTable::indexOf(TypeCode type, std::string_view name) const {
  auto found = byKey_.find(mapKey(type, name));
  if (found == byKey_.end()) return std::nullopt;
  return found->second;
}

int MapTable::countOfType(TypeCode type) const {
  auto found = byType_.find(type);
  return found == byType_.end() ? 0 : int(found->second.size());
}

// Counts among the maps of one type, in table order, and gives the position in the whole table; an
// index out of range gives no result.
std::optional<std::size_t> MapTable::indexOfType(TypeCode type, int index) const {
  auto found = byType_.find(type);
  if (found == byType_.end() || index < 0 || std::size_t(index) >= found->second.size()) return std::nullopt;
  return found->second[std::size_t(index)];
}

// Both indexes hold positions in the table, so they must be rebuilt once maps are removed or
// change places. Going upward keeps the rule that the first of several maps with one type and name
// is the one found.
void MapTable::reindex() {
  byKey_.clear();
  byType_.clear();
  for (std::uint32_t index = 0; index < maps_.size(); ++index) {
    byKey_.try_emplace(mapKey(maps_[index].type(), maps_[index].name()), index);
    byType_[maps_[index].type()].push_back(index);
  }
}

std::size_t MapTable::bytes() const {
  std::size_t total = 0;
  for (const VertexMap& map : maps_) total += map.bytes() + 64;  // and its place in the indexes
  return total;
}

// ---- the object ----

VertexMap* Object::findMap(TypeCode type, std::string_view name) {
  std::optional<std::size_t> index = maps.indexOf(type, name);
  return index ? &maps[*index] : nullptr;
}

const VertexMap* Object::findMap(TypeCode type, std::string_view name) const {
  // The cast only lets both overloads share one lookup, which writes nothing; the caller still
  // gets a pointer to const.
  return const_cast<Object*>(this)->findMap(type, name);
}

const VertexMap* Object::mapAt(TypeCode type, int index) const {
  std::optional<std::size_t> found = maps.indexOfType(type, index);
  return found ? &maps[*found] : nullptr;
}

std::size_t Object::bytes() const {
  std::size_t total = layers.capacity() * sizeof(Layer) + points.capacity() * sizeof(Point) + polygons.bytes() +
                      maps.bytes();
  for (const Layer& layer : layers) total += layer.name.capacity();
  return total;
}

// The extent must not exceed what the object holds: the resizes below would then add blank layers
// and points, while the polygon table would ignore the larger count.
void Object::cutBackTo(const Extent& extent) {
  const auto pointEnd = std::uint32_t(extent.points);
  const auto polygonEnd = std::uint32_t(extent.polygons);
  std::size_t index = 0;
  maps.keepIf([&](VertexMap& map) {
    // Relies on maps being visited in table order. Maps the extent counts stay even when emptied;
    // a later one stays only if a value is left after the cut, so a new map with values on points
    // 0 and 500 survives a cut to 100 points with the one on point 0.
    const bool kept = index++ < extent.maps;
    map.truncate(pointEnd, polygonEnd);
    return kept || map.pointValueCount() + map.polygonValueCount() > 0;
  });
  layers.resize(extent.layers);
  points.resize(extent.points);
  polygons.truncate(extent.polygons);
}

}  // namespace mesh
