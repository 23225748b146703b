// BrackwenLimitWeights: per selected point, the N largest positive values of
// the chosen weight maps are kept and the others removed; the kept ones are
// then normalized as NormalizeWghtMap normalizes, unless the argument says raw.
#include "commands/tools/tool_arguments.h"
#include "commands/tools/weight_tool.h"
#include "module/messages.h"
#include "module/tools_activations.h"
#include "panels/panel_titles.h"

namespace {

// Whether entry a ranks before entry b: the larger value, of equal ones the map listed earlier.
bool ranksBefore(const WeightEntry& a, int32_t mapA, const WeightEntry& b, int32_t mapB) {
  return a.value > b.value || (a.value == b.value && mapA < mapB);
}

void limitPoint(const WeightMatrix& matrix, int32_t point, const void* data) {
  const auto* settings = static_cast<const LimitSettings*>(data);
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    // Written so that a NaN is not kept either.
    if (entry.present != 0 && !(entry.value > 0.0f)) entry.present = entryRemoved;
  }
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (entry.present != 1) continue;
    int32_t before = 0;
    for (int32_t i = 0; i < matrix.mapCount && before < settings->count; ++i) {
      const WeightEntry& other = matrix.entries[weightIndex(matrix, i, point)];
      if (i != j && other.present != 0 && other.value > 0.0f && ranksBefore(other, i, entry, j)) ++before;
    }
    if (before >= settings->count) entry.present = entryRemoved;
  }
  // The entries removed above still hold their values; the ranking reads them, so the kept are decided first.
  if (settings->raw) {
    for (int32_t j = 0; j < matrix.mapCount; ++j) {
      WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
      if (entry.present == 1) entry.present = 0;
    }
  } else {
    normalizePointEntries(matrix, point);
  }
}

bool writeLimitedWeights(const WeightToolEdit& edit, const void* settings) {
  return writeByPointRule(edit, limitPoint, settings);
}

}  // namespace

extern "C" int32_t BrackwenLimitWeights(int32_t, GlobalFunc* global, void* local, void*) {
  return activateWeightTool<LimitSettings>(global, local, readLimitArgument, message::badLimitArgument,
                                           limitPanelTitle, writeLimitedWeights);
}
