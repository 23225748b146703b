// Every host record member the module uses lies at the host's byte offset,
// and every record has the host's size: the numbers are the host's own,
// written out here, never derived from another declaration.
#include <gtest/gtest.h>

#include <cstddef>

#include "host/dyna_value.h"
#include "host/modeling.h"
#include "host/module_descriptor.h"
#include "host/panels.h"

namespace {

struct MemberCase {
  const char* member;
  std::size_t offset, size;  // as declared here
  std::size_t hostOffset, hostSize;
};

#define MEMBER(record, member, hostOffset, hostSize) \
  MemberCase { #record "." #member, offsetof(record, member), sizeof(record::member), hostOffset, hostSize }

struct RecordCase {
  const char* record;
  std::size_t size, hostSize;
};

#define RECORD(record, hostSize) \
  RecordCase { #record, sizeof(record), hostSize }

TEST(HostRecordLayout, EveryUsedMemberAtTheHostsOffset) {
  const MemberCase cases[] = {
      MEMBER(MeshEditOp, state, 0, 8),
      MEMBER(MeshEditOp, layerNum, 8, 4),
      MEMBER(MeshEditOp, done, 16, 8),
      MEMBER(MeshEditOp, pointCount, 24, 8),
      MEMBER(MeshEditOp, pointScan, 40, 8),
      MEMBER(MeshEditOp, polyScan, 48, 8),
      MEMBER(MeshEditOp, pointInfo, 56, 8),
      MEMBER(MeshEditOp, polyInfo, 64, 8),
      MEMBER(MeshEditOp, pntVMap, 184, 8),
      MEMBER(MeshEditOp, pointVSet, 216, 8),
      MEMBER(MeshEditOp, pointVGet, 224, 8),
      MEMBER(MeshEditOp, pointVPGet, 256, 8),
      MEMBER(MeshEditOp, pntVPMap, 272, 8),
      MEMBER(MeshEditOp, pointPos, 352, 8),
      MEMBER(MeshEditOp, fastPointScan, 432, 8),
      MEMBER(MeshEditOp, fastPolyScan, 448, 8),
      MEMBER(EDPointInfo, pnt, 0, 8),
      MEMBER(EDPointInfo, userData, 8, 8),
      MEMBER(EDPointInfo, layer, 16, 4),
      MEMBER(EDPointInfo, flags, 20, 4),
      MEMBER(EDPointInfo, position, 24, 24),
      MEMBER(EDPolygonInfo, pol, 0, 8),
      MEMBER(EDPolygonInfo, userData, 8, 8),
      MEMBER(EDPolygonInfo, layer, 16, 4),
      MEMBER(EDPolygonInfo, flags, 20, 4),
      MEMBER(EDPolygonInfo, numPnts, 24, 4),
      MEMBER(EDPolygonInfo, points, 32, 8),
      MEMBER(LWModCommand, data, 0, 8),
      MEMBER(LWModCommand, argument, 8, 8),
      MEMBER(LWModCommand, lookup, 16, 8),
      MEMBER(LWModCommand, execute, 24, 8),
      MEMBER(LWModCommand, editBegin, 32, 8),
      MEMBER(LWMessageFuncs, info, 0, 8),
      MEMBER(LWMessageFuncs, error, 8, 8),
      MEMBER(LWMessageFuncs, warning, 16, 8),
      MEMBER(LWStateQueryFuncs, layerList, 32, 8),
      MEMBER(LWStateQueryFuncs, mode, 48, 8),
      MEMBER(LWStateQueryFuncs, vmap, 56, 8),
      MEMBER(LWObjectFuncs, numVMaps, 48, 8),
      MEMBER(LWObjectFuncs, vmapName, 56, 8),
      MEMBER(LWPanelFuncs, create, 0, 8),
      MEMBER(LWPanelFuncs, destroy, 8, 8),
      MEMBER(LWPanelFuncs, open, 16, 8),
      MEMBER(LWPanelFuncs, close, 40, 8),
      MEMBER(LWPanelFuncs, get, 48, 8),
      MEMBER(LWPanelFuncs, set, 56, 8),
      MEMBER(LWPanelFuncs, addControl, 64, 8),
      MEMBER(LWPanelFuncs, drawFuncs, 80, 8),
      MEMBER(LWPanelFuncs, user_data, 88, 8),
      MEMBER(LWPanelFuncs, globalFun, 96, 8),
      MEMBER(LWControl, draw, 0, 8),
      MEMBER(LWControl, get, 8, 8),
      MEMBER(LWControl, set, 16, 8),
      MEMBER(LWControl, priv_data, 24, 8),
      MEMBER(LWValue, type, 0, 4),
      MEMBER(LWValue, intv, 4, 4),
      MEMBER(LWValue, ptr, 8, 8),
      MEMBER(LWMultiListDesc, type, 0, 4),
      MEMBER(LWMultiListDesc, width, 4, 4),
      MEMBER(LWMultiListDesc, visibleItems, 8, 4),
      MEMBER(LWMultiListDesc, top, 12, 4),
      MEMBER(LWMultiListDesc, count, 16, 8),
      MEMBER(LWMultiListDesc, name, 24, 8),
      MEMBER(LWMultiListDesc, colWidth, 32, 8),
      MEMBER(LWTabChoiceDesc, type, 0, 4),
      MEMBER(LWTabChoiceDesc, items, 8, 8),
      MEMBER(LWTabChoiceDesc, vertical, 16, 4),
      MEMBER(LWButtonDesc, type, 0, 4),
      MEMBER(LWButtonDesc, width, 4, 4),
      MEMBER(LWButtonDesc, height, 8, 4),
      MEMBER(ModuleDescriptor, sysSync, 0, 4),
      MEMBER(ModuleDescriptor, sysVersion, 4, 4),
      MEMBER(ModuleDescriptor, sysMachine, 8, 4),
      MEMBER(ModuleDescriptor, startup, 16, 8),
      MEMBER(ModuleDescriptor, shutdown, 24, 8),
      MEMBER(ModuleDescriptor, serverDefs, 32, 8),
      MEMBER(ServerRecord, className, 0, 8),
      MEMBER(ServerRecord, name, 8, 8),
      MEMBER(ServerRecord, activate, 16, 8),
      MEMBER(ServerRecord, tagInfo, 24, 8),
      MEMBER(ServerTagInfo, string, 0, 8),
      MEMBER(ServerTagInfo, tag, 8, 4),
      MEMBER(DynaValue, type, 0, 4),
      MEMBER(DynaString, buf, 8, 8),
      MEMBER(DynaVector, val, 8, 24),
  };
  for (const MemberCase& c : cases) {
    EXPECT_EQ(c.offset, c.hostOffset) << c.member;
    EXPECT_EQ(c.size, c.hostSize) << c.member;
  }
}

TEST(HostRecordLayout, EveryRecordOfTheHostsSize) {
  const RecordCase cases[] = {
      RECORD(MeshEditOp, 456),     RECORD(LWModCommand, 64),    RECORD(LWMessageFuncs, 24),
      RECORD(LWStateQueryFuncs, 64), RECORD(LWObjectFuncs, 112), RECORD(LWPanelFuncs, 104),
      RECORD(LWControl, 32),       RECORD(LWValue, 40),         RECORD(LWMultiListDesc, 40),
      RECORD(LWTabChoiceDesc, 24), RECORD(LWButtonDesc, 12),    RECORD(ModuleDescriptor, 40),
      RECORD(ServerRecord, 32),    RECORD(ServerTagInfo, 16),   RECORD(DynaValue, 40),
  };
  for (const RecordCase& c : cases) EXPECT_EQ(c.size, c.hostSize) << c.record;
}

}  // namespace
