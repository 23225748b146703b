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

}  // namespace modeler
