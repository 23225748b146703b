// Pairing points by place, for any command: each of a list of points with
// the first of another list that coincides with it (geometry/coincidence.h),
// as a scan of the other list in its order would find it. The transfer pairs
// the selected foreground points with the background's so; a command that
// pairs a point with the point at its mirrored place would pass the mirrored
// positions.
#pragma once

#include <stdint.h>

#include "geometry/position.h"

// partners[i] = the index in background[0 .. backgroundCount) of the first
// point that coincides with points[i], or -1; for i in [0, pointCount).
// sole, when given: sole[i] = 1 when that partner is the only background
// point that coincides with points[i], else 0. Close to linear: the
// background is counted into a grid of cells (geometry/exact_grid.h) on the
// module's heap. False when that memory was not obtained; partners are then
// all -1, sole all 0.
bool pairByPlace(const geometry::Position* points, int32_t pointCount, const geometry::Position* background,
                 int32_t backgroundCount, int32_t* partners, uint8_t* sole = nullptr);
