// brackwen_batch_bench: a batch of small transfers (100 targets of 10k points
// by default, each with its own source of the same bytes) run as 100 calls of
// the brackwen program, as one call with every target (one source read once
// for all: brackwen transfer T0 ... T99 --from S -o DIR/), in turn (-j 1) and
// at once (-j 4, and the machine's cores), and as 100 runs of
// cli::runCommand in one process, to show where each call's start-up goes:
// starting the process, loading the module, reading, the command, writing.
// The batch's results must be the separate calls' files, byte for byte.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/realistic_objects.h"
#include "cli/run/driver.h"
#include "cli/system/large_blocks.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"
#include "modeler/modeler.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Pair {
  fs::path source, target, output;
};

std::vector<Pair> writeBatch(const fs::path& folder, std::size_t count, std::size_t points) {
  const mesh::Object source = bench::realisticSource(points);
  const lwo::Surfaces surfaces{{std::string(bench::surfaceName)}, {}};
  const std::vector<std::uint8_t> sourceBytes = lwo::writeNewObject(source, surfaces);
  const std::vector<std::uint8_t> targetBytes = lwo::writeNewObject(bench::shuffledTarget(source), surfaces);
  std::vector<Pair> pairs;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string tag = std::to_string(k);
    Pair pair{folder / ("source-" + tag + ".lwo"), folder / ("target-" + tag + ".lwo"), folder / ("out-" + tag + ".lwo")};
    lwo::replaceFile(pair.source.string(), sourceBytes);
    lwo::replaceFile(pair.target.string(), targetBytes);
    pairs.push_back(pair);
  }
  return pairs;
}

// One program call, as a shell would make it; its exit status.
int callProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<std::string> transferCall(const std::string& program, const Pair& pair) {
  return {program, "transfer", pair.target.string(), "--from", pair.source.string(), "--choose", "all", "-o",
          pair.output.string(), "-q"};
}

// One call with every target, their results into folder, the first source for all (they are the same bytes).
std::vector<std::string> batchCall(const std::string& program, const std::vector<Pair>& pairs, const fs::path& folder,
                                   unsigned jobs) {
  std::vector<std::string> call = {program, "transfer"};
  for (const Pair& pair : pairs) call.push_back(pair.target.string());
  const std::vector<std::string> options = {"--from", pairs.front().source.string(), "--choose", "all", "-q",
                                            "-j",     std::to_string(jobs),            "-o",       folder.string() + "/"};
  call.insert(call.end(), options.begin(), options.end());
  return call;
}

// Whether the batch wrote in folder what the separate calls wrote, each result named after its target.
bool sameResults(const std::vector<Pair>& pairs, const fs::path& folder) {
  for (const Pair& pair : pairs)
    if (lwo::readFileBytes((folder / pair.target.filename()).string()) != lwo::readFileBytes(pair.output.string()))
      return false;
  return true;
}

void line(const std::string& what, double total, std::size_t calls) {
  char text[160];
  std::snprintf(text, sizeof text, "  %-56s %9.3f s  %8.2f ms per call\n", what.c_str(), total, total * 1e3 / double(calls));
  std::cout << text;
}

}  // namespace

int main(int argc, char** argv) {
  cli::keepFreedMemory();  // as the command line does
  CLI::App app{"brackwen_batch_bench: a batch of transfers as separate calls of brackwen against runs in one process"};
  std::size_t count = 100, points = 10'000;
  std::string program = BRACKWEN_CLI_PROGRAM, modulePath = BRACKWEN_MODULE_FILE;
  app.add_option("--objects", count, "targets in the batch")->capture_default_str();
  app.add_option("--points", points, "points per object")->capture_default_str();
  app.add_option("--program", program, "the brackwen program")->capture_default_str();
  app.add_option("--module", modulePath, "the module file")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  const fs::path folder = fs::temp_directory_path() / ("brackwen-batch-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::vector<Pair> pairs = writeBatch(folder, count, points);
  int failures = 0;

  // What a call costs before and after its work: a process that only answers --version.
  Clock::time_point start = Clock::now();
  for (std::size_t k = 0; k < count; ++k) failures += callProgram({program, "--version"}) != 0;
  const double bare = seconds(Clock::now() - start);

  start = Clock::now();
  for (const Pair& pair : pairs) failures += callProgram(transferCall(program, pair)) != 0;
  const double separate = seconds(Clock::now() - start);

  // One call with every target: in turn, four at once, and as many as the machine has cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::pair<unsigned, double>> batches;
  for (unsigned jobs : {1u, 4u, cores}) {
    const fs::path results = folder / ("batch-" + std::to_string(jobs));
    fs::create_directories(results);
    start = Clock::now();
    failures += callProgram(batchCall(program, pairs, results, jobs)) != 0;
    batches.emplace_back(jobs, seconds(Clock::now() - start));
    failures += !sameResults(pairs, results);
  }

  // The module loaded and started alone, as each run does.
  start = Clock::now();
  for (std::size_t k = 0; k < count; ++k) modeler::LoadedModule::open(modulePath);
  const double loading = seconds(Clock::now() - start);

  cli::RunPhases phases;
  start = Clock::now();
  for (const Pair& pair : pairs) {
    cli::RunOptions options;
    options.command = "transfer";
    options.object = pair.target.string();
    options.from = pair.source.string();
    options.choices = {"all"};
    options.output = pair.output.string();
    std::ostringstream out, err;
    failures += cli::runCommand(modulePath, "Brackwen", options, {out, err}, &phases) != cli::exitSuccess;
  }
  const double inProcess = seconds(Clock::now() - start);
  fs::remove_all(folder);

  std::cout << count << " transfers of " << bench::gridFor(points).pointCount()
            << " points each (brackwen transfer TARGET --from SOURCE --choose all -o OUT)\n";
  line("as separate calls of brackwen", separate, count);
  line("  of which a bare call (brackwen --version)", bare, count);
  line("in one process (cli::runCommand in turn)", inProcess, count);
  line("  reading (module, target and source)", seconds(phases.read), count);
  line("    of which loading the module", loading, count);
  line("  setup (scene, pairing, forecasts)", seconds(phases.setup), count);
  line("  the command", seconds(phases.command), count);
  line("  writing", seconds(phases.write), count);
  line("  the rest (report, freeing)", inProcess - seconds(phases.read + phases.setup + phases.command + phases.write),
       count);
  line("start-up per separate call (separate - in one process)", separate - inProcess, count);
  for (const auto& [jobs, time] : batches)
    line("as one call with every target, -j " + std::to_string(jobs) + (jobs == cores ? " (the cores)" : ""), time,
         count);
  if (failures > 0) std::cout << failures << " calls failed, or a batch wrote other files than the separate calls\n";
  return failures > 0 ? 1 : 0;
}
