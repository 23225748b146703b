// "-" where the command line takes an object or an output file: the
// standard input or output instead of a file. An object read so is held to
// the bounds of a pipe; a result written so is its bytes alone on standard
// output, the report going to standard error.
#pragma once

#include <string>
#include <string_view>

namespace cli {

inline constexpr std::string_view streamWord = "-";
inline bool isStream(std::string_view path) { return path == streamWord; }

// What messages call the streams, which have no path.
inline constexpr const char* standardInputName = "standard input";
inline constexpr const char* standardOutputName = "standard output";

// A path as messages and headings show it: "standard input" for "-".
inline std::string shownObject(const std::string& path) { return isStream(path) ? standardInputName : path; }

// UsageError (usage.terminal) when a run reads an object from standard input
// and that is a terminal (nothing would come but what is typed), or writes
// one to standard output and that is a terminal (its bytes are no text).
void checkStreamsAreNoTerminal(bool readsInput, bool writesOutput);

}  // namespace cli
