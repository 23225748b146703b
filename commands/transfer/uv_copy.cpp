#include "commands/transfer/uv_copy.h"

#include "geometry/coincidence.h"
#include "commands/transfer/incidence.h"
#include "commands/transfer/uv_candidates.h"
#include "module/cache_hint.h"
#include "module/heap.h"

namespace {

constexpr int32_t uvDimension = 2;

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
// the order nor a one-to-one correspondence is asked for. A corner that is
// the partner of one of P's corners lies near it without a look at its
// position: the matching compared the same positions with the same tolerance.
// When each of P's corners has a partner that no other background point
// shares its place with (soleCorners), a corner that is none of the
// partners lies near none of P's corners, and Q does not pair.
bool pairs(const MeshEditOp* edit, const PointSample* pCorners, const LWPntID* pPartners, int32_t count,
           bool soleCorners, PointSample* qCorners) {
  for (int32_t k = 0; k < count; ++k) {
    bool near = false;
    for (int32_t j = 0; j < count && !near; ++j) near = pPartners[j] != nullptr && qCorners[k].id == pPartners[j];
    if (near) continue;
    if (soleCorners || !readPosition(edit, &qCorners[k])) return false;
    for (int32_t j = 0; j < count && !near; ++j) near = geometry::coincide(qCorners[k], pCorners[j]);
    if (!near) return false;
  }
  return true;
}

struct UvWrite {
  const char* name;
  LWPntID point;                // the foreground point
  LWPntID partner;              // its background partner
  const float* partnerValue;    // the partner's own value, read ahead; null when it has none
};

void writePolygonValue(const MeshEditOp* edit, const UvWrite& write, LWPolID fgPolygon, LWPolID bgPolygon) {
  float source[uvDimension] = {};
  float probe[uvDimension] = {};
  const float* value = write.partnerValue;
  if (edit->pointVPGet(edit->state, write.partner, bgPolygon, source) != 0) value = source;
  if (edit->pointVPGet(edit->state, write.point, fgPolygon, probe) != 0) {
    edit->pntVPMap(edit->state, write.point, fgPolygon, LWVMAP_TXUV, write.name, uvDimension, value);
  } else if (edit->pointVGet(edit->state, write.point, probe) != 0) {
    edit->pntVMap(edit->state, write.point, LWVMAP_TXUV, write.name, uvDimension, value);
  }
}

// A selected point found by its identifier, with what the pairing asks of it
// in one place: an open-addressing table sized up front, twice the points.
struct PointSlot {
  LWPntID id;
  LWPntID partner;
  PointRuns runs;
};

// Filled to at most four fifths: a probe seldom goes past a slot or two, and
// the table costs less than twice the points. Its size need not be a power of
// two: a hash's high bits, scaled to the size, choose the first slot.
struct PointIndex {
  PointSlot* slots;
  uint8_t* sole;  // per slot: 1 when its point's partner shares its place with no other background point
  uint64_t size;
};

uint64_t slotOf(const PointIndex& table, LWPntID id) {
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)) * 0x9e3779b97f4a7c15u;
  const uint64_t mixed = h ^ (h >> 29);
  // The top 32 bits times the size, shifted down: a slot below the size.
  return ((mixed >> 32) * table.size) >> 32;
}

uint64_t nextSlot(const PointIndex& table, uint64_t at) { return at + 1 == table.size ? 0 : at + 1; }

bool buildPointIndex(const CopyJob* job, const PointRuns* runs, PointIndex* table) {
  table->size = static_cast<uint64_t>(job->fgCount) + static_cast<uint64_t>(job->fgCount) / 4 + 16;
  table->slots = heapZeroedArray<PointSlot>(static_cast<size_t>(table->size));
  table->sole = heapArray<uint8_t>(static_cast<size_t>(table->size));
  if (table->slots == nullptr || table->sole == nullptr) return false;
  for (int32_t i = 0; i < job->fgCount; ++i) {
    uint64_t at = slotOf(*table, job->fgIds[i]);
    while (table->slots[at].id != nullptr && table->slots[at].id != job->fgIds[i]) at = nextSlot(*table, at);
    if (table->slots[at].id != nullptr) continue;
    table->slots[at] = PointSlot{job->fgIds[i], job->matches[i], runs[i]};
    table->sole[at] = job->soleMatches[i];
  }
  return true;
}

const PointSlot* find(const PointIndex& table, LWPntID id) {
  for (uint64_t at = slotOf(table, id);; at = nextSlot(table, at)) {
    if (table.slots[at].id == id) return &table.slots[at];
    if (table.slots[at].id == nullptr) return nullptr;
  }
}

// What the pairing answers for each foreground incidence entry, found once
// per foreground polygon for all of its corners and kept for every map: the
// index in the background list of the first pairing background polygon, or none.
constexpr int32_t noPairing = -1, notYetPaired = -2;

// The background polygons a foreground polygon was tested against; past its
// room a test is made again, which costs time only.
constexpr int32_t rememberedTests = 64;

struct TestedPolygon {
  LWPolID polygon;
  bool paired;
};

// What is known of P beyond its corners' identifiers.
struct PolygonInHand {
  bool soleCorners;    // each corner a selected point whose partner no other background point shares a place with
  bool positionsRead;  // pCorners hold the corners' positions
};

struct UvPairing {
  const CopyJob* job;
  const LWPolID* fgPolygons;  // per foreground entry
  const LWPolID* bgPolygons;  // per background entry
  const PointRuns* runs;      // per selected point
  PointIndex points;
  int32_t* pairedAt;  // per foreground incidence entry
  PointSample* pCorners;
  PointSample* qCorners;
  LWPntID* pPartners;             // per corner of P: its partner, when it is a matched selected point
  const PointSlot** cornerSlots;  // per corner of P: its slot, when it is a selected point
  RunCandidates* candidates;      // the long background run in hand
  bool* refused;                  // set when the candidates' memory was not obtained
  PolygonInHand* hand;
};

int32_t runLength(IncidenceRun run) { return run.end - run.start; }

// Whether background entry q's polygon pairs with P, remembering the answer
// for P's other corners.
bool pairsAt(const UvPairing& pairing, int32_t count, int32_t q, TestedPolygon* tested, int32_t* testedCount) {
  const CopyJob* job = pairing.job;
  const LWPolID bgPolygon = pairing.bgPolygons[q];
  int32_t known = 0;
  while (known < *testedCount && tested[known].polygon != bgPolygon) ++known;
  if (known < *testedCount) return tested[known].paired;
  const bool paired =
      readCornerIds(job->edit, bgPolygon, count, pairing.qCorners) == count &&
      pairs(job->edit, pairing.pCorners, pairing.pPartners, count, pairing.hand->soleCorners, pairing.qCorners);
  if (*testedCount < rememberedTests) tested[(*testedCount)++] = TestedPolygon{bgPolygon, paired};
  return paired;
}

// The first polygon of the partner's run that pairs with P, as the copy
// tests them: in run order, a polygon of P's corner count whose every corner
// lies near one of P's.
int32_t firstPairing(const UvPairing& pairing, int32_t count, IncidenceRun bgRun, TestedPolygon* tested,
                     int32_t* testedCount) {
  for (int32_t q = bgRun.start; q < bgRun.end; ++q)
    if (pairsAt(pairing, count, q, tested, testedCount)) return q;
  return noPairing;
}

// The same answer for a point with many polygons around it: a long
// background run is indexed once and only the polygons that can pair are
// tested, in run order, so that a fan costs its polygons and not their
// square. Without memory for the index the pairing stops: refused is set.
int32_t firstPairingAround(const UvPairing& pairing, int32_t count, IncidenceRun bgRun, LWPntID partner,
                           TestedPolygon* tested, int32_t* testedCount) {
  RunCandidates* index = pairing.candidates;
  if (runLength(bgRun) <= longestScannedRun) return firstPairing(pairing, count, bgRun, tested, testedCount);
  // The index is found by place.
  for (int32_t j = 0; j < count && !pairing.hand->positionsRead; ++j)
    if (!readPosition(pairing.job->edit, &pairing.pCorners[j])) return noPairing;
  pairing.hand->positionsRead = true;
  const bool held = index->run.start == bgRun.start && index->run.end == bgRun.end;
  if (!held && !indexRun(pairing.job->edit, pairing.bgPolygons, bgRun, partner, index)) {
    *pairing.refused = true;
    return noPairing;
  }
  const int32_t found = findCandidates(index, pairing.pCorners, count);
  if (found < 0) {
    *pairing.refused = true;
    return noPairing;
  }
  for (int32_t k = 0; k < found; ++k)
    if (pairsAt(pairing, count, index->found[k], tested, testedCount)) return index->found[k];
  return noPairing;
}

void settle(const UvPairing& pairing, int32_t entry, int32_t bgEntry) { pairing.pairedAt[entry] = bgEntry; }

// Reads the foreground polygon of entry (a corner of selected point i) once
// and settles the pairing of every entry that one of its selected corners has on it.
void pairPolygon(const UvPairing& pairing, int32_t entry, int32_t i) {
  const CopyJob* job = pairing.job;
  const LWPolID polygon = pairing.fgPolygons[entry];
  int32_t count = readCornerIds(job->edit, polygon, job->fgMaxPolySize, pairing.pCorners);
  for (int32_t j = 0; j < count; ++j) prefetchForRead(&pairing.points.slots[slotOf(pairing.points, pairing.pCorners[j].id)]);
  bool soleCorners = count > 0;
  for (int32_t j = 0; j < count; ++j) {
    const PointSlot* slot = find(pairing.points, pairing.pCorners[j].id);
    pairing.cornerSlots[j] = slot;
    pairing.pPartners[j] = slot != nullptr ? slot->partner : nullptr;
    soleCorners = soleCorners && slot != nullptr && slot->partner != nullptr &&
                  pairing.points.sole[static_cast<size_t>(slot - pairing.points.slots)] != 0;
    if (slot == nullptr) continue;
    prefetchForRead(&pairing.fgPolygons[slot->runs.fg.start]);
    prefetchForRead(&pairing.pairedAt[slot->runs.fg.start]);
    prefetchForRead(&pairing.bgPolygons[slot->runs.bg.start]);
  }
  // Where every corner's partner is its only coinciding point, no test needs
  // a position; otherwise they are read now, and an unreadable one pairs P with nothing.
  *pairing.hand = PolygonInHand{soleCorners, false};
  for (int32_t j = 0; j < count && !soleCorners; ++j)
    if (!readPosition(job->edit, &pairing.pCorners[j])) count = -1;
  pairing.hand->positionsRead = !soleCorners;
  TestedPolygon tested[rememberedTests];
  int32_t testedCount = 0;
  for (int32_t j = 0; j < count; ++j) {
    const PointSlot* corner = pairing.cornerSlots[j];
    // A point with many polygons around it settles its entries in its own
    // turn: looking for P among them here would cost its whole run per polygon.
    if (corner == nullptr || runLength(corner->runs.fg) > longestScannedRun) continue;
    for (int32_t e = corner->runs.fg.start; e < corner->runs.fg.end; ++e) {
      if (pairing.fgPolygons[e] != polygon || pairing.pairedAt[e] != notYetPaired) continue;
      // Without a partner the background run is empty, and nothing pairs.
      settle(pairing, e, firstPairing(pairing, count, corner->runs.bg, tested, &testedCount));
    }
  }
  // A polygon whose corners do not name the point still pairs as the scan
  // said; an unreadable one pairs with nothing.
  if (pairing.pairedAt[entry] == notYetPaired)
    settle(pairing, entry,
           count > 0 ? firstPairingAround(pairing, count, pairing.runs[i].bg, job->matches[i], tested, &testedCount)
                     : noPairing);
}

// How many points ahead the loops over the selected points announce the
// entries they will look at.
constexpr int32_t lookAhead = 8;

void prefetchEntries(const UvPairing& pairing, int32_t i) {
  if (i >= pairing.job->fgCount) return;
  prefetchForRead(&pairing.pairedAt[pairing.runs[i].fg.start]);
  prefetchForRead(&pairing.fgPolygons[pairing.runs[i].fg.start]);
}

// The pairing's answers as the writes read them: the point index goes, and
// the background polygon of each entry takes the place of its index, so
// that the background list goes too. Null when memory is short.
LWPolID* settlePairedPolygons(UvPairing* pairing, UvLists* lists) {
  releaseRunCandidates(pairing->candidates);
  heapRelease(pairing->points.sole);
  heapRelease(pairing->points.slots);
  pairing->points = PointIndex{nullptr, nullptr, 0};
  LWPolID* paired = heapArray<LWPolID>(static_cast<size_t>(lists->fgLength) + 1);
  if (paired == nullptr) return nullptr;
  for (int32_t e = 0; e < lists->fgLength; ++e)
    paired[e] = pairing->pairedAt[e] >= 0 ? lists->bgPolygons[pairing->pairedAt[e]] : nullptr;
  heapRelease(lists->bgPolygons);
  lists->bgPolygons = nullptr;
  return paired;
}


// The pairing of every entry of every matched point, in the order the copy writes them.
void pairEveryPolygon(const UvPairing& pairing) {
  const CopyJob* job = pairing.job;
  for (int32_t i = 0; i < job->fgCount; ++i) {
    prefetchEntries(pairing, i + lookAhead);
    if (job->matches[i] == nullptr) continue;
    for (int32_t e = pairing.runs[i].fg.start; e < pairing.runs[i].fg.end && !*pairing.refused; ++e)
      if (pairing.pairedAt[e] == notYetPaired) pairPolygon(pairing, e, i);
  }
}

// Copies the group's chosen entries of entryCount. False, with nothing
// written, when its scratch memory could not be obtained (part of it comes
// once the first map is selected).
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
  UvLists* lists = job->uvLists;
  const PointRuns* runs = lists->runs;
  const int32_t fgLength = lists->fgLength;
  // The corners of the two polygons in hand and what is known of P's; the
  // pairing of every foreground entry, found once for every map.
  PointSample* corners = heapArray<PointSample>(2 * capacity);
  LWPntID* partners = heapArray<LWPntID>(capacity);
  const PointSlot** slots = heapArray<const PointSlot*>(capacity);
  int32_t* pairedAt = heapArray<int32_t>(static_cast<size_t>(fgLength) + 1);
  RunCandidates candidates = {};
  bool refused = false;
  PolygonInHand hand = {};
  UvPairing pairing = {job,     lists->fgPolygons,  lists->bgPolygons, runs,  {nullptr, nullptr, 0}, pairedAt,
                       corners, corners + capacity, partners,          slots, &candidates,           &refused,
                       &hand};
  bool ready = corners != nullptr && partners != nullptr && slots != nullptr && pairedAt != nullptr;
  ready = ready && buildPointIndex(job, runs, &pairing.points);
  if (ready) {
    for (int32_t e = 0; e < fgLength; ++e) pairedAt[e] = notYetPaired;
    bool settled = false;
    LWPolID* paired = nullptr;
    for (int32_t entry = 0; entry < entryCount; ++entry) {
      if (group->chosen[entry] == 0) continue;
      job->edit->pointVSet(job->edit->state, group->ids[entry], 0, nullptr);
      if (!settled) {
        pairEveryPolygon(pairing);
        paired = refused ? nullptr : settlePairedPolygons(&pairing, lists);
        settled = true;
        ready = paired != nullptr;
        if (!ready) break;
      }
      readPartnerValues(job);
      for (int32_t i = 0; i < job->fgCount; ++i) {
        if (i + lookAhead < job->fgCount) {
          prefetchForRead(&lists->fgPolygons[runs[i + lookAhead].fg.start]);
          prefetchForRead(&paired[runs[i + lookAhead].fg.start]);
        }
        if (job->matches[i] == nullptr) continue;
        const float* partnerValue = job->partnerValues[i].has != 0 ? job->partnerValues[i].values : nullptr;
        const UvWrite write = {group->names[entry], job->fgIds[i], job->matches[i], partnerValue};
        for (int32_t e = runs[i].fg.start; e < runs[i].fg.end; ++e)
          if (paired[e] != nullptr) writePolygonValue(job->edit, write, lists->fgPolygons[e], paired[e]);
      }
    }
    heapRelease(paired);
  }
  releaseRunCandidates(&candidates);
  heapRelease(pairing.points.sole);
  heapRelease(pairing.points.slots);
  heapRelease(pairedAt);
  heapRelease(slots);
  heapRelease(partners);
  heapRelease(corners);
  return ready;
}

}  // namespace

bool copyUvGroup(CopyJob* job, const MapCatalog* catalog) {
  const MapGroup* uvs = &catalog->groups[uvGroup];
  if (uvs->count == 0) return true;
  job->group = uvs;
  return copyUvValues(job, uvs->count);
}

bool uvCopyWanted(const MapCatalog* catalog) {
  return (catalog->catalogFlags & catalogUvChosen) != 0 && catalog->groups[uvGroup].count != 0;
}

bool prepareUvLists(const CopyJob* job, IncidenceTable* fgTable, IncidenceTable* bgTable, UvLists* lists) {
  *lists = UvLists{};
  const size_t points = job->fgCount > 0 ? static_cast<size_t>(job->fgCount) : 0;
  lists->runs = heapArray<PointRuns>(points + 1);
  IncidenceRun* found = heapArray<IncidenceRun>(points + 1);
  bool ready = lists->runs != nullptr && found != nullptr;
  if (ready) {
    ready = findRuns(fgTable, job->fgIds, job->fgCount, found);
    for (size_t i = 0; ready && i < points; ++i) lists->runs[i].fg = found[i];
    ready = ready && findRuns(bgTable, job->matches, job->fgCount, found);
    for (size_t i = 0; ready && i < points; ++i) lists->runs[i].bg = found[i];
  }
  heapRelease(found);
  if (!ready) {
    releaseUvLists(lists);
    return false;
  }
  lists->fgLength = fgTable->length;
  lists->fgPolygons = fgTable->polygons;
  lists->bgPolygons = bgTable->polygons;
  fgTable->polygons = nullptr;
  bgTable->polygons = nullptr;
  return true;
}

void releaseUvLists(UvLists* lists) {
  heapRelease(lists->bgPolygons);
  heapRelease(lists->fgPolygons);
  heapRelease(lists->runs);
  *lists = UvLists{};
}
