/*
 * Encodes an image in memory with libpng's simplified API, into a buffer of the largest size the
 * PNG could need.
 */
#include "cli/show/png_file.h"

#include <png.h>

#include <string>

namespace picture {

std::vector<std::uint8_t> encodePng(const Image& image) {
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  description.width = png_uint_32(image.width());
  description.height = png_uint_32(image.height());
  description.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(description));
  // Goes in as the buffer's capacity and comes back as the bytes written, to which the buffer is
  // then cut.
  png_alloc_size_t size = bytes.size();
  const int rowStride = image.width() * 3;
  if (!png_image_write_to_memory(&description, bytes.data(), &size, 0, image.bytes().data(), rowStride, nullptr)) {
    // Copied before description is released.
    std::string message = description.message;
    png_image_free(&description);
    throw PngError("the picture could not be encoded as PNG: " + message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace picture
