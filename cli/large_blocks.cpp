// The command line's operator new: large blocks (the object's tables, the
// reader's buffers) ask for huge pages. Part of the programs that run
// commands on whole objects, not of the libraries.
#include <cstdlib>
#include <new>

#include "modeler/huge_pages.h"

void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  modeler::adviseHugePages(block, bytes);
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
