#include "lwo/errors.h"

namespace lwo {
namespace {

std::string formatMessage(const std::string& file, const std::string& chunk, std::size_t chunkOffset,
                          std::size_t offset, const std::string& reason) {
  std::string text = file + ": ";
  if (!chunk.empty()) text += chunk + " chunk at byte " + std::to_string(chunkOffset) + ": ";
  return text + reason + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

FormatError::FormatError(std::string file, std::string chunk, std::size_t chunkOffset, std::size_t offset,
                         std::string reason, Fault fault)
    : Error(formatMessage(file, chunk, chunkOffset, offset, reason), fault),
      file_(std::move(file)),
      chunk_(std::move(chunk)),
      chunkOffset_(chunkOffset),
      offset_(offset),
      reason_(std::move(reason)) {}

IoError::IoError(std::string path, const std::string& what, Fault fault)
    : Error(path + ": " + what, fault), path_(std::move(path)) {}

std::string idText(std::uint32_t id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto byte = std::uint8_t(id >> shift);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += char(byte);
    } else {
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0xf];
    }
  }
  return text;
}

}  // namespace lwo
