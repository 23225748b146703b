#include "commands/transfer/matching.h"

#include "commands/points/point_matching.h"
#include "module/heap.h"

namespace {

// The positions of the gathered samples, as the pairing reads them.
geometry::Position* positionsOf(const PointSample* samples, int32_t count) {
  geometry::Position* positions = heapArray<geometry::Position>(static_cast<size_t>(count) + 1);
  if (positions != nullptr)
    for (int32_t k = 0; k < count; ++k) positions[k] = {samples[k].x, samples[k].y, samples[k].z};
  return positions;
}

}  // namespace

bool matchPoints(TransferContext* context, int32_t fgCount, int32_t bgCount, int32_t* partners, uint8_t* sole) {
  LWPntID* matches = context->pointIds;
  const int64_t entries = int64_t{fgCount} + bgCount;
  for (int64_t k = 0; k < entries; ++k) matches[k] = nullptr;
  if (partners != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) partners[i] = -1;
  if (sole != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) sole[i] = 0;
  if (fgCount <= 0 || bgCount <= 0) return true;

  int32_t* found = partners != nullptr ? partners : heapArray<int32_t>(static_cast<size_t>(fgCount));
  geometry::Position* selected = found != nullptr ? positionsOf(context->fgPoints, fgCount) : nullptr;
  geometry::Position* background = selected != nullptr ? positionsOf(context->bgPoints, bgCount) : nullptr;
  const bool ready = background != nullptr && pairByPlace(selected, fgCount, background, bgCount, found, sole);
  heapRelease(background);
  heapRelease(selected);
  for (int32_t i = 0; ready && i < fgCount; ++i)
    if (found[i] >= 0) matches[i] = context->bgPoints[found[i]].id;
  if (!ready && found != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) found[i] = -1;
  if (!ready && sole != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) sole[i] = 0;
  if (found != partners) heapRelease(found);
  return ready;
}
