// Runs the brackwen program as a user would, in a scratch folder of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "mesh/object.h"

namespace clitest {

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = std::string("brackwen-cli-") + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  std::filesystem::path save(const std::string& name, const mesh::Object& object,
                             const lwo::Surfaces& surfaces = {}) const {
    auto bytes = lwo::writeNewObject(object, surfaces);
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
    return path(name);
  }

  Outcome run(const std::vector<std::string>& arguments) const { return runFed(arguments, "/dev/null", false); }
  // As run, in the scratch folder, so that relative paths name its files.
  Outcome runInside(const std::vector<std::string>& arguments) const {
    return runFed(arguments, "/dev/null", false, true);
  }

  // As run, with standard input from the file input: redirected to it (a
  // regular file), or piped from it (cat INPUT | brackwen ...).
  Outcome runFed(const std::vector<std::string>& arguments, const std::filesystem::path& input, bool piped,
                 bool inside = false) const {
    std::string command = inside ? "cd " + quoted(dir_.string()) + " && " : "";
    command += piped ? "cat " + quoted(input.string()) + " | " + quoted(BRACKWEN_CLI_FILE) : quoted(BRACKWEN_CLI_FILE);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    command += " >" + quoted(path("stdout").string()) + " 2>" + quoted(path("stderr").string());
    if (!piped) command += " <" + quoted(input.string());
    int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readText(path("stdout"));
    outcome.err = readText(path("stderr"));
    return outcome;
  }

  // brackwen transfer new.lwo --from old.lwo MORE..., both objects saved first.
  Outcome transferFrom(const mesh::Object& target, const mesh::Object& source,
                       const std::vector<std::string>& more) const {
    std::vector<std::string> arguments = {"transfer", save("new.lwo", target).string(), "--from",
                                          save("old.lwo", source).string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
  }

  std::filesystem::path dir_;
};

// brackwen on a pseudo-terminal, where a command with a panel waits for keys:
// a test can act while the run holds its files, then type.
class TerminalRun {
 public:
  struct Setting {
    unsigned short rows = 40, columns = 100;
    std::string stdoutFile, stderrFile;  // where they are redirected; empty: the terminal
  };

  explicit TerminalRun(std::vector<std::string> arguments) : TerminalRun(std::move(arguments), Setting{}) {}
  // errorFile: where the run's stderr goes instead of the terminal.
  TerminalRun(std::vector<std::string> arguments, const std::string& errorFile)
      : TerminalRun(std::move(arguments), Setting{40, 100, "", errorFile}) {}
  TerminalRun(std::vector<std::string> arguments, const Setting& setting) {
    struct winsize size = {setting.rows, setting.columns, 0, 0};
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      auto redirect = [](const std::string& file, int fd) {
        if (file.empty()) return;
        int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
        close(opened);
      };
      redirect(setting.stdoutFile, STDOUT_FILENO);
      redirect(setting.stderrFile, STDERR_FILENO);
      std::string program = BRACKWEN_CLI_FILE;
      std::vector<char*> argv{program.data()};
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;
  ~TerminalRun() {
    if (child_ > 0) kill(child_, SIGKILL);
    finish();
  }

  // Reads what the terminal shows until text is among it; false when the run ends or time runs out first.
  bool waitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (shown_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !readSome()) return false;
    }
    return true;
  }
  void signal(int number) const { kill(child_, number); }
  // The terminal reads lines and echoes them, as a shell leaves it.
  bool inLineMode() const {
    termios mode{};
    return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  }
  // The bytes in one write, as a terminal sends the sequence of one key.
  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void type(const std::string& keys) {
    for (char key : keys) {
      (void)!write(master_, &key, 1);
      usleep(20000);
    }
  }
  // Reads to the end; the exit status, -1 when the run did not exit by itself.
  int finish() {
    if (child_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && readSome()) {
    }
    close(master_);
    int raw = 0;
    waitpid(child_, &raw, 0);
    child_ = -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }
  const std::string& shown() const { return shown_; }

 private:
  bool readSome() {
    struct pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the program closed the terminal
    shown_.append(buffer, std::size_t(n));
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string shown_;
};

// A FIFO whose writer gives bytes and then zeros without end, until stopped.
class EndlessFifo {
 public:
  EndlessFifo(const std::filesystem::path& path, std::vector<std::uint8_t> head) {
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path.string());
    // Read and write, so that opening waits for no reader and a reader never sees the end.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    writer_ = std::thread([this, head = std::move(head)] {
      const std::vector<std::uint8_t> zeros(4096);
      const std::vector<std::uint8_t>* block = &head;
      std::size_t done = 0;
      while (!stop_) {
        ssize_t wrote = ::write(fd_, block->data() + done, block->size() - done);
        if (wrote > 0 && (done += std::size_t(wrote)) == block->size()) block = &zeros, done = 0;
        if (wrote < 0) {
          struct pollfd ready = {fd_, POLLOUT, 0};
          ::poll(&ready, 1, 20);
        }
      }
    });
  }
  ~EndlessFifo() {
    stop_ = true;
    writer_.join();
    ::close(fd_);
  }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

}  // namespace clitest
