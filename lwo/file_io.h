// Whole-file reads, and the safe replacement of a file by new bytes. Paths
// are UTF-8 on every system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lwo {

// The most readFileBytes takes unless told otherwise: 1 GiB. An object's FORM
// may hold 4 GiB, but an object of a million points and polygons is about
// 40 MB and the Modeler's copy of it several times that, so a larger file is
// refused before memory is spent on it.
inline constexpr std::uint64_t defaultReadLimit = std::uint64_t(1) << 30;

// The whole file. A regular file is read at the size it has, and refused
// when that is more than limit bytes; anything else (a pipe, a device such
// as /dev/zero, a terminal) is read to its end and refused as soon as it gives
// more than limit bytes. Every symlink on the path, a folder on the way as
// the file itself, is held to FileReplacement's rule for links in sticky
// folders (below). Throws IoError naming the path.
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit = defaultReadLimit);

// What a file's first bytes tell before the rest is read. check sees the
// first size bytes (fewer when the file ends sooner) and whether the file is
// a regular one, and throws to refuse the file before more is read or
// anything the size of the rest is allocated.
struct HeadCheck {
  std::size_t size = 0;
  std::function<void(std::span<const std::uint8_t> head, bool regularFile)> check;
};
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::uint64_t limit, const HeadCheck& head);

// The process's standard input, to its end, as bytes (on Windows too: no
// text mode): read as a stream always, whatever it is, so that a redirected
// file and a pipe are held to the same bounds. name is what errors call it.
std::vector<std::uint8_t> readStandardInput(const std::string& name, std::uint64_t limit, const HeadCheck& head);

// Throws IoError (Fault::refused) when a symlink on path, in a folder part or
// at its end, is one that readFileBytes and FileReplacement refuse to follow
// (below): for a file that another library opens by its path (a module), or
// a folder about to be made. outcome ends the refusal's message.
void refusePlantedLinks(const std::string& path, const char* outcome = "nothing was loaded");

// bytes on the process's standard output as they are (no text mode on
// Windows), past any buffer of the C or C++ library. Throws IoError naming
// name, Fault::unwritable, when the stream takes them not.
void writeStandardOutput(std::span<const std::uint8_t> bytes, const std::string& name);

// The replacement of one file by new bytes, prepared before the work that
// makes them and committed after it: a target that cannot be written costs
// nothing, and the file is either as it was or wholly the new bytes.
//
// Preparing follows symlinks: the file a link names is written and the link
// stays (a link to a missing file gets that file, except on Windows, where it
// is refused). On POSIX systems every link of the chain, and every link that
// is a folder on the path to it, is held to the rule
// the kernel keeps for the links it follows itself: in a folder that is
// sticky and writable by all (/tmp), a link is followed only when it belongs
// to the user running or to the folder's owner, since anyone may have planted
// it there; any other is refused. What exists there must be a regular file; a
// device, pipe, socket or folder is refused, and so is a file with more than
// one name (hard link), whose other names would keep the old bytes, unless
// splitting them off is asked for. Preparing creates the temporary file in the
// target's folder, which proves the folder takes a new file; removes the
// temporaries that ended runs left in that folder (see notices()); locks the
// target against other replacements of it (an advisory lock: a program that
// does not ask for it is not stopped, but see commit); and records the
// target's identity (device, inode, size, modification and change times).
//
// The temporary: on Linux an unnamed file, which vanishes with a killed
// process, given a name only in the instant before it replaces an existing
// file. On filesystems without unnamed files and on Windows it is
// ".brackwen-PID-XXXXXX.tmp", short enough for any target name; it is
// removed on every failure, and when a killed run left it, by the next
// preparation in that folder, once its process is gone or it is a day old.
class FileReplacement {
 public:
  struct Options {
    // false: a named temporary even where the system has unnamed files, as on
    // filesystems without them
    bool unnamedTemporary = true;
    // true: a target with other names (hard links) is replaced all the same; those names keep the old bytes
    bool splitLinks = false;
  };

  // Throws IoError naming the path: the target is not a regular file, has
  // other names and splitLinks is not set, is reached through a link another
  // user may have planted, its folder is missing or takes no new file, or
  // another replacement holds it.
  explicit FileReplacement(const std::string& path) : FileReplacement(path, Options{}) {}
  FileReplacement(const std::string& path, Options options);
  FileReplacement(FileReplacement&&) noexcept;
  FileReplacement& operator=(FileReplacement&&) noexcept;
  ~FileReplacement();  // without a commit, the target stays as it is and the temporary goes

  const std::string& path() const;    // as given
  const std::string& target() const;  // the file to be replaced: path with its symlinks followed
  bool targetExisted() const;
  // The target's names (hard links) when prepared: 0 for a new file.
  std::uint64_t linkCount() const;
  // After a commit that left other names of the target with the old bytes, the
  // words telling so; else empty.
  std::string splitNotice() const;
  // What preparing found in the folder worth telling: temporaries of ended runs removed, or not removable.
  const std::vector<std::string>& notices() const;

  // Adds bytes to the temporary. Throws IoError (the disk is full, say).
  void append(std::span<const std::uint8_t> bytes);
  // Flushes the temporary to disk, gives it the owner (where the process may
  // set it) and the permissions of the file it replaces, and puts it in the
  // target's place in one step. Refuses, writing nothing, when the target
  // changed since the preparation: written, replaced, removed, or created
  // where there was none. Throws IoError; at most once, after which the
  // replacement is spent either way.
  void commit();
  void commit(std::span<const std::uint8_t> bytes) {
    append(bytes);
    commit();
  }

  struct State;  // the system's handles

 private:
  std::unique_ptr<State> state_;
};

// Replaces the file at path by bytes at once: a FileReplacement prepared and committed.
void replaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// True when both paths name one existing file (hard links and symlinks included).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace lwo
