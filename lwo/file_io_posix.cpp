// File reads and replacements on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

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
  nlink_t links = 0;
  off_t size = 0;
  timespec modified{}, changed{};

  explicit Identity(const struct stat& s)
      : device(s.st_dev), inode(s.st_ino), links(s.st_nlink), size(s.st_size), modified(s.st_mtim), changed(s.st_ctim) {}
  bool operator==(const Identity& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && links == other.links && size == other.size &&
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

// "nobody (uid 65534)", or the number alone for a user the system has no name for.
std::string userText(uid_t user) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const std::string number = "uid " + std::to_string(user);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return number;
  return std::string(found->pw_name) + " (" + number + ")";
}

// The kernel's rule for links in sticky folders that all may write (protected_symlinks), for the links
// followed here, where the kernel is not asked: another user may have planted such a link to any file.
bool mayFollow(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string plantedLinkText(const std::string& given, const std::string& link, const std::string& folder,
                            uid_t linkOwner, uid_t folderOwner, const char* outcome = "nothing was written") {
  const std::string which = link == given ? "is a symlink" : "leads through the symlink " + link + ", which is";
  const std::string trusted = folderOwner == ::geteuid()
                                  ? userText(folderOwner) + ", the user running and the folder's owner"
                                  : "the user running, " + userText(::geteuid()) + ", or to the folder's owner, " +
                                        userText(folderOwner);
  return which + " owned by " + userText(linkOwner) + " in " + folder +
         ", a sticky folder that anyone may write to, where anyone may have planted it: such a link is followed "
         "only when it belongs to " + trusted + "; " + outcome;
}

#if defined(O_PATH)
constexpr int walkingFlags = O_PATH;  // a folder passed through need not be readable, as for the kernel
#else
constexpr int walkingFlags = O_RDONLY;
#endif

// The text of the symlink name in folder; size is what its stat gave, which /proc does not tell truly.
// Empty with errno when it cannot be read.
std::optional<std::string> linkTextAt(int folder, const std::string& name, off_t size) {
  for (std::size_t room = std::size_t(std::max<off_t>(size, 255)) + 1;; room *= 2) {
    std::string text(room, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (std::size_t(length) < room) return text.substr(0, std::size_t(length));
  }
}

// A path walked part by part as the kernel walks it, every symlink on the way, in a folder part as at
// the end, held to mayFollow: the kernel keeps that rule only where the system's fs.protected_symlinks
// asks it to. given: the path as the user gave it, for the messages; outcome: what a refusal leaves.
class PathWalk {
 public:
  PathWalk(const std::string& given, const char* outcome) : given_(given), outcome_(outcome) {}

  // The folder that folder names, from start (a folder's descriptor, or AT_FDCWD), open for reading;
  // none, with errno, where a part is missing or no folder. Throws IoError (refused) for a link the
  // rule refuses.
  Descriptor folder(int start, const fs::path& folder) {
    std::vector<std::string> parts;  // what is left to walk, the next part last
    auto walkAlso = [&parts](const fs::path& more) {
      std::vector<std::string> names;
      for (const fs::path& part : more.relative_path()) names.push_back(part.string());
      parts.insert(parts.end(), names.rbegin(), names.rend());
    };
    fs::path shown = folder.is_absolute() ? fs::path("/") : fs::path();  // the folder reached, for the messages
    Descriptor current(::openat(folder.is_absolute() ? AT_FDCWD : start, folder.is_absolute() ? "/" : ".",
                                walkingFlags | O_DIRECTORY | O_CLOEXEC));
    if (!current) return {};
    walkAlso(folder);
    while (!parts.empty()) {
      const std::string part = std::move(parts.back());
      parts.pop_back();
      if (part.empty() || part == ".") continue;
      struct stat entry {};
      if (part != ".." && ::fstatat(current.get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(entry.st_mode)) {
        const std::optional<std::string> text = follow(current.get(), shown, part, entry);
        if (!text) return {};
        if (fs::path(*text).is_absolute()) {
          current.reset(::open("/", walkingFlags | O_DIRECTORY | O_CLOEXEC));
          if (!current) return {};
          shown = "/";
        }
        walkAlso(*text);
        continue;
      }
      Descriptor next(::openat(current.get(), part.c_str(), walkingFlags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next) return {};
      current = std::move(next);
      shown /= part;
    }
    return Descriptor(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }

  // The file path names opened with flags, its folders and its own links walked as folder() walks
  // them; none, with errno, where it cannot be opened.
  Descriptor file(const std::string& path, int flags) {
    fs::path at(path);
    Descriptor holder = folder(AT_FDCWD, at.has_parent_path() ? at.parent_path() : fs::path("."));
    std::string name = at.filename().string();
    fs::path shown = at.has_parent_path() ? at.parent_path() : fs::path(".");
    for (;;) {
      if (!holder) return {};
      if (name.empty()) name = ".";
      struct stat entry {};
      if (::fstatat(holder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode))
        return Descriptor(::openat(holder.get(), name.c_str(), flags | O_NOFOLLOW));
      // /proc/PID/fd/N leads to what is open, a pipe too, whose text names no path: only the kernel follows it.
      if (inProcessTable(holder.get())) {
        if (!follow(holder.get(), shown, name, entry)) return {};
        return Descriptor(::openat(holder.get(), name.c_str(), flags));
      }
      const std::optional<std::string> text = follow(holder.get(), shown, name, entry);
      if (!text) return {};
      const fs::path within(*text);
      holder = folder(holder.get(), within.has_parent_path() ? within.parent_path() : fs::path("."));
      shown = within.is_absolute() ? within.parent_path() : shown / within.parent_path();
      name = within.filename().string();
    }
  }

  int followedLinks() const { return followed_; }

 private:
  // The text of the link name in folder (shown: its path), once the rule allows it; none, with errno.
  std::optional<std::string> follow(int folder, const fs::path& shown, const std::string& name, const struct stat& link) {
    if (++followed_ > 40) {
      errno = ELOOP;
      return std::nullopt;
    }
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) return std::nullopt;
    const std::string folderShown = shown.empty() ? "." : shown.string();
    if (!mayFollow(link, holder))
      throw IoError(given_,
                    plantedLinkText(given_, (shown / name).string(), folderShown, link.st_uid, holder.st_uid, outcome_),
                    Fault::refused);
    return linkTextAt(folder, name, link.st_size);
  }

  static bool inProcessTable(int folder) {
#if defined(__linux__)
    struct statfs system {};
    return ::fstatfs(folder, &system) == 0 && system.f_type == 0x9fa0;  // PROC_SUPER_MAGIC
#else
    (void)folder;
    return false;
#endif
  }

  std::string given_;
  const char* outcome_;
  int followed_ = 0;
};

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw IoError(path, "cannot write: " + errorText(errno), Fault::unwritable);
    }
    done += std::size_t(wrote);
  }
}

// Reads of up to count bytes from fd, 0 at its end.
std::function<std::size_t(std::uint8_t*, std::size_t)> readerOf(int fd, const std::string& path) {
  return [fd, &path](std::uint8_t* into, std::size_t count) {
    for (;;) {
      ssize_t got = ::read(fd, into, count);
      if (got >= 0) return std::size_t(got);
      if (errno != EINTR) throw IoError(path, "cannot read: " + errorText(errno));
    }
  };
}

bool processAlive(std::uint64_t id) {
  if (id == 0 || id > std::uint64_t(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(pid_t(id), 0) == 0 || errno == EPERM;
}

}  // namespace

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit, const HeadCheck& head) {
  // A FIFO waits here for its writer, as with cat.
  Descriptor fd = PathWalk(path, "nothing was read").file(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (!fd) throw IoError(path, "cannot open: " + errorText(errno));
  struct stat s {};
  if (::fstat(fd.get(), &s) != 0) throw IoError(path, "cannot read: " + errorText(errno));
  if (S_ISDIR(s.st_mode)) throw IoError(path, "cannot read: is a folder");
  return fileio::readAll(path, S_ISREG(s.st_mode) ? std::optional<std::uint64_t>(s.st_size) : std::nullopt, limit,
                         readerOf(fd.get(), path), head);
}

void refusePlantedLinks(const std::string& path, const char* outcome) {
  // What cannot be opened is the loader's to tell; a FIFO is not waited on.
  PathWalk(path, outcome).file(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

std::vector<std::uint8_t> readStandardInput(const std::string& name, std::uint64_t limit, const HeadCheck& head) {
  return fileio::readAll(name, std::nullopt, limit, readerOf(STDIN_FILENO, name), head);
}

void writeStandardOutput(std::span<const std::uint8_t> bytes, const std::string& name) {
  writeAll(STDOUT_FILENO, bytes, name);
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
  int followedLinks = 0;
  nlink_t links = 0;
  bool splitLinks = false, linksSplit = false, spent = false;

  ~State() { removeNamedTemporary(); }

  void removeNamedTemporary() {
    if (!temporaryName.empty() && folder) ::unlinkat(folder.get(), temporaryName.c_str(), 0);
    temporaryName.clear();
  }

  // Preparing refuses a target; once the commit begins, writing it fails.
  Fault failing = Fault::refused;
  [[noreturn]] void fail(const std::string& what) const { throw IoError(path, what, failing); }
  [[noreturn]] void fail(const std::string& what, Fault fault) const { throw IoError(path, what, fault); }

  // Follows the name at the end of the path through its symlinks, each held to mayFollow, and opens the
  // folder the file is or would be in. Each folder is opened from the one before, so that the folder
  // whose rule was applied is the one the next link's text is read from.
  void openFolder() {
    fs::path at(path), within(path);  // within: what is resolved from the folder the last link is in
    Descriptor from;                  // that folder; none before a link is followed: the working folder
    std::string lastLink;
    PathWalk walk(path, "nothing was written");  // the links in the folder parts, under the same rule
    for (;;) {
      name = at.filename().string();
      if (name.empty() || name == "." || name == "..") fail("cannot write: names a folder, not a file");
      folderPath = at.has_parent_path() ? at.parent_path().string() : ".";
      const fs::path withinFolder = within.has_parent_path() ? within.parent_path() : fs::path(".");
      folder = walk.folder(from ? from.get() : AT_FDCWD, withinFolder);
      if (!folder) {
        const int error = errno;
        if (error == ENOENT) refuseDescriptorLink(from, lastLink, at);
        fail(fileio::folderText(folderPath, errorText(error)));
      }
      struct stat link {};
      if (::fstatat(folder.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) refuseDescriptorLink(from, lastLink, at);
        break;
      }
      if (!S_ISLNK(link.st_mode)) break;
      if (++followedLinks > 40) fail(errorText(ELOOP));
      struct stat holder {};
      if (::fstat(folder.get(), &holder) != 0) fail("cannot look at the folder " + folderPath + ": " + errorText(errno));
      if (!mayFollow(link, holder)) fail(plantedLinkText(path, at.string(), folderPath, link.st_uid, holder.st_uid));
      lastLink = at.string();
      within = fs::path(linkText(link.st_size));
      at = within.is_absolute() ? within : at.parent_path() / within;
      from = std::move(folder);
    }
    target = at.string();
  }

  // The text of the link name in folder; size is what the link's stat gave, which /proc does not tell truly.
  std::string linkText(off_t size) const {
    for (std::size_t room = std::size_t(std::max<off_t>(size, 255)) + 1;; room *= 2) {
      std::string text(room, '\0');
      const ssize_t length = ::readlinkat(folder.get(), name.c_str(), text.data(), text.size());
      if (length < 0) fail("cannot read the symlink " + (fs::path(folderPath) / name).string() + ": " + errorText(errno));
      if (std::size_t(length) < room) return text.substr(0, std::size_t(length));
    }
  }

  // A link under /proc/PID/fd names an open pipe, socket or file whose name is gone, not a path (its
  // text is "pipe:[1234]", say): only the kernel follows it, to what is open. Called when what the link
  // in linkFolder reads as, end, is missing.
  void refuseDescriptorLink(const Descriptor& linkFolder, const std::string& link, const fs::path& end) const {
    struct stat through {};
    if (!linkFolder || ::fstatat(linkFolder.get(), fs::path(link).filename().c_str(), &through, 0) != 0) return;
    const std::string lead = link == path ? "" : "is a symlink to " + link + ", which ";
    if (!S_ISREG(through.st_mode)) fail(lead + fileio::notRegularText(kindOf(through.st_mode)));
    fail(lead + "is a link to an open file that no path names (" + end.string() + "); name the file itself");
  }

  std::string notRegularText(mode_t kind) const {
    const std::string what = fileio::notRegularText(kindOf(kind));
    if (followedLinks == 0) return what;
    return (followedLinks == 1 ? "is a symlink to " : "is a chain of symlinks to ") + target + ", which " + what;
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
          if (errno == EWOULDBLOCK) fail(fileio::lockedText(), Fault::busy);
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
      links = opened.st_nlink;
      if (links > 1 && !splitLinks) fail(fileio::linkedText(links));
      mode = opened.st_mode & 07777;
      owner = opened.st_uid;
      group = opened.st_gid;
      return;
    }
    fail(fileio::changedText(), Fault::changed);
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
      if (identity) fail(fileio::changedText(), Fault::changed);
    } else if (!identity) {
      fail(fileio::appearedText(), Fault::changed);
    } else if (Identity(now) != *identity) {
      fail(fileio::changedText(), Fault::changed);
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
      if (!linkUnnamed(name)) fail(fileio::appearedText(), Fault::changed);
      return;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder.get(), temporaryName.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
      temporaryName.clear();
      return;
    }
    if (errno == EEXIST) fail(fileio::appearedText(), Fault::changed);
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
  state.splitLinks = options.splitLinks;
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
std::uint64_t FileReplacement::linkCount() const { return state_->links; }
std::string FileReplacement::splitNotice() const {
  return state_->linksSplit ? fileio::splitText(state_->path, state_->links) : std::string();
}
const std::vector<std::string>& FileReplacement::notices() const { return state_->notices; }

void FileReplacement::append(std::span<const std::uint8_t> bytes) {
  if (state_->spent) throw std::logic_error("FileReplacement::append after the commit");
  writeAll(state_->temporary.get(), bytes, state_->path);
}

void FileReplacement::commit() {
  State& state = *state_;
  if (state.spent) throw std::logic_error("FileReplacement::commit twice");
  state.spent = true;
  state.failing = Fault::unwritable;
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
  state.linksSplit = state.links > 1;
  // The new name is durable once the folder is flushed too; failing that, the new file is in place already.
  ::fsync(state.folder.get());
}

}  // namespace lwo
