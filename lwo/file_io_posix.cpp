// File reads and replacements on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "lwo/errors.h"
#include "lwo/file_io.h"
#include "lwo/file_io_shared.h"

namespace lwo {
namespace {

namespace fs = std::filesystem;

std::string errorText(int error) { return std::generic_category().message(error); }

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// What tells one version of a file from another.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};

  explicit Identity(const struct stat& s)
      : device(s.st_dev), inode(s.st_ino), size(s.st_size), modified(s.st_mtim), changed(s.st_ctim) {}
  bool operator==(const Identity& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string notRegularText(mode_t mode) {
  return std::string("is ") + kindOf(mode) + "; only a regular file is replaced by a written object";
}

// Follows the file name at the end of a path through its symlinks, to where the file is or would be.
fs::path followLinks(const std::string& given) {
  fs::path at(given);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat s {};
    if (::lstat(at.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return at;
    std::error_code error;
    fs::path link = fs::read_symlink(at, error);
    if (error) throw IoError(given, "cannot read the symlink " + at.string() + ": " + error.message());
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  throw IoError(given, errorText(ELOOP));
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw IoError(path, "cannot write: " + errorText(errno));
    }
    done += std::size_t(wrote);
  }
}

bool processAlive(std::uint64_t id) {
  if (id == 0 || id > std::uint64_t(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(pid_t(id), 0) == 0 || errno == EPERM;
}

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit, const HeadCheck& head) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));  // a FIFO waits here for its writer, as with cat
  if (!fd) throw IoError(path, "cannot open: " + errorText(errno));
  struct stat s {};
  if (::fstat(fd.get(), &s) != 0) throw IoError(path, "cannot read: " + errorText(errno));
  if (S_ISDIR(s.st_mode)) throw IoError(path, "cannot read: is a folder");
  auto readSome = [&](std::uint8_t* into, std::size_t count) {
    for (;;) {
      ssize_t got = ::read(fd.get(), into, count);
      if (got >= 0) return std::size_t(got);
      if (errno != EINTR) throw IoError(path, "cannot read: " + errorText(errno));
    }
  };
  return fileio::readAll(path, S_ISREG(s.st_mode) ? std::optional<std::uint64_t>(s.st_size) : std::nullopt, limit,
                         readSome, head);
}

struct FileReplacement::State {
  std::string path, target, folderPath, name;
  Descriptor folder, locked, temporary;
  std::string temporaryName;  // empty while the temporary is unnamed
  std::optional<Identity> identity;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::vector<std::string> notices;
  bool spent = false;

  ~State() { removeNamedTemporary(); }

  void removeNamedTemporary() {
    if (!temporaryName.empty() && folder) ::unlinkat(folder.get(), temporaryName.c_str(), 0);
    temporaryName.clear();
  }

  [[noreturn]] void fail(const std::string& what) const { throw IoError(path, what); }

  void openFolder() {
    fs::path resolved = followLinks(path);
    target = resolved.string();
    name = resolved.filename().string();
    if (name.empty() || name == "." || name == "..") fail("cannot write: names a folder, not a file");
    folderPath = resolved.has_parent_path() ? resolved.parent_path().string() : ".";
    folder.reset(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) fail(fileio::folderText(folderPath, errorText(errno)));
  }

  // Opens and locks what is there, if anything, and records its identity.
  void lockTarget() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      struct stat before {};
      if (::fstatat(folder.get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;  // a new file
        fail("cannot look at the target: " + errorText(errno));
      }
      // Only a regular file is opened: opening a device or a FIFO can do something.
      if (!S_ISREG(before.st_mode)) fail(notRegularText(before.st_mode));
      locked.reset(::openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
      struct stat opened {};
      if (locked) {
        if (::flock(locked.get(), LOCK_EX | LOCK_NB) != 0) {
          if (errno == EWOULDBLOCK) fail(fileio::lockedText());
          locked.reset();  // a filesystem without locks: the identity check alone
        }
      } else if (errno != EACCES) {
        continue;  // replaced since the look: look again
      }
      // Unreadable by this process, it can still be replaced in a folder it may write; then without a lock.
      if (locked ? ::fstat(locked.get(), &opened) != 0
                 : ::fstatat(folder.get(), name.c_str(), &opened, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      struct stat now {};
      if (::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || Identity(now) != Identity(opened))
        continue;  // replaced between the open and the lock
      identity = Identity(opened);
      mode = opened.st_mode & 07777;
      owner = opened.st_uid;
      group = opened.st_gid;
      return;
    }
    fail(fileio::changedText());
  }

  void removeStaleTemporaries() {
    Descriptor listing(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = listing ? ::fdopendir(listing.get()) : nullptr;
    if (entries == nullptr) return;
    listing.release();
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(entries)) {
      const std::string entryName = entry->d_name;
      std::optional<std::uint64_t> ownerProcess = fileio::temporaryOwner(entryName);
      struct stat s {};
      if (!ownerProcess || ::fstatat(folder.get(), entryName.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(s.st_mode))
        continue;
      const auto modified = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(s.st_mtim.tv_sec) + std::chrono::nanoseconds(s.st_mtim.tv_nsec)));
      if (!fileio::isStale(processAlive(*ownerProcess), now - modified)) continue;
      if (::unlinkat(folder.get(), entryName.c_str(), 0) == 0) notices.push_back(fileio::removedNotice(folderPath, entryName));
      else if (errno != ENOENT) notices.push_back(fileio::notRemovedNotice(folderPath, entryName, errorText(errno)));
    }
    ::closedir(entries);
  }

  // A target that exists gives the temporary its permissions at the commit; until then only this user reads it.
  void createTemporary(bool unnamed) {
    const mode_t initialMode = identity ? 0600 : 0666;
#ifdef O_TMPFILE
    // Linking an unnamed file into place takes /proc/self/fd; without it, the named way.
    if (unnamed && ::access("/proc/self/fd", X_OK) == 0) {
      temporary.reset(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, initialMode));
      if (temporary) return;
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(fileio::folderText(folderPath, errorText(errno)));
    }
#else
    (void)unnamed;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = fileio::temporaryName(std::uint64_t(::getpid()));
      temporary.reset(::openat(folder.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                               initialMode));
      if (temporary) {
        temporaryName = std::move(candidate);
        return;
      }
      if (errno != EEXIST) fail(fileio::folderText(folderPath, errorText(errno)));
    }
    fail(fileio::folderText(folderPath, errorText(EEXIST)));
  }

  // The owner where this process may set it (root may; another user may keep only its own), then the permissions.
  void takeOwnerAndMode() {
    if (!identity) return;
    mode_t kept = mode;
    struct stat s {};
    if (::fstat(temporary.get(), &s) == 0 && (s.st_uid != owner || s.st_gid != group) &&
        ::fchown(temporary.get(), owner, group) != 0)
      kept &= ~mode_t(S_ISUID | S_ISGID);  // never a set-id bit for an owner it was not meant for
    if (::fchmod(temporary.get(), kept) != 0) fail("cannot give the new file the permissions of the old: " + errorText(errno));
  }

  void checkUnchanged() const {
    struct stat now {};
    if (::fstatat(folder.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) fail("cannot look at the target: " + errorText(errno));
      if (identity) fail(fileio::changedText());
    } else if (!identity) {
      fail(fileio::appearedText());
    } else if (Identity(now) != *identity) {
      fail(fileio::changedText());
    }
  }

  // Gives the unnamed temporary a name in the folder; false when that name is taken.
  bool linkUnnamed(const std::string& as) const {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary.get());
    if (::linkat(AT_FDCWD, self.c_str(), folder.get(), as.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) fail("cannot put the new file in place: " + errorText(errno));
    return false;
  }

  // A new file, never over one created meanwhile.
  void placeNew() {
    if (temporaryName.empty()) {
      if (!linkUnnamed(name)) fail(fileio::appearedText());
      return;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder.get(), temporaryName.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
      temporaryName.clear();
      return;
    }
    if (errno == EEXIST) fail(fileio::appearedText());
    if (errno != EINVAL && errno != ENOSYS) fail("cannot put the new file in place: " + errorText(errno));
#endif
    // Without the kernel's check, as close to it as can be: the target was missing a moment ago.
    if (::renameat(folder.get(), temporaryName.c_str(), folder.get(), name.c_str()) != 0)
      fail("cannot put the new file in place: " + errorText(errno));
    temporaryName.clear();
  }

  // Over the old file in one rename; an unnamed temporary is named for it first.
  void placeOver() {
    for (int attempt = 0; temporaryName.empty(); ++attempt) {
      std::string candidate = fileio::temporaryName(std::uint64_t(::getpid()));
      if (linkUnnamed(candidate)) temporaryName = std::move(candidate);
      else if (attempt == 100) fail("cannot put the new file in place: " + errorText(EEXIST));
    }
    if (::renameat(folder.get(), temporaryName.c_str(), folder.get(), name.c_str()) != 0)
      fail("cannot replace: " + errorText(errno));
    temporaryName.clear();
  }
};

FileReplacement::FileReplacement(const std::string& path, Options options) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.path = path;
  if (path.empty()) state.fail("cannot write: no file name");
  state.openFolder();
  state.lockTarget();
  state.removeStaleTemporaries();
  state.createTemporary(options.unnamedTemporary);
}

FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() = default;

const std::string& FileReplacement::path() const { return state_->path; }
const std::string& FileReplacement::target() const { return state_->target; }
bool FileReplacement::targetExisted() const { return state_->identity.has_value(); }
const std::vector<std::string>& FileReplacement::notices() const { return state_->notices; }

void FileReplacement::append(std::span<const std::uint8_t> bytes) {
  if (state_->spent) throw std::logic_error("FileReplacement::append after the commit");
  writeAll(state_->temporary.get(), bytes, state_->path);
}

void FileReplacement::commit() {
  State& state = *state_;
  if (state.spent) throw std::logic_error("FileReplacement::commit twice");
  state.spent = true;
  try {
    state.takeOwnerAndMode();
    if (::fsync(state.temporary.get()) != 0) state.fail("cannot flush to disk: " + errorText(errno));
    state.checkUnchanged();
    if (state.identity) state.placeOver();
    else state.placeNew();
  } catch (...) {
    state.removeNamedTemporary();
    state.temporary.reset();
    throw;
  }
  state.temporary.reset();
  state.locked.reset();
  // The new name is durable once the folder is flushed too; failing that, the new file is in place already.
  ::fsync(state.folder.get());
}

}  // namespace lwo
