#include "modeler/host_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace modeler {
namespace {

constexpr std::string_view meshEditOpMembers[] = {
    "state",      "layerNum",   "done",       "pointCount", "polyCount",   "pointScan",      "polyScan",
    "pointInfo",  "polyInfo",   "polyNormal", "addPoint",   "addFace",     "addCurve",       "addQuad",
    "addTri",     "addPatch",   "remPoint",   "remPoly",    "pntMove",     "polSurf",        "polPnts",
    "polFlag",    "polTag",     "pntVMap",    "addPoly",    "addIPnt",     "initUV",         "pointVSet",
    "pointVGet",  "polyTag",    "pntSelect",  "polSelect",  "pointVPGet",  "pointVEval",     "pntVPMap",
    "edgeCount",  "edgeScan",   "edgeInfo",   "edgeSelect", "edgePolys",   "edgePoint1",     "edgePoint2",
    "edgeFromPoints", "edgeFlip", "pointPos", "pointEdges", "polyType",    "polyPoints",     "pointFlags",
    "edgeFlags",  "polyFlags",  "pointData",  "edgeData",   "polyData",    "fastPointScan",  "fastEdgeScan",
    "fastPolyScan"};
constexpr std::string_view modCommandMembers[] = {"data",      "argument", "lookup",         "execute",
                                                  "editBegin", "evaluate", "undoGroupBegin", "undoGroupEnd"};
constexpr std::string_view messageFuncsMembers[] = {"info", "error", "warning"};
constexpr std::string_view stateQueryMembers[] = {"numLayers", "layerMask", "surface", "bbox",
                                                  "layerList", "object",    "mode",    "vmap"};
constexpr std::string_view objectFuncsMembers[] = {"numObjects", "filename", "maxLayers", "layerExists", "pivotPoint",
                                                   "layerMesh",  "numVMaps", "vmapName",  "vmapDim",     "vmapType",
                                                   "layerName",  "layerVis", "userName",  "refName"};
constexpr std::string_view panelFuncsMembers[] = {"create", "destroy",     "open",      "handle",    "draw",
                                                  "close",  "get",         "set",       "addControl", "nextControl",
                                                  "drawFuncs", "user_data", "globalFun"};
// The drawing record is the toolkit's own business; its slots are only numbered.
constexpr std::size_t drawFuncsSlots = 16;

static_assert(std::size(meshEditOpMembers) == 57, "MeshEditOp is 456 bytes through fastPolyScan");
static_assert(std::size(objectFuncsMembers) == 14, "LWObjectFuncs is 112 bytes through refName");
static_assert(std::size(panelFuncsMembers) == 13, "LWPanelFuncs is 104 bytes through globalFun");

struct RecordTable {
  std::string_view name;
  const std::string_view* members;
  std::size_t count;
};

RecordTable tableOf(HostRecord record) {
  switch (record) {
    case HostRecord::meshEditOp: return {"MeshEditOp", meshEditOpMembers, std::size(meshEditOpMembers)};
    case HostRecord::modCommand: return {"LWModCommand", modCommandMembers, std::size(modCommandMembers)};
    case HostRecord::messageFuncs: return {"LWMessageFuncs", messageFuncsMembers, std::size(messageFuncsMembers)};
    case HostRecord::stateQueryFuncs: return {"LWStateQueryFuncs", stateQueryMembers, std::size(stateQueryMembers)};
    case HostRecord::objectFuncs: return {"LWObjectFuncs", objectFuncsMembers, std::size(objectFuncsMembers)};
    case HostRecord::panelFuncs: return {"LWPanelFuncs", panelFuncsMembers, std::size(panelFuncsMembers)};
    case HostRecord::drawFuncs: return {"LWPanelFuncs.drawFuncs", nullptr, drawFuncsSlots};
  }
  return {"?", nullptr, 0};
}

constexpr std::size_t recordKinds = 7;
constexpr std::size_t mostSlots = 57;

// Each record kind reports its traps through the Modeler part that serves it.
thread_local TrapReport trapReports[recordKinds] = {};

template <HostRecord Record, std::size_t Slot>
std::intptr_t trap() {
  if (TrapReport report = trapReports[std::size_t(Record)]) report(Record, Slot);
  return 0;
}

template <HostRecord Record, std::size_t... Slots>
std::array<HostSlot, mostSlots> trapsOf(std::index_sequence<Slots...>) {
  return {reinterpret_cast<HostSlot>(&trap<Record, Slots>)...};
}

template <HostRecord Record>
const std::array<HostSlot, mostSlots>& trapsOf() {
  static const std::array<HostSlot, mostSlots> traps = trapsOf<Record>(std::make_index_sequence<mostSlots>());
  return traps;
}

}  // namespace

std::string_view recordName(HostRecord record) { return tableOf(record).name; }

std::string_view memberName(HostRecord record, std::size_t slot) {
  RecordTable table = tableOf(record);
  if (table.members == nullptr || slot >= table.count) return {};
  return table.members[slot];
}

std::string memberText(HostRecord record, std::size_t slot) {
  std::string_view member = memberName(record, slot);
  std::string text(recordName(record));
  return member.empty() ? text + "[" + std::to_string(slot) + "]" : text + "." + std::string(member);
}

void setTrapReport(HostRecord record, TrapReport report) { trapReports[std::size_t(record)] = report; }

HostSlot trapFor(HostRecord record, std::size_t slot) {
  if (slot >= mostSlots) return nullptr;
  switch (record) {
    case HostRecord::meshEditOp: return trapsOf<HostRecord::meshEditOp>()[slot];
    case HostRecord::modCommand: return trapsOf<HostRecord::modCommand>()[slot];
    case HostRecord::messageFuncs: return trapsOf<HostRecord::messageFuncs>()[slot];
    case HostRecord::stateQueryFuncs: return trapsOf<HostRecord::stateQueryFuncs>()[slot];
    case HostRecord::objectFuncs: return trapsOf<HostRecord::objectFuncs>()[slot];
    case HostRecord::panelFuncs: return trapsOf<HostRecord::panelFuncs>()[slot];
    case HostRecord::drawFuncs: return trapsOf<HostRecord::drawFuncs>()[slot];
  }
  return nullptr;
}

void fillTraps(void* record, std::size_t size, HostRecord which, std::size_t dataSlots,
               std::initializer_list<std::size_t> moreDataSlots) {
  auto* bytes = static_cast<unsigned char*>(record);
  for (std::size_t slot = dataSlots; slot < size / slotBytes; ++slot) {
    bool data = false;
    for (std::size_t other : moreDataSlots) data = data || other == slot;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + slot * slotBytes, slotBytes);
    if (data || word != 0) continue;
    HostSlot trapSlot = trapFor(which, slot);
    std::memcpy(bytes + slot * slotBytes, &trapSlot, slotBytes);
  }
}

std::optional<std::size_t> firstWrittenSlot(const void* served, const void* pristine, std::size_t size) {
  const auto* a = static_cast<const unsigned char*>(served);
  const auto* b = static_cast<const unsigned char*>(pristine);
  for (std::size_t slot = 0; slot * slotBytes < size; ++slot)
    if (std::memcmp(a + slot * slotBytes, b + slot * slotBytes, std::min(slotBytes, size - slot * slotBytes)) != 0)
      return slot;
  return std::nullopt;
}

}  // namespace modeler
