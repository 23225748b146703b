/* What the module uses of the Modeler's modeling interface: the activation's
 * LWModCommand, mesh edits, and the message, state-query and object services. */
#ifndef BRACKWEN_HOST_MODELING_H
#define BRACKWEN_HOST_MODELING_H

#include "host/contract.h"
#include "host/dyna_value.h"

BRACKWEN_C_BEGIN

#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
#define LWSTATEQUERYFUNCS_GLOBAL "LWM: State Query 3"
#define LWOBJECTFUNCS_GLOBAL "Scene Objects 4"
#define LWPRODUCTINFO_GLOBAL "Product Info"

typedef struct st_EDState* EDStateRef;
typedef int32_t EDError;
typedef int32_t LWCommandCode;

/* done() codes */
#define EDERR_NONE 0    /* keep the edit's changes */
#define EDERR_DISCARD 4 /* throw them away */

/* Layer sets of scans and counts */
#define OPLYR_FG 1
#define OPLYR_BG 2

/* pointCount modes */
#define EDCOUNT_ALL 0
#define EDCOUNT_SELECT 1

/* Point and polygon flags */
#define EDDF_SELECT 1

/* Valid until the next call of the same kind (pointInfo, polyInfo) or the
 * end of the scan callback it was handed to; the module copies what it keeps. */
typedef struct st_EDPointInfo {
  LWPntID pnt;
  void* userData;
  int32_t layer;
  int32_t flags;
  double position[3];
} EDPointInfo;

typedef struct st_EDPolygonInfo {
  LWPolID pol;
  void* userData;
  int32_t layer;
  int32_t flags;
  int32_t numPnts;
  const LWPntID* points; /* numPnts corners in the polygon's order */
} EDPolygonInfo;

/* Scan callbacks return 0 to let the scan go on. */
typedef int32_t EDPointScanFunc(void* data, const EDPointInfo* point);
typedef int32_t EDPolyScanFunc(void* data, const EDPolygonInfo* polygon);
typedef int32_t EDFastPointScanFunc(void* data, LWPntID point);

/* One open mesh edit, laid out as the host's record (the offsets are the
 * host's, asserted below). Reads see the mesh as it was when the edit began;
 * writes take effect when done() keeps them. Every operation takes state first. */
typedef struct st_MeshEditOp {
  EDStateRef state;
  int32_t layerNum; /* the host's; never read */
  int32_t layerNumPadding;
  void (*done)(EDStateRef state, EDError error, int32_t selectionMode); /* selectionMode 0 */
  int32_t (*pointCount)(EDStateRef state, int32_t layers, int32_t mode);
  HostSlot polyCount;
  EDError (*pointScan)(EDStateRef state, EDPointScanFunc* callback, void* data, int32_t layers);
  EDError (*polyScan)(EDStateRef state, EDPolyScanFunc* callback, void* data, int32_t layers);
  const EDPointInfo* (*pointInfo)(EDStateRef state, LWPntID point);
  const EDPolygonInfo* (*polyInfo)(EDStateRef state, LWPolID polygon);
  HostSlot polyNormal, addPoint, addFace, addCurve, addQuad, addTri, addPatch, remPoint, remPoly, pntMove,
      polSurf, polPnts, polFlag, polTag;
  /* values null removes the point's value; a map that does not exist yet is
   * created with the given dimension. */
  EDError (*pntVMap)(EDStateRef state, LWPntID point, LWID type, const char* name, int32_t dimension,
                     const float* values);
  HostSlot addPoly, addIPnt, initUV;
  /* By type and name (map null), or by handle (type 0, name null); the map
   * becomes the one pointVGet and pointVPGet read. Returns its handle or null. */
  LWVMapID (*pointVSet)(EDStateRef state, LWVMapID map, LWID type, const char* name);
  int32_t (*pointVGet)(EDStateRef state, LWPntID point, float* values);
  HostSlot polyTag, pntSelect, polSelect;
  int32_t (*pointVPGet)(EDStateRef state, LWPntID point, LWPolID polygon, float* values);
  HostSlot pointVEval;
  EDError (*pntVPMap)(EDStateRef state, LWPntID point, LWPolID polygon, LWID type, const char* name,
                      int32_t dimension, const float* values);
  HostSlot edgeCount, edgeScan, edgeInfo, edgeSelect, edgePolys, edgePoint1, edgePoint2, edgeFromPoints, edgeFlip;
  /* From build 998 on, with fastPointScan. */
  void (*pointPos)(EDStateRef state, LWPntID point, double position[3]);
  HostSlot pointEdges, polyType, polyPoints, pointFlags, edgeFlags, polyFlags, pointData, edgeData, polyData;
  EDError (*fastPointScan)(EDStateRef state, EDFastPointScanFunc* callback, void* data, int32_t layers,
                           int32_t selectedOnly);
  HostSlot fastEdgeScan, fastPolyScan;
} MeshEditOp;

BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, layerNum) == 8, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, done) == 16, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointCount) == 24, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointScan) == 40, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, polyScan) == 48, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointInfo) == 56, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, polyInfo) == 64, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pntVMap) == 184, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointVSet) == 216, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointVGet) == 224, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointVPGet) == 256, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pntVPMap) == 272, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, pointPos) == 352, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(offsetof(MeshEditOp, fastPointScan) == 432, "MeshEditOp layout");
BRACKWEN_STATIC_ASSERT(sizeof(MeshEditOp) == 456, "MeshEditOp layout, through fastPolyScan");

BRACKWEN_STATIC_ASSERT(offsetof(EDPointInfo, layer) == 16, "point record layout");
BRACKWEN_STATIC_ASSERT(offsetof(EDPointInfo, flags) == 20, "point record layout");
BRACKWEN_STATIC_ASSERT(offsetof(EDPointInfo, position) == 24, "point record layout");
BRACKWEN_STATIC_ASSERT(offsetof(EDPolygonInfo, numPnts) == 24, "polygon record layout");
BRACKWEN_STATIC_ASSERT(offsetof(EDPolygonInfo, points) == 32, "polygon record layout");

/* pointBuffer and polygonBuffer are 0; selectionMode 1, 2 or 0x8001. Null when
 * the host refuses; only one edit may be open at a time. */
typedef MeshEditOp* MeshEditBegin(int32_t pointBuffer, int32_t polygonBuffer, int32_t selectionMode);

typedef struct st_LWModCommand {
  void* data;           /* passed first to lookup and execute */
  const char* argument; /* the command's argument text; may be null */
  LWCommandCode (*lookup)(void* data, const char* commandName);
  /* selectionMode 1, result null */
  int32_t (*execute)(void* data, LWCommandCode code, int32_t argumentCount, const DynaValue* arguments,
                     int32_t selectionMode, DynaValue* result);
  MeshEditBegin* editBegin;
  HostSlot evaluate, undoGroupBegin, undoGroupEnd;
} LWModCommand;

BRACKWEN_STATIC_ASSERT(offsetof(LWModCommand, argument) == 8, "LWModCommand layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWModCommand, lookup) == 16, "LWModCommand layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWModCommand, execute) == 24, "LWModCommand layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWModCommand, editBegin) == 32, "LWModCommand layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWModCommand) == 64, "LWModCommand layout, through undoGroupEnd");

/* "Info Messages 2": the second text is always null. */
typedef struct st_LWMessageFuncs {
  void (*info)(const char* text, const char* secondText);
  void (*error)(const char* text, const char* secondText);
  void (*warning)(const char* text, const char* secondText);
} LWMessageFuncs;

BRACKWEN_STATIC_ASSERT(offsetof(LWMessageFuncs, error) == 8, "LWMessageFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWMessageFuncs, warning) == 16, "LWMessageFuncs layout");

/* "LWM: State Query 3" */
#define LWSQ_VMAP_WEIGHT 0
#define LWSQ_VMAP_TEXTURE 1
#define LWSQ_VMAP_MORPH 2
typedef struct st_LWStateQueryFuncs {
  HostSlot numLayers, layerMask, surface, bbox;
  /* which = 2: the background layer numbers as text, "" when there are none */
  const char* (*layerList)(int32_t which, const char* objectName);
  HostSlot object;
  /* setting 0: the selection mode, 0 for points */
  int32_t (*mode)(int32_t setting);
  /* The current map of a kind: its name (or null) and its type code written out. */
  const char* (*vmap)(int32_t kind, LWID* type);
} LWStateQueryFuncs;

BRACKWEN_STATIC_ASSERT(offsetof(LWStateQueryFuncs, layerList) == 32, "LWStateQueryFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWStateQueryFuncs, mode) == 48, "LWStateQueryFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWStateQueryFuncs, vmap) == 56, "LWStateQueryFuncs layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWStateQueryFuncs) == 64, "LWStateQueryFuncs layout");

/* "Scene Objects 4" */
typedef struct st_LWObjectFuncs {
  HostSlot numObjects, filename, maxLayers, layerExists, pivotPoint, layerMesh;
  int32_t (*numVMaps)(LWID type);
  const char* (*vmapName)(LWID type, int32_t index); /* null: skip the index */
  HostSlot vmapDim, vmapType, layerName, layerVis, userName, refName;
} LWObjectFuncs;

BRACKWEN_STATIC_ASSERT(offsetof(LWObjectFuncs, numVMaps) == 48, "LWObjectFuncs layout");
BRACKWEN_STATIC_ASSERT(offsetof(LWObjectFuncs, vmapName) == 56, "LWObjectFuncs layout");
BRACKWEN_STATIC_ASSERT(sizeof(LWObjectFuncs) == 112, "LWObjectFuncs layout, through refName");

/* "Product Info" */
static inline uint32_t productInfoValue(void* productInfo) { return (uint32_t)(uintptr_t)productInfo; }

BRACKWEN_C_END

#endif
