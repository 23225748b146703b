// A survey edit's question: which maps of a type hold a value on one of the
// gathered points. The weight tools list their candidates so, as
// NormalizeWghtMap does.
#pragma once

#include "host/modeling.h"

struct MapSurvey {
  const MeshEditOp* edit;
  const LWObjectFuncs* objectFuncs;
  const LWPntID* points;
  int32_t pointCount;
};

// Enters at names[start ...] and ids[start ...] the maps of the type, by
// index 0 .. mapCount-1 in the host's order, that hold a value on a gathered
// point (the survey stops at the first); a map without a name or a handle is
// skipped. Writes the null end after them and answers how many it entered.
int32_t collectUsedMaps(const MapSurvey& survey, LWID type, int32_t mapCount, const char** names, LWVMapID* ids,
                        int32_t start);
