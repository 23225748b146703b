// One run of a module command on an object file, as `brackwen transfer`,
// `normalize`, `falloff` and `run` do it, in stages called once each, in
// order: read the object (and a source object) and the module, set up the
// scene, prepare the panel's answer and the transfer's side, run the module,
// tell what it did, write the result; then the report.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "cli/options/exit_status.h"
#include "cli/options/run_options.h"
#include "modeler/terminal_device.h"

namespace cli {

// Where the time of a run went, phase by phase.
struct RunPhases {
  using Duration = std::chrono::steady_clock::duration;
  Duration read{}, setup{}, command{}, write{};
};

struct RunStreams {
  std::ostream& out;
  std::ostream& err;
  std::shared_ptr<modeler::TerminalDevice> terminal = nullptr;  // shows the panel when nothing is chosen; null: none
  std::FILE* progress = nullptr;  // where to show the progress of a long run (see system/progress.h); null: nowhere
};

// The exit status; messages and the report go to the streams. An empty modulePath is the module
// where brackwen finds it without --module (system/module_file.h).
int runCommand(const std::string& modulePath, const std::string& server, const RunOptions& options,
               const RunStreams& streams, RunPhases* phases = nullptr);

}  // namespace cli
