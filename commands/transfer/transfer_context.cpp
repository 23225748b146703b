#include "commands/transfer/transfer_context.h"

#include "module/heap.h"

namespace {

template <typename T>
void releaseBlock(T*& block) {
  heapRelease(static_cast<void*>(block));
  block = nullptr;
}

}  // namespace

void releaseBackgroundSamples(TransferContext* context) { releaseBlock(context->bgPoints); }

void releaseIncidence(TransferContext* context) {
  releaseBlock(context->bgIncidence);
  releaseBlock(context->fgIncidence);
}

void releaseGatheredPoints(TransferContext* context) {
  releaseBlock(context->pointIds);
  releaseBlock(context->bgPoints);
  releaseBlock(context->fgPoints);
  releaseBlock(context->bgIncidence);
  releaseBlock(context->fgIncidence);
}

void releaseTransferMemory(TransferContext* context) {
  MapGroup* groups = context->catalog.groups;
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].chosen);
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].ids);
  for (int g = 2; g >= 0; --g) releaseBlock(groups[g].names);
  releaseGatheredPoints(context);
}
