// Gathering foreground point identifiers, the selected ones or every one, for
// the commands that work on points without their positions: the falloff and
// the weight normalization.
#pragma once

#include "host/modeling.h"

// The identifiers a gathering stored, in scan order.
struct PointList {
  LWPntID* ids;      // room for capacity entries
  int32_t count;
  int32_t capacity;  // a scan that delivers more than the host counted stores no more than this
};

extern "C" {
int32_t collectSelectedPoint(void* list, const EDPointInfo* point);  // pointScan callback
int32_t collectEveryPoint(void* list, const EDPointInfo* point);     // pointScan callback
int32_t collectPointId(void* list, LWPntID point);                   // fastPointScan callback
}

// Stores the selected foreground points at ids from entry 0. The fast scan
// where the host has it, the classic scan otherwise; each command makes its
// own version test.
void gatherSelectedPoints(const MeshEditOp* edit, PointList* list, bool fastScans);

// The same for every foreground point, selected or not.
void gatherEveryPoint(const MeshEditOp* edit, PointList* list, bool fastScans);
