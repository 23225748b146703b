/*
 * Times the phases of a run and shows the current one on a terminal line, redrawn by a thread of
 * its own. The running command names phases and holds, resumes or finishes the clock; tick wakes
 * every 200 ms and draws once the time worked reaches the delay. Both sides share the phase list
 * and clock under mutex_, which the methods ending in Locked expect to be held already. A phase's
 * time is added to its total only when the clock stops, so a running phase also needs the time
 * since since_.
 */
#include "cli/system/progress.h"

#include <algorithm>
#include <utility>

#include "cli/system/safe_text.h"

namespace cli {
namespace {

constexpr auto redrawEvery = std::chrono::milliseconds(200);

std::string secondsText(Progress::Duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(time).count());
  return text;
}

}  // namespace

// Without a terminal no thread starts, but phases are still timed.
Progress::Progress(std::FILE* terminal, Duration delay) : terminal_(terminal), delay_(delay) {
  if (terminal_ != nullptr) ticker_ = std::thread([this] { tick(); });
}

Progress::~Progress() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    clearLocked();
  }
  // The lock is given up before the join: tick needs the mutex to wake and see stopping_, so
  // joining while holding it would wait forever.
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Progress::phase(std::string name, Meter meter) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  stopClockLocked(now);
  // tick calls the meter under this same mutex, so once it is cleared here it is neither running
  // nor called again.
  if (!phases_.empty()) phases_.back().meter = nullptr;  // its work is over
  tell(0, 0);
  phases_.push_back({safeText(name), {}, std::move(meter)});  // a file's name among it is drawn on the terminal
  running_ = true;
  since_ = now;
}

// The phase keeps its name and time, but its meter is gone for good: after resume, tick shows the
// told counts instead.
void Progress::hold() {
  std::lock_guard lock(mutex_);
  stopClockLocked(Clock::now());
  if (!phases_.empty()) phases_.back().meter = nullptr;
  clearLocked();
}

void Progress::resume() {
  std::lock_guard lock(mutex_);
  if (running_ || phases_.empty()) return;
  running_ = true;
  since_ = Clock::now();
}

void Progress::finish() {
  std::lock_guard lock(mutex_);
  stopClockLocked(Clock::now());
  if (!phases_.empty()) phases_.back().meter = nullptr;
  clearLocked();
  // shown_ is set only when tick has drawn a line, so a run shorter than the delay ends without a
  // summary.
  if (!shown_ || terminal_ == nullptr) return;
  std::string line = "brackwen:";
  Duration total{};
  for (std::size_t i = 0; i < phases_.size(); ++i) {
    line += (i == 0 ? " " : ", ") + phases_[i].name + " " + secondsText(phases_[i].spent);
    total += phases_[i].spent;
  }
  line += "; " + secondsText(total) + " in all\n";
  std::fputs(line.c_str(), terminal_);
  std::fflush(terminal_);
  shown_ = false;  // said once
}

void Progress::tick() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, redrawEvery);
    if (stopping_ || !running_) continue;
    const Duration work = workLocked(Clock::now());
    if (work < delay_) continue;
    shown_ = true;
    // There is a last phase here, because running_ is set only when the list is not empty.
    const Phase& last = phases_.back();
    std::string line = "brackwen: " + last.name + "  " + secondsText(work);
    const Share share = last.meter ? last.meter()
                                   : Share{toldDone_.load(std::memory_order_relaxed),
                                           toldSize_.load(std::memory_order_relaxed)};
    if (share.size > 0) line += "  " + shareText(share, last.spent + (Clock::now() - since_));
    drawLocked(line);
  }
}

Progress::Duration Progress::workLocked(Clock::time_point now) const {
  Duration work{};
  for (const Phase& phase : phases_) work += phase.spent;
  if (running_) work += now - since_;
  return work;
}

void Progress::stopClockLocked(Clock::time_point now) {
  if (!running_) return;
  phases_.back().spent += now - since_;
  running_ = false;
}

// Plain carriage returns and spaces, which every terminal and console understands.
void Progress::drawLocked(const std::string& line) {
  std::string text = "\r" + line;
  // A shorter line must blank the old one's tail: after 30 bytes, a line of 24 gets 6 spaces, then
  // is written again to leave the cursor at its end.
  if (line.size() < drawnWidth_) text += std::string(drawnWidth_ - line.size(), ' ') + "\r" + line;
  std::fputs(text.c_str(), terminal_);
  std::fflush(terminal_);
  drawnWidth_ = line.size();
}

void Progress::clearLocked() {
  if (drawnWidth_ == 0 || terminal_ == nullptr) return;
  std::fputs(("\r" + std::string(drawnWidth_, ' ') + "\r").c_str(), terminal_);
  std::fflush(terminal_);
  drawnWidth_ = 0;
}

std::string fileInPhase(const std::string& path) {
  constexpr std::size_t longest = 40;
#if defined(_WIN32)
  const char* folderMarks = "\\/:";
#else
  const char* folderMarks = "/";
#endif
  const std::size_t folderEnd = path.find_last_of(folderMarks);
  std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
  // A path ending in a folder mark has no name after it and is shown whole.
  if (name.empty()) name = path;
  if (name.size() <= longest) return name;
  // 37 bytes and three dots make the 40 allowed.
  std::size_t cut = longest - 3;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;  // not inside a UTF-8 sequence
  return name.substr(0, cut) + "...";
}

std::string shareText(Progress::Share work, Progress::Duration spent) {
  // A count beyond the size is held to it, so the share stays within 100%.
  const std::uint64_t done = std::min(work.done, work.size), size = work.size;
  const double share = size == 0 ? 0 : double(done) / double(size);
  char text[64];
  std::snprintf(text, sizeof text, "%d%%", int(share * 100));
  std::string words = text;
  // The rate is the phase's so far; a start too small to tell by says nothing of the time left.
  if (share >= 0.01 && done < size) {
    // At 25% after 10 s this gives 10 * 0.75 / 0.25, about 30 s left; the floor of 1 avoids "about
    // 0 s".
    const double left = std::chrono::duration<double>(spent).count() * (1 - share) / share;
    std::snprintf(text, sizeof text, ", about %.0f s left", std::max(left, 1.0));
    words += text;
  }
  return words;
}

modeler::PanelDriver heldDuring(Progress& progress, modeler::PanelDriver driver) {
  return [&progress, driver = std::move(driver)](modeler::OpenPanel& panel) {
    // The destructor restarts the clock even when the driver throws. progress is held by
    // reference, so it must outlive the returned driver.
    struct ResumeAfter {
      Progress& progress;
      ~ResumeAfter() { progress.resume(); }
    } resumeAfter{progress};
    progress.hold();
    driver(panel);
  };
}

}  // namespace cli
