// Mesh edits: editBegin and the MeshEditOp operations. Writes wait in the open
// edit and reach the object only when done keeps them, so every read of an
// edit sees the object as it was when the edit began.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "modeler/handles.h"
#include "modeler/host_records.h"
#include "modeler/session.h"

namespace modeler {

namespace {

using Session = ModelerAccess::Session;

// The largest dimension a write may give; beyond it the values are surely not a vector.
constexpr std::int32_t largestDimension = 64;

template <auto Operation, HostCall call, typename Result, typename... Arguments>
Result forward(Result refused, Arguments... arguments) {
  return ModelerAccess::answer(call, refused, [&](Session& session) { return (session.*Operation)(arguments...); });
}

void done(EDStateRef state, EDError error, std::int32_t mode) {
  ModelerAccess::perform(HostCall::done, [&](Session& session) { session.done(state, error, mode); });
}
std::int32_t pointCount(EDStateRef state, std::int32_t layers, std::int32_t mode) {
  return forward<&Session::pointCount, HostCall::pointCount>(0, state, layers, mode);
}
EDError pointScan(EDStateRef state, EDPointScanFunc* callback, void* data, std::int32_t layers) {
  return forward<&Session::pointScan, HostCall::pointScan>(refusedOperation, state, callback, data, layers);
}
EDError polyScan(EDStateRef state, EDPolyScanFunc* callback, void* data, std::int32_t layers) {
  return forward<&Session::polyScan, HostCall::polyScan>(refusedOperation, state, callback, data, layers);
}
EDError fastPointScan(EDStateRef state, EDFastPointScanFunc* callback, void* data, std::int32_t layers,
                      std::int32_t selectedOnly) {
  return forward<&Session::fastPointScan, HostCall::fastPointScan>(refusedOperation, state, callback, data, layers, selectedOnly);
}
const EDPointInfo* pointInfo(EDStateRef state, LWPntID point) {
  return forward<&Session::pointInfo, HostCall::pointInfo>(static_cast<const EDPointInfo*>(nullptr), state, point);
}
const EDPolygonInfo* polyInfo(EDStateRef state, LWPolID polygon) {
  return forward<&Session::polyInfo, HostCall::polyInfo>(static_cast<const EDPolygonInfo*>(nullptr), state, polygon);
}
void pointPos(EDStateRef state, LWPntID point, double position[3]) {
  ModelerAccess::perform(HostCall::pointPos, [&](Session& session) { session.pointPos(state, point, position); });
}
LWVMapID pointVSet(EDStateRef state, LWVMapID map, LWID type, const char* name) {
  return forward<&Session::pointVSet, HostCall::pointVSet>(static_cast<LWVMapID>(nullptr), state, map, type, name);
}
std::int32_t pointVGet(EDStateRef state, LWPntID point, float* values) {
  return forward<&Session::pointVGet, HostCall::pointVGet>(0, state, point, values);
}
std::int32_t pointVPGet(EDStateRef state, LWPntID point, LWPolID polygon, float* values) {
  return forward<&Session::pointVPGet, HostCall::pointVPGet>(0, state, point, polygon, values);
}
EDError pntVMap(EDStateRef state, LWPntID point, LWID type, const char* name, std::int32_t dimension,
                const float* values) {
  return forward<&Session::pntVMap, HostCall::pntVMap>(refusedOperation, state, point, type, name, dimension, values);
}
EDError pntVPMap(EDStateRef state, LWPntID point, LWPolID polygon, LWID type, const char* name,
                 std::int32_t dimension, const float* values) {
  return forward<&Session::pntVPMap, HostCall::pntVPMap>(refusedOperation, state, point, polygon, type, name, dimension, values);
}

}  // namespace

MeshEditOp ModelerAccess::meshEditOperations() {
  MeshEditOp op{};
  op.done = done;
  op.pointCount = pointCount;
  op.pointScan = pointScan;
  op.polyScan = polyScan;
  op.pointInfo = pointInfo;
  op.polyInfo = polyInfo;
  op.pntVMap = pntVMap;
  op.pointVSet = pointVSet;
  op.pointVGet = pointVGet;
  op.pointVPGet = pointVPGet;
  op.pntVPMap = pntVPMap;
  op.pointPos = pointPos;
  op.fastPointScan = fastPointScan;
  fillTraps(op, HostRecord::meshEditOp, 2);  // state, then layerNum and its padding
  return op;
}

MeshEditOp* Modeler::Session::editBegin(std::int32_t pointBuffer, std::int32_t polygonBuffer,
                                        std::int32_t selectionMode) {
  call("editBegin");
  ++editBegins;
  EditRecord& record = journal.edits.emplace_back();
  record.pointBuffer = pointBuffer;
  record.polygonBuffer = polygonBuffer;
  record.selectionMode = selectionMode;
  if (pointBuffer != 0 || polygonBuffer != 0)
    misuse("editBegin", "buffer sizes " + std::to_string(pointBuffer) + " and " + std::to_string(polygonBuffer) +
                            "; the commands ask for 0 and 0");
  if (open) {
    record.refused = true;
    misuse("editBegin", "a second edit while one is open");
    return nullptr;
  }
  if (settings.refusedEdits.contains(editBegins)) {
    record.refused = true;
    return nullptr;
  }
  std::size_t slot = editOps.size();
  MeshEditOp& op = editOps.emplace_back(pristineEdit);
  op.state = editHandles.handle<EDStateRef>(slot);
  editClosed.push_back(false);
  open.emplace();
  open->record = journal.edits.size() - 1;
  open->slot = slot;
  open->state = op.state;
  return &op;
}

OpenEdit* Modeler::Session::otherEdit(EDStateRef state, const char* operation) {
  std::optional<std::size_t> slot = editHandles.index(state, editOps.size());
  if (!slot) {
    misuse(operation, "an edit state the host never handed out");
    return nullptr;
  }
  if (editClosed[*slot]) {
    misuse(operation, "called on an edit that is already closed");
    return nullptr;
  }
  return &*open;
}

std::optional<std::uint32_t> Modeler::Session::refusedPoint(LWPntID handle, const char* operation) {
  if (handle == withdrawnPoint)
    misuse(operation, "a point identifier read from an information record after the next pointInfo or polyInfo "
                      "call replaced it");
  else
    misuse(operation, "a point identifier the host never handed out");
  return std::nullopt;
}

std::optional<std::uint32_t> Modeler::Session::refusedPolygon(LWPolID handle, const char* operation) {
  if (handle == withdrawnPolygon)
    misuse(operation, "a polygon identifier read from an information record after the next polyInfo call "
                      "replaced it");
  else
    misuse(operation, "a polygon identifier the host never handed out");
  return std::nullopt;
}

bool Modeler::Session::validLayerSet(std::int32_t layers, const char* operation) {
  if (layers == OPLYR_FG || layers == OPLYR_BG) return true;
  misuse(operation, "layer set " + std::to_string(layers) + "; 1 (foreground) or 2 (background) known");
  return false;
}

void Modeler::Session::done(EDStateRef state, EDError error, std::int32_t selectionMode) {
  if (edit(state, "done") == nullptr) return;
  if (error != EDERR_NONE && error != EDERR_DISCARD)
    misuse("done", "error code " + std::to_string(error) + "; 0 keeps the changes, 4 discards them");
  if (selectionMode != 0) misuse("done", "selection argument " + std::to_string(selectionMode) + " instead of 0");
  EditRecord& record = journal.edits[open->record];
  record.doneCode = error;
  record.doneSelectionMode = selectionMode;
  editClosed[open->slot] = true;
  OpenEdit closing = std::move(*open);
  open.reset();
  if (error == EDERR_NONE) apply(closing);
}

std::int32_t Modeler::Session::pointCount(EDStateRef state, std::int32_t layers, std::int32_t mode) {
  if (edit(state, "pointCount") == nullptr || !validLayerSet(layers, "pointCount")) return 0;
  if (mode != EDCOUNT_ALL && mode != EDCOUNT_SELECT) {
    misuse("pointCount", "count mode " + std::to_string(mode) + "; 0 (all) or 1 (selected) known");
    return 0;
  }
  if (mode == EDCOUNT_SELECT && settings.selectedPointCount) return *settings.selectedPointCount;
  if (mode == EDCOUNT_ALL && settings.allPointCount) return *settings.allPointCount;
  std::int32_t count = 0;
  for (const mesh::Point& p : object.points)
    if (inLayerSet(p.layer, layers) && (mode == EDCOUNT_ALL || p.selected)) ++count;
  return count;
}

// The scans stop where the callback answers nonzero, or where it closed the edit.
EDError Modeler::Session::pointScan(EDStateRef state, EDPointScanFunc* callback, void* data, std::int32_t layers) {
  if (edit(state, "pointScan") == nullptr || !validLayerSet(layers, "pointScan")) return refusedOperation;
  if (callback == nullptr) {
    misuse("pointScan", "a null callback");
    return refusedOperation;
  }
  std::size_t slot = open->slot;
  EDPointInfo info{};
  for (std::uint32_t index = 0; index < object.points.size(); ++index) {
    if (!inLayerSet(object.points[index].layer, layers)) continue;
    fillPointInfo(info, index);
    if (std::int32_t answer = called(callback, data, &info); answer != 0) {
      misuse("pointScan", "the callback answered " + std::to_string(answer) + "; the scan stopped");
      return answer;
    }
    if (editClosed[slot]) break;
  }
  return EDERR_NONE;
}

EDError Modeler::Session::polyScan(EDStateRef state, EDPolyScanFunc* callback, void* data, std::int32_t layers) {
  if (edit(state, "polyScan") == nullptr || !validLayerSet(layers, "polyScan")) return refusedOperation;
  if (callback == nullptr) {
    misuse("polyScan", "a null callback");
    return refusedOperation;
  }
  std::size_t slot = open->slot;
  std::vector<LWPntID> corners;
  EDPolygonInfo info{};
  const std::vector<mesh::PolygonTable::Run>& runs = object.polygons.runs();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!inLayerSet(runs[r].layer, layers)) continue;
    auto end = std::uint32_t(r + 1 < runs.size() ? runs[r + 1].first : object.polygons.size());
    for (std::uint32_t index = runs[r].first; index < end; ++index) {
      fillPolygonInfo(info, corners, index, runs[r].layer);
      if (std::int32_t answer = called(callback, data, &info); answer != 0) {
        misuse("polyScan", "the callback answered " + std::to_string(answer) + "; the scan stopped");
        return answer;
      }
      if (editClosed[slot]) return EDERR_NONE;
    }
  }
  return EDERR_NONE;
}

EDError Modeler::Session::fastPointScan(EDStateRef state, EDFastPointScanFunc* callback, void* data,
                                        std::int32_t layers, std::int32_t selectedOnly) {
  if (edit(state, "fastPointScan") == nullptr || !validLayerSet(layers, "fastPointScan")) return refusedOperation;
  if (callback == nullptr) {
    misuse("fastPointScan", "a null callback");
    return refusedOperation;
  }
  std::size_t slot = open->slot;
  for (std::uint32_t index = 0; index < object.points.size(); ++index) {
    const mesh::Point& p = object.points[index];
    if (!inLayerSet(p.layer, layers) || (selectedOnly != 0 && !p.selected)) continue;
    if (std::int32_t answer = called(callback, data, pointHandles.handle<LWPntID>(index)); answer != 0) {
      misuse("fastPointScan", "the callback answered " + std::to_string(answer) + "; the scan stopped");
      return answer;
    }
    if (editClosed[slot]) break;
  }
  return EDERR_NONE;
}

namespace {

void poison(EDPointInfo& record) {
  record.pnt = withdrawnPoint;
  record.userData = nullptr;
  record.layer = -1;
  record.flags = 0;
  record.position[0] = record.position[1] = record.position[2] = std::numeric_limits<double>::quiet_NaN();
}

void poison(EDPolygonInfo& record, std::vector<LWPntID>& corners) {
  record.pol = withdrawnPolygon;
  record.userData = nullptr;
  record.layer = -1;
  std::fill(corners.begin(), corners.end(), withdrawnPoint);
}

}  // namespace

const EDPointInfo* Modeler::Session::pointInfo(EDStateRef state, LWPntID handle) {
  if (edit(state, "pointInfo") == nullptr) return nullptr;
  std::optional<std::uint32_t> index = point(handle, "pointInfo");
  if (!index) return nullptr;
  poison(pointRecords[lastPointRecord]);
  lastPointRecord ^= 1;
  fillPointInfo(pointRecords[lastPointRecord], *index);
  return &pointRecords[lastPointRecord];
}

const EDPolygonInfo* Modeler::Session::polyInfo(EDStateRef state, LWPolID handle) {
  if (edit(state, "polyInfo") == nullptr) return nullptr;
  std::optional<std::uint32_t> index = polygon(handle, "polyInfo");
  if (!index) return nullptr;
  poison(polygonRecords[lastPolygonRecord], polygonCorners[lastPolygonRecord]);
  lastPolygonRecord ^= 1;
  fillPolygonInfo(polygonRecords[lastPolygonRecord], polygonCorners[lastPolygonRecord], *index,
                  object.polygons.layer(*index));
  return &polygonRecords[lastPolygonRecord];
}

void Modeler::Session::pointPos(EDStateRef state, LWPntID handle, double position[3]) {
  if (edit(state, "pointPos") == nullptr) return;
  std::optional<std::uint32_t> index = point(handle, "pointPos");
  if (!index) return;
  if (position == nullptr) {
    misuse("pointPos", "a null position");
    return;
  }
  const mesh::Vec3& p = object.points[*index].position;
  position[0] = p.x;
  position[1] = p.y;
  position[2] = p.z;
}

LWVMapID Modeler::Session::pointVSet(EDStateRef state, LWVMapID map, LWID type, const char* name) {
  OpenEdit* e = edit(state, "pointVSet");
  if (e == nullptr) return nullptr;
  e->selectedMap = nullptr;
  if (map != nullptr) {
    if (type != 0 || name != nullptr) misuse("pointVSet", "a map by handle given a type or a name as well");
    std::optional<std::size_t> index = mapHandles.index(map, object.maps.size());
    if (!index) {
      misuse("pointVSet", "a map handle the host never handed out");
      return nullptr;
    }
    e->selectedMap = &object.maps[*index];
    return map;
  }
  if (name == nullptr) {
    misuse("pointVSet", "neither a map handle nor a map name");
    return nullptr;
  }
  std::optional<std::size_t> index = object.maps.indexOf(type, name);
  if (!index || settings.handlelessMaps.contains({type, name})) return nullptr;
  e->selectedMap = &object.maps[*index];
  return mapHandles.handle<LWVMapID>(*index);
}

// With no map selected the host answers 0, and counts it a misuse: a module
// that reads before pointVSet, or after one that answered null, reads nothing.
inline std::int32_t Modeler::Session::pointVGet(EDStateRef state, LWPntID handle, float* values) {
  OpenEdit* e = edit(state, "pointVGet");
  if (e == nullptr) return 0;
  std::optional<std::uint32_t> index = point(handle, "pointVGet");
  if (!index) return 0;
  if (!e->selectedMap) {
    misuse("pointVGet", "no map selected by pointVSet");
    return 0;
  }
  const mesh::VertexMap& map = *e->selectedMap;
  // One look-up of the point's slot for the test and the copy.
  const std::uint32_t slot = map.slotOf(*index);
  if (slot == mesh::VertexMap::noSlot || !map.pointPresentAt(slot)) return 0;
  if (values == nullptr) {
    misuse("pointVGet", "a null value vector");
    return 0;
  }
  map.copyPointSlot(slot, values);
  return 1;
}

std::int32_t Modeler::Session::pointVPGet(EDStateRef state, LWPntID pointHandle, LWPolID polygonHandle,
                                          float* values) {
  OpenEdit* e = edit(state, "pointVPGet");
  if (e == nullptr) return 0;
  std::optional<std::uint32_t> p = point(pointHandle, "pointVPGet");
  std::optional<std::uint32_t> q = polygon(polygonHandle, "pointVPGet");
  if (!p || !q) return 0;
  if (!e->selectedMap) {
    misuse("pointVPGet", "no map selected by pointVSet");
    return 0;
  }
  const mesh::VertexMap& map = *e->selectedMap;
  const std::uint32_t slot = map.slotOf(*p, *q);
  if (slot == mesh::VertexMap::noSlot || !map.polygonPresentAt(slot)) return 0;
  if (values == nullptr) {
    misuse("pointVPGet", "a null value vector");
    return 0;
  }
  map.copyPolygonSlot(slot, values);
  return 1;
}

inline EDError Modeler::Session::pntVMap(EDStateRef state, LWPntID pointHandle, LWID type, const char* name,
                                  std::int32_t dimension, const float* values) {
  OpenEdit* e = edit(state, "pntVMap");
  if (e == nullptr) return refusedOperation;
  std::optional<std::uint32_t> p = point(pointHandle, "pntVMap");
  if (!p) return refusedOperation;
  return queueWrite(*e, "pntVMap", *p, noPolygon, type, name, dimension, values);
}

EDError Modeler::Session::pntVPMap(EDStateRef state, LWPntID pointHandle, LWPolID polygonHandle, LWID type,
                                   const char* name, std::int32_t dimension, const float* values) {
  OpenEdit* e = edit(state, "pntVPMap");
  if (e == nullptr) return refusedOperation;
  std::optional<std::uint32_t> p = point(pointHandle, "pntVPMap");
  std::optional<std::uint32_t> q = polygon(polygonHandle, "pntVPMap");
  if (!p || !q) return refusedOperation;
  std::span<const std::uint32_t> corners = object.polygons.corners(*q);
  if (std::find(corners.begin(), corners.end(), *p) == corners.end()) {
    misuse("pntVPMap", "the point is not a corner of the polygon");
    return refusedOperation;
  }
  return queueWrite(*e, "pntVPMap", *p, *q, type, name, dimension, values);
}

WriteTarget& Modeler::Session::otherTarget(OpenEdit& e, LWID type, const char* name) {
  std::string key = mesh::mapKey(type, name);
  auto [found, added] = e.targetByKey.try_emplace(std::move(key), std::uint32_t(e.targets.size()));
  if (added) {
    WriteTarget& target = e.targets.emplace_back();
    target.type = type;
    target.name = name;
    target.map = object.maps.indexOf(type, name);
    if (target.map) target.dimension = object.maps[*target.map].dimension();
    auto text = texts.find(target.name);
    if (text != texts.end() && text->c_str() == name) target.hostName = name;
  }
  e.lastTarget = found->second;
  return e.targets[found->second];
}

inline EDError Modeler::Session::queueWrite(OpenEdit& e, const char* operation, std::uint32_t p, std::uint32_t q,
                                     LWID type, const char* name, std::int32_t dimension, const float* values) {
  if (name == nullptr) {
    misuse(operation, "a null map name");
    return refusedOperation;
  }
  if (dimension < 0 || dimension > largestDimension) {
    misuse(operation, "the dimension " + std::to_string(dimension));
    return refusedOperation;
  }
  WriteTarget& target = targetOf(e, type, name);
  const std::size_t sequence = e.writeCount++;
  // One thread writes it: a plain store, no locked add, another thread reads it.
  modeler.valuesWritten_.store(modeler.valuesWritten_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const bool removal = values == nullptr;
  if (!removal && target.dimension < 0) target.dimension = dimension;
  if (!removal && target.firstSet == SIZE_MAX) target.firstSet = sequence;
  // A write of another dimension than the map's fills the map's components, zero beyond the given ones.
  ChunkedArray<float>& queued = q == noPolygon ? target.pointValues : target.polygonValues;
  if (!removal) {
    if (dimension >= target.dimension) {
      queued.append(values, std::size_t(target.dimension));
    } else {
      for (std::int32_t d = 0; d < target.dimension; ++d) queued.push_back(d < dimension ? values[d] : 0.0f);
    }
  }
  if (q == noPolygon) {
    ++target.pointWrites;
    target.pointRuns.add(p, removal);
  } else {
    target.polygonPoints.push_back(p);
    target.polygons.push_back(q);
    target.polygonRemovals.push_back(removal);
  }
  if (settings.recordCalls) {
    ValueWrite& recorded = journal.writes.emplace_back();
    recorded.edit = e.record;
    recorded.point = p;
    if (q != noPolygon) recorded.polygon = q;
    recorded.type = type;
    recorded.name = name;
    if (!removal) recorded.values.assign(values, values + dimension);
    recorded.removal = removal;
  }
  return EDERR_NONE;
}

namespace {

// Bit for bit, as memcmp would say, without a call for a value of one to three floats.
bool sameBits(const float* a, const float* b, std::size_t dimension) {
  for (std::size_t d = 0; d < dimension; ++d) {
    std::uint32_t x, y;
    std::memcpy(&x, a + d, sizeof x);
    std::memcpy(&y, b + d, sizeof y);
    if (x != y) return false;
  }
  return true;
}

// The outcome of each value an edit wrote to one map, by the map's slot, and
// what the slot held before the edit's first write to it.
class SlotOutcomes {
 public:
  enum Outcome : std::uint8_t { untouched, wasSet, wasRemoved };

  // Afresh for the writes to one map. slots: how many the map may have when
  // the writes are done. The tables by slot are kept from map to map, and
  // only the entries the last map touched are cleared.
  void begin(int dimension, std::size_t slots, std::size_t writes) {
    for (std::uint32_t slot : touched_) {
      entryOf_[slot] = mesh::VertexMap::noSlot;
      outcomes_[slot] = untouched;
    }
    touched_.clear();
    hadValue_.clear();
    originals_.clear();
    dimension_ = std::size_t(dimension);
    if (slots > entryOf_.size()) {
      entryOf_.resize(slots, mesh::VertexMap::noSlot);
      outcomes_.resize(slots, untouched);
    }
    touched_.reserve(writes);
    hadValue_.reserve(writes);
    originals_.reserve(writes * dimension_);
  }

  // Before a write: the slot the value has now (or noSlot), and what it holds.
  void before(std::uint32_t slot, const float* held) {
    if (slot == mesh::VertexMap::noSlot || seen(slot)) return;
    remember(slot, held);
  }
  // After a write: its slot; a slot made by the write held nothing before.
  void after(std::uint32_t slot, Outcome outcome) {
    if (slot == mesh::VertexMap::noSlot) return;
    if (!seen(slot)) remember(slot, nullptr);
    outcomes_[slot] = outcome;
  }
  bool any() const { return !touched_.empty(); }

  template <typename Now>
  void count(Now now, std::size_t& set, std::size_t& removed, std::size_t& changed, std::size_t& cleared) const {
    for (std::uint32_t slot : touched_) {
      set += outcomes_[slot] == wasSet;
      removed += outcomes_[slot] == wasRemoved;
      const float* after = now(slot);
      const std::size_t entry = entryOf_[slot];
      const bool had = hadValue_[entry] != 0;  // a value of no dimension has no floats to point at
      if (after == nullptr) {
        cleared += had;
      } else if (!had || !sameBits(after, originals_.data() + entry * dimension_, dimension_)) {
        ++changed;
      }
    }
  }

 private:
  bool seen(std::uint32_t slot) const { return slot < entryOf_.size() && entryOf_[slot] != mesh::VertexMap::noSlot; }
  void remember(std::uint32_t slot, const float* held) {
    if (slot >= entryOf_.size()) {
      const std::size_t size = std::max<std::size_t>(slot + 1, entryOf_.size() * 2);
      entryOf_.resize(size, mesh::VertexMap::noSlot);
      outcomes_.resize(size, untouched);
    }
    entryOf_[slot] = std::uint32_t(hadValue_.size());
    hadValue_.push_back(held != nullptr);
    originals_.resize(originals_.size() + dimension_, 0.0f);
    if (held != nullptr) std::copy_n(held, dimension_, originals_.end() - std::ptrdiff_t(dimension_));
    touched_.push_back(slot);
  }

  std::size_t dimension_ = 0;
  std::vector<std::uint32_t> entryOf_;  // by slot
  std::vector<std::uint8_t> outcomes_;  // by slot
  std::vector<std::uint32_t> touched_;  // slots in order of first write
  std::vector<std::uint8_t> hadValue_;  // by entry
  std::vector<float> originals_;        // by entry, dimension floats each
};

// Each point at most once, as a command that writes a map along the scan does.
bool strictlyAscending(const PointRuns& runs) {
  std::uint64_t end = 0;
  bool ascending = true;
  runs.forEach([&](std::uint32_t first, std::uint32_t count, bool) {
    ascending = ascending && first >= end;
    end = std::uint64_t(first) + count;
  });
  return ascending;
}

// Visits every point write in call order: visit(point, removes).
template <typename Visit>
void forEachPointWrite(const WriteTarget& target, Visit&& visit) {
  target.pointRuns.forEach([&](std::uint32_t first, std::uint32_t count, bool removes) {
    for (std::uint32_t point = first, end = first + count; point < end; ++point) visit(point, removes);
  });
}

// The slots of the points a map's writes set that had none, made at once:
// until they are filled the map's index knows none of them.
void addNewPointSlots(mesh::VertexMap& map, const WriteTarget& target, std::size_t newPoints) {
  const auto dimension = std::size_t(std::max(target.dimension, 0));
  float skipped[largestDimension];
  map.addSlots(newPoints, [&](std::uint32_t* points, float* into) {
    ChunkedArray<float>::Reader values(target.pointValues);
    forEachPointWrite(target, [&](std::uint32_t point, bool removes) {
      if (removes) return;
      if (map.slotOf(point) != mesh::VertexMap::noSlot) {
        values.copy(dimension, skipped);
        return;
      }
      *points++ = point;
      values.copy(dimension, into);
      into += dimension;
    });
  });
}

// Writes to distinct points: each write's outcome is its own, with no table
// of what each slot held. The values already in the map are changed in
// place in one pass; the new points get their slots in a second, the map
// grown and indexed once for all of them.
void applyDistinctPointWrites(mesh::VertexMap& map, const WriteTarget& target, MapChange& change) {
  const auto dimension = std::size_t(std::max(target.dimension, 0));
  float written[largestDimension];
  std::size_t freshCount = 0;
  ChunkedArray<float>::Reader values(target.pointValues);
  forEachPointWrite(target, [&](std::uint32_t point, bool removes) {
    const std::uint32_t slot = map.slotOf(point);
    if (removes) {
      if (slot != mesh::VertexMap::noSlot && map.removeAt(slot)) ++change.pointsRemoved, ++change.pointsCleared;
      return;
    }
    values.copy(dimension, written);
    ++change.pointsSet;
    if (slot == mesh::VertexMap::noSlot) {
      ++freshCount, ++change.pointsChanged;
      return;
    }
    const float* held = map.pointSlotValues(slot);
    if (held == nullptr || !sameBits(held, written, dimension)) ++change.pointsChanged;
    map.setAt(slot, written);
  });
  if (freshCount > 0) addNewPointSlots(map, target, freshCount);
}

// Writes that come back to points the map has slots for, as the transfer
// writes a UV map's point values at each corner of a point, and to new
// points each once: a value ends as its last write leaves it, so each
// point's last write is found first and the others are passed over; its
// outcome is the last write's, but a trailing removal counts as one when
// the point held a value before it (from before the edit, or set by an
// earlier write). false, with nothing applied, when a new point is written
// more than once: its slot would come from its first set, and the way of
// writes in any order makes it so.
bool applyLastPointWrites(mesh::VertexMap& map, const WriteTarget& target, MapChange& change) {
  const std::size_t slots = map.pointSlotCount();
  if (target.pointWrites >= std::size_t(UINT32_MAX)) return false;
  // Per slot: 1 + the sequence number of its last write (0: none), and whether any of its writes set it.
  std::vector<std::uint32_t> lastWrite(slots);
  std::vector<std::uint8_t> everSet(slots);
  std::vector<std::uint32_t> freshPoints;
  std::uint32_t sequence = 0;
  forEachPointWrite(target, [&](std::uint32_t point, bool removes) {
    ++sequence;
    const std::uint32_t slot = map.slotOf(point);
    if (slot == mesh::VertexMap::noSlot) {
      freshPoints.push_back(point);
      return;
    }
    lastWrite[slot] = sequence;
    everSet[slot] |= removes ? 0 : 1;
  });
  if (!freshPoints.empty()) {
    std::sort(freshPoints.begin(), freshPoints.end());
    if (std::adjacent_find(freshPoints.begin(), freshPoints.end()) != freshPoints.end()) return false;
  }

  const auto dimension = std::size_t(std::max(target.dimension, 0));
  float written[largestDimension];
  std::size_t freshCount = 0;
  sequence = 0;
  ChunkedArray<float>::Reader values(target.pointValues);
  forEachPointWrite(target, [&](std::uint32_t point, bool removes) {
    ++sequence;
    if (!removes) values.copy(dimension, written);
    const std::uint32_t slot = map.slotOf(point);
    if (slot == mesh::VertexMap::noSlot) {
      if (!removes) ++freshCount, ++change.pointsSet, ++change.pointsChanged;
      return;
    }
    if (lastWrite[slot] != sequence) return;
    if (removes) {
      const bool had = map.removeAt(slot);
      change.pointsRemoved += had || everSet[slot] != 0;
      change.pointsCleared += had;
      return;
    }
    ++change.pointsSet;
    const float* held = map.pointSlotValues(slot);
    if (held == nullptr || !sameBits(held, written, dimension)) ++change.pointsChanged;
    map.setAt(slot, written);
  });
  if (freshCount > 0) addNewPointSlots(map, target, freshCount);
  return true;
}

// Writes to distinct values, each once, as the transfer writes a UV map
// corner by corner: each write's outcome is its own, with no table of what
// each slot held. Each write's slot is looked up once; the values already in
// the map are changed in place, and the new ones get their slots at once.
// false, with nothing applied, when some value is written more than once.
bool applyDistinctPolygonWrites(mesh::VertexMap& map, const WriteTarget& target, MapChange& change) {
  const std::size_t writes = target.polygonPoints.size();
  if (writes == 0) return true;
  std::vector<std::uint32_t> slots(writes);
  std::vector<std::uint64_t> written((map.polygonSlotCount() + 63) / 64);  // a bit per slot
  std::vector<std::uint64_t> freshKeys;
  for (std::size_t w = 0; w < writes; ++w) {
    const std::uint32_t point = target.polygonPoints[w], polygon = target.polygons[w];
    const std::uint32_t slot = map.slotOf(point, polygon);
    slots[w] = slot;
    if (slot == mesh::VertexMap::noSlot) {
      freshKeys.push_back(mesh::VertexMap::polygonKey(point, polygon));
      continue;
    }
    std::uint64_t& word = written[slot / 64];
    const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
    if ((word & bit) != 0) return false;
    word |= bit;
  }
  std::sort(freshKeys.begin(), freshKeys.end());
  if (std::adjacent_find(freshKeys.begin(), freshKeys.end()) != freshKeys.end()) return false;

  const auto dimension = std::size_t(std::max(target.dimension, 0));
  float value[largestDimension];
  std::size_t freshCount = 0;
  ChunkedArray<float>::Reader values(target.polygonValues);
  for (std::size_t w = 0; w < writes; ++w) {
    const std::uint32_t slot = slots[w];
    if (target.polygonRemovals[w]) {
      if (slot != mesh::VertexMap::noSlot && map.removePolygonAt(slot))
        ++change.polygonValuesRemoved, ++change.polygonValuesCleared;
      continue;
    }
    values.copy(dimension, value);
    ++change.polygonValuesSet;
    if (slot == mesh::VertexMap::noSlot) {
      ++freshCount, ++change.polygonValuesChanged;
      continue;
    }
    const float* held = map.polygonSlotValues(slot);
    if (held == nullptr || !sameBits(held, value, dimension)) ++change.polygonValuesChanged;
    map.setPolygonAt(slot, value);
  }
  if (freshCount == 0) return true;
  map.addPolygonSlots(freshCount, [&](std::uint64_t* keys, float* into) {
    ChunkedArray<float>::Reader again(target.polygonValues);
    for (std::size_t w = 0; w < writes; ++w) {
      if (target.polygonRemovals[w]) continue;
      if (slots[w] != mesh::VertexMap::noSlot) {
        again.copy(dimension, value);
        continue;
      }
      *keys++ = mesh::VertexMap::polygonKey(target.polygonPoints[w], target.polygons[w]);
      again.copy(dimension, into);
      into += dimension;
    }
  });
  return true;
}

// Writes in any order, a value perhaps several times: what each slot held
// before the first write is kept, and each counts by what its last write did.
void applyPolygonWritesInAnyOrder(mesh::VertexMap& map, const WriteTarget& target, MapChange& change,
                                  SlotOutcomes& outcomes) {
  float written[largestDimension];
  const float* values = written;
  const auto dimension = std::size_t(std::max(target.dimension, 0));
  outcomes.begin(map.dimension(), map.polygonSlotCount() + target.polygonPoints.size(), target.polygonPoints.size());
  ChunkedArray<float>::Reader queued(target.polygonValues);
  for (std::size_t w = 0; w < target.polygonPoints.size(); ++w) {
    const std::uint32_t point = target.polygonPoints[w], polygon = target.polygons[w];
    std::uint32_t slot = map.slotOf(point, polygon);
    if (slot != mesh::VertexMap::noSlot) outcomes.before(slot, map.polygonSlotValues(slot));
    if (target.polygonRemovals[w]) {
      if (slot != mesh::VertexMap::noSlot && map.removePolygonAt(slot)) outcomes.after(slot, SlotOutcomes::wasRemoved);
    } else {
      queued.copy(dimension, written);
      if (slot == mesh::VertexMap::noSlot)
        slot = map.setPolygonSlot(point, polygon, values);
      else
        map.setPolygonAt(slot, values);
      outcomes.after(slot, SlotOutcomes::wasSet);
    }
  }
  outcomes.count([&](std::uint32_t slot) { return map.polygonSlotValues(slot); }, change.polygonValuesSet,
                 change.polygonValuesRemoved, change.polygonValuesChanged, change.polygonValuesCleared);
}

// A value written several times counts once, by what its last write did; a
// removal that found no value did nothing. points: the object's, which no map
// has more slots for.
void applyWrites(mesh::VertexMap& map, std::size_t points, const WriteTarget& target, MapChange& change,
                 SlotOutcomes& outcomes) {
  // Each write's values, out of the queue's blocks into one place.
  float written[largestDimension];
  const float* values = written;
  const auto dimension = std::size_t(std::max(target.dimension, 0));
  if (strictlyAscending(target.pointRuns)) {
    applyDistinctPointWrites(map, target, change);
  } else if (!applyLastPointWrites(map, target, change)) {
    // A map that has no slot yet (made by this edit, say) gets room for its
    // values at once rather than by doubling; one that has slots may need none.
    if (map.pointSlotCount() == 0) map.reservePoints(std::min(points, target.pointWrites));
    outcomes.begin(map.dimension(), map.pointSlotCount() + target.pointWrites, target.pointWrites);
    ChunkedArray<float>::Reader queued(target.pointValues);
    forEachPointWrite(target, [&](std::uint32_t point, bool removes) {
      std::uint32_t slot = map.slotOf(point);
      if (slot != mesh::VertexMap::noSlot) outcomes.before(slot, map.pointSlotValues(slot));
      if (removes) {
        if (slot != mesh::VertexMap::noSlot && map.removeAt(slot)) outcomes.after(slot, SlotOutcomes::wasRemoved);
        return;
      }
      queued.copy(dimension, written);
      if (slot == mesh::VertexMap::noSlot)
        slot = map.addSlot(point, values);
      else
        map.setAt(slot, values);
      outcomes.after(slot, SlotOutcomes::wasSet);
    });
    outcomes.count([&](std::uint32_t slot) { return map.pointSlotValues(slot); }, change.pointsSet,
                   change.pointsRemoved, change.pointsChanged, change.pointsCleared);
  }
  if (!applyDistinctPolygonWrites(map, target, change)) applyPolygonWritesInAnyOrder(map, target, change, outcomes);
  if (change.pointsSet + change.pointsRemoved + change.polygonValuesSet + change.polygonValuesRemoved > 0)
    map.modified = true;
}

}  // namespace

void Modeler::Session::apply(OpenEdit& e) {
  std::size_t firstChange = journal.changes.size();
  for (const WriteTarget& target : e.targets) journal.changes.push_back({target.type, target.name});
  // New maps are made in the order of their first value, as writes applied one by one would make them.
  std::vector<std::uint32_t> creation;
  for (std::uint32_t t = 0; t < e.targets.size(); ++t)
    if (!e.targets[t].map && e.targets[t].firstSet != SIZE_MAX) creation.push_back(t);
  std::sort(creation.begin(), creation.end(),
            [&](std::uint32_t a, std::uint32_t b) { return e.targets[a].firstSet < e.targets[b].firstSet; });
  for (std::uint32_t t : creation) {
    WriteTarget& target = e.targets[t];
    object.addMap(target.type, target.name, target.dimension);
    target.map = object.maps.size() - 1;
    journal.changes[firstChange + t].created = true;
  }
  // A map with only removals and no values does not exist, and nothing is done to it.
  SlotOutcomes outcomes;
  for (std::size_t t = 0; t < e.targets.size(); ++t)
    if (const WriteTarget& target = e.targets[t]; target.map)
      applyWrites(object.maps[*target.map], object.points.size(), target, journal.changes[firstChange + t], outcomes);
}

}  // namespace modeler
