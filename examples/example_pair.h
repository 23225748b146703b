// The main of a program that writes a pair of example objects:
//   PROGRAM A|B OUT.lwo        writes one of them
//   PROGRAM --check A|B FILE   exits 1 unless FILE holds exactly what it would write
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "lwo/file_io.h"
#include "lwo/new_object.h"

namespace examples {

struct ExampleObject {
  std::string word;     // as the command line names it
  std::string surface;  // the one surface its polygons use
  mesh::Object (*make)();
};

inline int writeOrCheck(const std::string& program, int argc, char** argv, const ExampleObject (&pair)[2]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  const ExampleObject* chosen = nullptr;
  for (const ExampleObject& object : pair)
    if (args.size() == 2 && args[0] == object.word) chosen = &object;
  if (chosen == nullptr) {
    const std::string words = pair[0].word + "|" + pair[1].word;
    std::fprintf(stderr, "usage: %s %s OUT.lwo | %s --check %s FILE\n", program.c_str(), words.c_str(),
                 program.c_str(), words.c_str());
    return 2;
  }
  const std::string& path = args[1];
  try {
    const std::vector<std::uint8_t> bytes = lwo::writeNewObject(chosen->make(), {{chosen->surface}, {}});
    if (check) {
      if (lwo::readFileBytes(path) == bytes) return 0;
      std::fprintf(stderr, "%s differs from what %s writes; run %s %s %s\n", path.c_str(), program.c_str(),
                   program.c_str(), chosen->word.c_str(), path.c_str());
      return 1;
    }
    lwo::replaceFile(path, bytes);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    return 1;
  }
}

}  // namespace examples
