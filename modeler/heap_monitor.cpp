#include <cstdlib>

#include <new>

#include "modeler/huge_pages.h"
#include "modeler/modeler.h"

namespace modeler {

HeapMonitor::~HeapMonitor() { reset(); }

std::size_t HeapMonitor::outstanding() const { return held_.size(); }

void HeapMonitor::reset() {
  for (void* block : held_) std::free(block);
  held_.clear();
  requests_ = 0;
}

void* HeapMonitor::request(std::size_t bytes, bool zeroed) {
  if (++requests_ == failAt_) return nullptr;
  std::size_t size = bytes == 0 ? 1 : bytes;
  void* block = zeroed ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr) return nullptr;
  adviseHugePages(block, size);
  try {
    held_.insert(block);
  } catch (const std::bad_alloc&) {  // the host's own memory ran out: to the module, a refused request
    std::free(block);
    return nullptr;
  }
  return block;
}

bool HeapMonitor::release(void* block) {
  if (block == nullptr) return true;
  if (held_.erase(block) == 0) return false;
  std::free(block);
  return true;
}

}  // namespace modeler
