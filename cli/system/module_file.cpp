/*
 * Settles which module file to load: a given path is returned unchecked, otherwise the candidate
 * places are tried in order and the first regular file wins.
 */
#include "cli/system/module_file.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cli/system/platform.h"
#include "cli/system/utf8_paths.h"

namespace cli {

namespace fs = std::filesystem;

std::vector<std::string> modulePlaces(std::string_view fileName) {
  const std::string folder = programFolder();
  // With no folder known, the bare name is the one candidate, so it is looked up in the working
  // directory.
  if (folder.empty()) return {std::string(fileName)};
  const fs::path here = pathOfUtf8(folder);
  const fs::path name = pathOfUtf8(std::string(fileName));
  return {utf8OfPath(here / name), utf8OfPath((here / ".." / "lib" / "brackwen" / name).lexically_normal())};
}

std::string moduleFile(const std::string& given, std::string_view fileName) {
  if (!given.empty()) return given;
  const std::vector<std::string> places = modulePlaces(fileName);
  std::string looked;
  for (std::size_t i = 0; i < places.size(); ++i) {
    // With an error code, a place that cannot be examined counts as not found instead of throwing.
    std::error_code error;
    if (fs::is_regular_file(pathOfUtf8(places[i]), error)) return places[i];
    looked += (i == 0 ? "" : i + 1 == places.size() ? " and " : ", ") + places[i];
  }
  throw std::runtime_error("cannot find the module file " + std::string(fileName) + ": looked for it at " +
                           looked + "; give its path with --module PATH");
}

}  // namespace cli
