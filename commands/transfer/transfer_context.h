// The working records of one transfer.
#pragma once

#include "commands/transfer/map_catalog.h"
#include "host/modeling.h"

struct PointSample {
  LWPntID id;
  double x, y, z;
};

// One corner of one polygon; lists of them are sorted by point and end with a zero entry.
struct PolyIncidence {
  LWPntID point;
  LWPolID polygon;
};

// A sorted list as the copy keeps it once the list can go: each point once,
// in the list's order, with the start of its run; every entry's polygon at
// its index in the list. Two thirds of the list's memory for the meshes the
// copy works on, a few polygons around each point.
struct IncidenceTable {
  LWPntID* points;    // pointCount points
  int32_t* starts;    // pointCount + 1: point k's run is [starts[k], starts[k + 1])
  LWPolID* polygons;  // length entries and a null end
  int32_t pointCount;
  int32_t length;
};

struct TransferContext {
  const LWObjectFuncs* objectFuncs;
  MeshEditOp* edit;
  PointSample* fgPoints;   // fgCount entries and a zero entry
  PointSample* bgPoints;   // bgTotal entries and a zero entry; bgCount in use
  LWPntID* pointIds;       // candidates, then matches: fgCount + bgCount entries and null, then fgCount once matched
  PolyIncidence* fgIncidence;  // as scanned and sorted, until tabulated
  PolyIncidence* bgIncidence;
  IncidenceTable fgTable;  // the lists once tabulated
  IncidenceTable bgTable;
  PolyIncidence* scanTarget;  // the list the running polygon scan fills
  MapCatalog catalog;
  double boxMax[3];
  double boxMin[3];
  int32_t fgMaxPolySize;
  int32_t scanCount;
  // The entries the running gathering scan may store; a host that delivers
  // more than it counted never writes past the array.
  int32_t scanCapacity;
};

// The run values the driver keeps beside the record.
struct TransferCounts {
  int32_t fgCount;  // selected foreground points: the length of fgPoints for every later step
  int32_t bgTotal;  // points of the background layers
  int32_t bgCount;  // background points inside the search box
  int32_t fgSlots;  // corners of the foreground polygons: the length of fgIncidence
  int32_t bgSlots;  // the same for the background
};

// Releases every block of a run in the reverse order of obtaining them and
// clears the pointers; blocks never obtained are skipped.
void releaseTransferMemory(TransferContext* context);
// The same for the gathered points, the candidate and match list and the
// incidence lists alone, which nothing needs once the copy is done.
void releaseGatheredPoints(TransferContext* context);
// The background's gathered points, which nothing needs once the points are
// matched, and the incidence lists, once the UV copy has what it keeps of them.
void releaseBackgroundSamples(TransferContext* context);
// Once matched, the selected points' positions and the candidates past the
// matches go: the points' identifiers, in a block of their own that the
// caller releases, and the matches, in a pointIds of fgCount entries and
// null, take their place. Null, with nothing changed, when memory is short.
LWPntID* keepSelectedIdentifiers(TransferContext* context, int32_t fgCount);
void releaseIncidence(TransferContext* context);
