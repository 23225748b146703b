// write_fuzz_seeds FOLDER: writes the fuzz targets' seed objects into FOLDER.
// Each must read: a seed the reader refuses would start the fuzzer nowhere.
#include <cstdio>
#include <filesystem>
#include <span>

#include "lwo/errors.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "tests/fuzz/seed_objects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds FOLDER\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    for (const fuzzing::SeedObject& seed : fuzzing::seedObjects()) {
      lwo::readObjectBytes(seed.bytes, seed.name);
      lwo::replaceFile((std::filesystem::path(argv[1]) / seed.name).string(), seed.bytes);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "write_fuzz_seeds: %s\n", failure.what());
    return 1;
  }
  return 0;
}
