#include "commands/transfer/point_copy.h"

namespace {

// The subpatch weights of the base entry are always written under this name.
constexpr const char* baseMapName = "base";

void copyMatchedPoints(const CopyJob* job, LWID type, const char* name, int32_t dimension) {
  const MeshEditOp* edit = job->edit;
  readPartnerValues(job);
  float own[partnerDimension] = {};
  for (int32_t i = 0; i < job->fgCount; ++i) {
    if (job->matches[i] == nullptr) continue;
    LWPntID point = job->fgIds[i];
    if (job->partnerValues[i].has != 0) {
      edit->pntVMap(edit->state, point, type, name, dimension, job->partnerValues[i].values);
    } else if (edit->pointVGet(edit->state, point, own) != 0) {
      edit->pntVMap(edit->state, point, type, name, dimension, nullptr);
    }
  }
}

// Copies the group's chosen entries first .. end - 1, all of one type, each
// point taking its partner's value or losing its own when the partner has none.
void copyPointValues(const CopyJob* job, LWID type, int32_t dimension, int32_t first, int32_t end) {
  const MapGroup* group = job->group;
  for (int32_t entry = first; entry < end; ++entry) {
    if (group->chosen[entry] == 0) continue;
    job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
    copyMatchedPoints(job, type, group->names[entry], dimension);
  }
}

// The same for the subpatch base entry (weight entry 0): read from the map of
// its handle, written to the subpatch weight map "base".
void copyBaseValues(const CopyJob* job) {
  job->edit->pointVSet(job->edit->state, job->group->ids[0], 0, nullptr);
  copyMatchedPoints(job, LWVMAP_MNVW, baseMapName, 1);
}

}  // namespace

void copyWeightGroup(CopyJob* job, const MapCatalog* catalog) {
  const MapGroup* weights = &catalog->groups[weightGroup];
  job->group = weights;
  const int32_t base = catalog->catalogFlags & catalogHasBaseEntry;
  if (base == 1 && weights->chosen[0] != 0) copyBaseValues(job);
  if (catalog->weightPlainCount - base > 0) copyPointValues(job, LWVMAP_WGHT, 1, base, catalog->weightPlainCount);
  if (catalog->pickCount != 0) copyPointValues(job, LWVMAP_PICK, 0, catalog->weightPlainCount, weights->count);
}

void copyMorphGroup(CopyJob* job, const MapCatalog* catalog) {
  const MapGroup* morphs = &catalog->groups[morphGroup];
  job->group = morphs;
  if (catalog->morfCount != 0) copyPointValues(job, LWVMAP_MORF, 3, 0, catalog->morfCount);
  if (catalog->spotCount != 0) copyPointValues(job, LWVMAP_SPOT, 3, catalog->morfCount, morphs->count);
}
