#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "modeler/modeler.h"
#include "modeler/module_library.h"

namespace modeler {

namespace {

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The system a module file was built for, by its first bytes: what a loader cannot tell of a
// module of the other system, as it stops at the first bytes of the other format
// ("invalid ELF header", error 193). Empty for neither.
std::string systemOfModule(std::string_view start) {
  if (start.starts_with("\x7f" "ELF")) return "Linux";
  if (start.starts_with("MZ") && start.size() >= 0x40) {
    const std::uint32_t header = littleEndian32(start, 0x3C);
    if (header <= start.size() - 4 && start.substr(header, 4) == std::string_view("PE\0\0", 4)) return "Windows";
  }
  return "";
}

std::string fileName(const std::string& path) {
  const auto name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
  return std::string(name.begin(), name.end());
}

std::string loadFailure(const std::string& path) {
  const std::string loaderError = library::lastError();
  const std::string format = systemOfModule(library::fileStart(path, 4096));
  const std::string why = !format.empty() && format != library::systemName
                              ? fileName(path) + " is a " + format + " module; this brackwen runs on " +
                                    library::systemName + " and needs the " + library::systemName + " build"
                              : loaderError;
  return "cannot load the module file " + path + ": " + why;
}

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
  module.handle_ = library::load(inCurrentFolder(path));
  if (module.handle_ == nullptr) throw std::runtime_error(loadFailure(path));
  void* symbol = library::symbol(module.handle_, MODULE_DESCRIPTOR_SYMBOL);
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
  if (handle_ != nullptr) library::close(handle_);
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
