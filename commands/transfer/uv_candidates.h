// The polygons around one background point with many of them, found by where
// a corner of each lies, so that the UV copy's pairing looks only at those
// that can pair with a foreground polygon rather than at the point's whole run.
#pragma once

#include "commands/transfer/incidence.h"
#include "host/modeling.h"

// A run this long or shorter is scanned whole: the index costs more than it saves.
constexpr int32_t longestScannedRun = 32;

// One polygon of the run under the cell of its key corner: its first corner
// that is not the run's point.
struct CandidateCell {
  uint64_t key;
  int32_t entry;  // its index in the incidence list
  int32_t corners;
};

// The index of one run; run is empty when none is held. Owned by the copy,
// released with releaseRunCandidates.
struct RunCandidates {
  IncidenceRun run;
  CandidateCell* cells;  // sorted by key
  int32_t cellCount;
  CandidateCell* anywhere;  // entries that any polygon of their corner count may pair with, in list order
  int32_t anywhereCount;
  int32_t* found;    // one query's answers
  int32_t* stamps;   // per run entry: the last query that found it
  int32_t queries;
  int32_t capacity;  // the run length each array has room for
};

// Reads every polygon of run, the entries of point in a list whose entries'
// polygons are polygons (its corners and the position of its key corner),
// and indexes it. False, with no run held, when memory is short.
bool indexRun(const MeshEditOp* edit, const LWPolID* polygons, IncidenceRun run, LWPntID point, RunCandidates* index);

// The entries of the held run that can pair with a polygon of count corners at
// positions corners: every polygon of that corner count whose key corner lies
// within the match tolerance of one of them, and those of anywhere. In list
// order, in index->found; returns how many, or -1 when the sort's scratch
// memory was not obtained.
int32_t findCandidates(RunCandidates* index, const struct PointSample* corners, int32_t count);

void releaseRunCandidates(RunCandidates* index);
