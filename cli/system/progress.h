// What a long run is doing, told on the terminal while it works: once the
// work has taken about a second, a line on stderr names the phase (reading,
// the command, writing) and the time so far, redrawn in place; a phase that
// knows its size (the bytes of a file read, the values a copy writes) also
// shows the share done and the time left. At the end a line gives each
// phase's time. A short run shows nothing. The line is drawn by a thread of
// its own, as each phase is one long call (one read, one command) that cannot
// stop to draw: it asks the phase's meter how far the work has come.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modeler/panel_toolkit.h"

namespace cli {

class Progress {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // terminal: where to draw, normally stderr when it is a terminal; null: never anything.
  explicit Progress(std::FILE* terminal, Duration delay = std::chrono::seconds(1));
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();  // clears the line; no summary

  // How much of a phase's work is done, of its size (0: not known yet).
  struct Share {
    std::uint64_t done = 0, size = 0;
  };
  // Asked on the progress line's own thread while the work goes on: it must
  // be safe there (loads of atomic counters the work sets, say).
  using Meter = std::function<Share()>;

  // A new phase starts now, and ends the one before; one whose meter knows
  // its size shows the share of it done and the time left. The meter must
  // last until the next phase, hold() or finish(). Without one, the phase's
  // share is what its work tells.
  void phase(std::string name, Meter meter = {});
  // The work's share of the phase, told as it goes, from any thread.
  void tell(std::uint64_t done, std::uint64_t size) {
    toldSize_.store(size, std::memory_order_relaxed);
    toldDone_.store(done, std::memory_order_relaxed);
  }
  // Clears the line and stops the clock until resume() or the next phase, so
  // that other text (a message, a panel) can use the terminal meanwhile.
  void hold();
  void resume();
  // Ends the last phase; when the line was shown, it gives way to the summary.
  void finish();

 private:
  struct Phase {
    std::string name;
    Duration spent{};
    Meter meter;
  };
  using Clock = std::chrono::steady_clock;

  void tick();
  Duration workLocked(Clock::time_point now) const;
  void stopClockLocked(Clock::time_point now);
  void drawLocked(const std::string& line);
  void clearLocked();

  std::FILE* terminal_;
  Duration delay_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Phase> phases_;
  bool running_ = false;  // the last phase's clock runs
  Clock::time_point since_;
  std::size_t drawnWidth_ = 0;  // of the line now on the terminal, 0: none
  bool shown_ = false;
  bool stopping_ = false;
  std::atomic<std::uint64_t> toldDone_{0}, toldSize_{0};
  std::thread ticker_;
};

// A file as a phase names it: its name without the folders, cut short (at a
// character's start) so that the line stays within a terminal's width.
std::string fileInPhase(const std::string& path);

// "42%" and, once a share is done, ", about 3 s left", from the time the
// phase has taken so far: the line's words for a phase of a known size.
std::string shareText(Progress::Share share, Progress::Duration spent);



// driver, with the progress line held while it shows its panel on the terminal.
modeler::PanelDriver heldDuring(Progress& progress, modeler::PanelDriver driver);

}  // namespace cli
