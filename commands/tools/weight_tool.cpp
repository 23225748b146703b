/*
 * Runs a weight tool from the map survey to the final write. A survey edit gathers the points and
 * the maps in use and is closed before the panel opens; the user's choice then shrinks the map
 * arrays, and a second edit hands the selected points to the tool's write function. One run struct
 * owns all the arrays, and each early exit after their allocation releases them through
 * releaseRun. Tools that work point by point can write through writeByPointRule, which applies
 * their rule to a matrix of entries.
 */
#include "commands/tools/weight_tool.h"

#include "commands/points/chosen_maps.h"
#include "commands/points/map_survey.h"
#include "host/command_calls.h"
#include "host/host_version.h"
#include "module/heap.h"
#include "module/messages.h"
#include "module/pointer_array.h"
#include "panels/normalize_panel.h"

namespace {

struct WeightToolRun {
  MeshEditOp* edit;
  PointList points;  // every foreground point in the survey edit, the selected ones in the writing edit
  const char** mapNames;
  LWVMapID* mapIds;
  int32_t* chosen;
  // First the host's count of weight maps, then the count of those in use; it sizes the arrays
  // before the survey narrows it.
  int32_t mapCount;
  int32_t chosenCount;
};

// Also called on a run filled only in part, whose arrays not yet obtained are null from the zeroed
// start.
void releaseRun(WeightToolRun* run) {
  heapRelease(run->chosen);
  heapRelease(run->mapNames);
  heapRelease(run->mapIds);
  heapRelease(run->points.ids);
  *run = {};
}

}  // namespace

int32_t runWeightTool(const ToolServices& services, const WeightTool& tool) {
  const LWMessageFuncs* messages = services.messages;
  WeightToolRun run = {};
  run.mapCount = services.objectFuncs->numVMaps(LWVMAP_WGHT);
  if (run.mapCount <= 0) {
    messages->warning(message::noUsedMap, nullptr);
    return 0;
  }

  run.edit = services.command->editBegin(0, 0, surveyEditMode);
  if (run.edit == nullptr) return 2;
  int32_t total = run.edit->pointCount(run.edit->state, OPLYR_FG, EDCOUNT_ALL);
  if (total < 0) total = 0;
  RememberedMap current = {};
  // Remembered before anything is changed, for the reselection at the end.
  current.name = services.stateQuery->vmap(LWSQ_VMAP_WEIGHT, &current.type);

  run.points = PointList{allocPointerArrayOf<LWPntID>(total), 0, total};
  // Each array is asked for only if the one before was obtained, so a null mapNames stands for a
  // failure of any of the three.
  if (run.points.ids != nullptr) run.mapIds = allocPointerArrayOf<LWVMapID>(run.mapCount);
  if (run.mapIds != nullptr) run.mapNames = allocPointerArrayOf<const char*>(run.mapCount);
  if (run.mapNames == nullptr) {
    closeEdit(&run.edit, EDERR_DISCARD);
    messages->error(message::outOfMemory, nullptr);
    releaseRun(&run);
    return 0;
  }

  const int build = hostBuild(productInfo(services.global));
  const bool fastScans = hasFastScans(build);
  gatherEveryPoint(run.edit, &run.points, fastScans);
  const MapSurvey survey = {run.edit, services.objectFuncs, run.points.ids, run.points.count};
  run.mapCount = collectUsedMaps(survey, LWVMAP_WGHT, run.mapCount, run.mapNames, run.mapIds, 0);
  // The survey only reads, so there is nothing to keep.
  closeEdit(&run.edit, EDERR_DISCARD);
  if (run.mapCount == 0) {
    messages->warning(message::noUsedMap, nullptr);
    releaseRun(&run);
    return 0;
  }

  // Zeroed, so the panel starts with no map chosen.
  run.chosen = heapZeroedArray<int32_t>(static_cast<size_t>(run.mapCount) + 1);
  if (run.chosen == nullptr) {
    messages->error(message::outOfMemory, nullptr);
    releaseRun(&run);
    return 0;
  }
  WeightMapList maps = {run.mapNames, run.chosen, run.mapCount, 0, tool.panelTitle};
  if (!panelAnswered(messages, runNormalizePanel(services.global, &maps, build))) {
    releaseRun(&run);
    return 0;
  }
  run.chosenCount = maps.chosenCount;
  // Takes the addresses of both arrays and of the count, so run must be read afresh afterwards;
  // run.mapCount still holds the count before the choice.
  if (!compactChosenMaps(&run.mapNames, &run.mapIds, run.chosen, run.mapCount, &run.chosenCount)) {
    messages->error(message::outOfMemory, nullptr);
    releaseRun(&run);
    return 0;
  }

  run.edit = beginWritingEdit(services);
  if (run.edit == nullptr) {
    releaseRun(&run);
    return 0;
  }
  // Reuses the array sized for all foreground points, replacing the survey's list.
  gatherSelectedPoints(run.edit, &run.points, fastScans);
  // With every foreground point selected this is entry number total, so the array must have a slot
  // beyond its capacity.
  run.points.ids[run.points.count] = nullptr;
  const WeightToolEdit edit = {run.edit, fastScans, &run.points, run.mapIds, run.mapNames, run.chosenCount};
  // The tool writes while the argument is evaluated, before the edit is closed with its result.
  endWritingEdit(services, &run.edit, tool.write(edit, tool.settings));

  if (current.name != nullptr) reselectMaps(services.command, &current, 1);
  releaseRun(&run);
  return 0;
}

bool writeByPointRule(const WeightToolEdit& edit, PointRule rule, const void* settings) {
  const int32_t points = edit.selected->count;
  // Both factors are widened before the product, which could pass 32 bits; 3 maps on 1000 points
  // take 3000 entries.
  WeightEntry* entries = heapArray<WeightEntry>(static_cast<size_t>(edit.mapCount) * static_cast<size_t>(points));
  if (entries == nullptr) return false;
  const WeightMatrix matrix = {edit.edit, edit.selected->ids, points, edit.mapIds, edit.mapNames, edit.mapCount, entries};
  fillWeightMatrix(matrix);
  // The rule runs between one read of the whole matrix and one write of it, so no point's rule
  // sees values already written for another.
  for (int32_t k = 0; k < points; ++k) rule(matrix, k, settings);
  writeWeightMatrix(matrix);
  heapRelease(entries);
  return true;
}
