#include "commands/transfer/point_copy.h"

#include "commands/transfer/uv_copy.h"
#include "module/cache_hint.h"
#include "module/heap.h"

namespace {

// The subpatch weights of the base entry are always written under this name.
constexpr const char* baseMapName = "base";

void copyMatchedPoints(const CopyJob* job, LWID type, const char* name, int32_t dimension) {
  const MeshEditOp* edit = job->edit;
  readPartnerValues(job);
  float own[partnerDimension] = {};
  for (int32_t i = 0; i < job->fgCount; ++i) {
    if (job->matches[i] == nullptr) continue;
    LWPntID point = job->fgPoints[i].id;
    if (job->partnerValues[i].has != 0) {
      edit->pntVMap(edit->state, point, type, name, dimension, job->partnerValues[i].values);
    } else if (edit->pointVGet(edit->state, point, own) != 0) {
      edit->pntVMap(edit->state, point, type, name, dimension, nullptr);
    }
  }
}

}  // namespace

bool prepareCopyScratch(CopyJob* job, const int32_t* partners, int32_t bgCount) {
  const size_t points = job->fgCount > 0 ? static_cast<size_t>(job->fgCount) : 0;
  const size_t places = bgCount > 0 ? static_cast<size_t>(bgCount) : 0;
  int32_t* order = heapArray<int32_t>(points + 1);
  job->partnerOrder = order;
  LWPntID* orderedPartners = heapArray<LWPntID>(points + 1);
  job->orderedPartners = orderedPartners;
  job->matchedCount = 0;
  job->partnerValues = heapArray<PartnerValue>(points + 1);
  // A counting sort by partner: its starts per background place, then the points in.
  int32_t* starts = heapZeroedArray<int32_t>(places + 1);
  const bool ready = order != nullptr && orderedPartners != nullptr && job->partnerValues != nullptr && starts != nullptr;
  if (ready) {
    for (size_t i = 0; i < points; ++i)
      if (partners[i] >= 0) ++starts[partners[i] + 1];
    for (size_t j = 1; j <= places; ++j) starts[j] += starts[j - 1];
    for (size_t i = 0; i < points; ++i)
      if (partners[i] >= 0) order[starts[partners[i]]++] = static_cast<int32_t>(i);
    job->matchedCount = places > 0 ? starts[places - 1] : 0;
    for (int32_t k = 0; k < job->matchedCount; ++k) orderedPartners[k] = job->matches[order[k]];
  }
  heapRelease(starts);
  return ready;
}

void releaseCopyScratch(CopyJob* job) {
  heapRelease(job->partnerValues);
  heapRelease(const_cast<LWPntID*>(job->orderedPartners));
  heapRelease(const_cast<int32_t*>(job->partnerOrder));
  job->partnerValues = nullptr;
  job->partnerOrder = nullptr;
  job->orderedPartners = nullptr;
  job->matchedCount = 0;
}

void readPartnerValues(const CopyJob* job) {
  const MeshEditOp* edit = job->edit;
  // The values land in the selected points' order, far apart.
  constexpr int32_t lookAhead = 16;
  for (int32_t k = 0; k < job->matchedCount; ++k) {
    if (k + lookAhead < job->matchedCount) prefetchForWrite(&job->partnerValues[job->partnerOrder[k + lookAhead]]);
    const int32_t i = job->partnerOrder[k];
    PartnerValue* value = &job->partnerValues[i];
    value->has = edit->pointVGet(edit->state, job->orderedPartners[k], value->values) != 0 ? 1 : 0;
  }
}

void copyPointValues(const CopyJob* job, LWID type, int32_t dimension, int32_t first, int32_t end) {
  const MapGroup* group = job->group;
  for (int32_t entry = first; entry < end; ++entry) {
    if (group->chosen[entry] == 0) continue;
    job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
    copyMatchedPoints(job, type, group->names[entry], dimension);
  }
}

void copyBaseValues(const CopyJob* job) {
  job->edit->pointVSet(job->edit->state, job->group->ids[0], 0, nullptr);
  copyMatchedPoints(job, LWVMAP_MNVW, baseMapName, 1);
}

bool runCopyStage(CopyJob* job, const MapCatalog* catalog) {
  const int32_t flags = catalog->catalogFlags;
  if ((flags & catalogWeightChosen) != 0) {
    const MapGroup* weights = &catalog->groups[weightGroup];
    job->group = weights;
    const int32_t base = flags & catalogHasBaseEntry;
    if (base == 1 && weights->chosen[0] != 0) copyBaseValues(job);
    if (catalog->weightPlainCount - base > 0)
      copyPointValues(job, LWVMAP_WGHT, 1, base, catalog->weightPlainCount);
    if (catalog->pickCount != 0) copyPointValues(job, LWVMAP_PICK, 0, catalog->weightPlainCount, weights->count);
  }
  if ((flags & catalogMorphChosen) != 0) {
    const MapGroup* morphs = &catalog->groups[morphGroup];
    job->group = morphs;
    if (catalog->morfCount != 0) copyPointValues(job, LWVMAP_MORF, 3, 0, catalog->morfCount);
    if (catalog->spotCount != 0) copyPointValues(job, LWVMAP_SPOT, 3, catalog->morfCount, morphs->count);
  }
  const MapGroup* uvs = &catalog->groups[uvGroup];
  if ((flags & catalogUvChosen) != 0 && uvs->count != 0) {
    job->group = uvs;
    if (!copyUvValues(job, uvs->count)) return false;
  }
  return true;
}
