// BrackwenPruneWeights: removes the chosen weight maps' values at or below
// the threshold on the selected points.
#include "commands/tools/tool_arguments.h"
#include "commands/tools/weight_tool.h"
#include "module/messages.h"
#include "module/tools_activations.h"
#include "panels/panel_titles.h"

namespace {

// Reuses present as the verdict: entryRemoved for a value to drop, 0 for one that stays as it is.
// The value itself is never changed.
void prunePoint(const WeightMatrix& matrix, int32_t point, const void* data) {
  const double threshold = static_cast<const PruneSettings*>(data)->threshold;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (entry.present == 0) continue;
    // Compared as doubles: a stored 0.1f is slightly above a threshold of 0.1 and stays. Negative
    // values go at threshold 0, and a NaN stays, its comparison being false.
    entry.present = static_cast<double>(entry.value) <= threshold ? entryRemoved : 0;
  }
}

bool writePrunedWeights(const WeightToolEdit& edit, const void* settings) {
  return writeByPointRule(edit, prunePoint, settings);
}

}  // namespace

extern "C" int32_t BrackwenPruneWeights(int32_t, GlobalFunc* global, void* local, void*) {
  return activateWeightTool<PruneSettings>(global, local, readPruneArgument, message::badPruneArgument,
                                           prunePanelTitle, writePrunedWeights);
}
