// Every foreground point of the writing edit in scan order, and the way back
// from a point identifier to its place in that order.
#pragma once

#include "commands/points/point_list.h"

struct IndexedPoint {
  LWPntID id;
  int32_t index;  // in scan order
};

struct PointIndex {
  PointList every;       // scan order
  IndexedPoint* sorted;  // every.count entries, by identifier as an unsigned 64-bit number
};

// Counts and gathers every foreground point and sorts the index. False when
// memory is short; what was obtained is released by releasePointIndex.
bool buildPointIndex(const MeshEditOp* edit, bool fastScans, PointIndex* index);
void releasePointIndex(PointIndex* index);

// The point's place in scan order, or -1 for one the edit did not deliver.
int32_t indexOfPoint(const PointIndex& index, LWPntID point);
