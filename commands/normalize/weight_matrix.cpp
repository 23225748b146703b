#include "commands/normalize/weight_matrix.h"

#include <math.h>

void fillWeightMatrix(const NormalizeContext* context, WeightEntry* matrix) {
  const MeshEditOp* edit = context->edit;
  for (int32_t j = 0; j < context->chosenCount; ++j) {
    edit->pointVSet(edit->state, context->mapIds[j], 0, nullptr);
    for (int32_t k = 0; k < context->points.count; ++k) {
      WeightEntry* entry = &matrix[weightIndex(context, j, k)];
      entry->value = 0.0f;
      entry->present = edit->pointVGet(edit->state, context->points.ids[k], &entry->value);
    }
  }
}

void normalizeWeightMatrix(const NormalizeContext* context, WeightEntry* matrix) {
  for (int32_t k = 0; k < context->points.count; ++k) {
    float sum = 0.0f;
    for (int32_t j = 0; j < context->chosenCount; ++j) {
      WeightEntry* entry = &matrix[weightIndex(context, j, k)];
      // Written so that a NaN fails the test and is left out.
      if (entry->present != 0 && entry->value > 0.0f)
        sum += entry->value;
      else
        entry->present = 0;
    }
    // An infinite sum would turn the point's values into NaN and 0; they are kept instead.
    const bool divisible = sum != 0.0f && isfinite(sum);
    for (int32_t j = 0; j < context->chosenCount; ++j) {
      WeightEntry* entry = &matrix[weightIndex(context, j, k)];
      if (!divisible)
        entry->present = 0;
      else if (entry->present != 0)
        entry->value /= sum;
    }
  }
}

void writeWeightMatrix(const NormalizeContext* context, const WeightEntry* matrix) {
  const MeshEditOp* edit = context->edit;
  for (int32_t j = 0; j < context->chosenCount; ++j) {
    for (int32_t k = 0; k < context->points.count; ++k) {
      const WeightEntry* entry = &matrix[weightIndex(context, j, k)];
      if (entry->present != 0)
        edit->pntVMap(edit->state, context->points.ids[k], LWVMAP_WGHT, context->mapNames[j], 1, &entry->value);
    }
  }
}
