// After a chooser panel: only the chosen candidates' names and handles, in their order.
#pragma once

#include "host/modeling.h"

// Replaces *names and *ids (count candidates each) by new null-terminated
// arrays of the entries whose chosen flag is set, at most *chosenCount of
// them, and sets *chosenCount to how many it kept. The old arrays are
// released. False when memory is short; everything is then left as it was.
bool compactChosenMaps(const char*** names, LWVMapID** ids, const int32_t* chosen, int32_t count,
                       int32_t* chosenCount);
