/*
 * Every draw goes through byte(), which hands out the next given byte or, past their end, advances
 * the generator, so one byte taken more or less shifts what all later draws get. below() folds
 * one, two or four bytes into a range, and value() uses it to choose between listed floats and raw
 * bits.
 */
#include "tests/fuzz/choice_stream.h"

#include <bit>
#include <limits>

namespace fuzzing {
namespace {

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

ChoiceStream::ChoiceStream(std::span<const std::uint8_t> choices, std::span<const std::uint8_t> whole)
    : choices_(choices), state_(fnv1a(whole)) {}

std::uint8_t ChoiceStream::byte() {
  if (next_ < choices_.size()) return choices_[next_++];
  return std::uint8_t(splitmix(state_));
}

std::uint32_t ChoiceStream::below(std::uint32_t count) {
  // Takes no byte, and keeps the modulo at the end from dividing by zero.
  if (count <= 1) return 0;
  std::uint32_t raw = byte();
  if (count > 0x100) raw = (raw << 8) | byte();
  if (count > 0x10000) raw = (raw << 16) | (std::uint32_t(byte()) << 8) | byte();
  // Byte 200 with count 3 gives 2.
  return raw % count;
}

float ChoiceStream::value() {
  using limits = std::numeric_limits<float>;
  static constexpr float telling[] = {0.0f, 1.0f, 0.5f, -1.0f, -0.0f, 0.25f, 2.0f, limits::quiet_NaN(),
                                      limits::infinity(), -limits::infinity(), limits::denorm_min(),
                                      limits::max(), 1.0f / 8388608.0f};
  constexpr std::uint32_t tellingCount = sizeof telling / sizeof telling[0];
  std::uint32_t which = below(tellingCount + 1);
  // The one index past the table asks for raw bits: byte 27 gives 27 % 14 = 13.
  if (which < tellingCount) return telling[which];
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
  return std::bit_cast<float>(bits);
}

std::span<const std::uint8_t> bytesAfterForm(std::span<const std::uint8_t> input, std::size_t formEnd) {
  // subspan needs an offset within the input, so an end past it yields no bytes.
  return formEnd < input.size() ? input.subspan(formEnd) : std::span<const std::uint8_t>();
}

}  // namespace fuzzing
