// What --inpaint costs over plain sampling, as the user runs them: the
// realistic grid as the source, its re-export moved across its quads and a
// millimetre up as the target, with a square patch of a fifth of its points
// raised by a tenth of the source's diagonal (twice the trust distance), so
// that a fifth of the points are not trusted and are filled in. Each run is
// the brackwen program itself, timed whole, its peak memory from the system.
//
//   brackwen_inpaint_bench [POINTS] [RUNS]   (default 1000000 points, 3 runs, the median told)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/machine_load.h"
#include "bench/realistic_objects.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::loadAverage;

// The outcome of one timed child process. The status stays -1 unless the child exits by itself, so
// a run ended by a signal can't pass for success.
struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

// Forks, lets the child become the program, and waits for it. The clock starts before the fork, so
// process start and loading are part of the time.
Run runProgram(const std::vector<std::string>& arguments) {
  const Clock::time_point start = Clock::now();
  // The child inherits a copy of unflushed output, and freopen would write that copy out a second
  // time when stdout is a pipe or file.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    // execv wants writable char pointers, so they point into this copy, which must not change once
    // argv is filled.
    std::vector<std::string> own = arguments;
    for (std::string& argument : own) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers inherited from
    // the parent.
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  // wait4 gives the usage of this child. getrusage over all children would keep the largest peak
  // so far, and a later, smaller run could not show its own.
  wait4(child, &raw, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Needs at least one run. The peak and the status told are those of the run with the median time,
// not medians of their own. Three runs give index 1; four give index 2, the slower of the middle
// two.
Run medianOf(const std::vector<std::string>& arguments, int runs) {
  std::vector<Run> all;
  for (int k = 0; k < runs; ++k) all.push_back(runProgram(arguments));
  std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return all[all.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::stoul(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
  const fs::path folder = fs::temp_directory_path() / ("brackwen-inpaint-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const mesh::Object source = bench::realisticSource(size);
  mesh::Object target = bench::shuffledTarget(source);
  mesh::Vec3 low = source.points[0].position, high = low;
  for (const mesh::Point& point : source.points) {
    low = {std::min(low.x, point.position.x), std::min(low.y, point.position.y), std::min(low.z, point.position.z)};
    high = {std::max(high.x, point.position.x), std::max(high.y, point.position.y), std::max(high.z, point.position.z)};
  }
  const double diagonal = std::hypot(high.x - low.x, high.y - low.y, high.z - low.z);
  // The patch is measured in shares of the grid's width and height: a side of sqrt(0.2), about
  // 0.447, covers a fifth of the area, with u and v from about 0.276 to 0.724.
  const double side = std::sqrt(0.2), spacing = 0.01;
  std::size_t raised = 0;
  for (mesh::Point& point : target.points) {
    mesh::Vec3& at = point.position;
    // Taken before the point is moved, so the shift can't change which points fall in the patch.
    const double u = (at.x - low.x) / (high.x - low.x), v = (at.y - low.y) / (high.y - low.y);
    // The shift in the plane is 0.003 by 0.004, a length of 0.005 or half the spacing.
    at.x += 0.3 * spacing;
    at.y += 0.4 * spacing;
    at.z += 0.001;
    if (std::abs(u - 0.5) <= side / 2 && std::abs(v - 0.5) <= side / 2) {
      at.z += 0.1 * diagonal;
      ++raised;
    }
  }
  const lwo::Surfaces surfaces{{std::string(bench::surfaceName)}, {}};
  const std::string sourceFile = (folder / "source.lwo").string(), targetFile = (folder / "raised.lwo").string();
  lwo::replaceFile(sourceFile, lwo::writeNewObject(source, surfaces));
  lwo::replaceFile(targetFile, lwo::writeNewObject(target, surfaces));
  const std::vector<std::string> common = {BRACKWEN_CLI_PROGRAM, "transfer", targetFile, "--from", sourceFile,
                                           "--choose", "all", "--sample", "surface", "--no-add-missing-uvs",
                                           "-o", (folder / "out.lwo").string()};
  std::vector<std::string> plain = common, inpainted = common;
  // Only this run lifts the distance limit; the inpainted one keeps the program's default, which
  // leaves the raised points to be filled.
  plain.insert(plain.end(), {"--max-distance", "none"});
  inpainted.push_back("--inpaint");
  std::printf("%zu target points, %zu raised (%.1f %%); load %.1f\n", target.points.size(), raised,
              100.0 * double(raised) / double(target.points.size()), loadAverage());
  std::printf("  brackwen transfer RAISED --from SOURCE --choose all --sample surface --no-add-missing-uvs -o OUT\n");
  const Run sampled = medianOf(plain, runs);
  std::printf("  --max-distance none: %.2f s, peak %.0f MB (status %d)\n", sampled.seconds,
              double(sampled.peakKilobytes) / 1024, sampled.status);
  const Run filled = medianOf(inpainted, runs);
  std::printf("  --inpaint:           %.2f s, peak %.0f MB (status %d)\n", filled.seconds,
              double(filled.peakKilobytes) / 1024, filled.status);
  std::printf("  --inpaint against plain: %.2fx the time (goal <= 2x), %.2fx the peak memory (goal <= 1.5x); load %.1f\n",
              filled.seconds / sampled.seconds, double(filled.peakKilobytes) / double(sampled.peakKilobytes),
              loadAverage());
  fs::remove_all(folder);
  // Only the two statuses decide the exit code. The goals for time and memory are printed and not
  // enforced.
  return sampled.status == 0 && filled.status == 0 ? 0 : 1;
}
