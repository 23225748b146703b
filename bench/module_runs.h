// One timed run of a module's server per iteration, on a fresh host over the same object; a run that
// changes nothing ends the benchmark with the messages the module told.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "modeler/modeler.h"

namespace bench {

template <typename Prepare>
void timeModuleRuns(benchmark::State& state, const mesh::Object& object, const modeler::LoadedModule& module,
                    const char* server, const char* argument, Prepare prepare) {
  for (auto _ : state) {
    state.PauseTiming();
    modeler::Modeler host(object);
    host.settings().recordCalls = false;
    prepare(host);
    state.ResumeTiming();
    benchmark::DoNotOptimize(host.run(module, server, argument));
    state.PauseTiming();
    if (host.journal().changes.empty()) {
      std::string why = "the command changed nothing";
      for (const auto& message : host.journal().messages) why += ": " + message.text;
      state.SkipWithError(why.c_str());
      break;
    }
    state.ResumeTiming();
  }
}

}  // namespace bench
