#include "commands/transfer/map_catalog.h"

#include "module/heap.h"
#include "module/pointer_array.h"

namespace {

// Larger than any map dimension a host is known to use; the values are never read.
constexpr int scratchComponents = 16;

const char** allocNameArray(int n) { return static_cast<const char**>(static_cast<void*>(allocPointerArray(n))); }

int32_t countMaps(const LWObjectFuncs* objectFuncs, LWID type) {
  int32_t count = objectFuncs->numVMaps(type);
  return count > 0 ? count : 0;
}

bool usedByCandidate(const MapSurvey& survey, float* scratch) {
  const MeshEditOp* edit = survey.edit;
  for (int32_t k = 0; k < survey.candidateCount; ++k) {
    if (edit->pointVGet(edit->state, survey.candidates[k], scratch) != 0) return true;
  }
  return false;
}

// Enters at names[start ...] and ids[start ...] the maps of a type, by index
// 0 .. mapCount-1, that hold a value on one of the candidates; writes the
// null end after them and answers how many it entered.
int32_t collectUsedMaps(const MapSurvey& survey, const char** names, LWVMapID* ids, LWID type, int32_t mapCount,
                        int32_t start) {
  const MeshEditOp* edit = survey.edit;
  float scratch[scratchComponents];
  int32_t i = start;
  for (int32_t j = 0; j < mapCount; ++j) {
    const char* name = survey.objectFuncs->vmapName(type, j);
    if (name == nullptr) continue;
    LWVMapID handle = edit->pointVSet(edit->state, nullptr, type, name);
    // Without a handle the map could not be selected again to be copied.
    if (handle == nullptr) continue;
    if (!usedByCandidate(survey, scratch)) continue;
    names[i] = name;
    ids[i] = handle;
    ++i;
  }
  names[i] = nullptr;
  ids[i] = nullptr;
  return i - start;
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
  int32_t b = collectUsedMaps(survey, weight->names, weight->ids, LWVMAP_MNVW, 1, 0);
  catalog->catalogFlags |= b;
  int32_t w = nW > 0 ? collectUsedMaps(survey, weight->names, weight->ids, LWVMAP_WGHT, nW, b) : 0;
  int32_t p = nP > 0 ? collectUsedMaps(survey, weight->names, weight->ids, LWVMAP_PICK, nP, b + w) : 0;
  int32_t m = nM > 0 ? collectUsedMaps(survey, morph->names, morph->ids, LWVMAP_MORF, nM, 0) : 0;
  int32_t s = nS > 0 ? collectUsedMaps(survey, morph->names, morph->ids, LWVMAP_SPOT, nS, m) : 0;
  int32_t u = nU > 0 ? collectUsedMaps(survey, uv->names, uv->ids, LWVMAP_TXUV, nU, 0) : 0;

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
