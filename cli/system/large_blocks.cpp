// The command line's operator new: large blocks (the object's tables, the
// reader's buffers) ask for huge pages. Part of the programs that run
// commands on whole objects, not of the libraries.
#include "cli/system/large_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "modeler/huge_pages.h"

namespace cli {

namespace {

// Freed when the heap refuses a block, that block refused still: the run unwinds to its message with room
// for the small blocks that takes (a destructor that cannot get one ends the program).
constexpr std::size_t reserveBytes = std::size_t(4) << 20;
std::atomic<void*> reserve{nullptr};

void releaseReserve() noexcept { std::free(reserve.exchange(nullptr)); }

}  // namespace

void keepReserve() noexcept {
  if (reserve.load() != nullptr) return;
  void* block = std::malloc(reserveBytes);
  void* none = nullptr;
  if (!reserve.compare_exchange_strong(none, block)) std::free(block);
}

void keepFreedMemory() {
  keepReserve();
#if defined(__GLIBC__)
  // Below 1 GiB a block comes from the heap rather than a mapping of its
  // own, and up to 1 GiB freed at the heap's top stays with the program.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // One heap for every thread: a reading thread's blocks freed go back where
  // the next phase finds them, not to an arena of their own that only maps
  // fresh pages for a large block.
  mallopt(M_ARENA_MAX, 1);
#endif
}

void keepHeapsFor(unsigned threads) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, int(std::min(threads, 1024u)) + 1);
#else
  (void)threads;
#endif
}

}  // namespace cli

namespace {

void* obtainBlock(std::size_t bytes) noexcept {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) modeler::adviseHugePages(block, bytes);
  return block;
}

// A block of a wider alignment than malloc's, from the same heap where the
// system has one call for both, and released by its own call where not.
void* obtainAlignedBlock(std::size_t bytes, std::align_val_t alignment) noexcept {
  const auto wanted = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
#if defined(_WIN32)
  void* block = _aligned_malloc(bytes == 0 ? 1 : bytes, wanted);
#else
  void* block = nullptr;
  if (posix_memalign(&block, wanted, bytes == 0 ? 1 : bytes) != 0) block = nullptr;
#endif
  if (block != nullptr) modeler::adviseHugePages(block, bytes);
  return block;
}

void releaseAlignedBlock(void* block) noexcept {
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace

// Every form is replaced, aligned ones too: the library's temporary buffers
// take the nothrow form and give back through the sized one, so a partial set
// would pair one allocator's block with another's release.
void* operator new(std::size_t bytes) {
  void* block = obtainBlock(bytes);
  if (block == nullptr) {
    cli::releaseReserve();
    throw std::bad_alloc();
  }
  return block;
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return obtainBlock(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return obtainBlock(bytes); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

void* operator new(std::size_t bytes, std::align_val_t alignment) {
  void* block = obtainAlignedBlock(bytes, alignment);
  if (block == nullptr) {
    cli::releaseReserve();
    throw std::bad_alloc();
  }
  return block;
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return operator new(bytes, alignment); }
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return obtainAlignedBlock(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return obtainAlignedBlock(bytes, alignment);
}

void operator delete(void* block, std::align_val_t) noexcept { releaseAlignedBlock(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { releaseAlignedBlock(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseAlignedBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { releaseAlignedBlock(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { releaseAlignedBlock(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseAlignedBlock(block); }
