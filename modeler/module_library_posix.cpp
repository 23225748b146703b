#include <dlfcn.h>

#include <fstream>
#include <iterator>

#include "modeler/module_library.h"

namespace modeler::library {

const char* const systemName = "Linux";

void* load(const std::string& path) {
  // A name without a slash would send dlopen searching the library path instead of the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* symbol(void* library, const char* name) { return dlsym(library, name); }

void close(void* library) { dlclose(library); }

std::string lastError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

std::string fileStart(const std::string& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), std::streamsize(count));
  bytes.resize(in ? count : std::size_t(in.gcount()));
  return bytes;
}

}  // namespace modeler::library
