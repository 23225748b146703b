// brackwen_cli_bench: what a user's `brackwen transfer`, `normalize` and
// `falloff` cost on realistic objects, phase by phase (cli::runCommand's own
// clock) with peak memory; with --host-times, one more run of each times the
// emulated Modeler's calls, to tell the module's share of the command phase
// (what it would cost in the real Modeler) from the host's; and the peak
// memory of reading a file of a FORM header and zeros (sparse, millions of
// empty chunks) against its size. Every run is a child process of its own, so that
// one run's peak does not hide the next; the parent stays small, since a
// child starts with the parent's resident pages.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <CLI/CLI.hpp>

#include "bench/machine_load.h"
#include "bench/realistic_objects.h"
#include "cli/system/large_blocks.h"
#include "cli/run/driver.h"
#include "cli/run/scene.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "lwo/writer.h"
#include "modeler/modeler.h"
#include "modeler/panel_choice.h"
#include "modeler/panel_toolkit.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::loadAverage;

// The run figures are kept as whole nanoseconds in 64 bits, so they can cross the pipe as plain
// bytes and be sorted and averaged as integers.
std::int64_t nanoseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

std::int64_t peakKilobytes() {
  // The kernel keeps this as a high-water mark for the whole process: it does not fall when memory
  // is freed, so a second measurement in the same process would show at least the first one's
  // peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

// Fills a fixed array in a figures struct, which cannot hold a std::string. Longer text is cut to
// N - 1 characters and the result is terminated: with N = 256, 300 characters become 255 and a
// zero.
template <std::size_t N>
void copyText(char (&into)[N], const std::string& text) {
  // The text is passed as an argument and not as the format, so a percent sign in a message is
  // copied as it stands.
  std::snprintf(into, N, "%s", text.c_str());
}

// ---- child processes ------------------------------------------------------

void writeAll(int fd, const void* data, std::size_t size) {
  // One write may take fewer bytes than asked, so the loop goes on from where it stopped: after
  // 100 of 300 bytes, bytes has moved by 100 and size is 200. On an error it returns silently; the
  // parent learns of it through readAll coming up short.
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    // A signal that interrupts the call before any byte moved is no failure: the same bytes are
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= std::size_t(n);
  }
}

// Returns true once exactly size bytes have arrived. The end of the pipe before that gives false,
// which is how inChild sees that the child left without its figures.
bool readAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the writing end is closed and nothing more can come; a negative result here is
    // an error other than an interruption.
    if (n <= 0) return false;
    bytes += n;
    size -= std::size_t(n);
  }
  return true;
}

// Holds either the figures or the text saying why there are none. Callers test figures first and
// print failure when it is empty.
template <typename Figures>
struct ChildOutcome {
  std::optional<Figures> figures;
  std::string failure;  // how the child ended without figures
};

// work() runs in a child; its figures come back as plain bytes through a pipe.
template <typename Work>
auto inChild(Work work) -> ChildOutcome<decltype(work())> {
  using Figures = decltype(work());
  // The bytes are copied from one process to another without any constructor. The check refuses a
  // std::string or a vector, but a raw pointer would pass it and mean nothing in the parent, so
  // new fields should be numbers or character arrays.
  static_assert(std::is_trivially_copyable_v<Figures>);
  // fork copies unwritten buffer contents into the child. Emptying both streams first keeps
  // waiting text from being written a second time by the child.
  std::cout.flush();
  std::cerr.flush();
  int ends[2];
  if (pipe(ends) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    // The child only writes, so it drops its copy of the reading end.
    close(ends[0]);
    int status = 0;
    try {
      // An exception from work ends up as a message on the child's cerr and status 1. The parent
      // then reports "ended with status 1 before handing back its figures" and can go on with the
      // next run.
      const Figures figures = work();
      writeAll(ends[1], &figures, sizeof figures);
    } catch (const std::exception& failure) {
      std::cerr << "brackwen_cli_bench: " << failure.what() << "\n";
      status = 1;
    }
    std::cerr.flush();
    _exit(status);  // the parent's buffers and destructors are the parent's
  }
  // The parent's copy of the writing end must be closed before reading: while it is open, a child
  // that dies early would not produce an end of file, and readAll would wait forever.
  close(ends[1]);
  Figures figures{};
  // Reading comes before waitpid, so a child with more figures than the pipe can hold is drained
  // and can finish, where waiting first would block both.
  const bool complete = readAll(ends[0], &figures, sizeof figures);
  close(ends[0]);
  int raw = 0;
  // Waits for the child to be gone, so that no zombie stays behind and raw holds its end; an
  // interrupted wait is taken up again.
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome<Figures> outcome;
  // Death by signal is tested first, because an exit status has a meaning only for a child that
  // exited by itself. Figures are accepted only from a child that was not killed and delivered all
  // of them.
  if (WIFSIGNALED(raw))
    outcome.failure = std::string("killed by signal ") + std::to_string(WTERMSIG(raw)) + " (" + strsignal(WTERMSIG(raw)) + ")";
  else if (!complete)
    outcome.failure = "ended with status " + std::to_string(WEXITSTATUS(raw)) + " before handing back its figures";
  else
    outcome.figures = figures;
  return outcome;
}

// ---- the objects ----------------------------------------------------------

struct ObjectFiles {
  // main fills these by position, so the order of the members matters.
  fs::path source, target, jittered, offset;
};

// A tenth of nearTolerance, so a moved point stays well within reach of its own source point,
// while neighbours a whole spacing of 0.01 away lie outside the tolerance.
constexpr double jitter = 1e-4;          // a hundredth of the grid's spacing
constexpr double nearTolerance = 1e-3;   // what the user would give for it

// target with every point moved by the jitter along one axis, a different one
// from point to point: a re-export that rounded the positions its own way.
mesh::Object jitteredTarget(mesh::Object target) {
  // Takes the object by value and returns it changed, so the caller's target can still be written
  // or moved again afterwards.
  for (std::size_t p = 0; p < target.points.size(); ++p) {
    mesh::Vec3& at = target.points[p].position;
    // The factor leaves a remainder of 1 when divided by 6, so the directions run through 0 to 5
    // in turn: point 0 moves by +x, 1 by -x, 2 by +y, 3 by -y, 4 by +z, 5 by -z, and point 6 by +x
    // again.
    const std::size_t direction = (p * 2654435761u) % 6;
    const double by = direction % 2 == 0 ? jitter : -jitter;
    (direction / 2 == 0 ? at.x : direction / 2 == 1 ? at.y : at.z) += by;
  }
  return target;
}

// target moved off the source's points: across the quads by 0.3 and 0.4 of
// the grid's spacing, and a millimetre up, as a garment over its body.
constexpr double spacing = 0.01;
// In numbers the shift is 0.003 in x, 0.004 in y and 0.001 in z, about 0.0051 in all. That is five
// times nearTolerance, so these points call for surface sampling and not for pairing by the
// nearest point.
mesh::Object offsetTarget(mesh::Object target) {
  for (mesh::Point& point : target.points) {
    point.position.x += 0.3 * spacing;
    point.position.y += 0.4 * spacing;
    point.position.z += 0.001;
  }
  return target;
}

// What the parent keeps of the generated objects: the objects themselves live and die in the
// child, so their memory does not add to the peak of later runs.
struct GeneratedFigures {
  std::uint64_t points = 0, polygons = 0, polygonValues = 0;
  std::int64_t nanoseconds = 0;
};

// Meant to run through inChild. The target is derived from the source, and the jittered and offset
// objects from that same shuffled target, so the three transfers work on the same points in the
// same order and differ in position alone.
GeneratedFigures writeObjects(std::size_t size, const ObjectFiles& files) {
  const Clock::time_point start = Clock::now();
  const mesh::Object source = bench::realisticSource(size);
  const mesh::Object target = bench::shuffledTarget(source);
  const lwo::Surfaces surfaces{{std::string(bench::surfaceName)}, {}};
  lwo::replaceFile(files.source.string(), lwo::writeNewObject(source, surfaces));
  lwo::replaceFile(files.target.string(), lwo::writeNewObject(target, surfaces));
  lwo::replaceFile(files.jittered.string(), lwo::writeNewObject(jitteredTarget(target), surfaces));
  lwo::replaceFile(files.offset.string(), lwo::writeNewObject(offsetTarget(target), surfaces));
  GeneratedFigures figures;
  figures.points = source.points.size();
  figures.polygons = source.polygons.size();
  // polygonValues adds up the per-polygon values of the source's maps only; the file table shows
  // the sum under "VMAD values".
  for (const mesh::VertexMap& map : source.maps) figures.polygonValues += map.polygonValueCount();
  // The time covers generating and writing all four files, not just building the source.
  figures.nanoseconds = nanoseconds(Clock::now() - start);
  return figures;
}

// ---- the command line's runs ----------------------------------------------

struct CommandCase {
  // Selects the object and options in runOptions. Two cases may share a kind: transfer and add-uvs
  // differ only in addMissingUvs.
  enum class Kind { transfer, nearTransfer, sampledTransfer, normalize, falloff } kind;
  // Also what --commands is compared with, a part of the result's file name and the key in
  // printAgainstReadWrite, so it must be unique and fit for a file name.
  const char* name;
  const char* server;
  // Printed above the table and not parsed. The run takes its settings from runOptions, so a
  // change there has to be made here as well.
  const char* commandLine;  // what the user types
  bool addMissingUvs = false;
};

constexpr CommandCase transferCase{CommandCase::Kind::transfer, "transfer", "Brackwen", "brackwen transfer TARGET --from SOURCE --choose all --no-add-missing-uvs -o OUT"};
constexpr CommandCase nearTransferCase{CommandCase::Kind::nearTransfer, "transfer-near", "Brackwen",
                                       "brackwen transfer JITTERED --from SOURCE --choose all --tolerance 0.001 "
                                       "--no-add-missing-uvs -o OUT "
                                       "(JITTERED: TARGET with every point moved by 1e-4)"};
constexpr CommandCase sampledTransferCase{CommandCase::Kind::sampledTransfer, "transfer-sampled", "Brackwen",
                                          "brackwen transfer OFFSET --from SOURCE --choose all --sample surface "
                                          "--no-add-missing-uvs -o OUT "
                                          "(OFFSET: TARGET moved across its quads and 1 mm up, off every point)"};
constexpr CommandCase normalizeCase{CommandCase::Kind::normalize, "normalize", "NormalizeWghtMap",
                                    "brackwen normalize SOURCE --choose weight:NAME (x4) -o OUT"};
constexpr CommandCase falloffCase{CommandCase::Kind::falloff, "falloff", "SetWgtByDist", "brackwen falloff SOURCE --weight-map Falloff -o OUT"};
// The target's UV map is flat: the seams come across as per-polygon values gained. Adding is the default.
constexpr CommandCase addingUvsCase{CommandCase::Kind::transfer, "add-uvs", "Brackwen",
                                    "brackwen transfer TARGET --from SOURCE --choose all -o OUT", true};
// The order is relied upon: main keeps one table per entry at the same index and compares tables
// 0, 1 and 3 as transfer, transfer-near and transfer-sampled. The file table's OUT columns follow
// it too.
constexpr CommandCase commandCases[] = {transferCase,  nearTransferCase, addingUvsCase,
                                        sampledTransferCase, normalizeCase, falloffCase};
constexpr const char* falloffMapName = "Falloff";

// Names each of the four weight maps by itself, and serves both the full run and the command phase
// alone, so the two normalize the same maps.
std::vector<std::string> normalizeChoices() {
  std::vector<std::string> choices;
  for (std::string_view name : bench::weightMapNames) choices.push_back("weight:" + std::string(name));
  return choices;
}

// Every point of the object is selected: --select all is the default.
cli::RunOptions runOptions(const CommandCase& command, const ObjectFiles& files, const fs::path& output) {
  // The three transfer kinds read the same source and differ in the target file; normalize and
  // falloff work on the source itself, since the target plays no part in them.
  cli::RunOptions options;
  options.output = output.string();
  if (command.kind == CommandCase::Kind::transfer || command.kind == CommandCase::Kind::nearTransfer ||
      command.kind == CommandCase::Kind::sampledTransfer) {
    options.object = (command.kind == CommandCase::Kind::transfer       ? files.target
                      : command.kind == CommandCase::Kind::nearTransfer ? files.jittered
                                                                        : files.offset)
                         .string();
    options.from = files.source.string();
    options.choices = {"all"};
    // Set in both directions: the cases without added UVs have to switch off what is on by
    // default.
    options.addMissingUvs = command.addMissingUvs;
    if (command.kind == CommandCase::Kind::nearTransfer) options.tolerance = nearTolerance;
    if (command.kind == CommandCase::Kind::sampledTransfer) options.sample = "surface";
  } else if (command.kind == CommandCase::Kind::normalize) {
    options.object = files.source.string();
    options.choices = normalizeChoices();
  } else {
    options.object = files.source.string();
    options.weightMap = falloffMapName;
  }
  return options;
}

// One run's result as it crosses the pipe, hence the fixed character array for the message. A
// status other than exitSuccess is still a delivered result; a missing result is told by
// ChildOutcome.
struct RunFigures {
  std::int32_t status = 0;
  std::int64_t total = 0, read = 0, setup = 0, command = 0, write = 0;  // nanoseconds
  std::int64_t peakKilobytes = 0;
  double load = 0;      // the system's one-minute load average as the run began (medianOf: the highest)
  char said[256] = {};  // the first line of what the run told (or its error)
  modeler::CallTimes callTimes;  // of a timed run
};

// The line that best says what the run did: the partner count or the first map change.
std::string tellingLine(const std::string& out, const std::string& err, int status) {
  // After a failure the error text is searched before the ordinary output, so a reason given there
  // wins. rfind with position 0 tests only the start of the line: "wrote X" is passed over, "X
  // wrote" is not.
  std::istringstream lines(status == cli::exitSuccess ? out : err + out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("wrote ", 0) != 0 && line.rfind("info: ", 0) != 0 && line.rfind("foreground: ", 0) != 0 &&
        line.rfind("background: ", 0) != 0)
      return line;
  // Reached when there was no output or when each line was one of the routine ones.
  return "";
}

// One complete command in the calling process. Run through inChild it starts from the parent's
// small memory, so peakKilobytes belongs to this run alone.
RunFigures runOnce(const std::string& modulePath, const CommandCase& command, const cli::RunOptions& options,
                   bool timeHostCalls) {
  // Read before the clock starts, so that neither the reading nor the run's own work is part of
  // the other's figure.
  const double load = loadAverage();
  std::ostringstream out, err;
  cli::RunPhases phases;
  const Clock::time_point start = Clock::now();
  // The caller's options stay untouched, which lets the same options serve the repeats and the run
  // that times the host's calls.
  cli::RunOptions timed = options;
  timed.timeCalls = timeHostCalls;
  const int status = cli::runCommand(modulePath, command.server, timed, {out, err}, &phases);
  RunFigures figures;
  figures.total = nanoseconds(Clock::now() - start);
  figures.status = status;
  figures.read = nanoseconds(phases.read);
  figures.setup = nanoseconds(phases.setup);
  figures.command = nanoseconds(phases.command);
  figures.write = nanoseconds(phases.write);
  figures.peakKilobytes = peakKilobytes();
  figures.load = load;
  copyText(figures.said, tellingLine(out.str(), err.str(), status));
  // The phases carry call times only when they were recorded; otherwise an empty set goes through
  // the pipe, as the struct has a fixed layout.
  figures.callTimes = phases.callTimes.value_or(modeler::CallTimes{});
  return figures;
}

// What normalize and falloff are measured against: SOURCE read and written back once, nothing changed.
struct ReadWriteFigures {
  std::int64_t nanoseconds = 0;
  double load = 0;
};

// The yardstick for printAgainstReadWrite: it uses the same source file as normalize and falloff,
// without loading a module or building a scene.
ReadWriteFigures readAndWriteOnce(const fs::path& object, const fs::path& output) {
  ReadWriteFigures figures;
  figures.load = loadAverage();
  const Clock::time_point start = Clock::now();
  lwo::LoadedObject loaded = lwo::readObject(object.string());
  lwo::writeObjectFile(loaded, output.string());
  figures.nanoseconds = nanoseconds(Clock::now() - start);
  return figures;
}

// ---- the command phase alone ----------------------------------------------

constexpr std::size_t maxRounds = 64;

// The times have a fixed array because the struct crosses the pipe; only the first rounds entries
// are valid. The --rounds option is limited to maxRounds, which keeps the index in commandRounds
// within it.
struct RoundFigures {
  std::uint32_t rounds = 0;
  std::int64_t command[maxRounds] = {};  // nanoseconds
  std::int64_t peakKilobytes = 0;
  char problem[256] = {};
};

// What runCommand does around the command, once per round; only host.run is timed.
RoundFigures commandRounds(const std::string& modulePath, const CommandCase& command, const fs::path& object,
                           std::uint32_t rounds) {
  // Opening the module and reading the object happen once, ahead of the rounds and outside the
  // timing.
  const modeler::LoadedModule module = modeler::LoadedModule::open(modulePath);
  const mesh::Object loaded = lwo::readObject(object.string()).object;
  RoundFigures figures;
  for (; figures.rounds < rounds; ++figures.rounds) {
    // Each round gets a new host built from the constant loaded object, so it does not start from
    // the maps the round before has changed.
    modeler::Modeler host(loaded);
    host.settings().recordCalls = false;
    cli::SceneChoice scene;
    if (command.kind == CommandCase::Kind::falloff) scene.weightMap = falloffMapName;
    cli::applyScene(host.object(), host.settings(), scene);
    if (command.kind == CommandCase::Kind::normalize)
      host.panels().enqueue(modeler::choiceDriver(modeler::parsePanelChoice(normalizeChoices(), false)));
    // The scene and the queued panel answers are in place by now, so the clock sees the command
    // and not its preparation.
    const Clock::time_point start = Clock::now();
    host.run(module, command.server, "");
    figures.command[figures.rounds] = nanoseconds(Clock::now() - start);
    // Checks that the round did real work, since a command that stopped early would look fast.
    // Misuse comes first, then a first message that is not plain information, then a run that
    // changed nothing.
    if (host.misuse()) copyText(figures.problem, "misused the host: " + host.misuse()->what);
    else if (!host.journal().messages.empty() && host.journal().messages.front().channel != modeler::Channel::info)
      copyText(figures.problem, "stopped: " + host.journal().messages.front().text);
    else if (host.journal().changes.empty())
      copyText(figures.problem, "changed nothing");
    // Leaves before the counter goes up, so the round with the problem is not counted: if the
    // third round fails, rounds is 2 and the table shows two times followed by the problem.
    if (figures.problem[0] != '\0') break;
  }
  figures.peakKilobytes = peakKilobytes();
  return figures;
}

// ---- figures and tables ---------------------------------------------------

std::int64_t median(std::vector<std::int64_t> values) {
  // The list is taken by value because it gets sorted. With an even count the two middle values
  // are averaged in whole numbers: 10, 20, 31, 40 gives (20 + 31) / 2 = 25.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Below one second it shows milliseconds, from there on seconds: 1,500,000 gives "1.5 ms" and
// 2,500,000,000 gives "2.50 s". Negative times go through differenceText.
std::string timeText(std::int64_t ns) {
  char text[32];
  const double seconds = double(ns) / 1e9;
  if (seconds < 1) std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// Takes bytes, while the peaks are kept in kilobytes; callers multiply those by 1024 first.
// 5,242,880 gives "5.0 MiB".
std::string bytesText(double bytes) {
  char text[32];
  if (bytes < 1024.0 * 1024) std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024);
  else if (bytes < 1024.0 * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024));
  else std::snprintf(text, sizeof text, "%.2f GiB", bytes / (1024.0 * 1024 * 1024));
  return text;
}

std::string factorText(double later, double earlier) {
  // Without a positive base there is no factor, and the cell stays blank. Otherwise 250 against
  // 100 gives "x2.5".
  if (earlier <= 0) return "";
  char text[16];
  std::snprintf(text, sizeof text, "x%.1f", later / earlier);
  return text;
}

// Aligns to the right. Text as wide as the column or wider is not cut but followed by a space, so
// the row shifts but its figures do not run together.
std::string cell(const std::string& text, int width) {
  return text.size() >= std::size_t(width) ? text + " " : std::string(std::size_t(width) - text.size(), ' ') + text;
}

// The median of each phase over the repeats, and the highest peak.
struct SizeResult {
  // Either run is set or failure says why it is missing. timed may be absent in both cases, as it
  // needs --host-times and a child that came back.
  std::size_t size = 0;  // as asked for; the object has gridFor(size) points
  std::uint64_t points = 0;
  std::optional<RunFigures> run;
  std::optional<RunFigures> timed;  // the run that timed the host's calls
  std::string failure;
};

RunFigures medianOf(const std::vector<RunFigures>& runs) {
  // Needs at least one run, which main's range check on --repeat and its test for a failure
  // provide. Status, message and call times are those of the first run.
  RunFigures result = runs.front();
  // Each phase gets its own median, so the phases may come from different runs and need not add up
  // to the total shown.
  auto phase = [&](std::int64_t RunFigures::*field) {
    std::vector<std::int64_t> values;
    for (const RunFigures& run : runs) values.push_back(run.*field);
    result.*field = median(values);
  };
  for (auto field : {&RunFigures::total, &RunFigures::read, &RunFigures::setup, &RunFigures::command, &RunFigures::write})
    phase(field);
  // Peak and load take the highest value and not the median: the peak answers how much memory a
  // run may need, the load how disturbed the machine was at worst.
  for (const RunFigures& run : runs) result.peakKilobytes = std::max(result.peakKilobytes, run.peakKilobytes);
  for (const RunFigures& run : runs) result.load = std::max(result.load, run.load);
  return result;
}

void printCommandTable(const CommandCase& command, const std::vector<SizeResult>& results, int repeat) {
  std::cout << "\n" << command.name << ": " << command.commandLine << "\n";
  if (repeat > 1) std::cout << "  (median of " << repeat << " runs; peak and load: the highest)\n";
  std::cout << "  (load: the one-minute load average of the machine as a run began)\n";
  std::cout << cell("points", 11) << cell("total", 11) << cell("read", 11) << cell("setup", 11)
            << cell("command", 11) << cell("write", 11) << cell("peak RSS", 12) << cell("growth: points", 16)
            << cell("total", 8) << cell("RSS", 8) << cell("load", 7) << "\n";
  // Points to the row before if that one succeeded. It is cleared by a failed row, so a growth
  // factor compares neighbouring sizes and does not jump across a gap.
  const SizeResult* previous = nullptr;
  for (const SizeResult& result : results) {
    std::cout << cell(std::to_string(result.points), 11);
    if (!result.run || result.run->status != cli::exitSuccess) {
      // Two kinds of failure meet here: a command that returned another status is shown with its
      // own message, a child that died with the reason from inChild.
      std::cout << "  " << (result.run ? "exit " + std::to_string(result.run->status) + ": " + result.run->said : result.failure)
                << "\n";
      previous = nullptr;
      continue;
    }
    const RunFigures& run = *result.run;
    std::cout << cell(timeText(run.total), 11) << cell(timeText(run.read), 11) << cell(timeText(run.setup), 11)
              << cell(timeText(run.command), 11) << cell(timeText(run.write), 11)
              << cell(bytesText(double(run.peakKilobytes) * 1024), 12);
    if (previous != nullptr) {
      std::cout << cell(factorText(double(result.points), double(previous->points)), 16)
                << cell(factorText(double(run.total), double(previous->run->total)), 8)
                << cell(factorText(double(run.peakKilobytes), double(previous->run->peakKilobytes)), 8);
    } else {
      // As wide as the three growth cells, 16 + 8 + 8, so that the load stays in its column.
      std::cout << std::string(32, ' ');
    }
    char load[16];
    std::snprintf(load, sizeof load, "%.1f", run.load);
    std::cout << cell(load, 7) << "\n";
    previous = &result;
  }
  for (const SizeResult& result : results)
    if (result.run && result.run->status == cli::exitSuccess)
      std::cout << cell(std::to_string(result.points), 11) << "  " << result.run->said << "\n";
}

// A whole of 0, as when no calls were timed, gives a share of 0 instead of a division by zero.
double share(std::int64_t part, std::int64_t whole) { return whole > 0 ? double(part) / double(whole) : 0.0; }

std::string percentText(double fraction) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f %%", fraction * 100);
  return text;
}

// The command phase split by the timed run's shares; the timed run itself is
// slower by its clock's reads, which fall on both sides.
void printHostTimes(const CommandCase& command, const std::vector<SizeResult>& results) {
  // Without --host-times there are no timed runs, and the heading is left out along with the rows.
  bool any = false;
  for (const SizeResult& result : results) any = any || (result.run && result.timed);
  if (!any) return;
  std::cout << "\n" << command.name << ": the command phase, the module's own and the host's (shares of a timed run)\n"
            << cell("points", 11) << cell("command", 11) << cell("module", 11) << cell("host", 11)
            << cell("module %", 10) << cell("timed", 11) << cell("host calls", 12) << "  the host's largest\n";
  for (const SizeResult& result : results) {
    if (!result.run || !result.timed || result.run->status != cli::exitSuccess) continue;
    const modeler::CallTimes& times = result.timed->callTimes;
    // The base of the shares is the sum of both sides from the same timed run, so the module's and
    // the host's share add up to one.
    const std::int64_t timed = times.hostNanoseconds + times.moduleNanoseconds;
    const double moduleShare = share(times.moduleNanoseconds, timed);
    // The shares are applied to the median of the ordinary runs. If the timed run gives 30 ms to
    // the module and 90 ms to the host, the share is 0.25, and a command phase of 100 ms is split
    // into 25 and 75.
    const auto phase = double(result.run->command);
    std::cout << cell(std::to_string(result.points), 11) << cell(timeText(result.run->command), 11)
              << cell(timeText(std::int64_t(phase * moduleShare)), 11)
              << cell(timeText(std::int64_t(phase * (1 - moduleShare))), 11) << cell(percentText(moduleShare), 10)
              << cell(timeText(timed), 11) << cell(std::to_string(times.hostCalls()), 12) << " ";
    // Sorts the indexes and not the tallies, because the index is also the HostCall value that the
    // name is looked up by.
    std::vector<std::size_t> kinds(modeler::hostCallKinds);
    for (std::size_t k = 0; k < kinds.size(); ++k) kinds[k] = k;
    std::sort(kinds.begin(), kinds.end(), [&](std::size_t a, std::size_t b) {
      return times.byCall[a].nanoseconds > times.byCall[b].nanoseconds;
    });
    for (std::size_t k = 0; k < 4; ++k) {
      const modeler::CallTimes::Tally& tally = times.byCall[kinds[k]];
      std::cout << " " << modeler::hostCallName(modeler::HostCall(kinds[k])) << " " << percentText(share(tally.nanoseconds, timed))
                << " (" << tally.calls << ")";
    }
    std::cout << "\n";
  }
}

struct FileSizes {
  std::uint64_t points = 0, polygons = 0, polygonValues = 0;
  std::int64_t generation = 0;
  // The entries are positional, so a command that was left out still needs its 0.
  std::vector<std::uintmax_t> bytes;  // SOURCE, TARGET, then each command's OUT; 0: absent
};

// A missing or unreadable file counts as 0 instead of throwing, and the file table shows a dash
// for it. A failed run therefore costs one cell and not the whole report.
std::uintmax_t sizeOf(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

void printFileTable(const std::vector<FileSizes>& files) {
  std::cout << "\nobject files (generated in code, written with lwo::writeNewObject)\n"
            << cell("points", 11) << cell("polygons", 11) << cell("VMAD values", 13) << cell("generated", 11)
            << cell("SOURCE", 12) << cell("TARGET", 12);
  for (const CommandCase& command : commandCases) std::cout << cell(std::string(command.name) + " OUT", 16);
  std::cout << "\n";
  for (const FileSizes& size : files) {
    std::cout << cell(std::to_string(size.points), 11) << cell(std::to_string(size.polygons), 11)
              << cell(std::to_string(size.polygonValues), 13) << cell(timeText(size.generation), 11);
    for (std::size_t i = 0; i < size.bytes.size(); ++i)
      std::cout << cell(size.bytes[i] == 0 ? "-" : bytesText(double(size.bytes[i])), i < 2 ? 12 : 16);
    std::cout << "\n";
  }
}

// The cost comparisons look into run directly, so both rows must hold a successful run before they
// are used.
bool bothDone(const SizeResult& a, const SizeResult& b) {
  return a.run && b.run && a.run->status == cli::exitSuccess && b.run->status == cli::exitSuccess;
}

// A signed difference of two times, as timeText shows a time.
std::string differenceText(std::int64_t difference) {
  // timeText picks its unit by comparing with one second, which a negative time would always be
  // below: -2.5 s would appear as "-2500.0 ms". Formatting the absolute value and adding the sign
  // gives "-2.50 s".
  return (difference < 0 ? "-" : "") + timeText(difference < 0 ? -difference : difference);
}

// What pairing by the nearest point within the tolerance adds to the transfer.
void printNearCost(const std::vector<SizeResult>& exact, const std::vector<SizeResult>& near) {
  std::cout << "\nwhat --tolerance adds: transfer-near less transfer, in total (goal <= 1 s at 1M points)\n";
  // Rows with the same index have the same size, since main adds one row per size to each selected
  // command's table. A table left out by --commands is empty, and then nothing is compared.
  for (std::size_t i = 0; i < exact.size() && i < near.size(); ++i) {
    std::cout << cell(std::to_string(exact[i].points), 11) << "  ";
    if (!bothDone(exact[i], near[i])) {
      std::cout << "-\n";
      continue;
    }
    std::cout << differenceText(near[i].run->total - exact[i].run->total) << " (setup "
              << timeText(near[i].run->setup) << " against " << timeText(exact[i].run->setup) << ")\n";
  }
}

// What sampling the surface adds to the transfer, in time and in peak memory.
void printSampledCost(const std::vector<SizeResult>& exact, const std::vector<SizeResult>& sampled) {
  std::cout << "\nwhat --sample surface adds: transfer-sampled against transfer (goal at 1M points: <= 2 s more in "
               "total, peak memory <= x1.5)\n";
  // Pairs the rows by index as printNearCost does. The setup and command times are given side by
  // side to show in which phase the extra time is spent.
  for (std::size_t i = 0; i < exact.size() && i < sampled.size(); ++i) {
    std::cout << cell(std::to_string(exact[i].points), 11) << "  ";
    if (!bothDone(exact[i], sampled[i])) {
      std::cout << "-\n";
      continue;
    }
    std::cout << differenceText(sampled[i].run->total - exact[i].run->total) << " more (setup "
              << timeText(sampled[i].run->setup) << " against " << timeText(exact[i].run->setup) << ", command "
              << timeText(sampled[i].run->command) << " against " << timeText(exact[i].run->command) << "); peak "
              << factorText(double(sampled[i].run->peakKilobytes), double(exact[i].run->peakKilobytes)) << "\n";
  }
}

// normalize and falloff, whole process, against reading and writing the object once (goal: at most x2.5).
void printAgainstReadWrite(const std::vector<std::vector<SizeResult>>& tables,
                           const std::vector<std::pair<std::uint64_t, ReadWriteFigures>>& readWrites) {
  if (readWrites.empty()) return;
  std::cout << "\nnormalize and falloff against reading and writing SOURCE once (goal <= x2.5)\n"
            << cell("points", 11) << cell("read+write", 12) << cell("load", 7) << cell("normalize", 11) << cell("", 8)
            << cell("falloff", 11) << cell("", 8) << "\n";
  for (const auto& [points, once] : readWrites) {
    char load[16];
    std::snprintf(load, sizeof load, "%.1f", once.load);
    std::cout << cell(std::to_string(points), 11) << cell(timeText(once.nanoseconds), 12) << cell(load, 7);
    for (const CommandCase* command : {&normalizeCase, &falloffCase}) {
      // commandCases holds copies, so the case is found by name and not by address. The search has
      // no end test: both commands named here must stay in commandCases.
      std::size_t c = 0;
      while (std::string_view(commandCases[c].name) != command->name) ++c;
      // Matched by point count and not by index, because a size whose read and write failed has no
      // entry in readWrites although its command rows exist.
      const SizeResult* found = nullptr;
      for (const SizeResult& result : tables[c])
        if (result.points == points && result.run && result.run->status == cli::exitSuccess) found = &result;
      if (found == nullptr) {
        std::cout << cell("-", 11) << cell("", 8);
        continue;
      }
      std::cout << cell(timeText(found->run->total), 11)
                << cell(factorText(double(found->run->total), double(once.nanoseconds)), 8);
    }
    std::cout << "\n";
  }
}

// ---- a FORM of zeros ------------------------------------------------------

// A sparse file of size bytes: a FORM header that holds them all, then zeros,
// which read as empty chunks of ID 0 (and take no disk space).
void writeFormOfZeros(const fs::path& path, std::uint64_t size) {
  // The FORM length leaves out its own 8 bytes of ID and length, and is stored with the highest
  // byte first. For a size of 24,999,996 it is 24,999,988, stored as 01 7D 78 34.
  const auto length = std::uint32_t(size - 8);
  const unsigned char header[12] = {'F', 'O', 'R', 'M', std::uint8_t(length >> 24), std::uint8_t(length >> 16),
                                    std::uint8_t(length >> 8), std::uint8_t(length), 'L', 'W', 'O', '2'};
  {
    // The stream is closed at the end of this block, so the 12 header bytes are in the file before
    // it is extended.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  fs::resize_file(path, size);
}

struct ZerosFigures {
  std::int64_t before = 0, peak = 0;  // kilobytes resident before the read and at most
  std::int64_t nanoseconds = 0;
  std::uint64_t chunks = 0;  // entries of the chunk table
};

// Runs in a child, so the peak covers this read and not an earlier, larger one.
ZerosFigures readZeros(const fs::path& path) {
  ZerosFigures figures;
  figures.before = peakKilobytes();
  const Clock::time_point start = Clock::now();
  const lwo::LoadedObject loaded = lwo::readObject(path.string());
  figures.nanoseconds = nanoseconds(Clock::now() - start);
  figures.peak = peakKilobytes();
  figures.chunks = loaded.file.chunks.size();
  return figures;
}

void printZerosTable(const std::vector<std::pair<std::uint64_t, ChildOutcome<ZerosFigures>>>& reads) {
  std::cout << "\nreading a FORM of zeros (lwo::readObject in a child process; goal: peak <= 3 times the size)\n"
            << cell("size", 11) << cell("read", 11) << cell("table", 9) << cell("peak RSS", 12)
            << cell("peak / size", 13) << cell("growth: size", 14) << cell("RSS", 8) << "\n";
  // previousSize is read only while this is set. A failed read clears it, and the next row then
  // shows no growth.
  const ZerosFigures* previous = nullptr;
  std::uint64_t previousSize = 0;
  for (const auto& [size, outcome] : reads) {
    std::cout << cell(bytesText(double(size)), 11);
    if (!outcome.figures) {
      std::cout << "  the read was " << outcome.failure << "\n";
      previous = nullptr;
      continue;
    }
    const ZerosFigures& read = *outcome.figures;
    char ratio[16];
    // The peak is in kilobytes and the size in bytes: 50,000 kB for 24,999,996 bytes gives
    // 51,200,000 / 24,999,996, shown as 2.05.
    std::snprintf(ratio, sizeof ratio, "%.2f", double(read.peak) * 1024 / double(size));
    std::cout << cell(timeText(read.nanoseconds), 11) << cell(std::to_string(read.chunks), 9)
              << cell(bytesText(double(read.peak) * 1024), 12) << cell(ratio, 13);
    if (previous != nullptr)
      std::cout << cell(factorText(double(size), double(previousSize)), 14)
                << cell(factorText(double(read.peak), double(previous->peak)), 8);
    std::cout << "\n";
    previous = &read;
    previousSize = size;
  }
}

// A time to print beside the measured median. Missing it does not change the program's exit
// status.
struct Goal {
  const CommandCase* command;
  double seconds;
};
// Also the list of commands that main runs through commandRounds, which prepares a host for
// normalize and falloff alone.
constexpr Goal commandGoals[] = {{&normalizeCase, 0.25}, {&falloffCase, 0.15}};

// ---- the program ----------------------------------------------------------

// The scratch folder goes when the program ends, unless it is to be kept.
class ScratchFolder {
 public:
  // The process number keeps benchmarks that run at once apart. A folder of that name can still be
  // there from an earlier process with the same number, for instance after --keep, so it is
  // emptied first.
  explicit ScratchFolder(bool keep)
      : path_(fs::temp_directory_path() / ("brackwen-cli-bench-" + std::to_string(getpid()))), keep_(keep) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Not copyable, because the destructor of a copy would delete the folder while the other object
  // still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    // The form with an error code does not throw for a file that cannot be removed, which matters
    // in a destructor that may run while another exception is on its way.
    std::error_code ignored;
    if (!keep_) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool keep_;
};

}  // namespace

int main(int argc, char** argv) {
  cli::keepFreedMemory();  // as the command line does
  CLI::App app{"brackwen_cli_bench: the command line's transfer, normalize and falloff on realistic objects, "
               "phase by phase, each run in a child process of its own for its peak memory."};
  std::vector<std::size_t> sizes = {10'000, 100'000, 1'000'000};
  int repeat = 1;
  std::uint32_t rounds = 5;
  std::string modulePath = BRACKWEN_MODULE_FILE;
  bool keep = false, hostTimes = false, noCommands = false;
  std::vector<std::uint64_t> zeroMegabytes = {25, 100, 400};
  app.add_option("--sizes", sizes, "points per object, e.g. 10000,100000")->delimiter(',')->capture_default_str();
  app.add_option("--repeat", repeat, "runs of each command per size (the table shows medians)")
      ->check(CLI::Range(1, 100))->capture_default_str();
  app.add_option("--rounds", rounds, "runs of the command phase alone at the largest size (0: none)")
      ->check(CLI::Range(0, int(maxRounds)))->capture_default_str();
  app.add_option("--module", modulePath, "the module file")->capture_default_str();
  std::vector<std::string> only;
  app.add_option("--commands", only, "only these cases, e.g. transfer,normalize (default: all)")->delimiter(',');
  app.add_flag("--keep", keep, "keep the scratch folder with the objects and results");
  app.add_flag("--host-times", hostTimes,
               "one more run of each command and size that times the emulated Modeler's calls apart from the module");
  app.add_option("--zeros", zeroMegabytes, "sizes in MB of the FORMs of zeros to read, e.g. 100,400")
      ->delimiter(',')->capture_default_str();
  app.add_flag("--no-commands", noCommands, "only the FORMs of zeros");
  CLI11_PARSE(app, argc, argv);
  // Ascending and without repeats: the growth columns compare each size with the next smaller one,
  // sizes.back() has to be the largest, and the file names are built from the size.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());

  try {
    // The children leave through _exit and do not run this destructor, so the folder lasts until
    // the parent is done with it, also when main returns early or an exception is thrown.
    const ScratchFolder scratch(keep);
    // One table per entry of commandCases, at the same index; the table of a case that was not
    // selected stays empty.
    std::vector<std::vector<SizeResult>> tables(std::size(commandCases));
    std::vector<FileSizes> files;
    std::vector<std::pair<const Goal*, ChildOutcome<RoundFigures>>> alone;
    std::vector<std::pair<std::uint64_t, ReadWriteFigures>> readWrites;  // SOURCE read and written once, per size

    std::vector<std::pair<std::uint64_t, ChildOutcome<ZerosFigures>>> zeroReads;
    for (const std::uint64_t megabytes : zeroMegabytes) {
      // 12 bytes of header and a whole number of empty chunks.
      const std::uint64_t size = 12 + (megabytes * 1'000'000 - 12) / 8 * 8;
      const fs::path zeros = scratch.path() / ("zeros-" + std::to_string(megabytes) + ".lwo");
      writeFormOfZeros(zeros, size);
      std::cerr << "[zeros " << megabytes << " MB] reading\n";
      zeroReads.emplace_back(size, inChild([&] { return readZeros(zeros); }));
      fs::remove(zeros);
    }
    // With no sizes left, the loop below and the command tables are skipped, while the reads of
    // zeros already made are still printed.
    if (noCommands) sizes.clear();

    for (std::size_t size : sizes) {
      const std::string tag = std::to_string(size);
      const ObjectFiles objects{scratch.path() / ("source-" + tag + ".lwo"), scratch.path() / ("target-" + tag + ".lwo"),
                                scratch.path() / ("jittered-" + tag + ".lwo"),
                                scratch.path() / ("offset-" + tag + ".lwo")};
      std::cerr << "[" << size << "] generating the objects\n";
      const ChildOutcome<GeneratedFigures> generated = inChild([&] { return writeObjects(size, objects); });
      // Ends the program, unlike a failed command: the commands for this size all read these
      // files.
      if (!generated.figures) {
        std::cerr << "brackwen_cli_bench: generating " << size << " points: " << generated.failure << "\n";
        return 1;
      }
      FileSizes fileSizes{generated.figures->points, generated.figures->polygons, generated.figures->polygonValues,
                          generated.figures->nanoseconds, {sizeOf(objects.source), sizeOf(objects.target)}};

      for (std::size_t c = 0; c < std::size(commandCases); ++c) {
        const CommandCase& command = commandCases[c];
        // Without --commands every case runs. A skipped case still gets its 0 so that later
        // results stay under their own column.
        if (!only.empty() && std::find(only.begin(), only.end(), command.name) == only.end()) {
          fileSizes.bytes.push_back(0);
          continue;
        }
        const fs::path output = scratch.path() / (std::string(command.name) + "-" + tag + ".lwo");
        const cli::RunOptions options = runOptions(command, objects, output);
        SizeResult result{size, generated.figures->points, std::nullopt, std::nullopt, ""};
        std::vector<RunFigures> runs;
        for (int r = 0; r < repeat; ++r) {
          std::error_code ignored;
          // Removes the result of the run before, so each repeat creates its file anew and a run
          // that writes nothing does not leave an older file to be measured by sizeOf. On the
          // first run there is nothing to remove, which is no error.
          fs::remove(output, ignored);
          std::cerr << "[" << size << "] " << command.name << " run " << r + 1 << " of " << repeat << ": ";
          // Capturing by reference works across the fork: the child has its own copy of the
          // parent's memory, and changes it makes there do not come back.
          ChildOutcome<RunFigures> outcome = inChild([&] { return runOnce(modulePath, command, options, false); });
          // One lost child ends the repeats for this case and size, and result.run stays empty
          // even if earlier repeats succeeded. A command that merely returned another status does
          // not come here; it counts as a run.
          if (!outcome.figures) {
            std::cerr << outcome.failure << "\n";
            result.failure = "the run was " + outcome.failure;
            break;
          }
          std::cerr << timeText(outcome.figures->total) << ", peak "
                    << bytesText(double(outcome.figures->peakKilobytes) * 1024) << "\n";
          runs.push_back(*outcome.figures);
        }
        if (result.failure.empty()) result.run = medianOf(runs);
        // A separate run after the medians, because timing the calls slows the command and must
        // not enter the ordinary figures.
        if (result.failure.empty() && hostTimes) {
          fs::remove(output);
          std::cerr << "[" << size << "] " << command.name << " timing the host's calls\n";
          // Only the figures are kept. If this child fails, timed stays empty and printHostTimes
          // leaves out the row, while the ordinary result stands.
          result.timed = inChild([&] { return runOnce(modulePath, command, options, true); }).figures;
        }
        // Measured now, because the files of this size are deleted at the end of the pass.
        fileSizes.bytes.push_back(sizeOf(output));
        tables[c].push_back(result);
      }
      files.push_back(fileSizes);
      {
        const fs::path copy = scratch.path() / ("read-write-" + tag + ".lwo");
        // Done for each size, also when --commands leaves out normalize and falloff; their cells
        // then show a dash. A child that fails adds no row.
        ChildOutcome<ReadWriteFigures> once = inChild([&] { return readAndWriteOnce(objects.source, copy); });
        if (once.figures) readWrites.emplace_back(generated.figures->points, *once.figures);
      }

      // The sizes are sorted, so the last is the largest. This comes before the files are removed,
      // since commandRounds reads the source again.
      if (size == sizes.back() && rounds > 0)
        for (const Goal& goal : commandGoals) {
          std::cerr << "[" << size << "] " << goal.command->name << ": the command phase alone, " << rounds
                    << " rounds\n";
          alone.emplace_back(&goal, inChild([&] { return commandRounds(modulePath, *goal.command, objects.source, rounds); }));
        }
      // Frees the disk before the next, larger size is generated. The tables need only the figures
      // already taken.
      if (!keep)
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) fs::remove(entry.path());
    }

    // Printed after all sizes are done, because the growth columns need the neighbouring rows;
    // progress goes to cerr meanwhile and does not mix with the tables.
    if (!sizes.empty()) {
      for (std::size_t c = 0; c < std::size(commandCases); ++c) {
        if (tables[c].empty()) continue;
        printCommandTable(commandCases[c], tables[c], repeat);
        printHostTimes(commandCases[c], tables[c]);
      }
      // The indexes stand for the positions in commandCases, so inserting or moving a case there
      // means changing these too.
      printNearCost(tables[0], tables[1]);
      printSampledCost(tables[0], tables[3]);
      printFileTable(files);
      printAgainstReadWrite(tables, readWrites);
    }
    if (!zeroReads.empty()) printZerosTable(zeroReads);
    if (!alone.empty()) {
      // files has an entry whenever alone does, and its last one is the largest size, the one
      // these rounds ran on.
      std::cout << "\nthe command phase alone (host.run on the object read once), " << files.back().points
                << " points, every point selected\n";
      for (const auto& [goal, outcome] : alone) {
        std::cout << cell(goal->command->name, 11) << "  ";
        if (!outcome.figures) {
          std::cout << "the run was " << outcome.failure << "\n";
          continue;
        }
        const RoundFigures& figures = *outcome.figures;
        // Takes only the completed rounds, not the unused rest of the array. If the first round
        // already had a problem, the list is empty, the median is 0 and the problem is printed
        // after it.
        std::vector<std::int64_t> times(figures.command, figures.command + figures.rounds);
        std::cout << "median " << timeText(median(times)) << " of " << figures.rounds << " rounds (";
        for (std::size_t i = 0; i < times.size(); ++i) std::cout << (i ? ", " : "") << timeText(times[i]);
        char goalText[32];
        std::snprintf(goalText, sizeof goalText, "%.2f s", goal->seconds);
        std::cout << "); goal <= " << goalText << "; peak " << bytesText(double(figures.peakKilobytes) * 1024);
        if (figures.problem[0] != '\0') std::cout << "; " << figures.problem;
        std::cout << "\n";
      }
    }
    if (keep) std::cout << "\nthe objects and results are kept in " << scratch.path().string() << "\n";
  } catch (const std::exception& failure) {
    // Comes here for errors in the parent, such as a scratch folder that cannot be created or a
    // failed pipe or fork. Errors inside a run are caught in the child and appear in the tables
    // instead.
    std::cerr << "brackwen_cli_bench: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
