// The course the four weight tools share, as NormalizeWghtMap runs: a survey
// edit lists the weight maps that hold a value on a foreground point, the
// user chooses among them on a panel of the tool's title, and one writing
// edit changes the chosen maps on the selected points; the current weight map
// is selected again once it is closed.
#pragma once

#include "commands/points/point_list.h"
#include "commands/points/weight_matrix.h"
#include "commands/tools/tool_services.h"

// What a tool's writing step gets: the open writing edit, the selected
// points in scan order and the chosen maps in the host's order.
struct WeightToolEdit {
  MeshEditOp* edit;
  bool fastScans;
  const PointList* selected;
  const LWVMapID* mapIds;
  const char* const* mapNames;
  int32_t mapCount;
};

struct WeightTool {
  const char* panelTitle;
  // Reads and writes in the open edit; false when memory ran out before anything was written.
  bool (*write)(const WeightToolEdit& edit, const void* settings);
  const void* settings;
};

// The activation's course after its services and argument: returns 0, or 2
// when the host gives no survey edit.
int32_t runWeightTool(const ToolServices& services, const WeightTool& tool);

// A writing step of one matrix of the chosen maps over the selected points:
// the rule changes each point's entries (set, removed, or left out), then the
// matrix is written. False when the matrix could not be made.
using PointRule = void (*)(const WeightMatrix& matrix, int32_t point, const void* settings);
bool writeByPointRule(const WeightToolEdit& edit, PointRule rule, const void* settings);

// A weight tool's whole activation: its services (2 when one is missing),
// its settings from the argument text (an unreadable one is told by
// badArgument, before any edit), then runWeightTool.
template <typename Settings>
int32_t activateWeightTool(GlobalFunc* global, void* local, bool (*read)(const char* text, Settings* settings),
                           const char* badArgument, const char* panelTitle,
                           bool (*write)(const WeightToolEdit& edit, const void* settings)) {
  ToolServices services = {};
  if (!findToolServices(global, local, &services)) return 2;
  Settings settings = {};
  if (!read(services.command->argument, &settings)) {
    services.messages->warning(badArgument, nullptr);
    return 0;
  }
  return runWeightTool(services, {panelTitle, write, &settings});
}
