// Running a test's own code as an activation in the emulated Modeler, and the
// small object the Modeler's tests share.
#pragma once

#include <functional>
#include <vector>

#include "host/modeling.h"
#include "modeler/modeler.h"

namespace modeler::testing {

// What a test activation gets of the host: its services and the command.
struct Host {
  GlobalFunc* global;
  const LWModCommand* command;
  const LWMessageFuncs* messages() const { return static_cast<const LWMessageFuncs*>(global(LWMESSAGEFUNCS_GLOBAL, 0)); }
  const LWStateQueryFuncs* stateQuery() const {
    return static_cast<const LWStateQueryFuncs*>(global(LWSTATEQUERYFUNCS_GLOBAL, 0));
  }
  const LWObjectFuncs* objectFuncs() const { return static_cast<const LWObjectFuncs*>(global(LWOBJECTFUNCS_GLOBAL, 0)); }
  MeshEditOp* begin(int32_t mode = 1) const { return command->editBegin(0, 0, mode); }
};

// Runs body as the activation; answers what the activation returned (0).
int32_t runAsActivation(Modeler& modeler, const std::function<void(const Host&)>& body, const char* argument = "");

// Every point the scan delivers, in scan order.
std::vector<LWPntID> scanPoints(const MeshEditOp* edit, int32_t layers, bool selectedOnly);
std::vector<LWPolID> scanPolygons(const MeshEditOp* edit, int32_t layers);

mesh::Layer layer(std::int32_t number, mesh::LayerRole role);
mesh::Polygon polygon(std::uint32_t layerIndex, std::vector<std::uint32_t> corners);

// Layer file numbers 0 (foreground), 1 (background), 2 (neither).
//   foreground: points 0 (selected), 1, 2 (selected), 3; polygons 0 = (0 1 2), 1 = (0 2 3)
//   background: points 4, 5 (selected); polygon 2 = (4 5)
//   neither:    point 6
// Maps: WGHT "Weight" (point 0 = 0.25, point 4 = 0.75), TXUV "UV" (point 0 =
// (0.1, 0.2), on polygon 1 (0.3, 0.4)), MORF "Morph" (dimension 3, no values).
mesh::Object smallObject();

}  // namespace modeler::testing
