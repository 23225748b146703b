#include "cli/system/module_file.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cli/system/platform.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::vector<std::string> modulePlaces() {
  const std::string folder = programFolder();
  if (folder.empty()) return {moduleFileName};
  const fs::path here = pathOf(folder);
  return {utf8Of(here / moduleFileName), utf8Of((here / ".." / "lib" / "brackwen" / moduleFileName).lexically_normal())};
}

std::string moduleFile(const std::string& given) {
  if (!given.empty()) return given;
  const std::vector<std::string> places = modulePlaces();
  std::string looked;
  for (std::size_t i = 0; i < places.size(); ++i) {
    std::error_code error;
    if (fs::is_regular_file(pathOf(places[i]), error)) return places[i];
    looked += (i == 0 ? "" : i + 1 == places.size() ? " and " : ", ") + places[i];
  }
  throw std::runtime_error(std::string("cannot find the module file ") + moduleFileName + ": looked for it at " +
                           looked + "; give its path with --module PATH");
}

}  // namespace cli
