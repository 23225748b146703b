#include "commands/transfer/matching.h"

#include <string.h>

#include "commands/points/point_matching.h"
#include "module/heap.h"

namespace {

// The samples turned, in place, into the positions the pairing reads, their
// identifiers waiting in ids: a block of a quarter of a copy's size. Each
// position lands at or before its sample's place, on samples already read.
geometry::Position* samplesAsPositions(PointSample* samples, int32_t count, LWPntID* ids) {
  geometry::Position* positions = reinterpret_cast<geometry::Position*>(static_cast<void*>(samples));
  for (int32_t k = 0; k < count; ++k) {
    PointSample sample;
    memcpy(&sample, &samples[k], sizeof sample);
    const geometry::Position position = {sample.x, sample.y, sample.z};
    ids[k] = sample.id;
    memcpy(&positions[k], &position, sizeof position);
  }
  return positions;
}

// The samples as they were, from the last: each lands at or past its position's place, on positions already read.
void positionsAsSamples(geometry::Position* positions, int32_t count, const LWPntID* ids) {
  PointSample* samples = reinterpret_cast<PointSample*>(static_cast<void*>(positions));
  for (int32_t k = count; k-- > 0;) {
    geometry::Position position;
    memcpy(&position, &positions[k], sizeof position);
    const PointSample sample = {ids[k], position.x, position.y, position.z};
    memcpy(&samples[k], &sample, sizeof sample);
  }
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
  LWPntID* selectedIds = found != nullptr ? heapArray<LWPntID>(static_cast<size_t>(fgCount)) : nullptr;
  LWPntID* backgroundIds = selectedIds != nullptr ? heapArray<LWPntID>(static_cast<size_t>(bgCount)) : nullptr;
  bool ready = backgroundIds != nullptr;
  if (ready) {
    geometry::Position* selected = samplesAsPositions(context->fgPoints, fgCount, selectedIds);
    geometry::Position* background = samplesAsPositions(context->bgPoints, bgCount, backgroundIds);
    ready = pairByPlace(selected, fgCount, background, bgCount, found, sole);
    positionsAsSamples(background, bgCount, backgroundIds);
    positionsAsSamples(selected, fgCount, selectedIds);
  }
  for (int32_t i = 0; ready && i < fgCount; ++i)
    if (found[i] >= 0) matches[i] = backgroundIds[found[i]];
  heapRelease(backgroundIds);
  heapRelease(selectedIds);
  if (!ready && found != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) found[i] = -1;
  if (!ready && sole != nullptr)
    for (int32_t i = 0; i < fgCount; ++i) sole[i] = 0;
  if (found != partners) heapRelease(found);
  return ready;
}
