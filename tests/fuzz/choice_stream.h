// The choices a fuzz run makes beyond reading its object: which values to
// change, which layers, points and maps a command works on. They come from
// the bytes after the object's FORM, which the reader keeps and the writer
// puts back, so that every input stays an object file any tool can read; once
// those run out, from a generator seeded with the whole input, so that an
// input without them still chooses, and always the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzzing {

class ChoiceStream {
 public:
  ChoiceStream(std::span<const std::uint8_t> choices, std::span<const std::uint8_t> whole);

  std::uint8_t byte();
  std::uint32_t below(std::uint32_t count);  // 0 .. count - 1; 0 when count is 0
  bool oneIn(std::uint32_t count) { return below(count) == 0; }
  // Values where files and maps go wrong (0, -0, NaN, infinities, the
  // smallest subnormal, the largest float) or any four bytes.
  float value();
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(std::uint32_t(from.size()))];
  }

 private:
  std::span<const std::uint8_t> choices_;
  std::size_t next_ = 0;
  std::uint64_t state_;
};

// The bytes after the FORM of an input the reader took, for the choices.
std::span<const std::uint8_t> bytesAfterForm(std::span<const std::uint8_t> input, std::size_t formEnd);

}  // namespace fuzzing
