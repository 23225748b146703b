#include "modeler/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace modeler {

void adviseHugePages(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (block == nullptr || bytes < hugePageWorthy) return;
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (std::uintptr_t(block) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (std::uintptr_t(block) + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);  // refused: 4 KiB pages stay
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace modeler
