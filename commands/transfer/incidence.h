// Polygon incidence lists: sorted by point, so the corners of one point lie
// together, and ended by a zero entry that their length does not count.
#pragma once

#include "commands/transfer/transfer_context.h"

// Sorts the first length entries of list by point, the identifiers' bits
// read as unsigned 64-bit numbers, stably: the entries of one point keep the
// order in which the scan delivered them, on every host and platform; the
// polygon plays no part. A radix sort over the identifiers' bits; false, with
// the list as it was, when its scratch memory was not obtained.
bool sortIncidence(PolyIncidence* list, int32_t length);

// The index of the zero end entry.
int32_t incidenceLength(const PolyIncidence* list);

// A run [start, end) of list indexes; start = end = 0 when empty.
struct IncidenceRun {
  int32_t start;
  int32_t end;
};

// The table of the first length entries of a sorted list. False, with
// nothing held and the table empty, when its memory was not obtained.
bool tabulateIncidence(const PolyIncidence* list, int32_t length, IncidenceTable* table);
// Releases what the table holds (a block taken from it set to null stays) and empties it.
void releaseIncidenceTable(IncidenceTable* table);

// The runs of count points at once, runs[k] for points[k] (a null point has
// an empty run): the points sorted and walked beside the table's points, so
// each costs a step rather than a search. False when its scratch memory was
// not obtained.
bool findRuns(const IncidenceTable* table, const LWPntID* points, int32_t count, IncidenceRun* runs);
