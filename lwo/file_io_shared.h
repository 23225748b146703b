// What the systems' file reads and replacements share: the names of the
// temporary files and the messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lwo/file_io.h"

namespace lwo::fileio {

// Reads to the end by readSome (which gives 0 there), held to limit: a regular
// file of the size given at that size, a stream (no size) in blocks; head's
// check first, on the first bytes alone.
std::vector<std::uint8_t> readAll(const std::string& path, std::optional<std::uint64_t> regularSize,
                                  std::uint64_t limit, const std::function<std::size_t(std::uint8_t*, std::size_t)>& readSome,
                                  const HeadCheck& head);

// ".brackwen-PID-XXXXXX.tmp": short enough beside any target name, and
// telling which process made it.
std::string temporaryName(std::uint64_t processId);
// The process that made a file of that name; nothing when the name is not one of ours.
std::optional<std::uint64_t> temporaryOwner(std::string_view fileName);
// A temporary whose process is alive but older than this was left by a process that took over its number.
inline constexpr std::chrono::hours staleAge{24};
bool isStale(bool ownerAlive, std::chrono::system_clock::duration age);

std::string removedNotice(const std::string& folder, const std::string& name);
std::string notRemovedNotice(const std::string& folder, const std::string& name, const std::string& why);

// The IoError texts for the failures both systems have.
std::string overLimitText(std::uint64_t size, std::uint64_t limit);
std::string streamOverLimitText(std::uint64_t limit);
std::string streamFormOverLimitText(std::uint64_t formEnd, std::uint64_t limit);
std::string lockedText();
std::string changedText();
std::string appearedText();
std::string folderText(const std::string& folder, const std::string& why);
std::string notRegularText(const std::string& kind);
std::string linkedText(std::uint64_t links);
std::string splitText(const std::string& path, std::uint64_t links);

}  // namespace lwo::fileio
