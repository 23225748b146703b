/*
 * Fills a caller's PointList by handing a callback to one of the host's two point scans. The fast
 * scan filters by selection itself; the classic one delivers every point with its flags, so there
 * the callback does the filtering.
 */
#include "commands/points/point_list.h"

namespace {

void appendPoint(PointList* list, LWPntID point) {
  if (list->count >= list->capacity) return;
  list->ids[list->count] = point;
  ++list->count;
}

}  // namespace

extern "C" int32_t collectSelectedPoint(void* list, const EDPointInfo* point) {
  if ((point->flags & EDDF_SELECT) != 0) appendPoint(static_cast<PointList*>(list), point->pnt);
  // Zero lets the scan go on; a nonzero answer would end it early.
  return 0;
}

extern "C" int32_t collectEveryPoint(void* list, const EDPointInfo* point) {
  appendPoint(static_cast<PointList*>(list), point->pnt);
  return 0;
}

extern "C" int32_t collectPointId(void* list, LWPntID point) {
  appendPoint(static_cast<PointList*>(list), point);
  return 0;
}

namespace {

void gatherPoints(const MeshEditOp* edit, PointList* list, bool fastScans, int32_t selectedOnly,
                  EDPointScanFunc* classicCallback) {
  // Restarting at 0 lets one list be gathered into again, while ids and capacity stay as the
  // caller set them.
  list->count = 0;
  if (fastScans)
    edit->fastPointScan(edit->state, collectPointId, list, OPLYR_FG, selectedOnly);
  else
    edit->pointScan(edit->state, classicCallback, list, OPLYR_FG);
}

}  // namespace

void gatherSelectedPoints(const MeshEditOp* edit, PointList* list, bool fastScans) {
  gatherPoints(edit, list, fastScans, 1, collectSelectedPoint);
}

void gatherEveryPoint(const MeshEditOp* edit, PointList* list, bool fastScans) {
  gatherPoints(edit, list, fastScans, 0, collectEveryPoint);
}
