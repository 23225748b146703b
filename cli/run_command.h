// One run of a module command on an object file, as `brackwen transfer`,
// `normalize`, `falloff` and `run` do it: read the object (and a source
// object), set up the Modeler, run the loaded module, tell what it did and
// write the result.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "modeler/modeler.h"

namespace cli {

enum ExitStatus : int {
  exitSuccess = 0,
  exitStopped = 1,  // the command stopped with a message; nothing written
  exitUsage = 2,    // the command line was wrong
  exitFile = 3,     // an object file could not be read or written
  exitModule = 4,   // the module could not be loaded or misused the host
};

struct RunOptions {
  std::string object;
  std::string fg, bg, select = "all";
  std::optional<std::string> weightMap, uvMap, morphMap, argument, output, from, unmatchedSet;
  std::vector<std::string> choices;  // KIND:NAME, the maps to choose on the command's panel
  bool inPlace = false, squared = false, cancel = false;
  int hostBuild = modeler::HostVersion{}.build, hostMajor = modeler::HostVersion{}.major;
  std::string report = "text";
  bool recordCalls = false;  // the Modeler's call journal; only tests read it
};

// Where the time of a run went, phase by phase.
struct RunPhases {
  using Duration = std::chrono::steady_clock::duration;
  Duration read{}, setup{}, command{}, write{};
};

struct RunStreams {
  std::ostream& out;
  std::ostream& err;
  int terminalInput = -1;  // a terminal to show the panel on when nothing is chosen; -1: none
  int terminalOutput = -1;
  std::string panelUnavailable{};  // in a terminal that cannot show the panel: why
};

// The exit status; messages and the report go to the streams.
int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases = nullptr);

}  // namespace cli
