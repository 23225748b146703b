/*
 * Puts items in the order of their Morton codes and finds where a sorted run of codes parts into
 * two cells. Short lists take a comparison sort; longer ones a radix sort from the lowest digit
 * up, each pass counting digits, turning counts into places and moving items into a second array.
 * alongCurve boxes the finite points before coding any, since codes compare only within one box.
 */
#include "geometry/space_curve.h"

#include "geometry/on_threads.h"

#include <array>
#include <bit>
#include <utility>

namespace geometry::curve {

void sortByCode(std::vector<Coded>& items, unsigned threads) {
  if (items.size() < 4096) {
    std::stable_sort(items.begin(), items.end(), [](const Coded& a, const Coded& b) { return a.code < b.code; });
    return;
  }
  // 63 code bits at 11 a digit round up to 6 passes.
  constexpr int digitBits = 11, digits = (3 * bitsPerAxis + digitBits - 1) / digitBits;
  constexpr std::size_t digitCount = std::size_t(1) << digitBits;
  constexpr std::uint64_t digitMask = digitCount - 1;
  constexpr std::size_t perThreadAtLeast = 65536;
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(threads, items.size() / perThreadAtLeast));
  const std::size_t share = (items.size() + workers - 1) / workers;
  auto rangeOf = [&](std::size_t w) {
    return std::pair{std::min(items.size(), w * share), std::min(items.size(), (w + 1) * share)};
  };
  std::vector<Coded> space(items.size());
  // Per range, per digit: its count, then where its items go. Ranges in order keep the sort stable.
  std::vector<std::size_t> places(workers * digitCount);
  for (int digit = 0; digit < digits; ++digit) {
    const int shift = digit * digitBits;
    onThreads(workers, [&](std::size_t w) {
      std::size_t* counts = places.data() + w * digitCount;
      std::fill(counts, counts + digitCount, std::size_t(0));
      const auto [begin, end] = rangeOf(w);
      for (std::size_t k = begin; k < end; ++k) ++counts[(items[k].code >> shift) & digitMask];
    });
    // A digit that every item shares moves nothing.
    const std::uint64_t firstDigit = (items[0].code >> shift) & digitMask;
    std::size_t sharing = 0;
    for (std::size_t w = 0; w < workers; ++w) sharing += places[w * digitCount + firstDigit];
    if (sharing == items.size()) continue;
    std::size_t next = 0;
    // Digit outside, range inside: if two ranges hold 3 and 2 items of digit 0, they start at 0
    // and 3, and digit 1 starts at 5. No two threads then write the same slot.
    for (std::size_t d = 0; d < digitCount; ++d)
      for (std::size_t w = 0; w < workers; ++w) {
        const std::size_t count = places[w * digitCount + d];
        places[w * digitCount + d] = next;
        next += count;
      }
    onThreads(workers, [&](std::size_t w) {
      std::size_t* place = places.data() + w * digitCount;
      const auto [begin, end] = rangeOf(w);
      for (std::size_t k = begin; k < end; ++k) space[place[(items[k].code >> shift) & digitMask]++] = items[k];
    });
    // Swapped after each pass that moved items, so the result ends in items however many passes
    // were skipped.
    items.swap(space);
  }
}

std::uint32_t splitOf(const std::vector<std::uint64_t>& codes, std::uint32_t begin, std::uint32_t end) {
  const std::uint64_t differing = codes[begin] ^ codes[end - 1];
  // Equal codes have no bit to split at; halving still leaves both sides non-empty for two or
  // more.
  if (differing == 0) return begin + (end - begin) / 2;
  // For codes 4, 5, 7 the ends differ by 3, so the bit is 2 and the split falls before 7.
  const std::uint64_t bit = std::uint64_t(1) << (63 - std::countl_zero(differing));
  return std::uint32_t(std::partition_point(codes.begin() + begin, codes.begin() + end,
                                            [bit](std::uint64_t code) { return (code & bit) == 0; }) -
                       codes.begin());
}

std::vector<std::uint32_t> alongCurve(std::span<const Position> positions, unsigned threads) {
  std::vector<Coded> coded;
  coded.reserve(positions.size());
  Box box{};
  bool any = false;
  for (const Position& p : positions) {
    if (!isFinite(p)) continue;
    // The first finite point starts the box; growing the zero box would pull in the origin.
    box = any ? grown(box, p) : Box{p, p};
    any = true;
  }
  for (std::uint32_t k = 0; k < positions.size(); ++k)
    if (isFinite(positions[k])) coded.push_back({curveCode(positions[k], box), k});
  sortByCode(coded, threads);
  std::vector<std::uint32_t> order(coded.size());
  for (std::size_t k = 0; k < coded.size(); ++k) order[k] = coded[k].slot;
  return order;
}

}  // namespace geometry::curve
