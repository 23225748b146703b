// The maps that can take part in a transfer, in three groups.
#pragma once

#include "commands/points/map_survey.h"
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

// The text of the base entry, weight entry 0 when catalogHasBaseEntry is set.
constexpr const char* baseEntryText = "SubPatch Weight";

// The catalog is built inside the open reading edit from the survey of the
// candidate points (commands/points/map_survey.h): a map takes part when it
// holds a value on one of them.
// Builds the three groups. False when one of the six arrays was not obtained.
bool buildMapCatalog(MapCatalog* catalog, const MapSurvey& survey);

// The chosen arrays of the three groups, count + 1 zeroed ints each, in the
// order weight, morph, UV. False when one was not obtained.
bool allocateChosenArrays(MapCatalog* catalog);
