// The survey edit's reading: the weight maps that hold a value on one of the
// gathered points.
#pragma once

#include "commands/normalize/normalize_context.h"

// Fills mapNames and mapIds with the weight maps, in the host's order, that
// hold a value on a gathered point, ends both with null and returns how many.
// Both arrays have room for mapCount entries and the null.
int32_t findCandidateMaps(const NormalizeContext* context);
