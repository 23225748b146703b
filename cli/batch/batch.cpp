/*
 * Worker threads take the next object's index from a shared counter, run it into string streams of
 * its own and park the result in that object's slot. The calling thread meanwhile waits for the
 * slots in the order given and prints their text, so the order of the output does not depend on
 * which run ends first. One mutex guards the slots, and one condition variable wakes the calling
 * thread. What was told is then reduced to the worst status, the counts per outcome and the
 * summary, as a table or as JSON.
 */
#include "cli/batch/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include "cli/options/error_codes.h"
#include "cli/options/json_report.h"
#include "cli/options/streams.h"
#include "cli/system/progress.h"
#include "cli/system/safe_text.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration time) { return std::chrono::duration<double>(time).count(); }

// A run may name its own outcome; without one, as after an exception in runBatch, the status
// supplies the word.
const char* outcomeOf(const ObjectEnd& end) { return end.outcome != nullptr ? end.outcome : outcomeWord(end.status); }

// Characters, not bytes, so that a UTF-8 name lines up with the others.
std::size_t shownWidth(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, of which
  // only C3 counts, so its width is 1.
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  // The comparison comes first because the widths are unsigned: a text wider than the column would
  // otherwise ask for an enormous run of spaces.
  return text + std::string(width > shownWidth(text) ? width - shownWidth(text) : 0, ' ');
}

// The error code decides, not the status: an object that ended with a status above 0 but no code
// gets no failure line.
bool failed(const ObjectEnd& end) { return end.errorCode != nullptr; }

// "failed (object.unreadable): nothere.lwo: cannot open: No such file or directory".
std::string failureLine(const ObjectEnd& end) { return std::string("failed (") + end.errorCode + "): " + end.error; }

// Outcome to the number of objects that ended so, in the outcomes' order of first appearance.
std::vector<std::pair<std::string, std::size_t>> countsOf(const std::vector<ObjectTold>& told) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const ObjectTold& object : told) {
    const std::string outcome = outcomeOf(object.end);
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == outcome; });
    if (it == counts.end()) counts.emplace_back(outcome, 1);
    else ++it->second;
  }
  return counts;
}

// What one object's run left to tell, once it is done.
struct Slot {
  // Written once by a worker and moved out once by the calling thread, both under the batch's
  // mutex; done tells the second that the first has happened.
  std::string out, err;
  ObjectTold told;
  bool done = false;
};

}  // namespace

int worstStatus(const std::vector<ObjectTold>& told) {
  int worst = exitSuccess;
  for (const ObjectTold& object : told) worst = std::max(worst, object.end.status);
  return worst;
}

void printSummary(std::ostream& out, const std::vector<ObjectTold>& told) {
  // The columns start at the width of their headings, so that short names do not pull the rows out
  // of line with them.
  std::size_t objectWidth = std::string("object").size(), outcomeWidth = std::string("outcome").size();
  for (const ObjectTold& object : told) {
    objectWidth = std::max(objectWidth, shownWidth(safeText(shownObject(object.object))));  // as the stream shows it
    outcomeWidth = std::max(outcomeWidth, shownWidth(outcomeOf(object.end)));
  }
  out << padded("object", objectWidth) << "  " << padded("outcome", outcomeWidth) << "  status  time\n";
  for (const ObjectTold& object : told) {
    char figures[48];
    // The width of 6 is that of the heading "status", so the numbers end under its last letter.
    std::snprintf(figures, sizeof figures, "%6d  %.3f s", object.end.status, seconds(object.time));
    out << padded(safeText(shownObject(object.object)), objectWidth) << "  " << padded(outcomeOf(object.end), outcomeWidth)
        << "  " << figures << "\n";
    // Beneath its row, so that every row ends with its time as a table's reader expects.
    if (failed(object.end)) out << "  " << safeText(failureLine(object.end)) << "\n";
  }
  const int worst = worstStatus(told);
  out << told.size() << " objects";
  const auto counts = countsOf(told);
  for (std::size_t i = 0; i < counts.size(); ++i)
    out << (i == 0 ? ": " : ", ") << counts[i].second << " " << counts[i].first;
  out << "; exit status " << worst << (worst > 0 ? ", the worst of theirs" : "") << "\n";
}

nlohmann::json summaryDocument(const std::string& command, const std::vector<ObjectTold>& told, Clock::duration time) {
  const int worst = worstStatus(told);
  // The summary takes its outcome from the first object with the worst status. Without objects
  // there is none, and the outcome is passed as null.
  const auto first = std::find_if(told.begin(), told.end(), [worst](const ObjectTold& o) { return o.end.status == worst; });
  nlohmann::json summary = reportHeader(command, worst, first != told.end() ? outcomeOf(first->end) : nullptr);
  nlohmann::json objects = nlohmann::json::array();
  const DismantledAtEnd objectsGo(objects);
  for (const ObjectTold& object : told) {
    // "written" is present in each entry, null when nothing was written, while "errorCode" and
    // "error" are added for failures alone.
    nlohmann::json entry = {{"status", object.end.status}, {"outcome", outcomeOf(object.end)},
                            {"seconds", seconds(object.time)}, {"written", nullptr}};
    putText(entry, "object", object.object);
    if (object.end.written) putText(entry, "written", *object.end.written);
    if (failed(object.end)) {
      entry["errorCode"] = object.end.errorCode;
      putText(entry, "error", object.end.error);
    }
    objects.push_back(std::move(entry));
  }
  nlohmann::json counts = nlohmann::json::object();
  for (const auto& [outcome, count] : countsOf(told)) counts[outcome] = count;
  summary["counts"] = std::move(counts);
  summary["objects"] = std::move(objects);
  summary["seconds"] = seconds(time);
  return summary;
}

int runBatch(const std::vector<std::string>& objects, const BatchSetting& setting, const ObjectRun& run,
             std::ostream& out, std::ostream& err) {
  const Clock::time_point start = Clock::now();
  // Sized before a worker starts and never resized, so that the slots stay where they are while
  // the threads write to them.
  std::vector<Slot> slots(objects.size());
  std::mutex guard;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one worker. Each worker leaves on its first index
    // past the end: 3 objects on 2 threads leave the counter at 5.
    for (std::size_t index = next++; index < objects.size(); index = next++) {
      std::ostringstream report, messages;
      const Clock::time_point began = Clock::now();
      ObjectEnd end;
      try {
        end = run(index, report, messages);
      } catch (const std::bad_alloc&) {
        messages << "brackwen: " << outOfMemoryText << "\n";
        end = {exitFile, nullptr, std::nullopt, outOfMemoryText, errorMemory};
      } catch (...) {
        messages << "brackwen failed: a fault of its own\n";
        end = {exitInternal, nullptr, std::nullopt, "brackwen failed: a fault of its own", errorInternal};
      }
      const Clock::duration time = Clock::now() - began;
      {
        std::lock_guard lock(guard);
        slots[index] = {report.str(), messages.str(), {objects[index], end, time}, true};
      }
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // 0 jobs become 1, and 8 jobs for 3 objects become 3. The inner max keeps the upper bound at 1
  // for an empty batch, as clamp needs bounds in order.
  const std::size_t jobs = std::clamp<std::size_t>(setting.jobs, 1, std::max<std::size_t>(objects.size(), 1));
  for (std::size_t k = 0; k < jobs; ++k) workers.emplace_back(work);

  Progress progress(setting.progress);
  progress.phase("running " + std::to_string(objects.size()) + " objects");
  std::vector<ObjectTold> told;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    Slot slot;
    {
      std::unique_lock lock(guard);
      // The condition is checked before waiting, so an object that finished early is not missed,
      // and again at each wake-up, as the signal may be for another object.
      finished.wait(lock, [&] { return slots[index].done; });
      // Moved out so that the printing below happens without the lock and does not hold up the
      // workers.
      slot = std::move(slots[index]);
    }
    progress.hold();
    const std::string heading = "== " + shownObject(objects[index]) + " ==\n";
    if (!setting.json) out << (index > 0 ? "\n" : "") << heading;
    if (!slot.err.empty()) {
      // Standard output is flushed before the messages are written, so that on a shared terminal
      // they appear below the heading and not above it.
      out.flush();
      // With JSON, standard output carries no heading, so the messages need their own even on one
      // terminal.
      if (setting.json || !setting.oneTerminal) err << heading;
      err << slot.err;
      err.flush();
    }
    out << (setting.json ? asReportLines(slot.out) : slot.out);
    // A failure's reason on standard output too, under its heading, unless the
    // heading there already stands above it on the one terminal.
    if (!setting.json && !setting.oneTerminal && failed(slot.told.end))
      out << safeText(failureLine(slot.told.end)) << "\n";
    out.flush();
    told.push_back(std::move(slot.told));
    progress.tell(index + 1, objects.size());
    progress.resume();
  }
  // All slots have been told by now, so the workers have no objects left. They must be joined
  // before the vector goes, as destroying a running std::thread ends the program.
  for (std::thread& worker : workers) worker.join();
  progress.finish();
  if (setting.json) {
    // The whole batch's elapsed time, which can be less than the sum of the objects' times when
    // several run at once.
    out << reportLine(summaryDocument(setting.command, told, Clock::now() - start));
  } else {
    out << "\n";
    printSummary(out, told);
  }
  return worstStatus(told);
}

}  // namespace cli
