// The copy stage's UV maps, copied polygon by polygon.
#pragma once

#include "commands/transfer/copy_job.h"
#include "commands/transfer/map_catalog.h"

// Copies the UV group's chosen entries: each polygon around a matched point
// takes the value of the point's partner on the coincident background
// polygon. False, with nothing written, when its scratch memory could not be
// obtained.
bool copyUvGroup(CopyJob* job, const MapCatalog* catalog);
