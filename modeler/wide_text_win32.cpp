#include "modeler/wide_text_win32.h"

#include <windows.h>

namespace modeler {

std::wstring wideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = int(utf8.size());
  const int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring out(std::size_t(count > 0 ? count : 0), L'\0');
  if (count > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), count);
  return out;
}

std::string utf8Text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = int(wide.size());
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(count > 0 ? count : 0), '\0');
  if (count > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), count, nullptr, nullptr);
  return out;
}

std::size_t wholeCharactersLength(std::string_view utf8) {
  std::size_t start = utf8.size();
  for (std::size_t following = 0; following < 4 && start > 0; ++following, --start) {
    const auto byte = static_cast<unsigned char>(utf8[start - 1]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead comes before
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return following + 1 >= length ? utf8.size() : start - 1;
  }
  return utf8.size();  // no lead within a character's length: not UTF-8 to wait for
}

}  // namespace modeler
