// How a run of brackwen ends: its exit status, and the error of a command
// line that asked for something wrong, with its code (options/error_codes.h).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "cli/options/error_codes.h"

namespace cli {

enum ExitStatus : int {
  exitSuccess = 0,
  exitStopped = 1,  // the command stopped with a message; nothing written
  exitUsage = 2,    // the command line was wrong
  exitFile = 3,     // an object file could not be read or written, or memory ran out
  exitModule = 4,   // the module could not be loaded or misused the host
  exitInternal = 5, // brackwen itself failed, a fault of its own
};

// What a run that ran out of memory says, wherever it ran out: in brackwen's
// own work or in the module's, which tells it by its "err" message.
inline constexpr const char outOfMemoryText[] = "out of memory: the run needed more memory than the system would give";

// How one object's run ended, as a batch's summary tells it.
struct ObjectEnd {
  int status = exitSuccess;
  const char* outcome = nullptr;       // the outcome word when it is not the status's own (options/json_report.h)
  std::optional<std::string> written;  // the file written; "-": standard output
  std::string error;                   // a failure's text, when status is 2 or more
  const char* errorCode = nullptr;     // its code (options/error_codes.h)
};

// A mistake in what the user asked for; the message says what and what would do.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : UsageError(errorBadValue, what) {}
  UsageError(const char* code, const std::string& what) : std::runtime_error(what), code_(code) {}
  const char* code() const { return code_; }

 private:
  const char* code_;
};

}  // namespace cli
