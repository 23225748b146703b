// The copy stage's UV maps, copied polygon by polygon.
#pragma once

#include "commands/transfer/copy_job.h"
#include "commands/transfer/incidence.h"
#include "commands/transfer/map_catalog.h"

// The runs of a selected point in the two incidence lists: its own corners
// in the foreground's and its partner's in the background's (empty without
// a partner).
struct PointRuns {
  IncidenceRun fg;
  IncidenceRun bg;
};

// What the UV copy keeps of the incidence lists, found ahead of the copies
// so that the lists themselves can go: the polygon of every entry in the
// lists' order, and the runs of every selected point and its partner.
struct UvLists {
  LWPolID* fgPolygons;
  LWPolID* bgPolygons;
  PointRuns* runs;  // per selected point
  int32_t fgLength;
};

// Whether the copy stage will copy UV maps: the group chosen and not empty.
bool uvCopyWanted(const MapCatalog* catalog);

// The UV lists from the incidence tables and the job's points and matches:
// the tables' polygons are taken, not copied. False, with nothing held and
// the tables as they were, when memory is short.
bool prepareUvLists(const CopyJob* job, IncidenceTable* fgTable, IncidenceTable* bgTable, UvLists* lists);
void releaseUvLists(UvLists* lists);

// Copies the UV group's chosen entries from the job's UV lists: each polygon around a matched point
// takes the value of the point's partner on the coincident background
// polygon. False, with nothing written, when its scratch memory could not be
// obtained.
bool copyUvGroup(CopyJob* job, const MapCatalog* catalog);
