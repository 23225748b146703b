// What the command line needs from the system it runs on (platform_posix.cpp,
// platform_win32.cpp): its arguments and paths as UTF-8, its own folder, and
// its standard streams.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The arguments as UTF-8, the program first: on Windows from the wide command line, not the code page's.
std::vector<std::string> commandArguments(int argc, char** argv);

// The running program's folder as UTF-8; empty when the system does not tell.
std::string programFolder();

// While this lives, std::cout and std::cerr carry UTF-8 bytes as written, "\n" as "\n", on every
// system; on Windows a console shows them as the characters they are, whatever its code page.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // Why what was written to each stream did not all reach it; empty when it did.
  struct Losses {
    std::string out, err;
  };
  // Flushes both streams and tells what was lost.
  Losses finish();
  // text straight to standard output (onOutput) or error, past any buffer: the word that a report was lost.
  static void tell(bool onOutput, std::string_view text);

  struct Consoles;  // the system's own, where it needs any

 private:
  std::unique_ptr<Consoles> consoles_;
};

}  // namespace cli
