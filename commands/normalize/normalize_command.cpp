// NormalizeWghtMap: a survey edit finds the weight maps in use, the user
// chooses among them, and a writing edit rescales the chosen maps on every
// selected point so that its positive values add up to 1.
#include "commands/normalize/normalize_context.h"
#include "commands/normalize/weight_map_choice.h"
#include "commands/normalize/weight_matrix.h"
#include "commands/normalize/weight_survey.h"
#include "commands/points/chosen_maps.h"
#include "commands/points/point_list.h"
#include "host/command_calls.h"
#include "host/host_version.h"
#include "host/modeling.h"
#include "host/services.h"
#include "module/activations.h"
#include "module/heap.h"
#include "module/messages.h"
#include "module/pointer_array.h"

namespace {

constexpr int32_t surveyEditMode = 0x8001;
constexpr int32_t writingEditMode = 1;

void releaseContext(NormalizeContext* context) {
  heapRelease(context->chosen);
  heapRelease(context->mapNames);
  heapRelease(context->mapIds);
  heapRelease(context->points.ids);
  context->chosen = nullptr;
  context->mapNames = nullptr;
  context->mapIds = nullptr;
  context->points.ids = nullptr;
}

void closeEdit(NormalizeContext* context, EDError code) {
  context->edit->done(context->edit->state, code, 0);
  context->edit = nullptr;
}

// The writing edit is open. Reads, normalizes and writes the chosen maps on
// the selected points, then closes the edit: with 0 after the writes, with 4
// when the value matrix cannot be made.
void normalizeSelectedPoints(NormalizeContext* context, const LWMessageFuncs* messages, bool fastScans) {
  gatherSelectedPoints(context->edit, &context->points, fastScans);
  context->points.ids[context->points.count] = nullptr;

  WeightEntry* entries = heapArray<WeightEntry>(static_cast<size_t>(context->chosenCount) *
                                                static_cast<size_t>(context->points.count));
  if (entries == nullptr) {
    messages->error(message::outOfMemory, nullptr);
    closeEdit(context, EDERR_DISCARD);
    return;
  }
  const WeightMatrix matrix = chosenWeightMatrix(context, entries);
  fillWeightMatrix(matrix);
  normalizeWeightMatrix(matrix);
  writeWeightMatrix(matrix);
  heapRelease(entries);
  closeEdit(context, EDERR_NONE);
}

}  // namespace

extern "C" int32_t NormalizeWghtMap(int32_t, GlobalFunc* global, void* local, void*) {
  const auto* objectFuncs = findService(global, objectService);
  const auto* messages = findService(global, messageService);
  const auto* stateQuery = findService(global, stateQueryService);
  if (messages == nullptr || stateQuery == nullptr || objectFuncs == nullptr) return 2;
  const auto* command = static_cast<const LWModCommand*>(local);

  NormalizeContext context = {};
  context.objectFuncs = objectFuncs;
  context.mapCount = objectFuncs->numVMaps(LWVMAP_WGHT);
  if (context.mapCount <= 1) {
    messages->warning(message::tooFewWeightMaps, nullptr);
    return 0;
  }

  context.edit = command->editBegin(0, 0, surveyEditMode);
  if (context.edit == nullptr) return 2;
  int32_t total = context.edit->pointCount(context.edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  RememberedMap current = {};
  current.name = stateQuery->vmap(LWSQ_VMAP_WEIGHT, &current.type);

  context.points = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  if (context.points.ids != nullptr) context.mapIds = allocPointerArrayOf<LWVMapID>(context.mapCount);
  if (context.mapIds != nullptr) context.mapNames = allocPointerArrayOf<const char*>(context.mapCount);
  if (context.mapNames == nullptr) {
    closeEdit(&context, EDERR_DISCARD);
    messages->error(message::outOfMemory, nullptr);
    releaseContext(&context);
    return 0;
  }

  const int build = hostBuild(productInfo(global));
  const bool fastScans = hasFastScans(build);
  gatherEveryPoint(context.edit, &context.points, fastScans);
  const int32_t candidates = findCandidateMaps(&context);
  closeEdit(&context, EDERR_DISCARD);
  context.mapCount = candidates;
  if (candidates == 0) {
    messages->warning(message::noUsedMap, nullptr);
    releaseContext(&context);
    return 0;
  }

  context.chosen = heapZeroedArray<int32_t>(static_cast<size_t>(candidates) + 1);
  if (context.chosen == nullptr) {
    messages->error(message::outOfMemory, nullptr);
    releaseContext(&context);
    return 0;
  }

  const int answer = chooseWeightMaps(global, &context, build);
  if (answer != 1) {
    if (answer == -1) messages->warning(message::nothingChosen, nullptr);
    if (answer == -2) messages->error(message::outOfMemory, nullptr);
    releaseContext(&context);
    return 0;
  }

  if (!compactChosenMaps(&context.mapNames, &context.mapIds, context.chosen, context.mapCount, &context.chosenCount)) {
    messages->error(message::outOfMemory, nullptr);
    releaseContext(&context);
    return 0;
  }

  context.edit = command->editBegin(0, 0, writingEditMode);
  if (context.edit == nullptr) {
    // Nothing was written and nothing was left changed, so the current map stays as it is.
    messages->warning(message::writingEditRefused, nullptr);
    releaseContext(&context);
    return 0;
  }
  normalizeSelectedPoints(&context, messages, fastScans);

  if (current.name != nullptr) reselectMaps(command, &current, 1);
  releaseContext(&context);
  return 0;
}
