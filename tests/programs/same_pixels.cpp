// same_pixels DIR_A DIR_B: whether two folders hold PNG files of the same
// names with the same pixels, however each encoder packed them (the Linux
// picture goes through the PNG library, the Windows one through our own
// encoder). Exit 0 when they do; else 1, naming the first difference.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "tests/cli/png_reading.h"

namespace {

std::set<std::string> fileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: same_pixels DIR_A DIR_B\n";
    return 2;
  }
  const std::filesystem::path first = argv[1], second = argv[2];
  const std::set<std::string> names = fileNames(first);
  if (names.empty() || names != fileNames(second)) {
    std::cerr << "same_pixels: " << first << " and " << second << " hold other files, or none\n";
    return 1;
  }
  for (const std::string& name : names) {
    const auto a = clitest::readPng((first / name).string()), b = clitest::readPng((second / name).string());
    if (!a || !b) {
      std::cerr << "same_pixels: " << name << " is no PNG file on " << (a ? "the second" : "the first") << " side\n";
      return 1;
    }
    if (a->width() != b->width() || a->height() != b->height()) {
      std::cerr << "same_pixels: " << name << ": " << a->width() << "x" << a->height() << " against " << b->width()
                << "x" << b->height() << "\n";
      return 1;
    }
    const auto& pa = a->bytes();
    const auto& pb = b->bytes();
    if (const auto at = std::mismatch(pa.begin(), pa.end(), pb.begin()); at.first != pa.end()) {
      const std::size_t pixel = std::size_t(at.first - pa.begin()) / 3;
      std::cerr << "same_pixels: " << name << ": the pixel at " << pixel % std::size_t(a->width()) << ", "
                << pixel / std::size_t(a->width()) << " differs\n";
      return 1;
    }
  }
  std::cout << names.size() << " pictures with the same pixels\n";
  return 0;
}
