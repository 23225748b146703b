#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <iterator>
#include <string_view>

#include "modeler/terminal_device.h"

namespace modeler {
namespace {

constexpr int sequenceWaitMs = 50;  // the bytes of one key arrive together; Esc alone waits this long
constexpr int resizeCheckMs = 250;

constexpr char leaveScreen[] = "\x1b[?25h\x1b[?1049l";

// A signal that ends the program while a panel is shown must not leave the
// terminal raw, on a screen of its own and without a cursor: the handler
// gives the terminal back, then the signal takes its former course. Signal
// handlers reach only static storage; it is written while none of ours is
// installed.
struct SignalGuard {
  int inFd = -1, outFd = -1;
  bool raw = false;
  termios mode{};
  bool installed = false;
};
SignalGuard signalGuard;
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct sigaction formerActions[std::size(endingSignals)];

extern "C" void giveTerminalBack(int signal) {
  if (signalGuard.raw) tcsetattr(signalGuard.inFd, TCSADRAIN, &signalGuard.mode);
  (void)!::write(signalGuard.outFd, leaveScreen, sizeof leaveScreen - 1);
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    if (endingSignals[i] == signal) sigaction(signal, &formerActions[i], nullptr);
  raise(signal);  // delivered as this handler returns
}

// False when another terminal's guard is in place: one panel at a time.
bool guardAgainstSignals(int inFd, int outFd, bool raw, const termios& mode) {
  if (signalGuard.installed) return false;
  signalGuard = {inFd, outFd, raw, mode, true};
  struct sigaction action {};
  action.sa_handler = giveTerminalBack;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
    sigaction(endingSignals[i], nullptr, &formerActions[i]);
    if (formerActions[i].sa_handler != SIG_IGN) sigaction(endingSignals[i], &action, nullptr);
  }
  return true;
}

void unguard() {
  for (std::size_t i = 0; i < std::size(endingSignals); ++i)
    if (formerActions[i].sa_handler != SIG_IGN) sigaction(endingSignals[i], &formerActions[i], nullptr);
  signalGuard.installed = false;
}

class PosixTerminal final : public TerminalDevice {
 public:
  PosixTerminal(int inFd, int outFd, bool owned) : in_(inFd), out_(outFd), owned_(owned) {}
  ~PosixTerminal() override {
    if (owned_) ::close(in_);
  }
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void begin() override {
    if (isatty(in_) && tcgetattr(in_, &saved_) == 0) {
      termios raw = saved_;
      raw.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
      raw.c_oflag &= ~tcflag_t(OPOST);
      raw.c_cflag |= CS8;
      raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      raw_ = tcsetattr(in_, TCSAFLUSH, &raw) == 0;  // what was typed before the panel showed is dropped
    }
    guarding_ = guardAgainstSignals(in_, out_, raw_, saved_);
    write("\x1b[?1049h\x1b[?25l");  // a screen of its own, no cursor
    lastSize_ = size();
  }

  void end() override {
    write(leaveScreen);
    if (raw_) tcsetattr(in_, TCSADRAIN, &saved_);
    raw_ = false;
    if (guarding_) unguard();
    guarding_ = false;
  }

  ScreenSize size() override {
    winsize window{};
    if ((ioctl(out_, TIOCGWINSZ, &window) == 0 || ioctl(in_, TIOCGWINSZ, &window) == 0) && window.ws_col > 0 &&
        window.ws_row > 0)
      return {window.ws_col, window.ws_row};
    return {};
  }

  void draw(const std::vector<std::string>& lines) override { write(vtScreenText(lines)); }

  KeyPress readKey() override {
    while (keys_.empty()) {
      pollfd ready{in_, POLLIN, 0};
      int got = poll(&ready, 1, decoder_.pending() ? sequenceWaitMs : resizeCheckMs);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return {Key::inputEnded};
      if (got == 0) {
        if (decoder_.pending()) {
          take(decoder_.pause());
          continue;
        }
        ScreenSize now = size();
        if (now == lastSize_) continue;
        lastSize_ = now;
        return {Key::resized};
      }
      unsigned char buffer[64];
      ssize_t read = ::read(in_, buffer, sizeof buffer);
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) return {Key::inputEnded};
      for (ssize_t i = 0; i < read; ++i) take(decoder_.feed(buffer[i]));
    }
    KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  void write(std::string_view text) {
    while (!text.empty()) {
      ssize_t written = ::write(out_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(std::size_t(written));
    }
  }

  void take(const std::vector<KeyPress>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }

  int in_, out_;
  bool owned_;
  termios saved_{};
  bool raw_ = false, guarding_ = false;
  ScreenSize lastSize_;
  ByteKeyDecoder decoder_;
  std::deque<KeyPress> keys_;
};

}  // namespace

std::shared_ptr<TerminalDevice> openUserTerminal() {
  if (!isatty(STDIN_FILENO)) return nullptr;
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;  // no controlling terminal
  return std::make_shared<PosixTerminal>(fd, fd, true);
}

std::shared_ptr<TerminalDevice> terminalOnDescriptors(int inFd, int outFd) {
  return std::make_shared<PosixTerminal>(inFd, outFd, false);
}

}  // namespace modeler
