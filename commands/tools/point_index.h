// Every foreground point of the writing edit in scan order, and the way back
// from a point identifier to its place in that order.
#pragma once

#include <stddef.h>

#include "commands/points/point_list.h"

// A slot of the index: bits of the identifier's hash, to pass over most
// other points without reading their identifiers, and the point's place.
struct IndexedPoint {
  uint32_t check;
  int32_t index;  // in scan order; -1: a free slot
};

struct PointIndex {
  PointList every;      // scan order
  IndexedPoint* slots;  // a power of two of them, open addressing by the identifier's hash
  size_t slotMask;
  bool repeats;  // some point came twice in the scan
};

// Counts and gathers every foreground point and builds the index. False when
// memory is short; what was obtained is released by releasePointIndex.
bool buildPointIndex(const MeshEditOp* edit, bool fastScans, PointIndex* index);
void releasePointIndex(PointIndex* index);

// The point's place in scan order, or -1 for one the edit did not deliver.
int32_t indexOfPoint(const PointIndex& index, LWPntID point);

// Places of many points: out[i] = indexOfPoint(points[i]), the look-ups a few
// ahead announced to the memory, so that their waits overlap.
void indexesOfPoints(const PointIndex& index, const LWPntID* points, size_t count, int32_t* out);

// The places of the corners of polygons handed over one at a time, into
// places[] in their order. Where the polygons come in rows, a corner's place
// is often that of the same corner of the polygon before, plus one: it is
// tried first, and taken when that place holds the very identifier. While
// such guesses keep failing, corners wait to be looked up in the index side
// by side, a stretch at a time.
struct CornerPlaces {
  int32_t* places;  // the caller's, room for every corner handed over
  size_t count;     // corners handed over
  LWPntID* waiting;  // the last waitingCount corners, not placed yet
  size_t waitingCount;
  size_t previousFirst;
  int32_t previousSize;
  bool guessing;
  size_t stretchStart, failures, indexStretch;
};

// False when memory is short; releaseCornerPlaces releases what was obtained.
bool startCornerPlaces(int32_t* places, CornerPlaces* corners);
void placeCorners(const PointIndex& index, CornerPlaces* corners, const LWPntID* points, int32_t size);
void finishCornerPlaces(const PointIndex& index, CornerPlaces* corners);  // places the waiting ones
void releaseCornerPlaces(CornerPlaces* corners);
