// BrackwenSmoothWeights: K Jacobi steps over the chosen weight maps, each
// selected point with a neighbour moving F of the way to its neighbours' mean.
#include <stdlib.h>
#include <string.h>

#include "commands/tools/point_index.h"
#include "commands/tools/tool_arguments.h"
#include "commands/tools/weight_tool.h"
#include "module/heap.h"
#include "module/messages.h"
#include "module/tools_activations.h"
#include "panels/panel_titles.h"

namespace {

// A polygon of n corners has n edges round it; a line of two has one.
size_t edgesOf(int32_t corners) { return corners >= 3 ? static_cast<size_t>(corners) : corners == 2 ? 1 : 0; }

// The places of the corners of every polygon that has an edge, in scan order, and how many each has.
struct CornerGathering {
  const PointIndex* index;
  CornerPlaces places;
  int32_t* sizes;
  size_t cornerCapacity, polygonCapacity;
  size_t polygonCount;
};

int32_t countCorners(void* data, const EDPolygonInfo* polygon) {
  auto* gathering = static_cast<CornerGathering*>(data);
  if (edgesOf(polygon->numPnts) == 0) return 0;
  gathering->cornerCapacity += static_cast<size_t>(polygon->numPnts);
  ++gathering->polygonCapacity;
  return 0;
}

// Each corner placed as it comes: the host's corner list lasts for the call only.
int32_t gatherCorners(void* data, const EDPolygonInfo* polygon) {
  auto* gathering = static_cast<CornerGathering*>(data);
  const size_t corners = edgesOf(polygon->numPnts) == 0 ? 0 : static_cast<size_t>(polygon->numPnts);
  if (corners == 0 || gathering->places.count + corners > gathering->cornerCapacity ||
      gathering->polygonCount == gathering->polygonCapacity)
    return 0;
  placeCorners(*gathering->index, &gathering->places, polygon->points, polygon->numPnts);
  gathering->sizes[gathering->polygonCount++] = polygon->numPnts;
  return 0;
}

// Visits each edge of the gathered polygons as the point indexes of its ends,
// an edge joining a corner to the next; edges to a point not gathered and
// from a point to itself left out.
template <typename Visit>
void visitEdges(const CornerGathering& gathering, const int32_t* cornerIndexes, Visit visit) {
  size_t first = 0;
  for (size_t polygon = 0; polygon < gathering.polygonCount; ++polygon) {
    const size_t corners = static_cast<size_t>(gathering.sizes[polygon]);
    const size_t edges = edgesOf(gathering.sizes[polygon]);
    for (size_t e = 0; e < edges; ++e) {
      const int32_t a = cornerIndexes[first + e], b = cornerIndexes[first + (e + 1) % corners];
      if (a < 0 || b < 0 || a == b) continue;
      visit(a, b);
    }
    first += corners;
  }
}

int compareIndexes(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// A point's few neighbours sorted in place; the rare long list through qsort.
void sortIndexes(int32_t* list, size_t count) {
  if (count > 32) {
    qsort(list, count, sizeof(int32_t), compareIndexes);
    return;
  }
  for (size_t i = 1; i < count; ++i) {
    const int32_t value = list[i];
    size_t j = i;
    for (; j > 0 && list[j - 1] > value; --j) list[j] = list[j - 1];
    list[j] = value;
  }
}

// Each point's neighbours, each once: neighbours[offsets[p] .. offsets[p + 1]).
struct Neighbours {
  size_t* offsets;  // count + 1
  int32_t* points;
};

void releaseNeighbours(Neighbours* neighbours) {
  heapRelease(neighbours->points);
  heapRelease(neighbours->offsets);
  *neighbours = {};
}

bool buildNeighbours(const MeshEditOp* edit, const PointIndex& index, Neighbours* neighbours) {
  const size_t count = static_cast<size_t>(index.every.count);
  CornerGathering gathering = {};
  gathering.index = &index;
  edit->polyScan(edit->state, countCorners, &gathering, OPLYR_FG);
  gathering.sizes = heapArray<int32_t>(gathering.polygonCapacity);
  int32_t* cornerIndexes = heapArray<int32_t>(gathering.cornerCapacity);
  neighbours->offsets = heapZeroedArray<size_t>(count + 1);
  bool built = startCornerPlaces(cornerIndexes, &gathering.places) && gathering.sizes != nullptr &&
               cornerIndexes != nullptr && neighbours->offsets != nullptr;
  if (built) {
    edit->polyScan(edit->state, gatherCorners, &gathering, OPLYR_FG);
    finishCornerPlaces(index, &gathering.places);
  }
  releaseCornerPlaces(&gathering.places);

  // Counted, then filled with each entry's start as its cursor; a cursor ends
  // at the next entry's start, so one shift gives the starts back.
  size_t* offsets = neighbours->offsets;
  if (built) {
    visitEdges(gathering, cornerIndexes, [offsets](int32_t a, int32_t b) {
      ++offsets[a + 1];
      ++offsets[b + 1];
    });
    for (size_t p = 0; p < count; ++p) offsets[p + 1] += offsets[p];
    neighbours->points = heapArray<int32_t>(offsets[count]);
    built = neighbours->points != nullptr;
  }
  if (built) {
    int32_t* lists = neighbours->points;
    visitEdges(gathering, cornerIndexes, [offsets, lists](int32_t a, int32_t b) {
      lists[offsets[a]++] = b;
      lists[offsets[b]++] = a;
    });
    for (size_t p = count; p > 0; --p) offsets[p] = offsets[p - 1];
    offsets[0] = 0;
  }
  heapRelease(cornerIndexes);
  heapRelease(gathering.sizes);
  if (!built) return false;

  // Sorted and made unique in place: an edge two polygons share counts once.
  size_t kept = 0;
  size_t start = 0;
  for (size_t p = 0; p < count; ++p) {
    const size_t end = offsets[p + 1];
    int32_t* list = neighbours->points + start;
    sortIndexes(list, end - start);
    offsets[p] = kept;
    for (size_t i = 0; i < end - start; ++i)
      if (i == 0 || list[i] != list[i - 1]) neighbours->points[kept++] = list[i];
    start = end;
  }
  offsets[count] = kept;
  return true;
}

struct SmoothBuffers {
  int32_t* active;  // the selected points with a neighbour, in scan order
  double* current;
  double* next;
  unsigned char* had;
};

void releaseBuffers(SmoothBuffers* buffers) {
  heapRelease(buffers->had);
  heapRelease(buffers->next);
  heapRelease(buffers->current);
  heapRelease(buffers->active);
  *buffers = {};
}

bool allocateBuffers(size_t count, SmoothBuffers* buffers) {
  buffers->active = heapArray<int32_t>(count);
  buffers->current = heapArray<double>(count);
  buffers->next = heapArray<double>(count);
  buffers->had = heapArray<unsigned char>(count);
  return buffers->active != nullptr && buffers->current != nullptr && buffers->next != nullptr &&
         buffers->had != nullptr;
}

// Marks the selected points with a neighbour; answers how many.
int32_t findActivePoints(const WeightToolEdit& edit, const PointIndex& index, const Neighbours& neighbours,
                         SmoothBuffers* buffers) {
  unsigned char* selected = buffers->had;  // borrowed until the first map is read
  memset(selected, 0, static_cast<size_t>(index.every.count));
  // The selection comes in scan order, so a walk along every point finds
  // each; only a point out of that order is looked up by its identifier.
  int32_t walked = 0;
  bool inScanOrder = !index.repeats;
  for (int32_t k = 0; k < edit.selected->count; ++k) {
    const LWPntID point = edit.selected->ids[k];
    int32_t p = -1;
    if (inScanOrder) {
      int32_t at = walked;
      while (at < index.every.count && index.every.ids[at] != point) ++at;
      if (at < index.every.count) {
        p = at;
        walked = at + 1;
      } else {
        inScanOrder = false;
      }
    }
    if (p < 0) p = indexOfPoint(index, point);
    if (p >= 0) selected[p] = 1;
  }
  int32_t active = 0;
  for (int32_t p = 0; p < index.every.count; ++p)
    if (selected[p] != 0 && neighbours.offsets[p + 1] > neighbours.offsets[p]) buffers->active[active++] = p;
  return active;
}

void smoothMap(const WeightToolEdit& edit, const PointIndex& index, const Neighbours& neighbours,
               SmoothBuffers* buffers, int32_t activeCount, int32_t map, const SmoothSettings& settings) {
  const MeshEditOp* mesh = edit.edit;
  const int32_t count = index.every.count;
  mesh->pointVSet(mesh->state, edit.mapIds[map], 0, nullptr);
  // Both steps' buffers start with every value: a point that does not move keeps it in either.
  for (int32_t p = 0; p < count; ++p) {
    float value = 0.0f;
    buffers->had[p] = mesh->pointVGet(mesh->state, index.every.ids[p], &value) != 0 ? 1 : 0;
    buffers->current[p] = buffers->next[p] = buffers->had[p] != 0 ? static_cast<double>(value) : 0.0;
  }

  const double keep = 1.0 - settings.factor;
  for (int32_t step = 0; step < settings.iterations; ++step) {
    const double* from = buffers->current;
    for (int32_t a = 0; a < activeCount; ++a) {
      const int32_t p = buffers->active[a];
      double sum = 0.0;
      const size_t first = neighbours.offsets[p], end = neighbours.offsets[p + 1];
      for (size_t i = first; i < end; ++i) sum += from[neighbours.points[i]];
      const double mean = sum / static_cast<double>(end - first);
      buffers->next[p] = keep * from[p] + settings.factor * mean;
    }
    double* swapped = buffers->current;
    buffers->current = buffers->next;
    buffers->next = swapped;
  }

  for (int32_t a = 0; a < activeCount; ++a) {
    const int32_t p = buffers->active[a];
    const float value = static_cast<float>(buffers->current[p]);
    if (buffers->had[p] == 0 && value == 0.0f) continue;
    mesh->pntVMap(mesh->state, index.every.ids[p], LWVMAP_WGHT, edit.mapNames[map], 1, &value);
  }
}

bool writeSmoothedWeights(const WeightToolEdit& edit, const void* data) {
  const auto& settings = *static_cast<const SmoothSettings*>(data);
  PointIndex index = {};
  Neighbours neighbours = {};
  SmoothBuffers buffers = {};
  const bool ready = buildPointIndex(edit.edit, edit.fastScans, &index) &&
                     buildNeighbours(edit.edit, index, &neighbours) &&
                     allocateBuffers(static_cast<size_t>(index.every.count), &buffers);
  if (ready) {
    const int32_t activeCount = findActivePoints(edit, index, neighbours, &buffers);
    for (int32_t j = 0; j < edit.mapCount; ++j) smoothMap(edit, index, neighbours, &buffers, activeCount, j, settings);
  }
  releaseBuffers(&buffers);
  releaseNeighbours(&neighbours);
  releasePointIndex(&index);
  return ready;
}

}  // namespace

extern "C" int32_t BrackwenSmoothWeights(int32_t, GlobalFunc* global, void* local, void*) {
  return activateWeightTool<SmoothSettings>(global, local, readSmoothArgument, message::badSmoothArgument,
                                            smoothPanelTitle, writeSmoothedWeights);
}
