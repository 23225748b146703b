// The edit's queue storage against a plain vector: elements pushed one by one
// and in runs, across many block boundaries, read back one by one and in runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "modeler/chunked_array.h"

namespace {

TEST(ChunkedArray, HoldsWhatAVectorHoldsAcrossItsBlocks) {
  std::mt19937_64 random(17);
  modeler::ChunkedArray<float, 5> chunked;  // a block of five: runs of two and three straddle them
  std::vector<float> plain;
  EXPECT_TRUE(chunked.empty());
  for (int round = 0; round < 400; ++round) {
    const std::size_t count = random() % 4;
    float run[3];
    for (std::size_t k = 0; k < count; ++k) run[k] = float(random() % 1000);
    if (count == 1 && random() % 2 == 0) chunked.push_back(run[0]);
    else chunked.append(run, count);
    plain.insert(plain.end(), run, run + count);
  }
  ASSERT_EQ(chunked.size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(chunked[k], plain[k]) << k;
  for (std::size_t start = 0; start + 3 <= plain.size(); start += 1 + random() % 7) {
    float out[3] = {};
    chunked.copyOut(start, 3, out);
    for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(out[k], plain[start + k]) << start;
  }
}

}  // namespace
