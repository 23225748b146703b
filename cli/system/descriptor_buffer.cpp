/*
 * Gathers a stream's characters in held_ and writes them to the descriptor as safe text once 16384
 * bytes wait, on a flush, or at the end. The stream's entry points take guard_ and then call send,
 * which takes no lock itself. The first errno stays in failure_, and later text is dropped while
 * overflow and xsputn still report success.
 */
#include "cli/system/descriptor_buffer.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/system/safe_text.h"

namespace cli {
namespace {

constexpr std::size_t chunk = 1 << 14;

// The bytes written, or -1 with errno.
long long writeSome(int fd, const char* bytes, std::size_t count) {
#if defined(_WIN32)
  // The cap of 1 GiB keeps the cast to unsigned from cutting the count; send's loop writes the
  // rest.
  return ::_write(fd, bytes, unsigned(std::min<std::size_t>(count, 1u << 30)));
#else
  return ::write(fd, bytes, count);
#endif
}

}  // namespace

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) { held_.reserve(chunk); }

DescriptorBuffer::~DescriptorBuffer() { finish(); }

int DescriptorBuffer::finish() {
  std::lock_guard lock(guard_);
  send(true);
  return failure_;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  std::lock_guard lock(guard_);
  held_ += traits_type::to_char_type(c);
  if (held_.size() >= chunk) send(false);
  return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(guard_);
  // In parts: a report of hundreds of MB is not copied whole.
  for (std::streamsize done = 0; done < count;) {
    const auto part = std::min<std::streamsize>(count - done, std::streamsize(chunk));
    held_.append(text + done, std::size_t(part));
    done += part;
    if (held_.size() >= chunk) send(false);
  }
  return count;
}

int DescriptorBuffer::sync() {
  std::lock_guard lock(guard_);
  send(false);
  return failure_ == 0 ? 0 : -1;
}

// Bytes after a failure are dropped: the stream's end is lost already.
void DescriptorBuffer::send(bool last) {
  safe_.clear();
  // Unless last is set, the bytes appendSafeText did not take stay at the front for the next call.
  held_.erase(0, appendSafeText(safe_, held_, last));
  for (std::size_t done = 0; failure_ == 0 && done < safe_.size();) {
    const long long wrote = writeSome(fd_, safe_.data() + done, safe_.size() - done);
    if (wrote > 0) done += std::size_t(wrote);
    else if (wrote < 0 && errno != EINTR) failure_ = errno;
  }
}

}  // namespace cli
