/*
 * Moves weights between the open edit and a dense matrix: fill, change point by point, write. The
 * present flag carries each entry's fate from one step to the next. Reading goes by handle and
 * writing by name, so mapIds and mapNames must stay parallel.
 */
#include "commands/points/weight_matrix.h"

#include <math.h>

void fillWeightMatrix(const WeightMatrix& matrix) {
  const MeshEditOp* edit = matrix.edit;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    // pointVGet reads whichever map was selected last, so this has to come before the inner loop.
    edit->pointVSet(edit->state, matrix.mapIds[j], 0, nullptr);
    for (int32_t k = 0; k < matrix.pointCount; ++k) {
      WeightEntry* entry = &matrix.entries[weightIndex(matrix, j, k)];
      entry->value = 0.0f;
      entry->present = edit->pointVGet(edit->state, matrix.points[k], &entry->value) != 0 ? 1 : 0;
    }
  }
}

void normalizePointEntries(const WeightMatrix& matrix, int32_t point) {
  float sum = 0.0f;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry* entry = &matrix.entries[weightIndex(matrix, j, point)];
    // entryRemoved is nonzero, so without this test a removed entry's old value would enter the
    // sum.
    if (entry->present == entryRemoved) continue;
    // Written so that a NaN fails the test and is left out.
    if (entry->present != 0 && entry->value > 0.0f)
      sum += entry->value;
    else
      entry->present = 0;
  }
  // An infinite sum would turn the point's values into NaN and 0; they are kept instead.
  const bool divisible = sum != 0.0f && isfinite(sum);
  // Division needs the complete sum, hence a second pass: 0.5 and 1.5 sum to 2.0 and become 0.25
  // and 0.75.
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    WeightEntry* entry = &matrix.entries[weightIndex(matrix, j, point)];
    if (entry->present == entryRemoved) continue;
    if (!divisible)
      entry->present = 0;
    else if (entry->present != 0)
      entry->value /= sum;
  }
}

void writeWeightMatrix(const WeightMatrix& matrix) {
  const MeshEditOp* edit = matrix.edit;
  for (int32_t j = 0; j < matrix.mapCount; ++j) {
    for (int32_t k = 0; k < matrix.pointCount; ++k) {
      const WeightEntry* entry = &matrix.entries[weightIndex(matrix, j, k)];
      if (entry->present == 0) continue;
      const float* values = entry->present == entryRemoved ? nullptr : &entry->value;
      edit->pntVMap(edit->state, matrix.points[k], LWVMAP_WGHT, matrix.mapNames[j], 1, values);
    }
  }
}
