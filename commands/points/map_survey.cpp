#include "commands/points/map_survey.h"

namespace {

// Larger than any map dimension a host is known to use; the values are never read.
constexpr int scratchComponents = 16;

bool holdsValueOnPoint(const MapSurvey& survey) {
  const MeshEditOp* edit = survey.edit;
  float scratch[scratchComponents];
  for (int32_t k = 0; k < survey.pointCount; ++k)
    if (edit->pointVGet(edit->state, survey.points[k], scratch) != 0) return true;
  return false;
}

}  // namespace

int32_t collectUsedMaps(const MapSurvey& survey, LWID type, int32_t mapCount, const char** names, LWVMapID* ids,
                        int32_t start) {
  const MeshEditOp* edit = survey.edit;
  int32_t i = start;
  for (int32_t j = 0; j < mapCount; ++j) {
    const char* name = survey.objectFuncs->vmapName(type, j);
    if (name == nullptr) continue;
    // Without a handle pointVGet would read the map selected before, and the writing edit could not select this one.
    LWVMapID handle = edit->pointVSet(edit->state, nullptr, type, name);
    if (handle == nullptr) continue;
    if (!holdsValueOnPoint(survey)) continue;
    names[i] = name;
    ids[i] = handle;
    ++i;
  }
  names[i] = nullptr;
  ids[i] = nullptr;
  return i - start;
}
