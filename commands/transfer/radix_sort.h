// A stable sort of plain records by an unsigned 64-bit key, for the
// transfer's large lists: only the bits in which the keys differ cost passes,
// and keys that differ in many bits are split by their highest bits first, so
// that every later pass runs over a part that stays in the cache.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "module/heap.h"

namespace radix_detail {

constexpr int wideDigitBits = 11;  // passes over the whole list: 2048 counters stay in the cache
constexpr int narrowDigitBits = 8;  // passes within one part
// Below this a part is sorted by insertion, which keeps equal keys in order.
constexpr size_t insertionLength = 24;
// Keys that differ in more bits than two wide passes cover, over a list this
// long, are split first.
constexpr size_t splitLength = 1 << 16;

inline int highestBit(uint64_t bits) {
  int at = 63;
  while ((bits >> at) == 0) --at;
  return at;
}

inline int lowestBit(uint64_t bits) {
  int at = 0;
  while (((bits >> at) & 1u) == 0) ++at;
  return at;
}

// Stable passes over bits [low, high) of from[0 .. length), digitBits at a
// time, between from and to; answers which of the two holds the result.
template <typename Entry, typename Key>
Entry* passes(Entry* from, Entry* to, size_t length, Key key, int low, int high, int digitBits, size_t* counts) {
  const size_t buckets = size_t(1) << digitBits;
  for (int shift = low; shift < high; shift += digitBits) {
    const int width = high - shift < digitBits ? high - shift : digitBits;
    const uint64_t mask = (uint64_t(1) << width) - 1;
    memset(counts, 0, buckets * sizeof *counts);
    for (size_t k = 0; k < length; ++k) ++counts[(key(from[k]) >> shift) & mask];
    size_t offset = 0;
    for (size_t b = 0; b < buckets; ++b) {
      const size_t n = counts[b];
      counts[b] = offset;
      offset += n;
    }
    for (size_t k = 0; k < length; ++k) to[counts[(key(from[k]) >> shift) & mask]++] = from[k];
    Entry* swap = from;
    from = to;
    to = swap;
  }
  return from;
}

template <typename Entry, typename Key>
void insertionSort(Entry* entries, size_t length, Key key) {
  for (size_t k = 1; k < length; ++k) {
    const Entry entry = entries[k];
    const uint64_t bits = key(entry);
    size_t at = k;
    for (; at > 0 && key(entries[at - 1]) > bits; --at) entries[at] = entries[at - 1];
    entries[at] = entry;
  }
}

// entries[0 .. length) sorted into place through scratch, of length entries or more,
// over the bits [low, high) in which the keys differ.
template <typename Entry, typename Key>
void sortThrough(Entry* entries, size_t length, Key key, int low, int high, Entry* scratch) {
  size_t counts[size_t(1) << wideDigitBits];
  if (high - low <= 2 * wideDigitBits || length < splitLength) {
    const Entry* sorted = passes(entries, scratch, length, key, low, high, wideDigitBits, counts);
    if (sorted != entries) memcpy(entries, sorted, length * sizeof *entries);
    return;
  }

  // The split: one stable pass by the highest bits into scratch; each part
  // then sorted by the bits below, back into its place in entries.
  const int splitLow = high - wideDigitBits;
  const size_t parts = size_t(1) << wideDigitBits;
  const uint64_t mask = parts - 1;
  size_t starts[(size_t(1) << wideDigitBits) + 1];
  memset(starts, 0, sizeof starts);
  for (size_t k = 0; k < length; ++k) ++starts[((key(entries[k]) >> splitLow) & mask) + 1];
  for (size_t b = 1; b <= parts; ++b) starts[b] += starts[b - 1];
  memcpy(counts, starts, parts * sizeof *counts);
  for (size_t k = 0; k < length; ++k) scratch[counts[(key(entries[k]) >> splitLow) & mask]++] = entries[k];
  for (size_t b = 0; b < parts; ++b) {
    const size_t start = starts[b], n = starts[b + 1] - start;
    if (n == 0) continue;
    if (n <= insertionLength) {
      insertionSort(scratch + start, n, key);
      memcpy(entries + start, scratch + start, n * sizeof *entries);
      continue;
    }
    const Entry* sorted = passes(scratch + start, entries + start, n, key, low, splitLow, narrowDigitBits, counts);
    if (sorted != entries + start) memcpy(entries + start, sorted, n * sizeof *entries);
  }
}

// Lists this long are sorted in two halves through one half's scratch and
// merged: the scratch, the sort's peak, costs half as much for one more pass.
constexpr size_t halvingLength = size_t(1) << 20;

}  // namespace radix_detail

// Sorts entries[0 .. length) by key(entry), ascending; entries of equal keys
// keep their order. False, with the entries as they were, when its scratch
// memory was not obtained.
template <typename Entry, typename Key>
bool stableRadixSort(Entry* entries, size_t length, Key key) {
  using namespace radix_detail;
  if (length < 2) return true;
  // Keys already in order, as a host that numbers its points in scan order hands them, cost this one pass.
  const uint64_t first = key(entries[0]);
  uint64_t varying = 0, previous = first;
  bool ascending = true;
  for (size_t k = 1; k < length; ++k) {
    const uint64_t bits = key(entries[k]);
    varying |= bits ^ first;
    ascending = ascending && previous <= bits;
    previous = bits;
  }
  if (ascending || varying == 0) return true;
  const int low = lowestBit(varying), high = highestBit(varying) + 1;
  const size_t half = length >= halvingLength ? length / 2 : 0;
  Entry* scratch = heapArray<Entry>(length - half);
  if (scratch == nullptr) return false;
  if (half == 0) {
    sortThrough(entries, length, key, low, high, scratch);
    heapRelease(scratch);
    return true;
  }
  sortThrough(entries, half, key, low, high, scratch);
  sortThrough(entries + half, length - half, key, low, high, scratch);
  // The first half waits in the scratch; the merge writes at or before the
  // second half's next entry, and of equal keys takes the first half's first.
  memcpy(scratch, entries, half * sizeof *entries);
  size_t fromFirst = 0, fromSecond = half, to = 0;
  while (fromFirst < half && fromSecond < length)
    entries[to++] = key(entries[fromSecond]) < key(scratch[fromFirst]) ? entries[fromSecond++] : scratch[fromFirst++];
  while (fromFirst < half) entries[to++] = scratch[fromFirst++];
  heapRelease(scratch);
  return true;
}
