// BrackwenQuantizeWeights: per selected point, the positive values of the
// chosen weight maps become whole steps of 1/S that add up to the point's
// sum rounded to steps, by the largest remainders.
#include <math.h>

#include "commands/tools/tool_arguments.h"
#include "commands/tools/weight_tool.h"
#include "module/messages.h"
#include "module/tools_activations.h"
#include "panels/panel_titles.h"

namespace {

bool isPositive(const WeightEntry& entry) { return entry.present != 0 && entry.value > 0.0f; }

// The remainder an entry's units left, read back from its value.
double remainderOf(const WeightEntry& entry, double steps) {
  const double scaled = static_cast<double>(entry.value) * steps;
  return scaled - floor(scaled);
}

void quantizePoint(const WeightMatrix& matrix, int32_t point, const void* data) {
  const double steps = static_cast<double>(static_cast<const QuantizeSettings*>(data)->steps);
  double sum = 0.0;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    const WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (isPositive(entry)) sum += static_cast<double>(entry.value);
  }
  const bool quantizable = isfinite(sum * steps);
  double given = 0.0;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (!quantizable || !isPositive(entry)) entry.present = 0;
    if (entry.present != 0) given += floor(static_cast<double>(entry.value) * steps);
  }
  if (!quantizable) return;

  // One more unit each to the largest remainders, of equal ones the map listed earlier.
  double left = round(sum * steps) - given;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (entry.present == 0) continue;
    const double remainder = remainderOf(entry, steps);
    double larger = 0.0;
    for (int32_t i = 0; i < matrix.mapCount && larger < left; ++i) {
      const WeightEntry& other = matrix.entries[weightIndex(matrix, i, point)];
      if (i == j || other.present == 0) continue;
      const double otherRemainder = remainderOf(other, steps);
      if (otherRemainder > remainder || (otherRemainder == remainder && i < j)) larger += 1.0;
    }
    // The units are kept in the value's place until every remainder is read: set below.
    entry.present = larger < left ? 2 : 1;
  }
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry& entry = matrix.entries[weightIndex(matrix, j, point)];
    if (entry.present == 0) continue;
    const double units = floor(static_cast<double>(entry.value) * steps) + (entry.present == 2 ? 1.0 : 0.0);
    if (units == 0.0) {
      entry.present = entryRemoved;
    } else {
      entry.present = 1;
      entry.value = static_cast<float>(units / steps);
    }
  }
}

bool writeQuantizedWeights(const WeightToolEdit& edit, const void* settings) {
  return writeByPointRule(edit, quantizePoint, settings);
}

}  // namespace

extern "C" int32_t BrackwenQuantizeWeights(int32_t, GlobalFunc* global, void* local, void*) {
  return activateWeightTool<QuantizeSettings>(global, local, readQuantizeArgument, message::badQuantizeArgument,
                                              quantizePanelTitle, writeQuantizedWeights);
}
