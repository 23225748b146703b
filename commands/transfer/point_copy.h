// The copy stage's point maps: each matched foreground point takes its
// partner's value, map by map, in the open writing edit.
#pragma once

#include "commands/transfer/copy_job.h"
#include "commands/transfer/map_catalog.h"

// The weight group's chosen entries: the subpatch base entry, then the WGHT
// maps, then the PICK maps.
void copyWeightGroup(CopyJob* job, const MapCatalog* catalog);

// The morph group's chosen entries: the MORF maps, then the SPOT maps.
void copyMorphGroup(CopyJob* job, const MapCatalog* catalog);
