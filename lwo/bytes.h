// Big-endian values in object file bytes (LWO2 and LWO3 alike): loading them and appending them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lwo/errors.h"

namespace lwo {

inline std::uint16_t loadU2(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t loadU4(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline float loadF4(const std::uint8_t* p) { return std::bit_cast<float>(loadU4(p)); }

// The largest index a VX can hold: three bytes after the 0xFF marker.
inline constexpr std::uint32_t maxVxIndex = 0x00ffffffu;

// Appends values to a byte vector; chunks are opened, filled and closed.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void u1(std::uint8_t value) { out_.push_back(value); }
  void u2(std::uint16_t value) {
    out_.push_back(std::uint8_t(value >> 8));
    out_.push_back(std::uint8_t(value));
  }
  void u4(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(std::uint8_t(value >> shift));
  }
  void i2(std::int16_t value) { u2(std::uint16_t(value)); }
  void f4(float value) { u4(std::bit_cast<std::uint32_t>(value)); }
  void id4(std::uint32_t id) { u4(id); }
  // Two bytes below 0xFF00, otherwise four with 0xFF first.
  void vx(std::uint32_t index) {
    if (index > maxVxIndex) throw Error("index " + std::to_string(index) + " is too large for an object file");
    if (index < 0xff00u)
      u2(std::uint16_t(index));
    else
      u4(0xff000000u | index);
  }
  // The bytes, a NUL, and one more NUL when that makes the length odd.
  void s0(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    out_.push_back(0);
    if ((text.size() + 1) & 1) out_.push_back(0);
  }
  void bytes(const std::uint8_t* data, std::size_t count) { out_.insert(out_.end(), data, data + count); }

  // Writes the header with a length to be filled in by closeChunk; returns its position.
  std::size_t openChunk(std::uint32_t id) { return open(id, 4); }
  void closeChunk(std::size_t at) { close(at, 4, "a chunk"); }
  // A sub-chunk of a surface, clip or envelope in LWO2: a U2 length.
  std::size_t openSubChunk(std::uint32_t id) { return open(id, 2); }
  void closeSubChunk(std::size_t at) { close(at, 2, "a sub-chunk"); }

  std::size_t size() const { return out_.size(); }

 private:
  std::size_t open(std::uint32_t id, std::size_t lengthBytes) {
    std::size_t at = out_.size();
    id4(id);
    out_.resize(out_.size() + lengthBytes, 0);
    return at;
  }
  void close(std::size_t at, std::size_t lengthBytes, const char* what) {
    const std::size_t length = out_.size() - at - 4 - lengthBytes;
    if (std::uint64_t(length) >> (8 * lengthBytes) != 0)
      throw Error(std::string(what) + " of " + std::to_string(length) + " bytes is too long for an object file");
    for (std::size_t i = 0; i < lengthBytes; ++i)
      out_[at + 4 + i] = std::uint8_t(length >> (8 * (lengthBytes - 1 - i)));
    if (length & 1) out_.push_back(0);
  }

  std::vector<std::uint8_t>& out_;
};

}  // namespace lwo
