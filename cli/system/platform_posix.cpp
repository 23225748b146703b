#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string_view>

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

// A standard stream's bytes straight to its descriptor, keeping why the first write failed: the end of
// the run tells a report that never arrived. A closed pipe still ends the program by SIGPIPE, as for cat.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // 0 while every byte so far reached the descriptor, else the errno of the first that did not.
  int failure() {
    std::lock_guard lock(guard_);
    send();
    return failure_;
  }

 protected:
  int_type overflow(int_type c) override {
    std::lock_guard lock(guard_);
    send();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::lock_guard lock(guard_);
    for (std::streamsize done = 0; done < count;) {
      if (pptr() == epptr()) send();
      const std::streamsize part = std::min<std::streamsize>(count - done, epptr() - pptr());
      std::memcpy(pptr(), text + done, std::size_t(part));
      pbump(int(part));
      done += part;
    }
    return count;
  }
  int sync() override {
    std::lock_guard lock(guard_);
    send();
    return failure_ == 0 ? 0 : -1;
  }

 private:
  // Bytes after a failure are dropped: the stream's end is already lost.
  void send() {
    const char* at = pbase();
    while (failure_ == 0 && at < pptr()) {
      const ssize_t wrote = ::write(fd_, at, std::size_t(pptr() - at));
      if (wrote > 0) at += wrote;
      else if (wrote < 0 && errno != EINTR) failure_ = errno;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
  }

  int fd_;
  int failure_ = 0;
  std::mutex guard_;  // the batch's threads share std::cerr
  char buffer_[1 << 14];
};

// A standard descriptor that was closed gets /dev/null opened the other way round, so that no file the
// run opens takes its number (a report written into an object) and using it still fails.
void holdClosed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int opened = ::open("/dev/null", flags | O_CLOEXEC);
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
  holdClosed(STDIN_FILENO, O_WRONLY);
  holdClosed(STDOUT_FILENO, O_RDONLY);
  holdClosed(STDERR_FILENO, O_RDONLY);
  consoles_->originalOut = std::cout.rdbuf(&consoles_->out);
  consoles_->originalErr = std::cerr.rdbuf(&consoles_->err);
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(consoles_->originalOut);
  std::cerr.rdbuf(consoles_->originalErr);
}

StandardStreams::Losses StandardStreams::finish() {
  std::cout.flush();
  std::cerr.flush();
  Losses losses;
  if (const int failure = consoles_->out.failure()) losses.out = std::strerror(failure);
  if (const int failure = consoles_->err.failure()) losses.err = std::strerror(failure);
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
