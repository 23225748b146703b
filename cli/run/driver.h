// One run of a module command on an object file, as `brackwen transfer`,
// `normalize`, `falloff` and `run` do it: read the object (and a source
// object), set up the Modeler, run the loaded module, tell what it did and
// write the result.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "modeler/terminal_device.h"

namespace cli {

enum ExitStatus : int {
  exitSuccess = 0,
  exitStopped = 1,  // the command stopped with a message; nothing written
  exitUsage = 2,    // the command line was wrong
  exitFile = 3,     // an object file could not be read or written
  exitModule = 4,   // the module could not be loaded or misused the host
  exitInternal = 5, // brackwen itself failed (out of memory, a fault of its own)
};

struct RunOptions {
  std::string command = "run";  // the subcommand, as reports name it
  std::string object;
  std::string fg, bg, select = "all";
  std::optional<std::string> weightMap, uvMap, morphMap, argument, output, from, unmatchedSet;
  std::optional<std::string> fromLayers;  // layers of the --from object, in its own numbering; none: all
  std::optional<double> tolerance;        // the transfer pairs a point without a partner with its nearest within this
  std::vector<std::string> choices;  // KIND:NAME, the maps to choose on the command's panel
  bool inPlace = false, squared = false, cancel = false;
  bool addMissingUvs = false;  // transfer: placeholder UVs for the module to replace (cli/missing_uvs.h)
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
  std::shared_ptr<modeler::TerminalDevice> terminal = nullptr;  // shows the panel when nothing is chosen; null: none
  std::FILE* progress = nullptr;  // where to show the progress of a long run (see cli/progress.h); null: nowhere
};

// The exit status; messages and the report go to the streams.
int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases = nullptr);

}  // namespace cli
