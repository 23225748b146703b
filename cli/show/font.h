// Captions and legend labels in a 5 x 7 pixel font of printable ASCII; any
// other byte (a map name need not be ASCII) shows as '?'.
#pragma once

#include <string_view>

#include "cli/show/image.h"

namespace picture {

constexpr int glyphWidth = 5, glyphHeight = 7, glyphAdvance = 6;

int textWidth(std::string_view text, int scale);
// Clipped to the image; y is the top of the letters.
void drawText(Image& image, int x, int y, std::string_view text, Rgb colour, int scale);
// text cut to at most width pixels, ending in ".." when cut.
std::string_view fitText(std::string_view text, int width, int scale, bool& cut);

}  // namespace picture
