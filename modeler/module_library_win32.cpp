#include <windows.h>

#include <vector>

#include "modeler/module_library.h"
#include "modeler/wide_text_win32.h"

namespace modeler::library {
namespace {

// The full path: a bare name would send LoadLibrary searching the program's folder and the system's first.
std::wstring fullPath(const std::string& path) {
  const std::wstring given = wideText(path);
  std::vector<wchar_t> full(MAX_PATH);
  DWORD length = ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
  }
  return length == 0 || length >= full.size() ? given : std::wstring(full.data(), length);
}

}  // namespace

const char* const systemName = "Windows";

void* load(const std::string& path) {
  // No "cannot find a DLL" message box: the failure is reported by the caller.
  const UINT errorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = ::LoadLibraryExW(fullPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = ::GetLastError();
  ::SetErrorMode(errorMode);
  ::SetLastError(error);
  return library;
}

void* symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void close(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

std::string lastError() {
  const DWORD error = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  const std::string code = "Windows error " + std::to_string(error);
  return message.empty() ? code : code + ": " + utf8Text(message);
}

std::string fileStart(const std::string& path, std::size_t count) {
  HANDLE file = ::CreateFileW(fullPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(count, '\0');
  DWORD got = 0;
  if (!::ReadFile(file, bytes.data(), DWORD(count), &got, nullptr)) got = 0;
  ::CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

}  // namespace modeler::library
