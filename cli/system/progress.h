// What a long run is doing, told on the terminal while it works: once the
// work has taken about a second, a line on stderr names the phase (reading,
// the command, writing) and the time so far, redrawn in place; at the end a
// line gives each phase's time. A short run shows nothing. The line is drawn
// by a thread of its own, as each phase is one long call (one read, one
// command) that cannot stop to draw.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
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

  // A new phase starts now, and ends the one before.
  void phase(std::string name);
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
  std::thread ticker_;
};

// A file as a phase names it: its name without the folders, cut short (at a
// character's start) so that the line stays within a terminal's width.
std::string fileInPhase(const std::string& path);

// driver, with the progress line held while it shows its panel on the terminal.
modeler::PanelDriver heldDuring(Progress& progress, modeler::PanelDriver driver);

}  // namespace cli
