// A hint that memory is about to be used. The module's look-ups through
// large tables in an order the host chose wait on memory; a few announced
// ahead are fetched side by side. Compilers without the hint skip it.
#pragma once

inline void prefetchForRead(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0);
#else
  (void)address;
#endif
}

inline void prefetchForWrite(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}
