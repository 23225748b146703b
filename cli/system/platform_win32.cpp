#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string_view>

#include "cli/system/descriptor_buffer.h"
#include "cli/system/platform.h"
#include "cli/system/safe_text.h"
#include "modeler/wide_text_win32.h"

namespace cli {
namespace {

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

// A console takes text as UTF-16 through WriteConsoleW: the bytes of a code page, even UTF-8's,
// are not shown right by every console. Sends whole lines, and whatever is there on a flush,
// keeping back a character cut short.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;
  ~ConsoleBuffer() override { send(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' || pending_.size() >= chunk) send();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, std::size_t(count));
    if (pending_.size() >= chunk || pending_.find('\n', pending_.size() - std::size_t(count)) != std::string::npos) send();
    return count;
  }
  int sync() override {
    send();
    return 0;
  }

 private:
  static constexpr std::size_t chunk = 4096;

  void send() {
    std::string safe;
    const std::size_t length = appendSafeText(safe, pending_, false);
    const std::wstring wide = modeler::wideText(safe);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      const DWORD count = DWORD(std::min<std::size_t>(wide.size() - done, chunk));
      if (!::WriteConsoleW(console_, wide.data() + done, count, &written, nullptr) || written == 0) break;
      done += written;
    }
    pending_.erase(0, length);
  }

  HANDLE console_;
  std::string pending_;
};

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

std::string programFolder() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0) return "";
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);  // cut short: the path is longer than the room given
  }
  const std::size_t slash = self.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  return modeler::utf8Text(self.substr(0, slash + 1));
}

struct StandardStreams::Consoles {
  // A stream on its own buffer while this lives: a console's, or a file's or pipe's.
  template <class Buffer>
  struct Redirected {
    std::ostream& stream;
    Buffer buffer;
    std::streambuf* original;
    template <class Target>
    Redirected(std::ostream& redirected, Target target)
        : stream(redirected), buffer(target), original(redirected.rdbuf(&buffer)) {}
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;
    ~Redirected() {
      stream.flush();
      stream.rdbuf(original);
    }
  };
  std::optional<Redirected<ConsoleBuffer>> outConsole, errConsole;
  std::optional<Redirected<DescriptorBuffer>> outFile, errFile;
};

StandardStreams::StandardStreams() : consoles_(std::make_unique<Consoles>()) {
  // Files and pipes give and get the bytes as written: no "\r\n" for "\n", no end at a Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (isConsole(STD_OUTPUT_HANDLE)) consoles_->outConsole.emplace(std::cout, ::GetStdHandle(STD_OUTPUT_HANDLE));
  else consoles_->outFile.emplace(std::cout, _fileno(stdout));
  if (isConsole(STD_ERROR_HANDLE)) consoles_->errConsole.emplace(std::cerr, ::GetStdHandle(STD_ERROR_HANDLE));
  else consoles_->errFile.emplace(std::cerr, _fileno(stderr));
}

StandardStreams::~StandardStreams() = default;

// A console takes what it is given: what is lost is lost on a file or a pipe.
StandardStreams::Losses StandardStreams::finish() {
  std::cout.flush();
  std::cerr.flush();
  Losses losses;
  if (consoles_->outFile) {
    if (const int failure = consoles_->outFile->buffer.finish()) losses.out = std::strerror(failure);
  }
  if (consoles_->errFile) {
    if (const int failure = consoles_->errFile->buffer.finish()) losses.err = std::strerror(failure);
  }
  return losses;
}

void StandardStreams::tell(bool onOutput, std::string_view text) {
  const int fd = onOutput ? 1 : 2;
  (void)!_write(fd, text.data(), unsigned(text.size()));
}

}  // namespace cli
