// A picture in memory: 8-bit RGB pixels, rows from the top.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace picture {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A rectangle of pixels: x, y of its top left corner.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgb fill)
      : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height) * 3) {
    fillRect({0, 0, width, height}, fill);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& bytes() const { return pixels_; }  // RGB, row after row

  Rgb at(int x, int y) const {
    const std::uint8_t* p = &pixels_[index(x, y)];
    return {p[0], p[1], p[2]};
  }
  void set(int x, int y, Rgb colour) {
    std::uint8_t* p = &pixels_[index(x, y)];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
  }
  // Clipped to the image.
  void fillRect(Rect rect, Rgb colour) {
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, width_), y1 = std::min(rect.y + rect.height, height_);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, colour);
  }

 private:
  std::size_t index(int x, int y) const { return (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3; }
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace picture
