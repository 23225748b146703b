#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "cli/platform.h"
#include "modeler/wide_text_win32.h"

namespace cli {
namespace {

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

std::vector<std::string> commandArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(modeler::utf8Text(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::string besideProgram(const std::string& name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0) return name;
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);  // cut short: the path is longer than the room given
  }
  const std::size_t slash = self.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return name;
  return modeler::utf8Text(self.substr(0, slash + 1)) + name;
}

StandardStreams::StandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
    consoleCodePage_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
  }
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (consoleCodePage_ != 0) ::SetConsoleOutputCP(consoleCodePage_);
}

PanelTerminal panelTerminal() {
  if (!isConsole(STD_INPUT_HANDLE)) return {};
  return {-1, -1,
          "the panel is not shown in the Windows console: say what to choose with --choose (weight:NAME, "
          "morph:NAME, uv:NAME, KIND:*, all) or --cancel"};
}

}  // namespace cli
