#include <filesystem>

#include "cli/system/platform.h"

namespace cli {

std::vector<std::string> commandArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string programFolder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return self.parent_path().string();
}

struct StandardStreams::Consoles {};
StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

}  // namespace cli
