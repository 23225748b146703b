#include "cli/picture/png_zlib.h"

#include <zlib.h>

#include <string>
#include <string_view>

#include "cli/picture/png_file.h"

namespace picture {
namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  appendBigEndian(out, std::uint32_t(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + typeAt, uInt(type.size()));
  crc = crc32_z(crc, data.data(), data.size());
  appendBigEndian(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePngWithZlib(const Image& image) {
  const std::size_t rowBytes = std::size_t(image.width()) * 3;
  std::vector<std::uint8_t> rows;
  rows.reserve((rowBytes + 1) * std::size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    rows.push_back(0);  // filter type None
    const auto start = image.bytes().begin() + std::ptrdiff_t(rowBytes * std::size_t(y));
    rows.insert(rows.end(), start, start + std::ptrdiff_t(rowBytes));
  }
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  const int status = compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION);
  if (status != Z_OK) throw PngError("the picture could not be encoded as PNG: zlib error " + std::to_string(status));
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  appendBigEndian(header, std::uint32_t(image.width()));
  appendBigEndian(header, std::uint32_t(image.height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filtering, no interlace

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace picture
