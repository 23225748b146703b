/*
 * Puts std::cout and std::cerr on descriptor buffers for the life of a StandardStreams, and reads
 * the program's folder from /proc. The constructor fills closed standard descriptors before it
 * swaps the buffers in; the destructor flushes and swaps the original ones back.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "cli/system/descriptor_buffer.h"
#include "cli/system/platform.h"

namespace cli {

std::vector<std::string> commandArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string programFolder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return self.parent_path().string();
}

namespace {

// A standard descriptor that was closed gets /dev/null opened the other way round, so that no file the
// run opens takes its number (a report written into an object) and using it still fails.
void holdClosed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int opened = ::open("/dev/null", flags | O_CLOEXEC);
  // open takes the lowest free number, which is often fd itself; then it is already in place, and
  // closing it would undo the work.
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

struct StandardStreams::Consoles {
  DescriptorBuffer out{STDOUT_FILENO}, err{STDERR_FILENO};
  std::streambuf* originalOut = nullptr;
  std::streambuf* originalErr = nullptr;
};

StandardStreams::StandardStreams() : consoles_(std::make_unique<Consoles>()) {
  // Lowest number first, so that each open finds its own number free. Input is opened for writing
  // only and the outputs for reading only, so their use fails.
  holdClosed(STDIN_FILENO, O_WRONLY);
  holdClosed(STDOUT_FILENO, O_RDONLY);
  holdClosed(STDERR_FILENO, O_RDONLY);
  consoles_->originalOut = std::cout.rdbuf(&consoles_->out);
  consoles_->originalErr = std::cerr.rdbuf(&consoles_->err);
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  // Must come before consoles_ is destroyed: the global streams outlive these buffers and would be
  // left pointing at freed memory.
  std::cout.rdbuf(consoles_->originalOut);
  std::cerr.rdbuf(consoles_->originalErr);
}

StandardStreams::Losses StandardStreams::finish() {
  std::cout.flush();
  std::cerr.flush();
  Losses losses;
  if (const int failure = consoles_->out.finish()) losses.out = std::strerror(failure);
  if (const int failure = consoles_->err.finish()) losses.err = std::strerror(failure);
  return losses;
}

void StandardStreams::tell(bool onOutput, std::string_view text) {
  const int fd = onOutput ? STDOUT_FILENO : STDERR_FILENO;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote > 0) done += std::size_t(wrote);
    else if (wrote < 0 && errno != EINTR) return;
  }
}

}  // namespace cli
