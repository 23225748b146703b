// The Brackwen command: read the mesh, ask the user, write the chosen maps.
#include "commands/transfer/catalog_choice.h"
#include "commands/transfer/copy_job.h"
#include "commands/transfer/map_catalog.h"
#include "commands/transfer/matching.h"
#include "commands/transfer/point_copy.h"
#include "commands/transfer/point_gathering.h"
#include "commands/transfer/scan_callbacks.h"
#include "commands/transfer/transfer_context.h"
#include "commands/transfer/uv_copy.h"
#include "host/command_calls.h"
#include "host/host_version.h"
#include "host/modeling.h"
#include "host/services.h"
#include "module/activations.h"
#include "module/heap.h"
#include "module/messages.h"

namespace {

// How a run ends, when it ends before the writing edit is kept.
enum Stop {
  goOn,
  outOfMemory,
  noBackgroundLayer,
  emptyBackground,
  nothingInBox,
  noUsedMaps,
  nothingChosen,
  writingEditRefused,
  cancelled,
};

void tell(const LWMessageFuncs* messages, Stop stop) {
  switch (stop) {
    case outOfMemory: messages->error(message::outOfMemory, nullptr); return;
    case noBackgroundLayer: messages->warning(message::noBackgroundLayer, nullptr); return;
    case emptyBackground: messages->warning(message::emptyBackground, nullptr); return;
    case nothingInBox: messages->warning(message::noBackgroundPointNear, nullptr); return;
    case noUsedMaps: messages->warning(message::noUsedMap, nullptr); return;
    case nothingChosen: messages->warning(message::nothingChosen, nullptr); return;
    case writingEditRefused: messages->warning(message::writingEditRefused, nullptr); return;
    case goOn:
    case cancelled: return;
  }
}

Stop fromGathering(GatherStatus status) {
  switch (status) {
    case gatherOk: return goOn;
    case gatherBackgroundEmpty: return emptyBackground;
    case gatherNoBoxPoints: return nothingInBox;
    case gatherOutOfMemory: return outOfMemory;
  }
  return outOfMemory;
}

constexpr int32_t editMode = 1;

struct TransferRun {
  TransferContext context;
  TransferCounts counts;
  RememberedMap remembered[3];  // the state query's kinds 0 to 2: weight, texture, morph
  int build;
};

void closeEdit(TransferContext* context, EDError error) {
  context->edit->done(context->edit->state, error, 0);
  context->edit = nullptr;
}

// The gathering, the remembered maps and the catalog, in the open reading edit.
Stop readMesh(TransferRun* run, const LWStateQueryFuncs* query) {
  TransferContext* context = &run->context;
  TransferCounts* counts = &run->counts;
  Stop stop = fromGathering(countBackgroundPoints(context, counts, run->build));
  if (stop != goOn) return stop;
  countSelectedPoints(context, counts);
  measurePolygons(context, counts);
  if ((stop = fromGathering(gatherIncidence(context, counts))) != goOn) return stop;
  // Tabulated before the points are gathered, so that the lists' memory is theirs to reuse.
  if ((stop = fromGathering(tabulateIncidenceLists(context))) != goOn) return stop;
  if ((stop = fromGathering(gatherSelectedSamples(context, counts, run->build))) != goOn) return stop;
  computeSearchBox(context, counts);
  if ((stop = fromGathering(gatherBoxSamples(context, counts, run->build))) != goOn) return stop;
  if ((stop = fromGathering(buildCandidateList(context, counts))) != goOn) return stop;
  // Before the catalog's first pointVSet, which may change what is current.
  for (int32_t kind = 0; kind < 3; ++kind)
    run->remembered[kind].name = query->vmap(kind, &run->remembered[kind].type);
  const MapSurvey survey = {context->edit, context->objectFuncs, context->pointIds, counts->fgCount + counts->bgCount};
  if (!buildMapCatalog(&context->catalog, survey)) return outOfMemory;
  return goOn;
}

Stop askUser(GlobalFunc* global, TransferRun* run) {
  MapCatalog* catalog = &run->context.catalog;
  const MapGroup* groups = catalog->groups;
  if (groups[weightGroup].count == 0 && groups[morphGroup].count == 0 && groups[uvGroup].count == 0)
    return noUsedMaps;
  if (!allocateChosenArrays(catalog)) return outOfMemory;
  switch (chooseCatalogMaps(global, catalog, run->build)) {
    case 1: return goOn;
    case -1: return nothingChosen;
    case -2: return outOfMemory;
    default: return cancelled;
  }
}

// Below build 998 the writing edit starts with four scans that visit every
// element and do nothing; from 998 on there are none.
void runIdleScans(const MeshEditOp* edit) {
  edit->polyScan(edit->state, ignoreElement, nullptr, OPLYR_FG);
  edit->polyScan(edit->state, ignoreElement, nullptr, OPLYR_BG);
  edit->pointScan(edit->state, ignoreElement, nullptr, OPLYR_FG);
  edit->pointScan(edit->state, ignoreElement, nullptr, OPLYR_BG);
}

// The copy stage: the weight group, the morph group, the UV group, each as
// far as catalogFlags says it was chosen. False when the UV copy could not get
// its scratch memory; the edit then holds part of the writes.
bool copyChosenGroups(CopyJob* job, const MapCatalog* catalog) {
  const int32_t flags = catalog->catalogFlags;
  if ((flags & catalogWeightChosen) != 0) copyWeightGroup(job, catalog);
  if ((flags & catalogMorphChosen) != 0) copyMorphGroup(job, catalog);
  return (flags & catalogUvChosen) == 0 || copyUvGroup(job, catalog);
}

// Matching and the copy stage, in the open writing edit.
Stop writeMaps(TransferRun* run) {
  TransferContext* context = &run->context;
  if (!hasFastScans(run->build)) runIdleScans(context->edit);
  const int32_t fgCount = run->counts.fgCount;
  const size_t points = static_cast<size_t>(fgCount > 0 ? fgCount : 0);
  // Only the UV copy reads the incidence lists: without it they go before the matching's memory comes.
  const bool uvCopy = uvCopyWanted(&context->catalog);
  if (!uvCopy) releaseIncidence(context);
  int32_t* partners = heapArray<int32_t>(points + 1);
  uint8_t* sole = heapArray<uint8_t>(points + 1);
  if (partners == nullptr || sole == nullptr || !matchPoints(context, fgCount, run->counts.bgCount, partners, sole)) {
    heapRelease(sole);
    heapRelease(partners);
    return outOfMemory;
  }
  releaseBackgroundSamples(context);
  LWPntID* selected = keepSelectedIdentifiers(context, fgCount);
  if (selected == nullptr) {
    heapRelease(sole);
    heapRelease(partners);
    return outOfMemory;
  }
  CopyJob job = {};
  job.edit = context->edit;
  job.fgIds = selected;
  job.matches = context->pointIds;
  job.soleMatches = sole;
  job.fgCount = run->counts.fgCount;
  job.fgMaxPolySize = context->fgMaxPolySize;
  // The UV copy's share of the incidence lists is taken now, and the lists
  // go before the writes start to fill the host's memory.
  UvLists uvLists = {};
  bool prepared = !uvCopy ||
                  prepareUvLists(&job, &context->fgTable, &context->bgTable, &uvLists);
  job.uvLists = &uvLists;
  releaseIncidence(context);
  prepared = prepared && prepareCopyScratch(&job, partners, run->counts.bgCount);
  heapRelease(partners);
  const bool copied = prepared && copyChosenGroups(&job, &context->catalog);
  releaseCopyScratch(&job);
  releaseUvLists(&uvLists);
  heapRelease(selected);
  heapRelease(sole);
  // Before the edit closes: keeping it is when the host applies the writes,
  // and wants its memory most.
  releaseGatheredPoints(context);
  return copied ? goOn : outOfMemory;
}

int32_t transfer(GlobalFunc* global, const LWModCommand* command, const LWMessageFuncs* messages,
                 const LWStateQueryFuncs* query, TransferRun* run) {
  TransferContext* context = &run->context;
  const char* layers = query->layerList(OPLYR_BG, nullptr);
  if (layers == nullptr || layers[0] == '\0') {
    tell(messages, noBackgroundLayer);
    return 0;
  }
  if (query->mode(0) != 0) switchToPointMode(global, command);
  context->catalog.catalogFlags = 0;
  run->build = hostBuild(productInfo(global));

  context->edit = command->editBegin(0, 0, editMode);
  if (context->edit == nullptr) return 2;
  Stop stop = readMesh(run, query);
  // Discarded on every path: the reading edit changed nothing, and no edit
  // stays open while the user chooses.
  closeEdit(context, EDERR_DISCARD);
  if (stop == goOn) stop = askUser(global, run);
  if (stop != goOn) {
    tell(messages, stop);
    return 0;
  }

  context->edit = command->editBegin(0, 0, editMode);
  if (context->edit == nullptr) {
    tell(messages, writingEditRefused);
    return 0;
  }
  stop = writeMaps(run);
  if (stop != goOn) {
    closeEdit(context, EDERR_DISCARD);
    tell(messages, stop);
    return 0;
  }
  closeEdit(context, EDERR_NONE);
  reselectMaps(command, run->remembered, 3);
  return 0;
}

}  // namespace

extern "C" int32_t transferActivate(int32_t, GlobalFunc* global, void* local, void*) {
  TransferRun run = {};
  run.context.objectFuncs = findService(global, objectService);
  const auto* messages = findService(global, messageService);
  const auto* query = findService(global, stateQueryService);
  if (messages == nullptr || query == nullptr) return 2;
  if (run.context.objectFuncs == nullptr) return 2;
  const int32_t result = transfer(global, static_cast<const LWModCommand*>(local), messages, query, &run);
  releaseTransferMemory(&run.context);
  return result;
}
