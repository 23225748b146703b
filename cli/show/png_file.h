// The picture as PNG bytes. The one place that knows the PNG library, so that
// another build can put its own encoder here.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cli/show/image.h"

namespace picture {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The same image gives the same bytes: no time or text chunks.
std::vector<std::uint8_t> encodePng(const Image& image);

}  // namespace picture
