// PNG bytes through zlib alone, for builds without the PNG library: each
// row's filter chosen by the least sum of its bytes, one IDAT chunk, no time or
// text chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/show/image.h"

namespace picture {

// Throws PngError when zlib fails.
std::vector<std::uint8_t> encodePngWithZlib(const Image& image);

}  // namespace picture
