// The working record of the weight normalization.
#pragma once

#include "commands/points/point_list.h"
#include "host/modeling.h"

struct NormalizeContext {
  const LWObjectFuncs* objectFuncs;
  MeshEditOp* edit;
  PointList points;       // every foreground point in the survey edit, the selected ones in the writing edit
  LWVMapID* mapIds;       // null-terminated
  const char** mapNames;  // null-terminated, parallel to mapIds; host-owned texts
  int32_t* chosen;        // one per map
  int32_t mapCount;
  int32_t chosenCount;
};
