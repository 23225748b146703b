// The maps that can take part in a transfer, in three groups.
#pragma once

#include "host/modeling.h"

struct MapGroup {
  const char** names;  // null after the last entry
  LWVMapID* ids;       // parallel to names
  int32_t* chosen;     // count + 1 ints, zero at first
  int32_t count;
};

enum MapGroupIndex { weightGroup = 0, morphGroup = 1, uvGroup = 2 };

enum CatalogFlag {
  catalogHasBaseEntry = 1,
  catalogWeightChosen = 2,
  catalogMorphChosen = 4,
  catalogUvChosen = 8,
};

struct MapCatalog {
  MapGroup groups[3];
  int32_t weightPlainCount;  // base entry and WGHT maps; the PICK entries follow
  int32_t pickCount;
  int32_t morfCount;  // MORF entries; the SPOT entries follow
  int32_t spotCount;
  int32_t catalogFlags;
};

struct TransferContext;
struct TransferCounts;

// The text of the base entry, weight entry 0 when catalogHasBaseEntry is set.
constexpr const char* baseEntryText = "SubPatch Weight";

// Enters at names[start ...] and ids[start ...] the maps of a type, by index
// 0 .. mapCount-1, that hold a value on one of the first scanCount entries of
// pointIds; writes the null end after them and answers how many it entered.
int32_t collectUsedMaps(TransferContext* context, const char** names, LWVMapID* ids, LWID type,
                        int32_t mapCount, int32_t start);

// Builds the three groups from the candidate list inside the reading edit.
// False when one of the six arrays was not obtained.
bool buildMapCatalog(TransferContext* context, const TransferCounts* counts);

// The chosen arrays of the three groups, count + 1 zeroed ints each, in the
// order weight, morph, UV. False when one was not obtained.
bool allocateChosenArrays(MapCatalog* catalog);
