// Reads a PNG file back into pixels, to probe what `brackwen show` wrote.
#pragma once

#include <png.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/show/image.h"

namespace clitest {

inline std::optional<picture::Image> readPng(const std::string& path) {
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&description, path.c_str())) return std::nullopt;
  description.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(description));
  if (!png_image_finish_read(&description, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&description);
    return std::nullopt;
  }
  picture::Image image(int(description.width), int(description.height), {});
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const std::uint8_t* p = &pixels[(std::size_t(y) * description.width + std::size_t(x)) * 3];
      image.set(x, y, {p[0], p[1], p[2]});
    }
  return image;
}

}  // namespace clitest
