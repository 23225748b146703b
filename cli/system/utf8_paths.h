// Paths as the command line holds them: UTF-8 text.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// Through char8_t: on Windows a plain string would be taken in the system's code page, not as UTF-8.
inline std::filesystem::path pathOfUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace cli
