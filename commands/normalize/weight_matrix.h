// The chosen maps' values on the selected points, read, normalized and
// written back through the open writing edit.
#pragma once

#include "commands/normalize/normalize_context.h"

struct WeightEntry {
  float value;
  int32_t present;  // nonzero: the point has a value in the map and it takes part
};

// Entry (map j, point k) lies at j * points.count + k: one map's values follow each other.
inline size_t weightIndex(const NormalizeContext* context, int32_t map, int32_t point) {
  return static_cast<size_t>(map) * static_cast<size_t>(context->points.count) + static_cast<size_t>(point);
}

// Reads every chosen map once, over all selected points.
void fillWeightMatrix(const NormalizeContext* context, WeightEntry* matrix);

// Per point: keeps the positive values, sums them in single precision in the
// chosen maps' order and divides by the sum. A point whose sum is 0 or not
// finite keeps all its values: every entry of it is marked absent.
void normalizeWeightMatrix(const NormalizeContext* context, WeightEntry* matrix);

// Writes the present entries, map by map, within a map the points in scan order.
void writeWeightMatrix(const NormalizeContext* context, const WeightEntry* matrix);
