#include "commands/transfer/transfer_context.h"

#include "commands/transfer/incidence.h"
#include "module/heap.h"

namespace {

template <typename T>
void releaseBlock(T*& block) {
  heapRelease(static_cast<void*>(block));
  block = nullptr;
}

}  // namespace

void releaseBackgroundSamples(TransferContext* context) { releaseBlock(context->bgPoints); }

LWPntID* keepSelectedIdentifiers(TransferContext* context, int32_t fgCount) {
  const size_t count = fgCount > 0 ? static_cast<size_t>(fgCount) : 0;
  LWPntID* ids = heapArray<LWPntID>(count + 1);
  LWPntID* matches = heapArray<LWPntID>(count + 1);
  if (ids == nullptr || matches == nullptr) {
    heapRelease(matches);
    heapRelease(ids);
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) ids[i] = context->fgPoints[i].id;
  for (size_t i = 0; i < count; ++i) matches[i] = context->pointIds[i];
  ids[count] = nullptr;
  matches[count] = nullptr;
  releaseBlock(context->fgPoints);
  releaseBlock(context->pointIds);
  context->pointIds = matches;
  return ids;
}

void releaseIncidence(TransferContext* context) {
  releaseIncidenceTable(&context->bgTable);
  releaseIncidenceTable(&context->fgTable);
  releaseBlock(context->bgIncidence);
  releaseBlock(context->fgIncidence);
}

void releaseGatheredPoints(TransferContext* context) {
  releaseBlock(context->pointIds);
  releaseBlock(context->bgPoints);
  releaseBlock(context->fgPoints);
  releaseIncidence(context);
}

void releaseTransferMemory(TransferContext* context) {
  MapGroup* groups = context->catalog.groups;
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].chosen);
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].ids);
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].names);
  releaseGatheredPoints(context);
}
