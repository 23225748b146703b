// The PNG library has no Windows build here: the pictures go through zlib alone.
#include "cli/show/png_file.h"
#include "cli/show/png_zlib.h"

namespace picture {

std::vector<std::uint8_t> encodePng(const Image& image) { return encodePngWithZlib(image); }

}  // namespace picture
