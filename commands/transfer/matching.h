// Pairing every selected foreground point with a background point.
#pragma once

#include "commands/transfer/transfer_context.h"

// Clears the fgCount + bgCount entries of pointIds, then sets pointIds[i] to
// the first of bgPoints[0 .. bgCount-1] that coincides with fgPoints[i], by
// pairByPlace (commands/points/point_matching.h); entries without such a
// point stay null. False when memory was not obtained; pointIds is then all
// null. partners, when given, receives for each selected point its
// partner's index in bgPoints, or -1; sole, when given, 1 for a point whose
// partner is the only background point that coincides with it, else 0.
bool matchPoints(TransferContext* context, int32_t fgCount, int32_t bgCount, int32_t* partners = nullptr,
                 uint8_t* sole = nullptr);
