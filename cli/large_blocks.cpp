// The command line's operator new: large blocks (the object's tables, the
// reader's buffers) ask for huge pages. Part of the programs that run
// commands on whole objects, not of the libraries.
#include "cli/large_blocks.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "modeler/huge_pages.h"

namespace cli {

void keepFreedMemory() {
#if defined(__GLIBC__)
  // Below 1 GiB a block comes from the heap rather than a mapping of its
  // own, and up to 1 GiB freed at the heap's top stays with the program.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace cli

void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  modeler::adviseHugePages(block, bytes);
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
