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

// Where each selected point lies in fgPoints, found by its identifier: an
// open-addressing table sized up front, twice the points.
struct PointSlot {
  LWPntID id;
  int32_t index;
};

struct PointIndex {
  PointSlot* slots;
  uint64_t mask;
};

uint64_t slotOf(const PointIndex& table, LWPntID id) {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)) * 0x9e3779b97f4a7c15u;
  return (h ^ (h >> 29)) & table.mask;
}

bool buildPointIndex(const CopyJob* job, PointIndex* table) {
  uint64_t size = 16;
  while (size < 2 * static_cast<uint64_t>(job->fgCount)) size <<= 1;
  table->slots = heapZeroedArray<PointSlot>(static_cast<size_t>(size));
  table->mask = size - 1;
  if (table->slots == nullptr) return false;
  for (int32_t i = 0; i < job->fgCount; ++i) {
    uint64_t at = slotOf(*table, job->fgPoints[i].id);
    while (table->slots[at].id != nullptr && table->slots[at].id != job->fgPoints[i].id) at = (at + 1) & table->mask;
    if (table->slots[at].id == nullptr) table->slots[at] = PointSlot{job->fgPoints[i].id, i};
  }
  return true;
}

int32_t indexOf(const PointIndex& table, LWPntID id) {
  for (uint64_t at = slotOf(table, id);; at = (at + 1) & table.mask) {
    if (table.slots[at].id == id) return table.slots[at].index;
    if (table.slots[at].id == nullptr) return -1;
  }
}

// What the pairing answers for each foreground incidence entry, found once
// per foreground polygon for all of its corners and kept for every map: the
// index in bgIncidence of the first pairing background polygon, or none.
constexpr int32_t noPairing = -1, notYetPaired = -2;

// The background polygons a foreground polygon was tested against; past its
// room a test is made again, which costs time only.
constexpr int32_t rememberedTests = 64;

struct TestedPolygon {
  LWPolID polygon;
  bool paired;
};

struct UvPairing {
  const CopyJob* job;
  const IncidenceRun* fgRuns;  // per selected point
  const IncidenceRun* bgRuns;  // per selected point: its partner's
  PointIndex points;
  int32_t* pairedAt;  // per foreground incidence entry
  PointSample* pCorners;
  PointSample* qCorners;
};

// The first polygon of the partner's run that pairs with P, as the copy
// tests them: in run order, a polygon of P's corner count whose every corner
// lies near one of P's.
int32_t firstPairing(const UvPairing& pairing, int32_t count, IncidenceRun bgRun, TestedPolygon* tested,
                     int32_t* testedCount) {
  const CopyJob* job = pairing.job;
  for (int32_t q = bgRun.start; q < bgRun.end; ++q) {
    const LWPolID bgPolygon = job->bgIncidence[q].polygon;
    int32_t known = 0;
    while (known < *testedCount && tested[known].polygon != bgPolygon) ++known;
    bool paired = false;
    if (known < *testedCount) {
      paired = tested[known].paired;
    } else {
      paired = readCornerIds(job->edit, bgPolygon, count, pairing.qCorners) == count &&
               pairs(job->edit, pairing.pCorners, count, pairing.qCorners);
      if (*testedCount < rememberedTests) tested[(*testedCount)++] = TestedPolygon{bgPolygon, paired};
    }
    if (paired) return q;
  }
  return noPairing;
}

// Reads the foreground polygon of entry (a corner of selected point i) once
// and settles the pairing of every entry that one of its selected corners has on it.
void pairPolygon(const UvPairing& pairing, int32_t entry, int32_t i) {
  const CopyJob* job = pairing.job;
  const LWPolID polygon = job->fgIncidence[entry].polygon;
  int32_t count = readCornerIds(job->edit, polygon, job->fgMaxPolySize, pairing.pCorners);
  for (int32_t j = 0; j < count; ++j)
    if (!readPosition(job->edit, &pairing.pCorners[j])) count = -1;
  TestedPolygon tested[rememberedTests];
  int32_t testedCount = 0;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t corner = indexOf(pairing.points, pairing.pCorners[j].id);
    if (corner < 0) continue;
    const IncidenceRun run = pairing.fgRuns[corner];
    for (int32_t e = run.start; e < run.end; ++e) {
      if (job->fgIncidence[e].polygon != polygon || pairing.pairedAt[e] != notYetPaired) continue;
      pairing.pairedAt[e] = job->matches[corner] == nullptr
                                ? noPairing
                                : firstPairing(pairing, count, pairing.bgRuns[corner], tested, &testedCount);
    }
  }
  // A polygon whose corners do not name the point still pairs as the scan
  // said; an unreadable one pairs with nothing.
  if (pairing.pairedAt[entry] == notYetPaired)
    pairing.pairedAt[entry] =
        count > 0 ? firstPairing(pairing, count, pairing.bgRuns[i], tested, &testedCount) : noPairing;
}

}  // namespace

bool copyUvValues(const CopyJob* job, int32_t entryCount) {
  const size_t capacity = job->fgMaxPolySize > 0 ? static_cast<size_t>(job->fgMaxPolySize) : 0;
  const MapGroup* group = job->group;
  // Without a foreground polygon no point has a run: the maps are still
  // selected in turn, and nothing is written.
  if (capacity == 0) {
    for (int32_t entry = 0; entry < entryCount; ++entry)
      if (group->chosen[entry] != 0) job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
    return true;
  }
  const size_t points = job->fgCount > 0 ? static_cast<size_t>(job->fgCount) : 0;
  const int32_t fgLength = incidenceLength(job->fgIncidence), bgLength = incidenceLength(job->bgIncidence);
  // The corners of the two polygons in hand; the runs of every selected point
  // and of its partner; the pairing of every foreground entry, found once for every map.
  PointSample* corners = heapArray<PointSample>(2 * capacity);
  IncidenceRun* runs = heapArray<IncidenceRun>(2 * points + 1);
  int32_t* pairedAt = heapArray<int32_t>(static_cast<size_t>(fgLength) + 1);
  UvPairing pairing = {job, runs, runs + points, {nullptr, 0}, pairedAt, corners, corners + capacity};
  bool ready = corners != nullptr && runs != nullptr && pairedAt != nullptr;
  LWPntID* ids = ready ? heapArray<LWPntID>(points + 1) : nullptr;
  ready = ready && ids != nullptr;
  if (ready) {
    for (size_t i = 0; i < points; ++i) ids[i] = job->fgPoints[i].id;
    ready = findRuns(job->fgIncidence, fgLength, ids, job->fgCount, runs) &&
            findRuns(job->bgIncidence, bgLength, job->matches, job->fgCount, runs + points);
  }
  heapRelease(ids);
  ready = ready && buildPointIndex(job, &pairing.points);
  if (ready) {
    for (int32_t e = 0; e < fgLength; ++e) pairedAt[e] = notYetPaired;
    for (int32_t entry = 0; entry < entryCount; ++entry) {
      if (group->chosen[entry] == 0) continue;
      job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
      for (int32_t i = 0; i < job->fgCount; ++i) {
        if (job->matches[i] == nullptr) continue;
        const UvWrite write = {group->names[entry], job->fgPoints[i].id, job->matches[i]};
        for (int32_t e = runs[i].start; e < runs[i].end; ++e) {
          if (pairedAt[e] == notYetPaired) pairPolygon(pairing, e, i);
          if (pairedAt[e] >= 0)
            writePolygonValue(job->edit, write, job->fgIncidence[e].polygon, job->bgIncidence[pairedAt[e]].polygon);
        }
      }
    }
  }
  heapRelease(pairing.points.slots);
  heapRelease(pairedAt);
  heapRelease(runs);
  heapRelease(corners);
  return ready;
}
