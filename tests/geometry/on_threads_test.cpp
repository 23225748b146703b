// Work split between threads: every worker's share done once, the ranges
// covering the whole in order, and what a worker throws thrown to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "geometry/on_threads.h"

namespace {

// The callback records each range under its worker's number and counts each item, and the checks
// run after onRanges has returned.
TEST(OnThreads, RangesCoverEveryItemOnceInOrder) {
  struct Case {
    std::size_t count;
    unsigned threads;
    std::size_t atLeast;
    std::size_t ranges;
  };
  // No items still make one call, with an empty range. Ten items at no fewer than 4 each allow
  // only 2 ranges, and 7 items on 8 threads give 7.
  const Case cases[] = {{0, 8, 1, 1}, {10, 8, 4, 2}, {100, 3, 1, 3}, {100, 8, 1, 8}, {7, 8, 1, 7}, {1000, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads");
    std::vector<std::atomic<int>> done(c.count);
    // Each worker writes its own element, so no lock is needed; at() throws for a worker number
    // past the expected count.
    std::vector<std::pair<std::size_t, std::size_t>> ranges(c.ranges, {1, 0});
    std::atomic<std::size_t> calls{0};
    geometry::onRanges(c.count, c.threads, c.atLeast, [&](std::size_t w, std::size_t begin, std::size_t end) {
      ++calls;
      ranges.at(w) = {begin, end};
      for (std::size_t k = begin; k < end; ++k) ++done[k];
    });
    EXPECT_EQ(calls, c.ranges);
    for (std::size_t k = 0; k < c.count; ++k) EXPECT_EQ(done[k], 1) << "item " << k;
    for (std::size_t w = 0; w + 1 < ranges.size(); ++w) EXPECT_EQ(ranges[w].second, ranges[w + 1].first) << "range " << w;
  }
}

TEST(OnThreads, WhatAWorkerThrowsReachesTheCallerOnceAllHaveEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(geometry::onThreads(6,
                                   [&](std::size_t w) {
                                     // Counted before the throw, so worker 3 is included and the
                                     // total must be 6.
                                     ++ended;
                                     if (w == 3) throw std::runtime_error("worker 3");
                                   }),
               std::runtime_error);
  EXPECT_EQ(ended, 6);
}

}  // namespace
