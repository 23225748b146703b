// make_realistic FOLDER POINTS: an artist's pair of objects to try the
// commands on, FOLDER/source-POINTS.lwo (a grid of quads with every kind of
// map) and FOLDER/target-POINTS.lwo (the same surface re-exported in another
// order with a rough UV map of its own), as the command line's benchmark makes them.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/realistic_objects.h"
#include "lwo/errors.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"

int main(int argc, char** argv) {
  std::size_t points = 0;
  const char* count = argc == 3 ? argv[2] : "";
  const auto [end, error] = std::from_chars(count, count + std::strlen(count), points);
  if (argc != 3 || error != std::errc() || *end != '\0' || points < 16 || points > 10'000'000) {
    std::fprintf(stderr, "usage: make_realistic FOLDER POINTS (16 to 10000000)\n");
    return 2;
  }
  try {
    const std::string stem = std::string(argv[1]) + "/";
    const mesh::Object source = bench::realisticSource(points);
    const lwo::Surfaces surfaces{{std::string(bench::surfaceName)}, {}};
    lwo::replaceFile(stem + "source-" + count + ".lwo", lwo::writeNewObject(source, surfaces));
    lwo::replaceFile(stem + "target-" + count + ".lwo", lwo::writeNewObject(bench::shuffledTarget(source), surfaces));
  } catch (const lwo::Error& failure) {
    std::fprintf(stderr, "make_realistic: %s\n", failure.what());
    return 3;
  }
  return 0;
}
