// What goes wrong with object files, as exceptions that say where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lwo {

// What a failure is, for a program to act on; what() tells it to a person.
enum class Fault {
  malformed,    // an object's bytes, or an object to be written, that a file cannot be or hold
  notAnObject,  // bytes that are no LWO2 or LWO3 object at all (their first bytes tell)
  unreadable,   // a file that cannot be opened or read
  tooLarge,     // a file past what is read (defaultReadLimit)
  refused,      // a target that is not to be written: not a regular file, other names, a planted link...
  busy,         // another replacement holds the target
  changed,      // the target changed, or appeared, while the new bytes were made
  unwritable,   // the new bytes could not be written, flushed or put in place
};

// Every failure of the object file library.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what, Fault fault = Fault::malformed) : std::runtime_error(what), fault_(fault) {}
  Fault fault() const { return fault_; }

 private:
  Fault fault_;
};

// The bytes are not a well-formed LWO2 or LWO3 object. what() reads
// "FILE: ID chunk at byte C: REASON (byte B)", or "FILE: REASON (byte B)"
// when the fault lies outside any chunk.
class FormatError : public Error {
 public:
  FormatError(std::string file, std::string chunk, std::size_t chunkOffset, std::size_t offset, std::string reason,
              Fault fault = Fault::malformed);

  const std::string& file() const { return file_; }
  const std::string& chunk() const { return chunk_; }  // "" outside any chunk
  std::size_t chunkOffset() const { return chunkOffset_; }
  std::size_t offset() const { return offset_; }  // the byte where the fault was found
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, chunk_;
  std::size_t chunkOffset_, offset_;
  std::string reason_;
};

// A file could not be read, written or replaced.
class IoError : public Error {
 public:
  IoError(std::string path, const std::string& what, Fault fault = Fault::unreadable);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Four bytes of an ID as readable text: printable ASCII as it is, others as \xNN.
std::string idText(std::uint32_t id);

}  // namespace lwo
