// The chosen maps' values on the selected points, read, normalized and
// written back through the open writing edit.
#pragma once

#include "commands/normalize/normalize_context.h"
#include "commands/points/weight_matrix.h"

// The context's chosen maps over its points, on entries of chosenCount * points.count.
WeightMatrix chosenWeightMatrix(const NormalizeContext* context, WeightEntry* entries);

// Per point: keeps the positive values, sums them in single precision in the
// chosen maps' order and divides by the sum. A point whose sum is 0 or not
// finite keeps all its values: every entry of it is marked absent.
void normalizeWeightMatrix(const WeightMatrix& matrix);
