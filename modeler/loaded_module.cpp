#include <cstdio>
#include <stdexcept>
#include <utility>

#include "modeler/modeler.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace modeler {

namespace {

#if defined(_WIN32)
void* loadLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
std::string lastLoaderError() { return "Windows error " + std::to_string(GetLastError()); }
#else
void* loadLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol(void* library, const char* name) { return dlsym(library, name); }
void closeLibrary(void* library) { dlclose(library); }
std::string lastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}
#endif

// A name without a folder is a file in the current folder, as a user means it,
// not a library for the system's loader to look for along its search path.
std::string inCurrentFolder(const std::string& path) {
#if defined(_WIN32)
  return path.find_first_of("\\/:") == std::string::npos ? ".\\" + path : path;
#else
  return path.find('/') == std::string::npos ? "./" + path : path;
#endif
}

}  // namespace

LoadedModule LoadedModule::open(const std::string& path) {
  LoadedModule module;
  module.path_ = path;
  module.handle_ = loadLibrary(inCurrentFolder(path));
  if (module.handle_ == nullptr)
    throw std::runtime_error("cannot load the module file " + path + ": " + lastLoaderError());
  void* symbol = findSymbol(module.handle_, MODULE_DESCRIPTOR_SYMBOL);
  if (symbol == nullptr)
    throw std::runtime_error("the module file " + path + " exports no " MODULE_DESCRIPTOR_SYMBOL);
  module.descriptor_ = static_cast<const ModuleDescriptor*>(symbol);
  if (module.descriptor_->sysSync != MODULE_SYNC_WORD) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08x", module.descriptor_->sysSync);
    throw std::runtime_error("the module file " + path + " has the synchronisation word " + word +
                             " instead of 0x04121994");
  }
  if (module.descriptor_->serverDefs == nullptr)
    throw std::runtime_error("the module file " + path + " lists no servers");
  if (module.descriptor_->startup != nullptr) {
    module.startupValue_ = module.descriptor_->startup();
    module.started_ = true;
  }
  return module;
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, nullptr)),
      path_(std::move(other.path_)),
      startupValue_(std::exchange(other.startupValue_, nullptr)),
      started_(std::exchange(other.started_, false)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    descriptor_ = std::exchange(other.descriptor_, nullptr);
    path_ = std::move(other.path_);
    startupValue_ = std::exchange(other.startupValue_, nullptr);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

LoadedModule::~LoadedModule() { close(); }

void LoadedModule::close() noexcept {
  if (started_ && descriptor_->shutdown != nullptr) descriptor_->shutdown(startupValue_);
  started_ = false;
  if (handle_ != nullptr) closeLibrary(handle_);
  handle_ = nullptr;
  descriptor_ = nullptr;
}

ActivateFunc* LoadedModule::find(std::string_view className, std::string_view serverName) const {
  for (const ServerRecord* server = descriptor_->serverDefs; server->className != nullptr; ++server)
    if (className == server->className && server->name != nullptr && serverName == server->name)
      return server->activate;
  return nullptr;
}

}  // namespace modeler
