// Pairing a result's points with a source's by position, for the difference panel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cli/show/camera.h"
#include "cli/transfer/pairing.h"

namespace {

using picture::Vec3f;

constexpr std::uint32_t noPartner = cli::noPoint;

// A picture's points, in the doubles the pairing reads.
std::vector<cli::Position> positions(const std::vector<Vec3f>& points) {
  std::vector<cli::Position> read;
  for (const Vec3f& p : points) read.push_back({p.x, p.y, p.z});
  return read;
}

TEST(CoincidentPoints, PairsByPositionWithinTheTransfersTolerance) {
  constexpr float tolerance = 0x1p-23f;
  const float huge = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
  // Straddles a boundary of the cells the search buckets points by (2^-18 wide, bounded at odd multiples of 2^-19).
  const float cellEdge = 0x1p-19f;
  struct Case {
    const char* what;
    std::vector<Vec3f> from, to;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"the same numbers", {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, {0, 1}},
      {"reordered", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {0, 0, 0}}, {2, 0}},
      // From here on the partner has another number than the point, so that it is searched for.
      {"within the tolerance on every axis", {{0, 0, 0}, {5, 5, 5}}, {{5 + tolerance / 2, 5 - tolerance / 2, 5}}, {1}},
      {"beyond it on one axis", {{0, 0, 0}, {0, 0, 0}}, {{7, 0, 0}, {0, 0, 3 * tolerance}}, {noPartner, noPartner}},
      {"two sources at one place: the first", {{9, 9, 9}, {1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}, {noPartner, 1}},
      {"either side of a cell boundary", {{0, 0, 0}, {cellEdge - 0x1p-26f, 0, 0}}, {{cellEdge + 0x1p-26f, 0, 0}}, {1}},
      {"the same number first, though an earlier source is there too", {{4, 4, 4}, {4, 4, 4}}, {{9, 9, 9}, {4, 4, 4}}, {noPartner, 1}},
      {"far out, past the cells", {{1, 1, 1}, {huge, 0, 0}}, {{huge, 0, 0}, {-huge, 0, 0}}, {1, noPartner}},
      {"a source far out, a point within reach", {{1, 1, 1}, {huge, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}, {noPartner, 0}},
      {"not a position", {{nan, 0, 0}}, {{nan, 0, 0}}, {noPartner}},
      {"nothing to pair with", {}, {{0, 0, 0}}, {noPartner}},
  };
  for (const Case& c : cases) EXPECT_EQ(geometry::coincidentPoints(positions(c.from), positions(c.to)), c.expected) << c.what;
}

}  // namespace
