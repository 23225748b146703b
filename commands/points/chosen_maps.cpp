/*
 * Filters two parallel arrays by one flag array, so that a name and its handle keep sharing an
 * index.
 */
#include "commands/points/chosen_maps.h"

#include "module/heap.h"
#include "module/pointer_array.h"

bool compactChosenMaps(const char*** names, LWVMapID** ids, const int32_t* chosen, int32_t count,
                       int32_t* chosenCount) {
  const char** keptNames = allocPointerArrayOf<const char*>(*chosenCount);
  if (keptNames == nullptr) return false;
  LWVMapID* keptIds = allocPointerArrayOf<LWVMapID>(*chosenCount);
  if (keptIds == nullptr) {
    heapRelease(keptNames);
    return false;
  }
  int32_t kept = 0;
  // count bounds the reads and *chosenCount the writes: flags 0, 1, 1 with *chosenCount 1 keep
  // only entry 1.
  for (int32_t i = 0; i < count && kept < *chosenCount; ++i) {
    if (chosen[i] == 0) continue;
    keptNames[kept] = (*names)[i];
    keptIds[kept] = (*ids)[i];
    ++kept;
  }
  // A panel that counted more than it marked leaves no unset entry behind.
  *chosenCount = kept;
  // With *chosenCount entries kept this lands one past them, so the allocation must include that
  // extra slot.
  keptNames[kept] = nullptr;
  keptIds[kept] = nullptr;
  heapRelease(*names);
  heapRelease(*ids);
  *names = keptNames;
  *ids = keptIds;
  return true;
}
