// What `brackwen transfer`, `normalize`, `falloff` and `run` are given, as the option tables fill it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "modeler/modeler.h"

namespace cli {

// The weight tools' settings as their options give them (cli/options/commands.cpp makes each argument text).
struct ToolSettings {
  std::string side = "+x";  // mirror: the source side
  int maxWeights = 4;       // limit
  bool noNormalize = false;
  double below = 0.0;       // prune
  int iterations = 1;       // smooth
  double factor = 0.5;
  int steps = 255;          // quantize
};

struct RunOptions {
  std::string command = "run";  // the subcommand, as reports name it
  std::string object;
  std::string fg, bg, select = "all";
  std::optional<std::string> weightMap, uvMap, morphMap, argument, output, from, unmatchedSet;
  std::optional<std::string> fromLayers;  // layers of the --from object, in its own numbering; none: all
  std::optional<double> tolerance;        // the transfer pairs a point without a partner with its nearest within this
  std::optional<std::string> sample;      // "surface": values sampled from the background's polygons
  std::optional<double> maxDistance;      // with sample: no point sampled farther (with inpaint: trusted); infinity: none
  bool inpaint = false;                   // with sample: untrusted sampled values filled in over the target
  std::optional<double> maxAngle;         // with inpaint: the trusted turn of a normal, in degrees
  std::optional<int> smoothInpainted;     // with inpaint: smoothing steps over the filled points
  std::vector<std::string> choices;  // KIND:NAME, the maps to choose on the command's panel
  bool inPlace = false, cancel = false;
  bool argumentFlag = false;  // the command's flag for a fixed argument text (falloff's --squared: SQRT)
  bool splitLinks = false;  // replace a target with other names (hard links) all the same
  bool addMissingUvs = true;  // transfer: placeholder UVs for the module to replace (transfer/missing_uvs.h)
  int hostBuild = modeler::HostVersion{}.build, hostMajor = modeler::HostVersion{}.major;
  modeler::ServiceNaming hostServices = modeler::ServiceNaming::old;
  bool json = false;  // the report as JSON (options/json_report.h) rather than text
  bool strict = false;  // --strict: a run that falls short of what it was asked is exit 1, nothing written
  std::string names = "auto";  // --names: how names that are not UTF-8 read (options/names.h)
  bool recordCalls = false;  // the Modeler's call journal; only tests read it
  std::size_t refusedHeapRequest = 0;  // the counted module's heap refuses this request (from 1); only tests set it
  bool timeCalls = false;    // the host's time apart from the module's, in RunPhases::callTimes; benchmarks read it
  ToolSettings tool;
};

}  // namespace cli
