// One activation as the emulated Modeler serves it. Internal to modeler/.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/modeling.h"
#include "modeler/call_clock.h"
#include "modeler/chunked_array.h"
#include "modeler/handles.h"
#include "modeler/modeler.h"

namespace modeler {

inline constexpr std::uint32_t noPolygon = UINT32_MAX;

// Point writes as runs of one kind over consecutive points: per run its
// first point, and a byte of its count and whether it removes; the points
// first .. first + count - 1 are each set (their values next in the queue)
// or each removed. A command writes a map point after point, so a run
// stands for many writes; one that stands for one costs the point and a byte.
struct PointRuns {
  static constexpr std::uint8_t removalBit = 0x80, longest = 0x7f;
  ChunkedArray<std::uint32_t> firsts;
  ChunkedArray<std::uint8_t> counts;  // the count, with removalBit for removals

  std::size_t size() const { return firsts.size(); }
  // A write at the last run's next point, of its kind, lengthens it.
  void add(std::uint32_t point, bool removal) {
    const std::uint8_t kind = removal ? removalBit : 0;
    if (!counts.empty()) {
      std::uint8_t& last = counts.back();
      if ((last & removalBit) == kind && (last & longest) != longest && point - firsts.back() == std::uint32_t(last & longest)) {
        ++last;
        return;
      }
    }
    firsts.push_back(point);
    counts.push_back(std::uint8_t(kind | 1));
  }
  // Visits every run in order: visit(first, count, removes).
  template <typename Visit>
  void forEach(Visit&& visit) const {
    ChunkedArray<std::uint32_t>::Reader first(firsts);
    ChunkedArray<std::uint8_t>::Reader count(counts);
    for (std::size_t r = 0; r < size(); ++r) {
      const std::uint32_t from = first.next();
      const std::uint8_t byte = count.next();
      visit(from, std::uint32_t(byte & longest), (byte & removalBit) != 0);
    }
  }
};

// The writes of the open edit to one map, known by type and name, kept in
// call order and applied when the edit is kept. The map is resolved once, at
// the first write; every value is held at the map's dimension.
struct WriteTarget {
  mesh::TypeCode type = 0;
  std::string name;
  const char* hostName = nullptr;  // the host's own text of the name, when the writes give it
  std::optional<std::size_t> map;  // index into mesh::Object::maps when the map exists
  std::int32_t dimension = -1;     // the map's, or of the first write that sets a value; -1 before
  std::size_t firstSet = SIZE_MAX;  // the edit's sequence number of the first write that sets a value
  // Point values: the writes as runs, and the values of each set, in order.
  PointRuns pointRuns;
  ChunkedArray<float> pointValues;
  std::size_t pointWrites = 0;
  // Per-polygon values: per write the point, the polygon and whether it removes; values likewise.
  ChunkedArray<std::uint32_t> polygonPoints, polygons;
  ChunkedArray<std::uint8_t> polygonRemovals;
  ChunkedArray<float> polygonValues;
};

struct OpenEdit {
  std::size_t record;  // index into Journal::edits
  std::size_t slot;    // index into Session::editOps
  EDStateRef state;    // its handle, which every operation of the edit names
  const mesh::VertexMap* selectedMap = nullptr;  // for pointVGet and pointVPGet; maps stay put while an edit is open
  std::vector<WriteTarget> targets;        // in the order of their first write
  std::unordered_map<std::string, std::uint32_t> targetByKey;  // type letters + name
  std::uint32_t lastTarget = UINT32_MAX;  // a run of writes to one map resolves it once
  std::size_t writeCount = 0;
};

struct Modeler::Session {
  Session(Modeler& modeler, const char* argument);

  Modeler& modeler;
  mesh::Object& object;
  HostSettings& settings;
  Journal& journal;

  // The records handed to the module, and what they held, to see writes to them.
  LWModCommand command{};
  LWMessageFuncs messages{};
  LWStateQueryFuncs stateQuery{};
  LWObjectFuncs objectFuncs{};
  LWModCommand pristineCommand{};
  LWMessageFuncs pristineMessages{};
  LWStateQueryFuncs pristineStateQuery{};
  LWObjectFuncs pristineObjectFuncs{};
  MeshEditOp pristineEdit{};  // every edit record but its state

  std::deque<MeshEditOp> editOps;  // one per edit that opened; addresses stay put
  std::vector<bool> editClosed;    // parallel to editOps
  std::optional<OpenEdit> open;
  int editBegins = 0;

  std::vector<std::string> commandNames;    // command code = codeBase + codeStep * index
  std::unordered_set<std::string> texts;    // every text handed out; valid for the activation

  // pointInfo's and polyInfo's answers. Each call fills one record of its kind
  // and poisons the one it answered before, which is no longer valid: a module
  // that reads it then passes back identifiers the host recognises as stale.
  EDPointInfo pointRecords[2]{};
  EDPolygonInfo polygonRecords[2]{};
  std::vector<LWPntID> polygonCorners[2];
  int lastPointRecord = 0, lastPolygonRecord = 0;

  static constexpr LWCommandCode codeBase = 0x2c41, codeStep = 0x65;

  // Set when the activation is timed (HostSettings::timeCalls).
  CallClock* clock = nullptr;

  // The first exception a host operation threw (memory running out, say), kept
  // from the module's C code and rethrown by Modeler::run once the module returns.
  std::exception_ptr hostFailure;

  void call(const char* operation);
  // A callback into the module, on the module's side of the clock.
  template <typename Callback, typename... Arguments>
  std::int32_t called(Callback* callback, Arguments... arguments) {
    ModuleSpan span(clock);
    return callback(arguments...);
  }
  void misuse(std::string_view operation, std::string what);
  const char* keep(std::string_view text);
  void checkRecordsUntouched();
  // The lowest Modeler number of a foreground layer, which the host keeps in its edit record.
  std::int32_t firstForegroundLayerNumber() const;

  // Decoders: report a misuse under the operation's name and answer nothing
  // for what the host never handed out.
  OpenEdit* edit(EDStateRef state, const char* operation);
  OpenEdit* otherEdit(EDStateRef state, const char* operation);  // a state that is not the open edit's
  std::optional<std::uint32_t> point(LWPntID point, const char* operation);
  std::optional<std::uint32_t> polygon(LWPolID polygon, const char* operation);
  std::optional<std::uint32_t> refusedPoint(LWPntID point, const char* operation);
  std::optional<std::uint32_t> refusedPolygon(LWPolID polygon, const char* operation);
  bool inLayerSet(std::uint32_t layer, std::int32_t layers) const;
  bool validLayerSet(std::int32_t layers, const char* operation);

  // GlobalFunc and the services.
  void* global(const char* name, std::int32_t useMode);
  void message(Channel channel, const char* text, const char* secondText);
  const char* layerList(std::int32_t which, const char* objectName);
  std::int32_t mode(std::int32_t setting);
  const char* vmap(std::int32_t kind, LWID* type);
  std::int32_t numVMaps(LWID type);
  const char* vmapName(LWID type, std::int32_t index);

  // The LWModCommand.
  LWCommandCode lookup(void* data, const char* name);
  std::int32_t execute(void* data, LWCommandCode code, std::int32_t count, const DynaValue* arguments,
                       std::int32_t selectionMode, DynaValue* result);
  void applyCommand(const HostCommand& command);
  MeshEditOp* editBegin(std::int32_t pointBuffer, std::int32_t polygonBuffer, std::int32_t selectionMode);

  // The MeshEditOp.
  void done(EDStateRef state, EDError error, std::int32_t selectionMode);
  std::int32_t pointCount(EDStateRef state, std::int32_t layers, std::int32_t mode);
  EDError pointScan(EDStateRef state, EDPointScanFunc* callback, void* data, std::int32_t layers);
  EDError polyScan(EDStateRef state, EDPolyScanFunc* callback, void* data, std::int32_t layers);
  EDError fastPointScan(EDStateRef state, EDFastPointScanFunc* callback, void* data, std::int32_t layers,
                        std::int32_t selectedOnly);
  const EDPointInfo* pointInfo(EDStateRef state, LWPntID point);
  const EDPolygonInfo* polyInfo(EDStateRef state, LWPolID polygon);
  void pointPos(EDStateRef state, LWPntID point, double position[3]);
  LWVMapID pointVSet(EDStateRef state, LWVMapID map, LWID type, const char* name);
  // Inline where mesh_edit.cpp defines them, into the operations the module
  // calls: a command reads and writes millions of values, a call each.
  inline std::int32_t pointVGet(EDStateRef state, LWPntID point, float* values);
  std::int32_t pointVPGet(EDStateRef state, LWPntID point, LWPolID polygon, float* values);
  inline EDError pntVMap(EDStateRef state, LWPntID point, LWID type, const char* name, std::int32_t dimension,
                         const float* values);
  EDError pntVPMap(EDStateRef state, LWPntID point, LWPolID polygon, LWID type, const char* name,
                   std::int32_t dimension, const float* values);

  inline EDError queueWrite(OpenEdit& edit, const char* operation, std::uint32_t point, std::uint32_t polygon,
                            LWID type, const char* name, std::int32_t dimension, const float* values);
  WriteTarget& targetOf(OpenEdit& edit, LWID type, const char* name);  // the last one's, else otherTarget's
  WriteTarget& otherTarget(OpenEdit& edit, LWID type, const char* name);
  void apply(OpenEdit& edit);
  // The layer role of every layer, looked up per run of points or polygons.
  std::vector<mesh::LayerRole> roles;
  // The record fillers below are inline, as the decoders are: each runs once
  // per point or polygon a module reads, and most of their time is the wait
  // for the element's cache line, which calls of their own would lengthen.
  void fillPointInfo(EDPointInfo& info, std::uint32_t index) const;
  // layer: the polygon's, which a scan knows from its run without looking it up per polygon.
  void fillPolygonInfo(EDPolygonInfo& info, std::vector<LWPntID>& corners, std::uint32_t index,
                       std::uint32_t layer) const;
  std::int32_t layerNumber(std::uint32_t layer) const;
};

// The host's answer to an operation it refuses because of the module's misuse.
inline constexpr EDError refusedOperation = 1;

// What a poisoned information record holds in place of identifiers.
inline const LWPntID withdrawnPoint = reinterpret_cast<LWPntID>(std::uintptr_t(0x7769746864726177u));
inline const LWPolID withdrawnPolygon = reinterpret_cast<LWPolID>(std::uintptr_t(0x7769746864726177u));

inline bool Modeler::Session::inLayerSet(std::uint32_t layer, std::int32_t layers) const {
  mesh::LayerRole role = roles[layer];
  return (layers == OPLYR_FG && role == mesh::LayerRole::foreground) ||
         (layers == OPLYR_BG && role == mesh::LayerRole::background);
}

inline std::int32_t Modeler::Session::layerNumber(std::uint32_t layer) const { return object.layers[layer].number + 1; }

inline void Modeler::Session::fillPolygonInfo(EDPolygonInfo& info, std::vector<LWPntID>& corners, std::uint32_t index,
                                              std::uint32_t layer) const {
  std::span<const std::uint32_t> points = object.polygons.corners(index);
  corners.resize(points.size());
  for (std::size_t j = 0; j < points.size(); ++j) corners[j] = pointHandles.handle<LWPntID>(points[j]);
  info = {polygonHandles.handle<LWPolID>(index), nullptr, layerNumber(layer), 0, std::int32_t(corners.size()),
          corners.data()};
}

inline void Modeler::Session::fillPointInfo(EDPointInfo& info, std::uint32_t index) const {
  const mesh::Point& p = object.points[index];
  info.pnt = pointHandles.handle<LWPntID>(index);
  info.userData = nullptr;
  info.layer = layerNumber(p.layer);
  info.flags = p.selected ? EDDF_SELECT : 0;
  info.position[0] = p.position.x;
  info.position[1] = p.position.y;
  info.position[2] = p.position.z;
}

// Every operation decodes its handles, so the decoding is inlined where it
// is called: an answer returned through memory and read back whole would
// wait on its own store each time.
inline std::optional<std::uint32_t> Modeler::Session::point(LWPntID handle, const char* operation) {
  if (handle != withdrawnPoint)
    if (std::optional<std::size_t> index = pointHandles.index(handle, object.points.size())) return std::uint32_t(*index);
  return refusedPoint(handle, operation);
}

inline std::optional<std::uint32_t> Modeler::Session::polygon(LWPolID handle, const char* operation) {
  if (handle != withdrawnPolygon)
    if (std::optional<std::size_t> index = polygonHandles.index(handle, object.polygons.size()))
      return std::uint32_t(*index);
  return refusedPolygon(handle, operation);
}

inline void Modeler::Session::call(const char* operation) {
  if (settings.recordCalls) journal.calls.emplace_back(operation);
}

// The open edit's own state needs no decoding: it is the only edit not closed.
inline OpenEdit* Modeler::Session::edit(EDStateRef state, const char* operation) {
  call(operation);
  if (open && state == open->state) return &*open;
  return otherEdit(state, operation);
}

// A run of writes to one map finds it without a look-up; a text the host
// handed out stays as it is for the activation: the same one names the same map.
inline WriteTarget& Modeler::Session::targetOf(OpenEdit& e, LWID type, const char* name) {
  if (e.lastTarget != UINT32_MAX) {
    WriteTarget& last = e.targets[e.lastTarget];
    if (last.type == type && (name == last.hostName || std::strcmp(last.name.c_str(), name) == 0)) return last;
  }
  return otherTarget(e, type, name);
}

// The way from the host's plain C functions, which carry no data pointer, to
// the session of the activation now running on this thread.
struct ModelerAccess {
  using Session = Modeler::Session;
  // The activation running on this thread, if any. Read by every host call,
  // so defined here, where the calls can have it without a call of its own.
  static inline thread_local Session* running = nullptr;
  static Session* active() { return running; }
  static MeshEditOp meshEditOperations();  // every operation; state unset

  // One host operation for the module, on the running session: refused
  // outside an activation, and when the operation throws, which it must not
  // into the module: the exception is kept for Modeler::run.
  template <typename Result, typename Operation>
  static Result answer(Result refused, Operation&& operation) {
    return answer(HostCall::other, refused, operation);
  }
  template <typename Result, typename Operation>
  static Result answer(HostCall call, Result refused, Operation&& operation) {
    Session* session = active();
    if (session == nullptr) return refused;
    HostSpan span(session->clock, call);
    try {
      return operation(*session);
    } catch (...) {
      if (!session->hostFailure) session->hostFailure = std::current_exception();
      return refused;
    }
  }
  template <typename Operation>
  static void perform(Operation&& operation) {
    perform(HostCall::other, operation);
  }
  template <typename Operation>
  static void perform(HostCall call, Operation&& operation) {
    answer(call, 0, [&](Session& session) {
      operation(session);
      return 0;
    });
  }
};

}  // namespace modeler
