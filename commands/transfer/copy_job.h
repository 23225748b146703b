// What the copy stage's point copy and UV copy both work from: the job, filled
// once the matching is done, and the partners' values read ahead of the writes.
#pragma once

#include "commands/transfer/map_catalog.h"
#include "commands/transfer/transfer_context.h"
#include "host/modeling.h"

// Only group changes between the groups.
struct CopyJob {
  MeshEditOp* edit;  // the writing edit
  const LWPntID* fgIds;    // the selected points, in the order of the gathering
  const LWPntID* matches;  // entry i: the background partner of fgIds[i], or null
  const uint8_t* soleMatches;  // entry i: 1 when no other background point coincides with fgIds[i]
  const MapGroup* group;   // the group being copied
  int32_t fgCount;
  int32_t fgMaxPolySize;
  // The matched points in the order of their partners in the background
  // scan, matchedCount of them: the partners' values are read in the host's
  // own order, a walk forward through its storage rather than a jump per point.
  const int32_t* partnerOrder;
  const LWPntID* orderedPartners;  // the partner of each point of partnerOrder, beside it
  int32_t matchedCount;
  // One map's partner values, read ahead of the writes, per selected point.
  struct PartnerValue* partnerValues;
  struct UvLists* uvLists;  // for the UV group: what it keeps of the incidence lists, let go as it goes
};

// Every type the copy reads has at most this many components.
constexpr int32_t partnerDimension = 3;

// A partner's value in one map; has is 0 when the partner has none. Sixteen
// bytes, so that each point's read and write touch one cache line.
struct PartnerValue {
  float values[partnerDimension];
  int32_t has;
};

// The job's partner order, from partners (per selected point, the partner's
// index in bgPoints, or -1), and its scratch for partner values. False when
// memory is short; releaseCopyScratch releases whatever was obtained.
bool prepareCopyScratch(CopyJob* job, const int32_t* partners, int32_t bgCount);
void releaseCopyScratch(CopyJob* job);

// Reads the selected map's value of every matched point's partner, in the
// partner order, into partnerValues. The background is never
// written by the copy, so these are the values the partners hold throughout.
void readPartnerValues(const CopyJob* job);
