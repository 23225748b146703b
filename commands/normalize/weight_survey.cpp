#include "commands/normalize/weight_survey.h"

namespace {

bool holdsValueOnGatheredPoint(const NormalizeContext* context) {
  const MeshEditOp* edit = context->edit;
  float scratch = 0.0f;
  for (int32_t k = 0; k < context->points.count; ++k)
    if (edit->pointVGet(edit->state, context->points.ids[k], &scratch) != 0) return true;
  return false;
}

}  // namespace

int32_t findCandidateMaps(const NormalizeContext* context) {
  const MeshEditOp* edit = context->edit;
  int32_t count = 0;
  for (int32_t i = 0; i < context->mapCount; ++i) {
    const char* name = context->objectFuncs->vmapName(LWVMAP_WGHT, i);
    if (name == nullptr) continue;
    LWVMapID handle = edit->pointVSet(edit->state, nullptr, LWVMAP_WGHT, name);
    // Without a handle pointVGet would still read the map selected before, and
    // the writing edit could not select this one.
    if (handle == nullptr) continue;
    if (!holdsValueOnGatheredPoint(context)) continue;
    context->mapNames[count] = name;
    context->mapIds[count] = handle;
    ++count;
  }
  context->mapNames[count] = nullptr;
  context->mapIds[count] = nullptr;
  return count;
}
