// Near partners: a point without an exact partner takes its nearest
// background point when that lies within the distance given, the first in
// scan order of those equally near; exact partners stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "cli/transfer/pairing.h"
#include "tests/cli/pairing_references.h"

namespace {

using cli::PartnerKind;
using cli::Position;

constexpr double t = pairingtest::literalTolerance;

// A 12 x 12 sheet near (1, 1, 1) in shuffled scan order, and a copy of it with
// every point about 1e-6 off in its own direction: none has an exact partner.
struct Jittered {
  std::vector<Position> background, foreground;
  std::vector<std::uint32_t> source;  // per foreground point, the background point it was copied from
  double least = std::numeric_limits<double>::infinity(), most = 0;
};

Jittered jitteredSheet() {
  Jittered mesh;
  std::mt19937_64 random(4);
  for (int k = 0; k < 144; ++k) mesh.background.push_back({1 + (k % 12) * 0.05, 1 + (k / 12) * 0.05, 1.0});
  std::shuffle(mesh.background.begin(), mesh.background.end(), random);
  std::normal_distribution<double> direction;
  for (std::uint32_t j = 0; j < mesh.background.size(); ++j) {
    const double dx = direction(random), dy = direction(random), dz = direction(random);
    const double scale = 1e-6 / std::sqrt(dx * dx + dy * dy + dz * dz);
    const Position& b = mesh.background[j];
    mesh.foreground.push_back({b.x + dx * scale, b.y + dy * scale, b.z + dz * scale});
    mesh.source.push_back(j);
    const double distance = cli::distanceBetween(mesh.foreground.back(), b);
    mesh.least = std::min(mesh.least, distance);
    mesh.most = std::max(mesh.most, distance);
  }
  return mesh;
}

TEST(NearPartners, AJitteredCopyPairsInFullJustAboveTheJitterAndNotAtAllBelow) {
  const Jittered mesh = jitteredSheet();
  ASSERT_EQ(geometry::firstCoincident(mesh.foreground, mesh.background),
            std::vector<std::uint32_t>(mesh.foreground.size(), cli::noPoint));
  struct Case {
    double within;
    bool allNear;
  };
  const Case cases[] = {{1.01e-6, true}, {mesh.most, true}, {std::nextafter(mesh.least, 0.0), false}, {0.99e-6, false}};
  for (const Case& c : cases) {
    const std::vector<cli::PointPartner> partners = cli::findPartners(mesh.foreground, mesh.background, c.within);
    for (std::size_t i = 0; i < partners.size(); ++i) {
      ASSERT_EQ(partners[i].kind, c.allNear ? PartnerKind::near : PartnerKind::none) << "within " << c.within;
      EXPECT_EQ(partners[i].background, mesh.source[i]) << "the partner, or the nearest point";
      EXPECT_EQ(partners[i].distance, cli::distanceBetween(mesh.foreground[i], mesh.background[mesh.source[i]]));
    }
  }
}

TEST(NearPartners, OfPointsEquallyNearTheFirstInScanOrder) {
  struct Case {
    std::vector<Position> background;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{{1, 0, 0}, {-1, 0, 0}}, 0},
      {{{-1, 0, 0}, {1, 0, 0}}, 0},
      {{{2, 0, 0}, {0, 1, 0}, {1, 0, 0}}, 1},
      {{{0, 0, 5}, {0, 3, 4}, {3, 0, 4}}, 0},  // 5 away each, on different axes
      {{{3, 0, 4}, {0, 0, 5}, {0, 3, 4}}, 0},
      {{{9, 9, 9}, {0, -4, -3}, {0, 0, 5}, {-5, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    const auto partners = cli::findPartners(std::vector<Position>{{0, 0, 0}}, c.background, 10.0);
    EXPECT_EQ(partners[0].kind, PartnerKind::near);
    EXPECT_EQ(partners[0].background, c.expected) << "of " << c.background.size();
  }
}

// The first point is the exact partner of both foreground points: of the
// origin though the second lies nearer (but not within 2^-23 on x), of
// (2t, 0, 0) though the third lies at the same place.
TEST(NearPartners, AnExactPartnerStaysWhenAnotherPointIsNearer) {
  const std::vector<Position> background = {{t, t, t}, {1.5 * t, 0, 0}, {2 * t, 0, 0}};
  const std::vector<Position> foreground = {{0, 0, 0}, {2 * t, 0, 0}};
  for (std::optional<double> within : {std::optional<double>{}, std::optional<double>{1.0}}) {
    const auto partners = cli::findPartners(foreground, background, within);
    EXPECT_EQ(partners[0], (cli::PointPartner{PartnerKind::exact, 0, cli::distanceBetween(foreground[0], background[0])}));
    EXPECT_EQ(partners[1].kind, PartnerKind::exact);
    EXPECT_EQ(partners[1].background, 0u);
  }
}

TEST(NearPartners, ADistanceOfZeroPairsNothingMore) {
  std::mt19937_64 random(8);
  for (int round = 0; round < 10; ++round) {
    const pairingtest::Mesh mesh = pairingtest::awkwardMesh(random, 200);
    const auto none = cli::findPartners(mesh.foreground, mesh.background, std::nullopt);
    EXPECT_EQ(cli::findPartners(mesh.foreground, mesh.background, 0.0), none);
    EXPECT_EQ(cli::findPartners(mesh.foreground, mesh.background, -0.0), none);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const auto& p) { return p.kind == PartnerKind::near; }));
  }
  const Jittered mesh = jitteredSheet();
  EXPECT_EQ(cli::findPartners(mesh.foreground, mesh.background, 0.0),
            cli::findPartners(mesh.foreground, mesh.background, std::nullopt));
}

// Without a partner, a point still learns its nearest background point, for
// the report to tell how far a tolerance must reach; on awkward meshes that
// is the literal nearest, and an exact partner is the literal first.
TEST(NearPartners, AgreeWithTheLiteralRulesOnAwkwardMeshes) {
  std::mt19937_64 random(13);
  for (int round = 0; round < 10; ++round) {
    const pairingtest::Mesh mesh = pairingtest::awkwardMesh(random, 200);
    const double within = std::ldexp(1.0, -int(random() % 40));
    const auto partners = cli::findPartners(mesh.foreground, mesh.background, within);
    for (std::size_t i = 0; i < partners.size(); ++i) {
      const std::uint32_t exact = pairingtest::literalFirstPartner(mesh.foreground[i], mesh.background);
      const geometry::Nearest nearest = pairingtest::literalNearest(mesh.foreground[i], mesh.background);
      if (exact != cli::noPoint) {
        EXPECT_EQ(partners[i].kind, PartnerKind::exact);
        EXPECT_EQ(partners[i].background, exact);
      } else {
        EXPECT_EQ(partners[i].kind, nearest.distance <= within ? PartnerKind::near : PartnerKind::none);
        EXPECT_EQ(partners[i].background, nearest.index);
        EXPECT_EQ(partners[i].distance, nearest.distance);
      }
    }
  }
}

TEST(NearPartners, ADistanceBelowZeroOrNotANumberIsRefused) {
  const std::vector<Position> points = {{0, 0, 0}};
  EXPECT_THROW(cli::findPartners(points, points, -1e-9), std::invalid_argument);
  EXPECT_THROW(cli::findPartners(points, points, std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_NO_THROW(cli::findPartners(points, points, std::numeric_limits<double>::infinity()));
}

// With no bound at all, a point still pairs only with a point at a finite distance.
TEST(NearPartners, AnInfiniteDistancePairsNoPointWithoutAFiniteNearest) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Position> foreground = {{0, nan, 0}, {1e300, 0, 0}, {5, 0, 0}};
  const std::vector<Position> background = {{-1e300, 0, 0}, {inf, 0, 0}, {4, 0, 0}};
  const std::vector<cli::PointPartner> partners = cli::findPartners(foreground, background, inf);
  ASSERT_EQ(partners.size(), 3u);
  EXPECT_EQ(partners[0], (cli::PointPartner{cli::PartnerKind::none, cli::noPoint, inf})) << "a query not finite";
  EXPECT_EQ(partners[1], (cli::PointPartner{cli::PartnerKind::none, 0, inf})) << "too far to measure";
  EXPECT_EQ(partners[2], (cli::PointPartner{cli::PartnerKind::near, 2, 1}));
}

TEST(DistanceFigures, LargestAndMedianOfOddAndEvenCounts) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> distances;
    double largest, median;
  };
  const Case cases[] = {
      {{3}, 3, 3},
      {{5, 1, 2}, 5, 2},
      {{4, 1, 3, 2}, 4, 2.5},
      {{2, 2, 7, 2}, 7, 2},
      {{0.5, 1e-300, 0.25, 8, 1}, 8, 0.5},
      {{1e308, 1.5e308}, 1.5e308, 1.25e308},  // the midpoint does not overflow
      {{1, inf}, inf, inf},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cli::distanceFigures(c.distances), (cli::DistanceFigures{c.largest, c.median})) << c.distances.size();
  EXPECT_EQ(cli::distanceFigures({}), std::nullopt);
}

}  // namespace
