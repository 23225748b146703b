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

// Places of the corners of polygons given one after another (sizes[q]
// corners each), as indexesOfPoints finds them. Where the polygons come in
// rows, a corner's place is often that of the same corner of the polygon
// before, plus one: it is tried first, and taken when that place holds the
// very identifier. While such guesses keep failing, the index alone is asked.
void indexesOfCorners(const PointIndex& index, const LWPntID* corners, const int32_t* sizes, size_t polygons,
                      int32_t* out);
