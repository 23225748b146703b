/*
 * Sorts the matched points by their partner's place in the background and reads the partners'
 * values in that order. The job's matches and fgCount must be set before prepareCopyScratch;
 * readPartnerValues can then run once per map, overwriting the same scratch, until
 * releaseCopyScratch.
 */
#include "commands/transfer/copy_job.h"

#include "module/cache_hint.h"
#include "module/heap.h"

bool prepareCopyScratch(CopyJob* job, const int32_t* partners, int32_t bgCount) {
  const size_t points = job->fgCount > 0 ? static_cast<size_t>(job->fgCount) : 0;
  const size_t places = bgCount > 0 ? static_cast<size_t>(bgCount) : 0;
  // The extra entry keeps the size above zero when no point is selected.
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
    // Going up through i keeps points with the same partner in their own order. Partners {2, -1,
    // 0, 2} over 3 places give the starts {0, 1, 1, 3} and the order {2, 0, 3}.
    for (size_t i = 0; i < points; ++i)
      if (partners[i] >= 0) order[starts[partners[i]]++] = static_cast<int32_t>(i);
    // Placing has moved each start to the end of its run, so the last place's start now equals the
    // number of matched points.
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
    // The bound keeps the look-ahead from reading partnerOrder past its filled part.
    if (k + lookAhead < job->matchedCount) prefetchForWrite(&job->partnerValues[job->partnerOrder[k + lookAhead]]);
    const int32_t i = job->partnerOrder[k];
    PartnerValue* value = &job->partnerValues[i];
    // Entries of points without a partner are not touched here, so has means something only where
    // matches is not null.
    value->has = edit->pointVGet(edit->state, job->orderedPartners[k], value->values) != 0 ? 1 : 0;
  }
}
