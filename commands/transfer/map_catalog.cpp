#include "commands/transfer/map_catalog.h"

#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

const char** allocNameArray(int n) { return static_cast<const char**>(static_cast<void*>(allocPointerArray(n))); }

int32_t countMaps(const LWObjectFuncs* objectFuncs, LWID type) {
  int32_t count = objectFuncs->numVMaps(type);
  return count > 0 ? count : 0;
}

}  // namespace

bool buildMapCatalog(MapCatalog* catalog, const MapSurvey& survey) {
  MapGroup* weight = &catalog->groups[weightGroup];
  MapGroup* morph = &catalog->groups[morphGroup];
  MapGroup* uv = &catalog->groups[uvGroup];
  const LWObjectFuncs* objectFuncs = survey.objectFuncs;

  int32_t nW = countMaps(objectFuncs, LWVMAP_WGHT);
  int32_t nP = countMaps(objectFuncs, LWVMAP_PICK);
  int32_t nM = countMaps(objectFuncs, LWVMAP_MORF);
  int32_t nS = countMaps(objectFuncs, LWVMAP_SPOT);
  int32_t nU = countMaps(objectFuncs, LWVMAP_TXUV);
  int64_t capacities[3] = {int64_t{nW} + nP + 1, int64_t{nM} + nS, nU};
  for (int64_t capacity : capacities) {
    if (capacity > INT32_MAX) return false;
  }

  MapGroup* groups[3] = {weight, morph, uv};
  for (int g = 0; g < 3; ++g) {
    groups[g]->names = allocNameArray(static_cast<int>(capacities[g]));
    if (groups[g]->names == nullptr) return false;
  }
  for (int g = 0; g < 3; ++g) {
    groups[g]->ids = allocPointerArrayOf<LWVMapID>(static_cast<int>(capacities[g]));
    if (groups[g]->ids == nullptr) return false;
  }
  int32_t b = collectUsedMaps(survey, LWVMAP_MNVW, 1, weight->names, weight->ids, 0);
  catalog->catalogFlags |= b;
  int32_t w = nW > 0 ? collectUsedMaps(survey, LWVMAP_WGHT, nW, weight->names, weight->ids, b) : 0;
  int32_t p = nP > 0 ? collectUsedMaps(survey, LWVMAP_PICK, nP, weight->names, weight->ids, b + w) : 0;
  int32_t m = nM > 0 ? collectUsedMaps(survey, LWVMAP_MORF, nM, morph->names, morph->ids, 0) : 0;
  int32_t s = nS > 0 ? collectUsedMaps(survey, LWVMAP_SPOT, nS, morph->names, morph->ids, m) : 0;
  int32_t u = nU > 0 ? collectUsedMaps(survey, LWVMAP_TXUV, nU, uv->names, uv->ids, 0) : 0;

  catalog->weightPlainCount = b + w;
  catalog->pickCount = p;
  weight->count = b + w + p;
  catalog->morfCount = m;
  catalog->spotCount = s;
  morph->count = m + s;
  uv->count = u;
  if ((catalog->catalogFlags & catalogHasBaseEntry) != 0) weight->names[0] = baseEntryText;
  return true;
}

bool allocateChosenArrays(MapCatalog* catalog) {
  for (MapGroup& group : catalog->groups) {
    group.chosen = heapZeroedArray<int32_t>(static_cast<size_t>(group.count) + 1);
    if (group.chosen == nullptr) return false;
  }
  return true;
}
