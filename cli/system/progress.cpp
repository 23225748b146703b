#include "cli/system/progress.h"

#include <utility>

namespace cli {
namespace {

constexpr auto redrawEvery = std::chrono::milliseconds(200);

std::string secondsText(Progress::Duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(time).count());
  return text;
}

}  // namespace

Progress::Progress(std::FILE* terminal, Duration delay) : terminal_(terminal), delay_(delay) {
  if (terminal_ != nullptr) ticker_ = std::thread([this] { tick(); });
}

Progress::~Progress() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    clearLocked();
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Progress::phase(std::string name) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  stopClockLocked(now);
  phases_.push_back({std::move(name), {}});
  running_ = true;
  since_ = now;
}

void Progress::hold() {
  std::lock_guard lock(mutex_);
  stopClockLocked(Clock::now());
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
  clearLocked();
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
    drawLocked("brackwen: " + phases_.back().name + "  " + secondsText(work));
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
  if (name.empty()) name = path;
  if (name.size() <= longest) return name;
  std::size_t cut = longest - 3;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;  // not inside a UTF-8 sequence
  return name.substr(0, cut) + "...";
}

modeler::PanelDriver heldDuring(Progress& progress, modeler::PanelDriver driver) {
  return [&progress, driver = std::move(driver)](modeler::OpenPanel& panel) {
    struct ResumeAfter {
      Progress& progress;
      ~ResumeAfter() { progress.resume(); }
    } resumeAfter{progress};
    progress.hold();
    driver(panel);
  };
}

}  // namespace cli
