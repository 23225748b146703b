// The system's loader for module files: dlopen on Linux, LoadLibraryW on
// Windows (module_library_posix.cpp, module_library_win32.cpp). Paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace modeler::library {

// Loads the file at path itself, never one found by a search of the loader's own: null on failure.
void* load(const std::string& path);
void* symbol(void* library, const char* name);
void close(void* library);
// Why the last load failed, in the system's words.
std::string lastError();
// Up to count bytes from the start of the file; fewer, or none, when it is shorter or cannot be read.
std::string fileStart(const std::string& path, std::size_t count);

// The system this program runs on, as a module's readers call it: "Linux" or "Windows".
extern const char* const systemName;

}  // namespace modeler::library
