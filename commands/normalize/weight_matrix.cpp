#include "commands/normalize/weight_matrix.h"

WeightMatrix chosenWeightMatrix(const NormalizeContext* context, WeightEntry* entries) {
  return {context->edit,     context->points.ids,   context->points.count, context->mapIds,
          context->mapNames, context->chosenCount, entries};
}

void normalizeWeightMatrix(const WeightMatrix& matrix) {
  for (int32_t k = 0; k < matrix.pointCount; ++k) normalizePointEntries(matrix, k);
}
