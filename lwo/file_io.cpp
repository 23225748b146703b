// The parts of file reads and replacements that do not depend on the system;
// file_io_posix.cpp and file_io_win32.cpp hold the rest.
#include "lwo/file_io.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>

#include "lwo/errors.h"
#include "lwo/file_io_shared.h"

namespace lwo {

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit) {
  return readFileBytes(path, limit, HeadCheck{});
}

void replaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  FileReplacement(path).commit(bytes);
}

bool sameFile(const std::string& a, const std::string& b) {
  auto utf8 = [](const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); };
  std::error_code error;
  return std::filesystem::equivalent(utf8(a), utf8(b), error) && !error;
}

namespace fileio {
namespace {

constexpr std::string_view prefix = ".brackwen-", suffix = ".tmp";
constexpr std::size_t randomLength = 6;
constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string otherNames(std::uint64_t links) {
  return links == 2 ? "the other name" : "the other " + std::to_string(links - 1) + " names";
}

std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t(1) << 30) && bytes % (std::uint64_t(1) << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (std::uint64_t(1) << 20) && bytes % (std::uint64_t(1) << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::vector<std::uint8_t> readAll(const std::string& path, std::optional<std::uint64_t> regularSize,
                                  std::uint64_t limit, const std::function<std::size_t(std::uint8_t*, std::size_t)>& readSome,
                                  const HeadCheck& head) {
  if (regularSize && *regularSize > limit) throw IoError(path, overLimitText(*regularSize, limit), Fault::tooLarge);
  std::vector<std::uint8_t> first(head.check ? head.size : 0);
  std::size_t inFirst = 0;
  while (inFirst < first.size()) {
    const std::size_t got = readSome(first.data() + inFirst, first.size() - inFirst);
    if (got == 0) break;
    inFirst += got;
  }
  first.resize(inFirst);
  if (head.check) head.check(first, regularSize.has_value());
  if (first.size() > limit) throw IoError(path, regularSize ? overLimitText(first.size(), limit) : streamOverLimitText(limit), Fault::tooLarge);

  if (regularSize) {
    // Through a small buffer into room for the size, which nothing has to fill with zeros first; a
    // file that grows meanwhile is still held to the limit.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(std::max<std::uint64_t>(*regularSize, first.size())));
    bytes.insert(bytes.end(), first.begin(), first.end());
    std::vector<std::uint8_t> buffer(std::size_t(1) << 16);
    while (std::size_t got = readSome(buffer.data(), buffer.size())) {
      if (bytes.size() + got > limit) throw IoError(path, overLimitText(bytes.size() + got, limit), Fault::tooLarge);
      bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
    }
    return bytes;
  }
  // A stream's size is known at its end: blocks until then, so that none is copied but once.
  constexpr std::size_t blockSize = std::size_t(1) << 20;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
  blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize));
  std::copy(first.begin(), first.end(), blocks.back().get());
  std::uint64_t total = first.size();
  std::size_t inLast = first.size();
  for (;;) {
    if (inLast == blockSize) {
      blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize));
      inLast = 0;
    }
    std::size_t got = readSome(blocks.back().get() + inLast, blockSize - inLast);
    if (got == 0) break;
    inLast += got;
    total += got;
    if (total > limit) throw IoError(path, streamOverLimitText(limit), Fault::tooLarge);
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t(total));
  for (std::size_t i = 0; i < blocks.size(); ++i)
    bytes.insert(bytes.end(), blocks[i].get(), blocks[i].get() + (i + 1 == blocks.size() ? inLast : blockSize));
  return bytes;
}

std::string temporaryName(std::uint64_t processId) {
  // Different in every call and every process; O_EXCL settles the rare clash.
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t mixed = processId * 0x9E3779B97F4A7C15u ^
                        std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (counter.fetch_add(1) * 0xBF58476D1CE4E5B9u);
  mixed ^= mixed >> 31;
  mixed *= 0x94D049BB133111EBu;
  mixed ^= mixed >> 29;
  std::string name = std::string(prefix) + std::to_string(processId) + "-";
  for (std::size_t i = 0; i < randomLength; ++i, mixed /= alphabet.size()) name += alphabet[mixed % alphabet.size()];
  return name + std::string(suffix);
}

std::optional<std::uint64_t> temporaryOwner(std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != randomLength) return std::nullopt;
  for (char c : name.substr(dash + 1))
    if (alphabet.find(c) == std::string_view::npos) return std::nullopt;
  std::uint64_t owner = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + dash, owner);
  if (error != std::errc() || end != name.data() + dash || dash == 0) return std::nullopt;
  return owner;
}

bool isStale(bool ownerAlive, std::chrono::system_clock::duration age) { return !ownerAlive || age > staleAge; }

std::string removedNotice(const std::string& folder, const std::string& name) {
  return "removed " + name + " from " + folder + ": a temporary file left by a run that ended before writing it";
}

std::string notRemovedNotice(const std::string& folder, const std::string& name, const std::string& why) {
  return "cannot remove " + name + " from " + folder + ", a temporary file left by a run that ended: " + why;
}

std::string overLimitText(std::uint64_t size, std::uint64_t limit) {
  return "is " + sizeText(size) + ", more than the " + sizeText(limit) + " an object file is read up to";
}

std::string streamOverLimitText(std::uint64_t limit) {
  return "is not a regular file and gives more than the " + sizeText(limit) +
         " an object file is read up to; nothing more was read";
}

std::string streamFormOverLimitText(std::uint64_t formEnd, std::uint64_t limit) {
  return "is not a regular file, and its FORM header gives it " + sizeText(formEnd) + ", more than the " +
         sizeText(limit) + " an object file is read up to; nothing more was read";
}

std::string lockedText() {
  return "is being written by another run (it holds the file's lock); nothing was written: try again when that run "
         "has finished";
}

std::string changedText() {
  return "changed on disk during the run (another program wrote, replaced or removed it); nothing was written: run "
         "again on the file as it is now";
}

std::string appearedText() {
  return "was created by another program during the run; nothing was written: run again to replace it";
}

std::string folderText(const std::string& folder, const std::string& why) {
  return "cannot write a new file in the folder " + folder + ": " + why;
}

std::string notRegularText(const std::string& kind) {
  return "is " + kind + "; only a regular file is replaced by a written object";
}

std::string linkedText(std::uint64_t links) {
  return "has " + std::to_string(links) + " names (hard links), and a replacement would give the new object to this " +
         "name alone, leaving " + otherNames(links) + " with the old one; nothing was written: give --split-links to " +
         "replace it all the same";
}

std::string splitText(const std::string& path, std::uint64_t links) {
  return path + " had " + std::to_string(links) + " names (hard links): only this one has the new object, " +
         otherNames(links) + (links == 2 ? " keeps" : " keep") + " the old one";
}

}  // namespace fileio
}  // namespace lwo
