// A test-only module with one "CommandSequence" server, "GatherProbe", that
// runs the transfer's reading side on the Modeler's object and tells the
// test what it found, one info message per fact. Its argument holds words:
//   catalog    build the map catalog
//   match      pair the points with matchPoints
//   reference  pair them with the plain loop over every pair instead
//   unboxed    gather every background point, not only those in the box
//   report     tell counts, box, samples, incidence lists, runs, catalog, pairs
// Numbers are sent exactly: doubles as %a, identifiers as hexadecimal bits.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/transfer/incidence.h"
#include "commands/transfer/map_catalog.h"
#include "commands/transfer/matching.h"
#include "commands/transfer/point_gathering.h"
#include "host/host_version.h"
#include "host/module_descriptor.h"
#include "module/heap.h"
#include "module/messages.h"
#include "tests/transfer/incidence_order.h"
#include "tests/transfer/literal_references.h"

namespace {

bool hasWord(const char* argument, const char* word) {
  if (argument == nullptr) return false;
  size_t length = strlen(word);
  for (const char* at = strstr(argument, word); at != nullptr; at = strstr(at + 1, word)) {
    bool starts = at == argument || at[-1] == ' ';
    bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void tell(const LWMessageFuncs* messages, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  messages->info(text, nullptr);
}

// The text the transfer shows for a status other than gatherOk.
const char* gatherStatusText(GatherStatus status) {
  switch (status) {
    case gatherBackgroundEmpty: return message::emptyBackground;
    case gatherOutOfMemory: return message::outOfMemory;
    case gatherNoBoxPoints: return message::noBackgroundPointNear;
    case gatherOk: break;
  }
  return "";
}

unsigned long long bitsOf(const void* handle) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)); }

int32_t collectEveryPoint(void* data, const EDPointInfo* point) {
  TransferContext* context = static_cast<TransferContext*>(data);
  if (context->scanCount >= context->scanCapacity) return 0;
  context->bgPoints[context->scanCount++] = {point->pnt, point->position[0], point->position[1], point->position[2]};
  return 0;
}

int32_t collectEveryPointFast(void* data, LWPntID point) {
  TransferContext* context = static_cast<TransferContext*>(data);
  if (context->scanCount >= context->scanCapacity) return 0;
  double position[3] = {0, 0, 0};
  context->edit->pointPos(context->edit->state, point, position);
  context->bgPoints[context->scanCount++] = {point, position[0], position[1], position[2]};
  return 0;
}

GatherStatus gatherEveryBackgroundPoint(TransferContext* context, TransferCounts* counts, int build) {
  context->scanCount = 0;
  context->scanCapacity = counts->bgTotal;
  MeshEditOp* edit = context->edit;
  if (hasFastScans(build)) {
    edit->fastPointScan(edit->state, collectEveryPointFast, context, OPLYR_BG, 0);
  } else {
    edit->pointScan(edit->state, collectEveryPoint, context, OPLYR_BG);
  }
  counts->bgCount = context->scanCount;
  return gatherOk;
}

GatherStatus gather(TransferContext* context, TransferCounts* counts, int build, bool unboxed) {
  GatherStatus status = countBackgroundPoints(context, counts, build);
  if (status != gatherOk) return status;
  countSelectedPoints(context, counts);
  measurePolygons(context, counts);
  status = gatherIncidence(context, counts);
  if (status != gatherOk) return status;
  status = gatherSelectedSamples(context, counts, build);
  if (status != gatherOk) return status;
  computeSearchBox(context, counts);
  status = unboxed ? gatherEveryBackgroundPoint(context, counts, build) : gatherBoxSamples(context, counts, build);
  if (status != gatherOk) return status;
  return buildCandidateList(context, counts);
}

void literalMatch(TransferContext* context, const TransferCounts* counts) {
  for (int32_t k = 0; k < counts->fgCount + counts->bgCount; ++k) context->pointIds[k] = nullptr;
  for (int32_t i = 0; i < counts->fgCount; ++i) {
    int32_t j = literalPartner(context->fgPoints[i], context->bgPoints, counts->bgCount);
    if (j >= 0) context->pointIds[i] = context->bgPoints[j].id;
  }
}

void reportSamples(const LWMessageFuncs* messages, const char* kind, const PointSample* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    tell(messages, "%s %llx %a %a %a", kind, bitsOf(points[i].id), points[i].x, points[i].y, points[i].z);
}

void reportIncidence(const LWMessageFuncs* messages, const char* kind, const PolyIncidence* list, int32_t length) {
  for (int32_t k = 0; k < length; ++k) tell(messages, "%s %llx %llx", kind, bitsOf(list[k].point), bitsOf(list[k].polygon));
  tell(messages, "%s end %d", kind, incidenceLength(list));
}

void reportRuns(const LWMessageFuncs* messages, const char* kind, const PolyIncidence* list, int32_t length,
                const TransferContext* context, const TransferCounts* counts) {
  auto one = [&](LWPntID point) {
    IncidenceRun run = findRun(list, length, point);
    tell(messages, "%s %llx %d %d", kind, bitsOf(point), run.start, run.end);
  };
  for (int32_t i = 0; i < counts->fgCount; ++i) one(context->fgPoints[i].id);
  for (int32_t j = 0; j < counts->bgCount; ++j) one(context->bgPoints[j].id);
  for (int32_t k = 0; k < length; ++k) one(list[k].point);
  one(nullptr);
}

void reportCatalog(const LWMessageFuncs* messages, const MapCatalog* catalog) {
  tell(messages, "catalog %d %d %d %d %d", catalog->catalogFlags, catalog->weightPlainCount, catalog->pickCount,
       catalog->morfCount, catalog->spotCount);
  for (int g = 0; g < 3; ++g) {
    const MapGroup& group = catalog->groups[g];
    tell(messages, "group %d %d", g, group.count);
    // One past count too: the null end must follow the last entry.
    for (int32_t e = 0; e <= group.count; ++e)
      tell(messages, "entry %d %d %llx %s", g, e, bitsOf(group.ids[e]), group.names[e] ? group.names[e] : "(null)");
  }
}

int comparePairs(const void* a, const void* b) {
  uint64_t left = static_cast<const uint64_t*>(a)[0], right = static_cast<const uint64_t*>(b)[0];
  return left < right ? -1 : left > right ? 1 : 0;
}

// "match i j": j is the partner's index in bgPoints, -1 for none.
bool reportMatches(const LWMessageFuncs* messages, const TransferContext* context, const TransferCounts* counts) {
  int32_t bgCount = counts->bgCount;
  uint64_t* pairs = heapArray<uint64_t>(2 * static_cast<size_t>(bgCount) + 2);
  if (pairs == nullptr) return false;
  for (int32_t j = 0; j < bgCount; ++j) {
    pairs[2 * j] = bitsOf(context->bgPoints[j].id);
    pairs[2 * j + 1] = static_cast<uint64_t>(j);
  }
  qsort(pairs, static_cast<size_t>(bgCount), 2 * sizeof(uint64_t), comparePairs);
  for (int32_t i = 0; i < counts->fgCount; ++i) {
    long long partner = -1;
    uint64_t key[2] = {bitsOf(context->pointIds[i]), 0};
    if (key[0] != 0) {
      const void* found = bsearch(key, pairs, static_cast<size_t>(bgCount), 2 * sizeof(uint64_t), comparePairs);
      if (found != nullptr) partner = static_cast<long long>(static_cast<const uint64_t*>(found)[1]);
    }
    tell(messages, "match %d %lld", i, partner);
  }
  heapRelease(pairs);
  return true;
}

void report(const LWMessageFuncs* messages, const TransferContext* context, const TransferCounts* counts) {
  tell(messages, "counts %d %d %d %d %d %d", counts->fgCount, counts->bgTotal, counts->bgCount, counts->fgSlots,
       counts->bgSlots, context->fgMaxPolySize);
  tell(messages, "box %a %a %a %a %a %a", context->boxMin[0], context->boxMin[1], context->boxMin[2],
       context->boxMax[0], context->boxMax[1], context->boxMax[2]);
  reportSamples(messages, "fg", context->fgPoints, counts->fgCount);
  reportSamples(messages, "bg", context->bgPoints, counts->bgCount);
  reportIncidence(messages, "fi", context->fgIncidence, counts->fgSlots);
  reportIncidence(messages, "bi", context->bgIncidence, counts->bgSlots);
  reportRuns(messages, "fr", context->fgIncidence, counts->fgSlots, context, counts);
  reportRuns(messages, "br", context->bgIncidence, counts->bgSlots, context, counts);
  int32_t candidates = 0;
  while (context->pointIds[candidates] != nullptr) ++candidates;
  tell(messages, "candidates %d", candidates);
}

int32_t probeActivate(int32_t, GlobalFunc* global, void* local, void*) {
  TransferContext context = {};
  TransferCounts counts = {};
  context.objectFuncs = static_cast<const LWObjectFuncs*>(global(LWOBJECTFUNCS_GLOBAL, 0));
  const LWMessageFuncs* messages = static_cast<const LWMessageFuncs*>(global(LWMESSAGEFUNCS_GLOBAL, 0));
  if (messages == nullptr || context.objectFuncs == nullptr) return 2;
  int build = hostBuild(productInfo(global));
  const LWModCommand* command = static_cast<const LWModCommand*>(local);
  const char* argument = command->argument;

  context.edit = command->editBegin(0, 0, 1);
  if (context.edit == nullptr) return 2;
  MeshEditOp* edit = context.edit;
  GatherStatus status = gather(&context, &counts, build, hasWord(argument, "unboxed"));
  const MapSurvey survey = {context.edit, context.objectFuncs, context.pointIds, counts.fgCount + counts.bgCount};
  if (status == gatherOk && hasWord(argument, "catalog") && !buildMapCatalog(&context.catalog, survey))
    status = gatherOutOfMemory;
  bool reporting = hasWord(argument, "report");
  if (status == gatherOk && reporting) report(messages, &context, &counts);
  edit->done(edit->state, EDERR_DISCARD, 0);
  context.edit = nullptr;

  if (status == gatherOk && hasWord(argument, "catalog") && reporting) reportCatalog(messages, &context.catalog);
  if (status == gatherOk && hasWord(argument, "match")) {
    if (!matchPoints(&context, counts.fgCount, counts.bgCount)) status = gatherOutOfMemory;
  } else if (status == gatherOk && hasWord(argument, "reference")) {
    literalMatch(&context, &counts);
  }
  bool paired = hasWord(argument, "match") || hasWord(argument, "reference");
  if (status == gatherOk && paired && reporting && !reportMatches(messages, &context, &counts))
    status = gatherOutOfMemory;

  if (status == gatherOutOfMemory) {
    messages->error(gatherStatusText(status), nullptr);
  } else if (status != gatherOk) {
    messages->warning(gatherStatusText(status), nullptr);
  }
  releaseTransferMemory(&context);
  return 0;
}

void* probeStartup() { return reinterpret_cast<void*>(static_cast<uintptr_t>(4)); }

void probeShutdown(void*) {}

const ServerTagInfo probeTags[] = {{nullptr, 0, 0}};

const ServerRecord probeServers[] = {
    {"CommandSequence", "GatherProbe", probeActivate, probeTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" {
MODULE_EXPORT extern const ModuleDescriptor _mod_descrip;
const ModuleDescriptor _mod_descrip = {
    MODULE_SYNC_WORD, MODULE_INTERFACE_VERSION, MODULE_MACHINE_WORD, 0, probeStartup, probeShutdown, probeServers,
};
}
