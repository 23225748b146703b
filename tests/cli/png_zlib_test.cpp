// The PNG encoder of the Windows build, read back by the PNG library.
#include <fstream>
#include <random>

#include "cli/show/png_zlib.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_reading.h"

namespace {

using picture::Image;
using picture::Rgb;

class ZlibPng : public clitest::Workspace {};

// The chunk types in file order, after the signature.
std::vector<std::string> chunkTypes(const std::vector<std::uint8_t>& png) {
  std::vector<std::string> types;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                               std::size_t(png[at + 2]) << 8 | png[at + 3];
    types.emplace_back(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
    at += 12 + length;
  }
  return types;
}

TEST_F(ZlibPng, ThePngLibraryReadsBackEveryPixel) {
  std::mt19937 random(7);
  struct Case {
    int width, height;
    bool noise;  // random pixels, which deflate cannot shrink, else flat areas and ramps
  };
  for (const Case& c : {Case{1, 1, false}, Case{3, 2, true}, Case{257, 5, true}, Case{640, 480, false}}) {
    Image image(c.width, c.height, {20, 40, 60});
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (c.noise) image.set(x, y, {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
        else if (x > c.width / 2) image.set(x, y, {std::uint8_t(x), std::uint8_t(y), 255});
    const std::vector<std::uint8_t> png = picture::encodePngWithZlib(image);
    EXPECT_EQ(chunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << c.width << "x" << c.height;
    std::ofstream(path("picture.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    const std::optional<Image> read = clitest::readPng(path("picture.png").string());
    ASSERT_TRUE(read) << c.width << "x" << c.height;
    ASSERT_EQ(read->width(), c.width);
    ASSERT_EQ(read->height(), c.height);
    EXPECT_EQ(read->bytes(), image.bytes()) << c.width << "x" << c.height;
    if (!c.noise && c.width * c.height > 1000) {
      EXPECT_LT(png.size(), image.bytes().size() / 4) << "flat areas compress";
    }
  }
}

}  // namespace
