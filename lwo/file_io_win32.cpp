// File reads and replacements on Windows: UTF-8 paths inside, wide ones at
// the system, in the extended form that passes the 260-character limit.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "lwo/errors.h"
#include "lwo/file_io.h"
#include "lwo/file_io_shared.h"

namespace lwo {
namespace {

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int count = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(count > 0 ? count : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), count, nullptr, nullptr);
  return out;
}

std::string errorText(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "system error " + std::to_string(error) : narrow(message);
}

std::string lastError() { return errorText(::GetLastError()); }

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (count <= 0) throw IoError(utf8, "is not a valid UTF-8 file name");
  std::wstring out(std::size_t(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), out.data(), count);
  return out;
}

constexpr std::wstring_view extended = L"\\\\?\\", device = L"\\\\.\\", extendedUnc = L"\\\\?\\UNC\\";

// The absolute path as "\\?\C:\..." or "\\?\UNC\server\...", which no length limit or name rewriting touches.
std::wstring systemPath(const std::string& path) {
  const std::wstring given = wide(path);
  DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  if (size == 0 || (size = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr)) == 0)
    throw IoError(path, "is not a usable path: " + lastError());
  full.resize(size);
  if (full.starts_with(extended) || full.starts_with(device)) return full;
  if (full.starts_with(L"\\\\")) return std::wstring(extendedUnc) + full.substr(2);
  return std::wstring(extended) + full;
}

// A system path as a user would write it, for messages.
std::string shownPath(const std::wstring& path) {
  if (path.starts_with(extendedUnc)) return "\\\\" + narrow(path.substr(extendedUnc.size()));
  if (path.starts_with(extended)) return narrow(path.substr(extended.size()));
  return narrow(path);
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (*this) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What tells one version of a file from another.
struct Identity {
  DWORD volume = 0, indexHigh = 0, indexLow = 0, links = 0, sizeHigh = 0, sizeLow = 0;
  FILETIME written{};

  explicit Identity(const BY_HANDLE_FILE_INFORMATION& info)
      : volume(info.dwVolumeSerialNumber),
        indexHigh(info.nFileIndexHigh),
        indexLow(info.nFileIndexLow),
        links(info.nNumberOfLinks),
        sizeHigh(info.nFileSizeHigh),
        sizeLow(info.nFileSizeLow),
        written(info.ftLastWriteTime) {}
  bool operator==(const Identity& other) const {
    return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow && links == other.links &&
           sizeHigh == other.sizeHigh && sizeLow == other.sizeLow &&
           written.dwLowDateTime == other.written.dwLowDateTime &&
           written.dwHighDateTime == other.written.dwHighDateTime;
  }
};

// A byte far past any object's end: locking it keeps other replacements out without stopping reads.
OVERLAPPED lockedByte() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x40000000;
  return at;
}

bool processAlive(std::uint64_t id) {
  if (id == 0 || id > MAXDWORD) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(id));
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

// Reads of up to count bytes from file, 0 at its end.
std::function<std::size_t(std::uint8_t*, std::size_t)> readerOf(HANDLE file, const std::string& path) {
  return [file, &path](std::uint8_t* into, std::size_t count) -> std::size_t {
    DWORD got = 0;
    if (::ReadFile(file, into, DWORD(std::min<std::size_t>(count, 1u << 30)), &got, nullptr)) return got;
    DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // a pipe's writer has finished
    throw IoError(path, "cannot read: " + errorText(error));
  };
}

std::uint64_t ticks(const FILETIME& time) { return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit, const HeadCheck& head) {
  Handle file(::CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw IoError(path, "cannot open: " + lastError());
  std::optional<std::uint64_t> size;
  if (::GetFileType(file.get()) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) throw IoError(path, "cannot read: " + lastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(path, "cannot read: is a folder");
    size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  return fileio::readAll(path, size, limit, readerOf(file.get(), path), head);
}

// Windows has no sticky folders shared by all.
void refusePlantedLinks(const std::string&, const char*) {}

std::vector<std::uint8_t> readStandardInput(const std::string& name, std::uint64_t limit, const HeadCheck& head) {
  // The handle itself, never the C library's stream, which a text mode would change.
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) throw IoError(name, "cannot read: there is none");
  return fileio::readAll(name, std::nullopt, limit, readerOf(input, name), head);
}

void writeStandardOutput(std::span<const std::uint8_t> bytes, const std::string& name) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) throw IoError(name, "cannot write: there is none", Fault::unwritable);
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD wrote = 0;
    const DWORD count = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!::WriteFile(output, bytes.data() + done, count, &wrote, nullptr) || wrote == 0)
      throw IoError(name, "cannot write: " + lastError(), Fault::unwritable);
    done += wrote;
  }
}

struct FileReplacement::State {
  std::string path, target, shownFolder;
  std::wstring systemTarget, folder, temporaryPath;
  Handle locked, temporary;
  std::optional<Identity> identity;
  std::vector<std::string> notices;
  DWORD links = 0;
  bool splitLinks = false, linksSplit = false, spent = false;

  ~State() { removeTemporary(); }

  void removeTemporary() {
    temporary.reset();  // an open file is not removed
    if (!temporaryPath.empty()) ::DeleteFileW(temporaryPath.c_str());
    temporaryPath.clear();
  }

  // Preparing refuses a target; once the commit begins, writing it fails.
  Fault failing = Fault::refused;
  [[noreturn]] void fail(const std::string& what) const { throw IoError(path, what, failing); }
  [[noreturn]] void fail(const std::string& what, Fault fault) const { throw IoError(path, what, fault); }

  void split() {
    const std::size_t slash = systemTarget.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? systemTarget : systemTarget.substr(slash + 1);
    if (name.empty() || name == L"." || name == L"..") fail("cannot write: names a folder, not a file");
    folder = systemTarget.substr(0, slash);
    shownFolder = shownPath(folder);
  }

  // Opens and locks what is there, if anything, follows a symlink to its file and records its identity.
  void lockTarget() {
    const DWORD attributes = ::GetFileAttributesW(systemTarget.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    const bool isLink = exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink)
      fail(fileio::notRegularText("a folder"));
    bool lockable = true;
    locked.reset(::CreateFileW(systemTarget.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!locked && ::GetLastError() == ERROR_ACCESS_DENIED) {  // replaceable all the same: then without a lock
      lockable = false;
      locked.reset(::CreateFileW(systemTarget.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }
    if (!locked) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND && !exists) return;  // a new file
      if (isLink) fail("is a link to a file that cannot be opened: " + errorText(error));
      if (error == ERROR_PATH_NOT_FOUND) fail(fileio::folderText(shownFolder, errorText(error)));
      fail("cannot open: " + errorText(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(locked.get()) != FILE_TYPE_DISK)
      fail(fileio::notRegularText("a device"));
    if (!::GetFileInformationByHandle(locked.get(), &info)) fail("cannot look at the target: " + lastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail(fileio::notRegularText("a folder"));
    // ReplaceFileW refuses it only after the work; a file kept read-only (as version control
    // keeps one not checked out) is not to be written over anyway.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      fail("is read-only; clear its read-only attribute to have it replaced");
    if (isLink) {
      std::wstring final(MAX_PATH, L'\0');
      DWORD length = 0;
      while ((length = ::GetFinalPathNameByHandleW(locked.get(), final.data(), DWORD(final.size()),
                                                   FILE_NAME_NORMALIZED)) >= final.size() && length != 0)
        final.resize(length + 1);
      if (length == 0) fail("cannot follow the link: " + lastError());
      final.resize(length);
      systemTarget = final;
      target = shownPath(systemTarget);
      split();
    }
    OVERLAPPED at = lockedByte();
    if (lockable && !::LockFileEx(locked.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING) fail(fileio::lockedText(), Fault::busy);
    }
    identity = Identity(info);
    links = info.nNumberOfLinks;
    if (links > 1 && !splitLinks) fail(fileio::linkedText(links));
  }

  void removeStaleTemporaries() {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\.brackwen-*.tmp";
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    do {
      const std::string name = narrow(found.cFileName);
      std::optional<std::uint64_t> owner = fileio::temporaryOwner(name);
      if (!owner || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      const std::uint64_t written = ticks(found.ftLastWriteTime), current = ticks(now);
      const auto age = std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(current > written ? (current - written) * 100 : 0));
      if (!fileio::isStale(processAlive(*owner), age)) continue;
      if (::DeleteFileW((folder + L"\\" + found.cFileName).c_str())) notices.push_back(fileio::removedNotice(shownFolder, name));
      else if (::GetLastError() != ERROR_FILE_NOT_FOUND)
        notices.push_back(fileio::notRemovedNotice(shownFolder, name, lastError()));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }

  std::wstring newTemporaryPath() const {
    return folder + L"\\" + wide(fileio::temporaryName(::GetCurrentProcessId()));
  }

  // Without sharing: the next run's cleanup cannot remove it while this one has it open.
  void createTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring candidate = newTemporaryPath();
      temporary.reset(::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (temporary) {
        temporaryPath = std::move(candidate);
        return;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) fail(fileio::folderText(shownFolder, errorText(error)));
    }
    fail(fileio::folderText(shownFolder, errorText(ERROR_FILE_EXISTS)));
  }

  void checkUnchanged() const {
    Handle now(::CreateFileW(systemTarget.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!now) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) fail("cannot look at the target: " + errorText(error));
      if (identity) fail(fileio::changedText(), Fault::changed);
      return;
    }
    if (!identity) fail(fileio::appearedText(), Fault::changed);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(now.get(), &info)) fail("cannot look at the target: " + lastError());
    if (Identity(info) != *identity) fail(fileio::changedText(), Fault::changed);
  }

  // The old file goes to a backup name and is removed after: on a failure halfway it is moved back.
  void placeOver() {
    const std::wstring backup = newTemporaryPath();
    if (!::ReplaceFileW(systemTarget.c_str(), temporaryPath.c_str(), backup.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(backup.c_str(), systemTarget.c_str(), MOVEFILE_WRITE_THROUGH);
      fail("cannot replace: " + errorText(error));
    }
    temporaryPath.clear();
    ::DeleteFileW(backup.c_str());  // one still open elsewhere goes with the next run's cleanup
  }

  void placeNew() {
    if (!::MoveFileExW(temporaryPath.c_str(), systemTarget.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) fail(fileio::appearedText(), Fault::changed);
      fail("cannot put the new file in place: " + errorText(error));
    }
    temporaryPath.clear();
  }
};

FileReplacement::FileReplacement(const std::string& path, Options options) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.path = path;
  state.splitLinks = options.splitLinks;
  state.target = path;
  if (path.empty()) state.fail("cannot write: no file name");
  state.systemTarget = systemPath(path);
  state.split();
  state.lockTarget();
  state.removeStaleTemporaries();
  state.createTemporary();
}

FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() = default;

const std::string& FileReplacement::path() const { return state_->path; }
const std::string& FileReplacement::target() const { return state_->target; }
bool FileReplacement::targetExisted() const { return state_->identity.has_value(); }
std::uint64_t FileReplacement::linkCount() const { return state_->links; }
std::string FileReplacement::splitNotice() const {
  return state_->linksSplit ? fileio::splitText(state_->path, state_->links) : std::string();
}
const std::vector<std::string>& FileReplacement::notices() const { return state_->notices; }

void FileReplacement::append(std::span<const std::uint8_t> bytes) {
  State& state = *state_;
  if (state.spent) throw std::logic_error("FileReplacement::append after the commit");
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!::WriteFile(state.temporary.get(), bytes.data() + done, DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30)),
                     &wrote, nullptr))
      state.fail("cannot write: " + lastError(), Fault::unwritable);
    done += wrote;
  }
}

void FileReplacement::commit() {
  State& state = *state_;
  if (state.spent) throw std::logic_error("FileReplacement::commit twice");
  state.spent = true;
  state.failing = Fault::unwritable;
  try {
    if (!::FlushFileBuffers(state.temporary.get())) state.fail("cannot flush to disk: " + lastError());
    state.temporary.reset();  // the replacement opens it itself
    // A file removed while a handle holds it keeps its name until the last one closes; the check
    // after this still keeps a run that takes the lock now from being overwritten.
    state.locked.reset();
    state.checkUnchanged();
    if (state.identity) state.placeOver();
    else state.placeNew();
  } catch (...) {
    state.removeTemporary();
    throw;
  }
  state.linksSplit = state.links > 1;
}

}  // namespace lwo
