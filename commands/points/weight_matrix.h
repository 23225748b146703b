// Weight maps' values on a list of points, read into one matrix, changed in
// place and written back through the open edit: by NormalizeWghtMap and the
// weight tools.
#pragma once

#include <stddef.h>

#include "host/modeling.h"

struct WeightEntry {
  float value;
  int32_t present;  // nonzero: the point has a value and it takes part; entryRemoved: the value is taken away
};

// A present entry the write removes from its map instead of setting.
inline constexpr int32_t entryRemoved = -1;

struct WeightMatrix {
  const MeshEditOp* edit;
  const LWPntID* points;
  int32_t pointCount;
  const LWVMapID* mapIds;       // the maps to read, by handle
  const char* const* mapNames;  // the same maps, by name, to write
  int32_t mapCount;
  WeightEntry* entries;  // mapCount * pointCount
};

// Entry (map j, point k) lies at j * pointCount + k: one map's values follow each other.
inline size_t weightIndex(const WeightMatrix& matrix, int32_t map, int32_t point) {
  return static_cast<size_t>(map) * static_cast<size_t>(matrix.pointCount) + static_cast<size_t>(point);
}

// Makes each map current once and reads it over all the points; present is 1 or 0.
void fillWeightMatrix(const WeightMatrix& matrix);

// NormalizeWghtMap's rule on one point: its entries present with a value
// above 0 are summed in single precision in the maps' order and divided by
// the sum; its other present entries are left out (present 0). A sum of 0 or
// one not finite leaves all of them out. Entries to be removed stay so.
void normalizePointEntries(const WeightMatrix& matrix, int32_t point);

// Writes map by map, within a map the points in order: a present entry is
// set, a removed one taken away, the others left as they are stored.
void writeWeightMatrix(const WeightMatrix& matrix);
