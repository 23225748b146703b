// BrackwenMirror: the chosen weight, selection, subpatch and morph maps of
// the source side mirrored onto the selected points of the other side, each
// into the map of the flipped name (arm.L onto arm.R).
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "commands/points/map_survey.h"
#include "commands/points/point_list.h"
#include "commands/points/point_matching.h"
#include "commands/tools/flip_names.h"
#include "commands/tools/tool_arguments.h"
#include "commands/tools/tool_services.h"
#include "geometry/coincidence.h"
#include "host/command_calls.h"
#include "host/host_version.h"
#include "module/heap.h"
#include "module/messages.h"
#include "module/pointer_array.h"
#include "module/tools_activations.h"
#include "panels/panel_titles.h"
#include "panels/transfer_panel.h"

namespace {

// The text the panel shows for the object's first subpatch weight map, as the transfer's panel does.
constexpr const char* subpatchEntryText = "SubPatch Weight";
// Larger than any map dimension a host is known to use.
constexpr int32_t valueCapacity = 16;

enum MirrorTab { weightListTab = 0, morphListTab = 1, mirrorTabCount = 2 };

// The candidates of each tab: the weight tab the first subpatch weight map,
// the weight maps and the selection sets; the morph tab the relative and the
// absolute morphs. Names are the maps' own (the panel is shown the subpatch
// entry's text in its place).
struct MirrorRun {
  MeshEditOp* edit;
  PointList points;
  const char** names[mirrorTabCount];
  LWVMapID* ids[mirrorTabCount];
  int32_t counts[mirrorTabCount];
  int32_t* chosen;  // both tabs' flags, the weight tab's counts + 1 first
  int32_t subpatchCount, weightPlainCount, morfCount;
};

void releaseRun(MirrorRun* run) {
  heapRelease(run->chosen);
  for (int tab = 0; tab < mirrorTabCount; ++tab) {
    heapRelease(run->names[tab]);
    heapRelease(run->ids[tab]);
  }
  heapRelease(run->points.ids);
  *run = {};
}

int32_t mapsOfType(const LWObjectFuncs* objectFuncs, LWID type) {
  const int32_t count = objectFuncs->numVMaps(type);
  return count > 0 ? count : 0;
}

// The type of a tab's entry, by where it lies.
LWID typeOfEntry(const MirrorRun& run, int tab, int32_t entry) {
  if (tab == weightListTab) {
    if (entry < run.subpatchCount) return LWVMAP_MNVW;
    return entry < run.weightPlainCount ? LWVMAP_WGHT : LWVMAP_PICK;
  }
  return entry < run.morfCount ? LWVMAP_MORF : LWVMAP_SPOT;
}

int32_t dimensionOf(LWID type) {
  if (type == LWVMAP_PICK) return 0;
  return type == LWVMAP_MORF || type == LWVMAP_SPOT ? 3 : 1;
}

// The selected points of the other side and their partners on the source side.
struct MirrorPairs {
  LWPntID* targets;
  LWPntID* partners;
  int32_t count;
};

struct MirrorBuffers {
  PointList every;
  geometry::Position* sources;  // the places of the source side's points, in scan order
  int32_t* sourceSide;          // per source place: its point's index in every
  geometry::Position* places;   // per selected point of the other side: its mirrored place
  int32_t* placeOf;             // per mirrored place: its point's index in the selection
  int32_t* partners;            // per mirrored place: the source place that coincides with it first, or -1
  MirrorPairs pairs;
  float* values;        // valueCapacity per pair: the partner's value
  int32_t* held;        // per pair: the partner has a value; then the target has one in the flipped map
  char* flippedName;
};

void releaseBuffers(MirrorBuffers* buffers) {
  heapRelease(buffers->flippedName);
  heapRelease(buffers->held);
  heapRelease(buffers->values);
  heapRelease(buffers->pairs.partners);
  heapRelease(buffers->pairs.targets);
  heapRelease(buffers->partners);
  heapRelease(buffers->placeOf);
  heapRelease(buffers->places);
  heapRelease(buffers->sourceSide);
  heapRelease(buffers->sources);
  heapRelease(buffers->every.ids);
  *buffers = {};
}

void readPosition(const MeshEditOp* edit, bool fastScans, LWPntID point, double* position) {
  if (fastScans) {
    edit->pointPos(edit->state, point, position);
    return;
  }
  const EDPointInfo* info = edit->pointInfo(edit->state, point);
  for (int axis = 0; axis < 3; ++axis) position[axis] = info != nullptr ? info->position[axis] : 0.0;
}

// Every foreground point with its place, the source side's places, the
// mirrored places of the selected points of the other side, and the pairs
// by place (commands/points/point_matching.h). False when memory is short.
bool pairSelectedPoints(const MeshEditOp* edit, bool fastScans, const PointList& selected,
                        const MirrorSettings& side, MirrorBuffers* buffers) {
  int32_t total = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  buffers->every = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  if (buffers->every.ids == nullptr) return false;
  gatherEveryPoint(edit, &buffers->every, fastScans);
  const int32_t count = buffers->every.count;
  buffers->sources = heapArray<geometry::Position>(static_cast<size_t>(count));
  buffers->sourceSide = heapArray<int32_t>(static_cast<size_t>(count));
  if (buffers->sources == nullptr || buffers->sourceSide == nullptr) return false;
  int32_t sourceCount = 0;
  for (int32_t k = 0; k < count; ++k) {
    double position[3] = {NAN, NAN, NAN};  // a place the host does not write lies on no side
    readPosition(edit, fastScans, buffers->every.ids[k], position);
    if (!(side.sign * position[side.axis] > geometry::matchTolerance)) continue;
    buffers->sources[sourceCount] = {position[0], position[1], position[2]};
    buffers->sourceSide[sourceCount++] = k;
  }

  const size_t selectedCount = static_cast<size_t>(selected.count);
  buffers->places = heapArray<geometry::Position>(selectedCount);
  buffers->placeOf = heapArray<int32_t>(selectedCount);
  buffers->partners = heapArray<int32_t>(selectedCount);
  buffers->pairs.targets = heapArray<LWPntID>(selectedCount);
  buffers->pairs.partners = heapArray<LWPntID>(selectedCount);
  if (buffers->places == nullptr || buffers->placeOf == nullptr || buffers->partners == nullptr ||
      buffers->pairs.targets == nullptr || buffers->pairs.partners == nullptr)
    return false;
  int32_t placeCount = 0;
  for (int32_t k = 0; k < selected.count; ++k) {
    double place[3] = {NAN, NAN, NAN};
    readPosition(edit, fastScans, selected.ids[k], place);
    // Centre points and the source side stay as they are.
    if (!(side.sign * place[side.axis] < -geometry::matchTolerance)) continue;
    place[side.axis] = -place[side.axis];
    buffers->places[placeCount] = {place[0], place[1], place[2]};
    buffers->placeOf[placeCount++] = k;
  }
  if (!pairByPlace(buffers->places, placeCount, buffers->sources, sourceCount, buffers->partners)) return false;
  for (int32_t m = 0; m < placeCount; ++m) {
    if (buffers->partners[m] < 0) continue;
    buffers->pairs.targets[buffers->pairs.count] = selected.ids[buffers->placeOf[m]];
    buffers->pairs.partners[buffers->pairs.count] = buffers->every.ids[buffers->sourceSide[buffers->partners[m]]];
    ++buffers->pairs.count;
  }
  return true;
}

// Mirrors one chosen map onto the targets, into the map of its flipped name.
void mirrorMap(const MeshEditOp* edit, const MirrorBuffers& buffers, LWVMapID id, LWID type, const char* name,
               const MirrorSettings& side) {
  const MirrorPairs& pairs = buffers.pairs;
  const int32_t dimension = dimensionOf(type);
  edit->pointVSet(edit->state, id, 0, nullptr);
  for (int32_t i = 0; i < pairs.count; ++i) {
    float* values = buffers.values + static_cast<size_t>(i) * valueCapacity;
    buffers.held[i] = edit->pointVGet(edit->state, pairs.partners[i], values) != 0 ? 1 : 0;
    // A morph's offset or position turns with the mirror.
    if (dimension == 3) values[side.axis] = -values[side.axis];
  }
  flipSideName(name, buffers.flippedName);
  // A partner without a value takes the target's away, where it has one: a map that is not there holds none.
  const bool flippedExists = edit->pointVSet(edit->state, nullptr, type, buffers.flippedName) != nullptr;
  float scratch[valueCapacity];
  for (int32_t i = 0; i < pairs.count; ++i) {
    if (buffers.held[i] != 0) continue;
    buffers.held[i] = flippedExists && edit->pointVGet(edit->state, pairs.targets[i], scratch) != 0 ? -1 : 0;
  }
  for (int32_t i = 0; i < pairs.count; ++i) {
    if (buffers.held[i] == 0) continue;
    const float* values = buffers.held[i] > 0 ? buffers.values + static_cast<size_t>(i) * valueCapacity : nullptr;
    edit->pntVMap(edit->state, pairs.targets[i], type, buffers.flippedName, dimension, values);
  }
}

int32_t* chosenOf(const MirrorRun& run, int tab) { return tab == weightListTab ? run.chosen : run.chosen + run.counts[0] + 1; }

// The chosen maps of both tabs, in the panel's order. False when memory is short, before anything is written.
bool writeMirror(const MirrorRun& run, bool fastScans, const MirrorSettings& side) {
  MirrorBuffers buffers = {};
  size_t longestName = 0;
  for (int tab = 0; tab < mirrorTabCount; ++tab)
    for (int32_t i = 0; i < run.counts[tab]; ++i)
      if (chosenOf(run, tab)[i] != 0 && strlen(run.names[tab][i]) > longestName) longestName = strlen(run.names[tab][i]);
  bool ready = pairSelectedPoints(run.edit, fastScans, run.points, side, &buffers);
  if (ready) {
    buffers.values = heapArray<float>(static_cast<size_t>(buffers.pairs.count) * valueCapacity);
    buffers.held = heapArray<int32_t>(static_cast<size_t>(buffers.pairs.count));
    buffers.flippedName = heapArray<char>(flippedNameCapacity(longestName));
    ready = buffers.values != nullptr && buffers.held != nullptr && buffers.flippedName != nullptr;
  }
  if (ready) {
    for (int tab = 0; tab < mirrorTabCount; ++tab)
      for (int32_t i = 0; i < run.counts[tab]; ++i)
        if (chosenOf(run, tab)[i] != 0)
          mirrorMap(run.edit, buffers, run.ids[tab][i], typeOfEntry(run, tab, i), run.names[tab][i], side);
  }
  releaseBuffers(&buffers);
  return ready;
}

// The survey edit is open: lists each tab's candidates. False when memory is short.
bool surveyMaps(MirrorRun* run, const LWObjectFuncs* objectFuncs) {
  const int32_t weights = mapsOfType(objectFuncs, LWVMAP_WGHT), picks = mapsOfType(objectFuncs, LWVMAP_PICK);
  const int32_t morfs = mapsOfType(objectFuncs, LWVMAP_MORF), spots = mapsOfType(objectFuncs, LWVMAP_SPOT);
  const int64_t capacities[mirrorTabCount] = {int64_t{1} + weights + picks, int64_t{morfs} + spots};
  for (int tab = 0; tab < mirrorTabCount; ++tab) {
    if (capacities[tab] > INT32_MAX) return false;
    run->names[tab] = allocPointerArrayOf<const char*>(static_cast<int32_t>(capacities[tab]));
    run->ids[tab] = allocPointerArrayOf<LWVMapID>(static_cast<int32_t>(capacities[tab]));
    if (run->names[tab] == nullptr || run->ids[tab] == nullptr) return false;
  }
  const MapSurvey survey = {run->edit, objectFuncs, run->points.ids, run->points.count};
  const char** names = run->names[weightListTab];
  LWVMapID* ids = run->ids[weightListTab];
  // The first subpatch weight map alone, as the transfer lists it.
  run->subpatchCount = collectUsedMaps(survey, LWVMAP_MNVW, mapsOfType(objectFuncs, LWVMAP_MNVW) > 0 ? 1 : 0, names, ids, 0);
  run->weightPlainCount = run->subpatchCount + collectUsedMaps(survey, LWVMAP_WGHT, weights, names, ids, run->subpatchCount);
  run->counts[weightListTab] =
      run->weightPlainCount + collectUsedMaps(survey, LWVMAP_PICK, picks, names, ids, run->weightPlainCount);
  names = run->names[morphListTab];
  ids = run->ids[morphListTab];
  run->morfCount = collectUsedMaps(survey, LWVMAP_MORF, morfs, names, ids, 0);
  run->counts[morphListTab] = run->morfCount + collectUsedMaps(survey, LWVMAP_SPOT, spots, names, ids, run->morfCount);
  return true;
}

// The user's choice on the panel: answers as the transfer panel.
int chooseMaps(GlobalFunc* global, MirrorRun* run, int build) {
  TransferMapLists maps = {};
  for (int tab = 0; tab < mirrorTabCount; ++tab) {
    maps.names[tab] = run->names[tab];
    maps.chosen[tab] = chosenOf(*run, tab);
    maps.counts[tab] = run->counts[tab];
  }
  maps.hasBaseEntry = run->subpatchCount;
  maps.weightPlainCount = run->weightPlainCount;
  maps.morfCount = run->morfCount;
  maps.title = mirrorPanelTitle;
  maps.tabCount = mirrorTabCount;
  // The panel shows the subpatch entry by its text; the run keeps the map's own name.
  const char* subpatchName = run->subpatchCount > 0 ? run->names[weightListTab][0] : nullptr;
  if (subpatchName != nullptr) run->names[weightListTab][0] = subpatchEntryText;
  const int answer = runTransferPanel(global, &maps, build);
  if (subpatchName != nullptr) run->names[weightListTab][0] = subpatchName;
  return answer;
}

int32_t runMirror(const ToolServices& services, const MirrorSettings& side) {
  const LWMessageFuncs* messages = services.messages;
  MirrorRun run = {};
  run.edit = services.command->editBegin(0, 0, surveyEditMode);
  if (run.edit == nullptr) return 2;
  int32_t total = run.edit->pointCount(run.edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  RememberedMap current[2] = {};
  current[0].name = services.stateQuery->vmap(LWSQ_VMAP_WEIGHT, &current[0].type);
  current[1].name = services.stateQuery->vmap(LWSQ_VMAP_MORPH, &current[1].type);

  run.points = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  const int build = hostBuild(productInfo(services.global));
  const bool fastScans = hasFastScans(build);
  if (run.points.ids != nullptr) gatherEveryPoint(run.edit, &run.points, fastScans);
  if (run.points.ids == nullptr || !surveyMaps(&run, services.objectFuncs)) {
    closeEdit(&run.edit, EDERR_DISCARD);
    messages->error(message::outOfMemory, nullptr);
    releaseRun(&run);
    return 0;
  }
  closeEdit(&run.edit, EDERR_DISCARD);
  if (run.counts[weightListTab] + run.counts[morphListTab] == 0) {
    messages->warning(message::noUsedMap, nullptr);
    releaseRun(&run);
    return 0;
  }

  run.chosen = heapZeroedArray<int32_t>(static_cast<size_t>(run.counts[0]) + static_cast<size_t>(run.counts[1]) + 2);
  if (run.chosen == nullptr) {
    messages->error(message::outOfMemory, nullptr);
    releaseRun(&run);
    return 0;
  }
  if (!panelAnswered(messages, chooseMaps(services.global, &run, build)) ||
      (run.edit = beginWritingEdit(services)) == nullptr) {
    releaseRun(&run);
    return 0;
  }
  gatherSelectedPoints(run.edit, &run.points, fastScans);
  endWritingEdit(services, &run.edit, writeMirror(run, fastScans, side));
  if (current[0].name != nullptr || current[1].name != nullptr) reselectMaps(services.command, current, 2);
  releaseRun(&run);
  return 0;
}

}  // namespace

extern "C" int32_t BrackwenMirror(int32_t, GlobalFunc* global, void* local, void*) {
  ToolServices services = {};
  if (!findToolServices(global, local, &services)) return 2;
  MirrorSettings side = {};
  if (!readMirrorArgument(services.command->argument, &side)) {
    services.messages->warning(message::badMirrorArgument, nullptr);
    return 0;
  }
  return runMirror(services, side);
}
