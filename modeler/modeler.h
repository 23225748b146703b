// The emulated Modeler: loads the module file, serves the services it asks
// for over an Object, records every call, and reports the first misuse.
//
// How this host answers where the module's contract leaves it free:
//  - Layer numbers (layerList, the layer of info records) are the Modeler's:
//    the file's layer number + 1.
//  - pointVGet and pointVPGet with no map selected (no pointVSet yet in the
//    edit, or the last one answered null) answer 0, and that is a misuse.
//  - A write whose dimension differs from its map's fills the map's
//    components, zero beyond the given ones; a removal never makes a map.
//  - pntVPMap for a point that is not a corner of the polygon is refused
//    (a misuse). execute while a mesh edit is open is refused (a misuse).
//  - "SELECTVMAP" makes the named map current in its kind (WGHT 0, TXUV 1,
//    MORF and SPOT 2) whether or not the object has it; other types have no
//    current map. "SEL_POINT" "SET"/"CLEAR" "VOLUME" selects or deselects the
//    foreground points in the box; both it and "POINT_MODE" set point mode.
//  - Operations answer 1 (refused) where the module misused them; pointPos
//    answers 1 when it wrote the position.
#pragma once

#include <atomic>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/module_descriptor.h"
#include "mesh/object.h"
#include "modeler/call_clock.h"

namespace modeler {

// A module file opened as the Modeler opens it: dlopen, then _mod_descrip.
class LoadedModule {
 public:
  static LoadedModule open(const std::string& path);  // throws std::runtime_error naming the file
  LoadedModule(LoadedModule&&) noexcept;
  LoadedModule& operator=(LoadedModule&&) noexcept;
  ~LoadedModule();

  const ModuleDescriptor& descriptor() const { return *descriptor_; }
  ActivateFunc* find(std::string_view className, std::string_view serverName) const;  // null if absent
  const std::string& path() const { return path_; }
  void* startupValue() const { return startupValue_; }  // what the start-up entry answered

 private:
  LoadedModule() = default;
  void close() noexcept;  // the shut-down entry, then dlclose
  void* handle_ = nullptr;
  const ModuleDescriptor* descriptor_ = nullptr;
  std::string path_;
  void* startupValue_ = nullptr;
  bool started_ = false;
};

struct HostVersion {
  int build = 2600;
  int major = 11;
  std::uint32_t productInfo() const { return (std::uint32_t(major & 0xf) << 20) | (std::uint32_t(build & 0xfff) << 4); }
};

enum class Channel { info, error, warning };

struct Message {
  Channel channel;
  std::string text;
  bool secondTextWasNull = true;
};

using CommandArgument = std::variant<std::string, mesh::Vec3>;

struct HostCommand {
  std::string name;  // as looked up; "" when execute got a code never handed out
  std::vector<CommandArgument> arguments;
  std::int32_t selectionMode = 0;
  bool resultWasNull = true;
};

struct EditRecord {
  std::int32_t pointBuffer = 0, polygonBuffer = 0, selectionMode = 0;
  bool refused = false;
  std::optional<std::int32_t> doneCode;  // unset while open or never closed
  std::int32_t doneSelectionMode = 0;
};

// What a kept edit did to one map. Written: points and per-polygon values
// counted once each, by what the edit's last write to them did. Changed: the
// values that differ from what the map held before the edit, bit for bit,
// counted as given (new or other bits) or taken away.
struct MapChange {
  mesh::TypeCode type = 0;
  std::string name;
  bool created = false;
  std::size_t pointsSet = 0, pointsRemoved = 0, polygonValuesSet = 0, polygonValuesRemoved = 0;
  std::size_t pointsChanged = 0, pointsCleared = 0, polygonValuesChanged = 0, polygonValuesCleared = 0;
  bool changedAnything() const {
    return pointsChanged + pointsCleared + polygonValuesChanged + polygonValuesCleared > 0;
  }
};

struct Misuse {
  std::string operation;  // the host operation that was misused, e.g. "done"
  std::string what;       // e.g. "called on an edit that is already closed"
};

// The current map of one kind, as the state query reports it.
struct CurrentMap {
  mesh::TypeCode type = 0;
  std::string name;
};

// Which of each service record's names GlobalFunc answers (host/services.h):
// the module's own, as hosts of the 9.x series do, or only the newest, as a
// host that dropped the old names. "Product Info" keeps its name in both.
enum class ServiceNaming { old, newest };

struct HostSettings {
  HostVersion version;
  ServiceNaming serviceNaming = ServiceNaming::old;
  std::set<std::string> withheldServices;  // names GlobalFunc answers null for, in either naming
  std::int32_t selectionMode = 0;          // 0 points; "POINT_MODE" and "SEL_POINT" set it to 0
  std::optional<CurrentMap> currentMaps[3];  // weight, texture (UV), morph
  // The background layer text; unset: derived from the layers' roles (Modeler numbering).
  std::optional<std::string> backgroundLayerText;
  bool noBackgroundLayerList = false;  // layerList answers null for the background, as a host may
  std::set<std::pair<mesh::TypeCode, std::string>> handlelessMaps;  // pointVSet by name answers null for these
  std::set<int> refusedEdits;  // editBegin numbers (1 = first of the activation) answered null
  std::set<std::pair<mesh::TypeCode, int>> unnamedMaps;  // vmapName answers null for these indexes
  bool recordCalls = true;  // Journal::calls and Journal::writes; off for benchmarks on large objects
  bool timeCalls = false;   // Journal::callTimes: the host's time apart from the module's
  // pointCount's answer for the selected points, in place of the true count:
  // a host whose count and scans disagree.
  std::optional<std::int32_t> selectedPointCount;
  // The same for every point of the layer set (count mode 0).
  std::optional<std::int32_t> allPointCount;
};

// One pntVMap or pntVPMap the edit accepted, kept or not.
struct ValueWrite {
  std::size_t edit = 0;    // index into Journal::edits
  std::uint32_t point = 0;  // index into mesh::Object::points
  std::optional<std::uint32_t> polygon;  // index into mesh::Object::polygons, for pntVPMap
  mesh::TypeCode type = 0;
  std::string name;
  std::vector<float> values;  // empty for a removal
  bool removal = false;
};

// Everything one activation did, in order.
struct Journal {
  std::vector<Message> messages;
  std::vector<HostCommand> commands;
  std::vector<EditRecord> edits;
  std::vector<MapChange> changes;  // of every kept edit, in order
  // Every host operation by name, in order ("editBegin", "pointScan", ...); a
  // GlobalFunc call appears as the service name it asked for ("Info Messages 2").
  std::vector<std::string> calls;
  std::vector<ValueWrite> writes;  // in call order
  std::vector<Misuse> misuses;  // every misuse, in order; the first is Modeler::misuse()
  std::int32_t result = 0;      // what the activation returned
  std::optional<CallTimes> callTimes;  // when HostSettings::timeCalls asked for them
};

// The heap of the counted module build: refuse a request, see what is held.
// Blocks still held after a run stay counted until the next run or the end of
// the monitor, which release them.
class HeapMonitor {
 public:
  HeapMonitor() = default;
  HeapMonitor(const HeapMonitor&) = delete;
  HeapMonitor& operator=(const HeapMonitor&) = delete;
  ~HeapMonitor();

  void failRequest(std::size_t k) { failAt_ = k; }  // 1-based; 0 refuses nothing
  std::size_t requests() const { return requests_; }
  std::size_t outstanding() const;
  void reset();  // counts afresh and releases what is held; the refused request stays set
  void* request(std::size_t bytes, bool zeroed);  // null for the refused request
  bool release(void* block);  // false when the block was never handed out (it is left alone)

 private:
  std::size_t failAt_ = 0, requests_ = 0;
  std::set<void*> held_;
  friend class Modeler;
};

class PanelToolkit;  // the emulated "LWPanelServices"; modeler/panel_toolkit.h

class Modeler {
 public:
  explicit Modeler(mesh::Object object = {});
  ~Modeler();
  Modeler(const Modeler&) = delete;
  Modeler& operator=(const Modeler&) = delete;

  mesh::Object& object() { return object_; }
  const mesh::Object& object() const { return object_; }
  HostSettings& settings() { return settings_; }

  // Runs one activation of a "CommandSequence" server; returns its result.
  // The journal and the heap counts start afresh with each run. Throws
  // std::invalid_argument when the server is absent or the object is malformed.
  std::int32_t run(const LoadedModule& module, std::string_view server, const char* argument = "");
  // The same for an activation function at hand.
  std::int32_t run(ActivateFunc* activate, const char* argument = "");

  // Keeps the first misuse; also for the panel toolkit.
  void reportMisuse(std::string operation, std::string what);

  const Journal& journal() const { return journal_; }
  // The values the running activation has written (pntVMap, pntVPMap), so
  // far: safe to ask from another thread while it runs, for a progress line.
  std::uint64_t valuesWritten() const { return valuesWritten_.load(std::memory_order_relaxed); }
  const std::optional<Misuse>& misuse() const { return misuse_; }
  HeapMonitor& heap() { return heap_; }
  PanelToolkit& panels();

 private:
  struct Session;  // the state of one activation: open edit, handles, info records
  mesh::Object object_;
  HostSettings settings_;
  Journal journal_;
  std::atomic<std::uint64_t> valuesWritten_{0};
  std::optional<Misuse> misuse_;
  HeapMonitor heap_;
  std::unique_ptr<PanelToolkit> panels_;
  std::unique_ptr<Session> session_;
  friend struct ModelerAccess;
};

}  // namespace modeler
