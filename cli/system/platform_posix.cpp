#include <filesystem>

#include "cli/system/platform.h"

namespace cli {

std::vector<std::string> commandArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string besideProgram(const std::string& name) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

struct StandardStreams::Consoles {};
StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

}  // namespace cli
