// The sort along the curve, on one thread or several, against the standard
// library's stable sort: the same order, ties kept in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "geometry/space_curve.h"

namespace {

using geometry::curve::Coded;

TEST(SortByCode, OnAnyNumberOfThreadsSortsAsAStableSort) {
  struct Case {
    const char* name;
    std::size_t items;
    std::uint64_t codeMask;  // the bits a code may hold: few bits, many ties
  };
  const Case cases[] = {
      {"below the radix sort", 4'095, ~std::uint64_t(0) >> 1},
      {"every bit", 300'001, ~std::uint64_t(0) >> 1},
      {"many ties", 250'000, 0xff},
      {"high bits alone: low digits shared by all", 200'000, std::uint64_t(0x7ff) << 44},
      {"one code", 131'072, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(c.items);
    std::vector<Coded> items(c.items);
    for (std::uint32_t k = 0; k < items.size(); ++k) items[k] = {random() & c.codeMask, k};
    std::vector<Coded> reference = items;
    std::stable_sort(reference.begin(), reference.end(), [](const Coded& a, const Coded& b) { return a.code < b.code; });
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      std::vector<Coded> sorted = items;
      geometry::curve::sortByCode(sorted, threads);
      ASSERT_EQ(sorted.size(), reference.size());
      for (std::size_t k = 0; k < sorted.size(); ++k) {
        ASSERT_EQ(sorted[k].code, reference[k].code) << "at " << k;
        ASSERT_EQ(sorted[k].slot, reference[k].slot) << "at " << k;
      }
    }
  }
}

}  // namespace
