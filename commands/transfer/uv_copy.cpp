#include "commands/transfer/uv_copy.h"

#include "commands/transfer/incidence.h"
#include "module/heap.h"

namespace {

constexpr int32_t uvDimension = 2;

bool withinTolerance(double a, double b) {
  const double difference = a - b;
  return difference <= matchTolerance && difference >= -matchTolerance;
}

bool coincide(const PointSample& a, const PointSample& b) {
  return withinTolerance(a.x, b.x) && withinTolerance(a.y, b.y) && withinTolerance(a.z, b.z);
}

// Copies the polygon's corner identifiers into corners, in the polygon's
// order, while its information record is valid: reading a position replaces
// the record. Returns the corner count, or -1 when the polygon is unknown or
// has more corners than capacity.
int32_t readCornerIds(const MeshEditOp* edit, LWPolID polygon, int32_t capacity, PointSample* corners) {
  const EDPolygonInfo* info = edit->polyInfo(edit->state, polygon);
  if (info == nullptr || info->numPnts > capacity) return -1;
  const int32_t count = info->numPnts;
  for (int32_t j = 0; j < count; ++j) corners[j].id = info->points[j];
  return count;
}

bool readPosition(const MeshEditOp* edit, PointSample* corner) {
  const EDPointInfo* info = edit->pointInfo(edit->state, corner->id);
  if (info == nullptr) return false;
  corner->x = info->position[0];
  corner->y = info->position[1];
  corner->z = info->position[2];
  return true;
}

// Q pairs with P when every corner of Q lies near some corner of P; neither
// the order nor a one-to-one correspondence is asked for.
bool pairs(const MeshEditOp* edit, const PointSample* pCorners, int32_t count, PointSample* qCorners) {
  for (int32_t k = 0; k < count; ++k) {
    if (!readPosition(edit, &qCorners[k])) return false;
    bool near = false;
    for (int32_t j = 0; j < count && !near; ++j) near = coincide(qCorners[k], pCorners[j]);
    if (!near) return false;
  }
  return true;
}

struct UvWrite {
  const char* name;
  LWPntID point;    // the foreground point
  LWPntID partner;  // its background partner
};

void writePolygonValue(const MeshEditOp* edit, const UvWrite& write, LWPolID fgPolygon, LWPolID bgPolygon) {
  float source[uvDimension] = {};
  float probe[uvDimension] = {};
  const float* value = nullptr;
  if (edit->pointVPGet(edit->state, write.partner, bgPolygon, source) != 0 ||
      edit->pointVGet(edit->state, write.partner, source) != 0) {
    value = source;
  }
  if (edit->pointVPGet(edit->state, write.point, fgPolygon, probe) != 0) {
    edit->pntVPMap(edit->state, write.point, fgPolygon, LWVMAP_TXUV, write.name, uvDimension, value);
  } else if (edit->pointVGet(edit->state, write.point, probe) != 0) {
    edit->pntVMap(edit->state, write.point, LWVMAP_TXUV, write.name, uvDimension, value);
  }
}

struct IncidenceLengths {
  int32_t fg, bg;
};

void copyPointUv(const CopyJob* job, const IncidenceLengths& lengths, const UvWrite& write, PointSample* pCorners,
                 PointSample* qCorners) {
  const MeshEditOp* edit = job->edit;
  const IncidenceRun fgRun = findRun(job->fgIncidence, lengths.fg, write.point);
  if (fgRun.start == fgRun.end) return;
  const IncidenceRun bgRun = findRun(job->bgIncidence, lengths.bg, write.partner);
  for (int32_t r = fgRun.start; r < fgRun.end; ++r) {
    const LWPolID fgPolygon = job->fgIncidence[r].polygon;
    const int32_t count = readCornerIds(edit, fgPolygon, job->fgMaxPolySize, pCorners);
    if (count <= 0) continue;
    bool readable = true;
    for (int32_t j = 0; j < count && readable; ++j) readable = readPosition(edit, &pCorners[j]);
    if (!readable) continue;
    for (int32_t q = bgRun.start; q < bgRun.end; ++q) {
      const LWPolID bgPolygon = job->bgIncidence[q].polygon;
      if (readCornerIds(edit, bgPolygon, count, qCorners) != count) continue;
      if (!pairs(edit, pCorners, count, qCorners)) continue;
      writePolygonValue(edit, write, fgPolygon, bgPolygon);
      break;
    }
  }
}

}  // namespace

bool copyUvValues(const CopyJob* job, int32_t entryCount) {
  const size_t capacity = job->fgMaxPolySize > 0 ? static_cast<size_t>(job->fgMaxPolySize) : 0;
  // One block: the corners of the foreground polygon in hand, then those of
  // the background polygon tested against it. Without a foreground polygon no
  // point has a run: the maps are still selected in turn, and nothing is written.
  PointSample* corners = nullptr;
  if (capacity > 0) {
    corners = heapArray<PointSample>(2 * capacity);
    if (corners == nullptr) return false;
  }
  const IncidenceLengths lengths = {incidenceLength(job->fgIncidence), incidenceLength(job->bgIncidence)};
  const MapGroup* group = job->group;
  for (int32_t entry = 0; entry < entryCount; ++entry) {
    if (group->chosen[entry] == 0) continue;
    job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
    if (corners == nullptr) continue;
    for (int32_t i = 0; i < job->fgCount; ++i) {
      if (job->matches[i] == nullptr) continue;
      const UvWrite write = {group->names[entry], job->fgPoints[i].id, job->matches[i]};
      copyPointUv(job, lengths, write, corners, corners + capacity);
    }
  }
  heapRelease(corners);
  return true;
}
