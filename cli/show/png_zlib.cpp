/*
 * Builds a PNG by hand, with zlib for the compression. Each row is filtered against the raw row
 * above it, the filtered rows are compressed as one block, and the result is wrapped in chunks
 * after the signature. Failure of the compression is reported as PngError, as in the libpng
 * encoder.
 */
#include "cli/show/png_zlib.h"

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/show/png_file.h"

namespace picture {
namespace {

// Highest byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  appendBigEndian(out, std::uint32_t(data.size()));
  // An offset and not a pointer, since the inserts may move the buffer.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + typeAt, uInt(type.size()));
  crc = crc32_z(crc, data.data(), data.size());
  appendBigEndian(out, std::uint32_t(crc));
}

// Picks the neighbour closest to left + up - upLeft. For 10, 20 and 15 the estimate is 15, so
// upLeft wins. Ties go to left, then up; a decoder repeats this order, so changing it would garble
// the picture.
int paethPredictor(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// One row as its filter type and filtered bytes, with the filter whose bytes, taken as signed,
// add up to the least: the usual heuristic, which suits flat areas and ramps alike.
void appendFilteredRow(std::vector<std::uint8_t>& out, const std::uint8_t* row, const std::uint8_t* above,
                       std::size_t length) {
  constexpr std::size_t pixel = 3;
  std::vector<std::uint8_t> best, candidate(length);
  long bestCost = 0;
  for (std::uint8_t type = 0; type <= 4; ++type) {
    long cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Bytes are compared with the same channel of the pixel before, three bytes back. Neighbours
      // outside the image count as 0.
      const int left = i >= pixel ? row[i - pixel] : 0, up = above ? above[i] : 0;
      const int upLeft = above && i >= pixel ? above[i - pixel] : 0;
      const int predicted = type == 0   ? 0
                            : type == 1 ? left
                            : type == 2 ? up
                            : type == 3 ? (left + up) / 2
                                        : paethPredictor(left, up, upLeft);
      // Wraps modulo 256, which the decoder undoes: 5 less 250 is stored as 11, and 250 + 11 wraps
      // back to 5. Taken as signed, a byte of 255 costs 1, not 255.
      candidate[i] = std::uint8_t(row[i] - predicted);
      cost += std::abs(int(std::int8_t(candidate[i])));
    }
    // The first filter is taken whatever its cost; later ones must be strictly cheaper, so a tie
    // keeps the lower type.
    if (best.empty() || cost < bestCost) {
      best.assign(1, type);
      best.insert(best.end(), candidate.begin(), candidate.end());
      bestCost = cost;
    }
  }
  out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

std::vector<std::uint8_t> encodePngWithZlib(const Image& image) {
  const std::size_t rowBytes = std::size_t(image.width()) * 3;
  std::vector<std::uint8_t> rows;
  rows.reserve((rowBytes + 1) * std::size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = image.bytes().data() + rowBytes * std::size_t(y);
    // The row above is passed as it is in the image, not filtered; the first row has none.
    appendFilteredRow(rows, row, y > 0 ? row - rowBytes : nullptr, rowBytes);
  }
  // An upper bound that serves as the buffer's capacity; compress2 replaces it with the true size.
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
