// The transfer report's partners on an object: against the plain rule (a
// partner lies within 2^-23 of the point on every axis, bounds included),
// and with a tolerance, the near partners and distances it tells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "cli/run/scene.h"
#include "cli/transfer/pairing.h"
#include "tests/cli/pairing_references.h"

namespace {

using mesh::LayerRole;

// The selected foreground points that no background point matches exactly, in object order.
std::vector<std::uint32_t> pointsWithoutPartner(const mesh::Object& object) {
  return cli::pairSelectedPoints(object, std::nullopt).withoutPartner;
}

mesh::Object twoLayers() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "fg", std::nullopt, LayerRole::foreground});
  object.layers.push_back({1, 0, {}, "bg", std::nullopt, LayerRole::background});
  return object;
}

std::vector<std::uint32_t> plainRule(const mesh::Object& object) {
  std::vector<std::uint32_t> alone;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const auto& a = object.points[p];
    if (!a.selected || a.layer != 0) continue;
    bool found = false;
    for (const auto& b : object.points)
      found = found || (b.layer == 1 && std::fabs(a.position.x - b.position.x) <= pairingtest::literalTolerance &&
                        std::fabs(a.position.y - b.position.y) <= pairingtest::literalTolerance &&
                        std::fabs(a.position.z - b.position.z) <= pairingtest::literalTolerance);
    if (!found) alone.push_back(p);
  }
  return alone;
}

TEST(TransferPartners, AgreeWithThePlainRuleOnAwkwardPositions) {
  const double tol = pairingtest::literalTolerance, inf = std::numeric_limits<double>::infinity();
  const double bases[] = {0.0, 1.0, -3.5, 1e-30, 2.4e8, -2.4e8, 1e12, 1e300, inf, -inf,
                          std::numeric_limits<double>::quiet_NaN()};
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    auto object = twoLayers();
    auto pick = [&] { return bases[random() % std::size(bases)]; };
    for (int i = 0; i < 30; ++i) {
      mesh::Vec3 p{pick(), pick(), pick()};
      object.points.push_back({p, 0, random() % 4 != 0});
      // A background point at, just beyond or just within the tolerance on one axis.
      mesh::Vec3 q = p;
      double* axis = (&q.x) + random() % 3;
      double step[] = {tol, -tol, std::nextafter(tol, 1.0), 0.0, tol / 2};
      *axis += step[random() % std::size(step)];
      object.points.push_back({q, 1, false});
    }
    EXPECT_EQ(pointsWithoutPartner(object), plainRule(object)) << "round " << round;
  }
}

// Cell indexes there are about 10^11 to 10^14, where a signed hash of them overflows.
TEST(TransferPartners, PairPointsFarFromTheOrigin) {
  auto object = twoLayers();
  const mesh::Vec3 far[] = {{3e4, -2e6, 5e7}, {-1e8, 1e8, 2.3e8}, {2.3e8, 0.5, -3e4}};
  for (const mesh::Vec3& p : far) {
    object.points.push_back({p, 0, true});
    object.points.push_back({{p.x, p.y, std::nextafter(p.z, 0.0)}, 1, false});
  }
  object.points.push_back({{3e4, -2e6, 5e7 + 1}, 0, true});
  EXPECT_EQ(pointsWithoutPartner(object), std::vector<std::uint32_t>{6});
  EXPECT_EQ(pointsWithoutPartner(object), plainRule(object));
}

TEST(TransferPartners, CountsOnlySelectedForegroundPoints) {
  auto object = twoLayers();
  object.points.push_back({{0, 0, 0}, 0, true});
  object.points.push_back({{5, 0, 0}, 0, true});
  object.points.push_back({{9, 0, 0}, 0, false});
  object.points.push_back({{0, 0, 0}, 1, true});
  EXPECT_EQ(cli::selectedForegroundCount(object), 2u);
  EXPECT_EQ(pointsWithoutPartner(object), std::vector<std::uint32_t>{1});
}

// Where the old grid's cell numbers overflowed: the sanitizer build stops on that.
TEST(TransferPartners, FarFromTheOriginAPointStillFindsItsPartner) {
  const double t = pairingtest::literalTolerance;
  auto object = twoLayers();
  for (double v : {30001.0, -30001.0, 4e5, -2.5e9, 1e15, -1e15, 3e17}) {
    object.points.push_back({{v, -v, v}, 0, true});
    object.points.push_back({{v, -v, v + (std::fabs(v) < 1e6 ? t : 0.0)}, 1, false});
    object.points.push_back({{v, v, v}, 0, true});  // no partner
  }
  EXPECT_EQ(pointsWithoutPartner(object), plainRule(object));
  EXPECT_EQ(pointsWithoutPartner(object).size(), 7u);
}

// Layer 0 is the foreground, layer 1 has no role, layer 2 is the background;
// their points interleave in the object.
mesh::Object threeLayers() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "fg", std::nullopt, LayerRole::foreground});
  object.layers.push_back({1, 0, {}, "other", std::nullopt, LayerRole::none});
  object.layers.push_back({2, 0, {}, "bg", std::nullopt, LayerRole::background});
  object.points = {
      {{0, 0, 0}, 2, false},     // 0: background
      {{0, 0, 0}, 0, true},      // 1: exact partner 0
      {{0.3, 0, 0}, 0, true},    // 2: near 4 (0.1 away), though 0 is nearer than the tolerance
      {{0.4, 0, 0}, 1, false},   // 3: not in the pairing
      {{0.4, 0, 0}, 2, false},   // 4: background
      {{5, 0, 0}, 0, true},      // 5: none within 0.5; 3 from 6
      {{2, 0, 0}, 2, false},     // 6: background
      {{0.4, 0, 0}, 0, false},   // 7: not selected
      {{0, 0, 0.45}, 0, true},   // 8: near 0, 0.45 away
  };
  return object;
}

TEST(TransferPartners, ReportsNearPartnersInObjectPointNumbers) {
  const mesh::Object object = threeLayers();
  const cli::Pairing report = cli::pairSelectedPoints(object, 0.5);
  EXPECT_EQ(report.tolerance, 0.5);
  EXPECT_EQ(report.selected, 4u);
  EXPECT_EQ(report.exact, 1u);
  ASSERT_EQ(report.near.size(), 2u);
  EXPECT_EQ(report.near[0].point, 2u);
  EXPECT_EQ(report.near[0].partner, 4u);
  EXPECT_NEAR(report.near[0].distance, 0.1, 1e-15);
  EXPECT_EQ(report.near[1], (cli::NearPartner{8, 0, 0.45}));
  EXPECT_EQ(report.withoutPartner, std::vector<std::uint32_t>{5});
  EXPECT_EQ(report.nearestDistances, (cli::DistanceFigures{3, 3}));
  EXPECT_EQ(report.matched(), 3u);
  EXPECT_EQ(cli::selectedForegroundCount(object), 4u);
  EXPECT_EQ(pointsWithoutPartner(object), (std::vector<std::uint32_t>{2, 5, 8}));
}

// One background point at the origin; selected points 1 to 4 away on the
// axes, and one at the origin itself.
TEST(TransferPartners, TellsTheLargestAndMedianDistances) {
  auto object = twoLayers();
  object.points.push_back({{0, 0, 0}, 1, false});
  for (const mesh::Vec3& p : {mesh::Vec3{0, 0, 3}, {1, 0, 0}, {0, 0, 0}, {-4, 0, 0}, {0, 2, 0}})
    object.points.push_back({p, 0, true});
  using Figures = std::optional<cli::DistanceFigures>;
  struct Case {
    std::optional<double> tolerance;
    std::size_t near;
    Figures nearDistances, nearestDistances;
  };
  const Case cases[] = {
      {std::nullopt, 0, std::nullopt, cli::DistanceFigures{4, 2.5}},
      {0.5, 0, std::nullopt, cli::DistanceFigures{4, 2.5}},
      {1.0, 1, cli::DistanceFigures{1, 1}, cli::DistanceFigures{4, 3}},
      {2.5, 2, cli::DistanceFigures{2, 1.5}, cli::DistanceFigures{4, 3.5}},
      {3.0, 3, cli::DistanceFigures{3, 2}, cli::DistanceFigures{4, 4}},
      {4.0, 4, cli::DistanceFigures{4, 2.5}, std::nullopt},
  };
  for (const Case& c : cases) {
    const cli::Pairing report = cli::pairSelectedPoints(object, c.tolerance);
    EXPECT_EQ(report.exact, 1u);
    EXPECT_EQ(report.near.size(), c.near) << c.tolerance.value_or(-1);
    EXPECT_EQ(report.nearDistances, c.nearDistances) << c.tolerance.value_or(-1);
    EXPECT_EQ(report.nearestDistances, c.nearestDistances) << c.tolerance.value_or(-1);
    EXPECT_EQ(report.withoutPartner.size(), 4 - c.near);
  }
}

TEST(TransferPartners, PointsWithNoBackgroundAtAFiniteDistanceAreCountedApart) {
  auto object = twoLayers();
  object.points.push_back({{1, 0, 0}, 1, false});
  object.points.push_back({{std::numeric_limits<double>::quiet_NaN(), 0, 0}, 0, true});
  object.points.push_back({{3, 0, 0}, 0, true});
  const cli::Pairing report = cli::pairSelectedPoints(object, std::nullopt);
  EXPECT_EQ(report.withoutPartner, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(report.unreachable, 1u);
  EXPECT_EQ(report.nearestDistances, (cli::DistanceFigures{2, 2}));
}

TEST(TransferPartners, AToleranceOfZeroReportsAsNone) {
  EXPECT_EQ(cli::pairSelectedPoints(threeLayers(), 0.0), cli::pairSelectedPoints(threeLayers(), std::nullopt));
  std::mt19937 random(3);
  auto object = twoLayers();
  for (int i = 0; i < 200; ++i) {
    const mesh::Vec3 p{double(random() % 50) / 7, double(random() % 50) / 7, 0};
    object.points.push_back({p, std::uint32_t(random() % 2), random() % 3 != 0});
  }
  EXPECT_EQ(cli::pairSelectedPoints(object, 0.0), cli::pairSelectedPoints(object, std::nullopt));
}

TEST(TransferPartners, AToleranceBelowZeroOrNotANumberIsAUsageError) {
  EXPECT_THROW(cli::checkNearTolerance(-0.001), cli::UsageError);
  EXPECT_THROW(cli::checkNearTolerance(std::numeric_limits<double>::quiet_NaN()), cli::UsageError);
  for (double fine : {0.0, 1e-6, 3.0, std::numeric_limits<double>::infinity()})
    EXPECT_NO_THROW(cli::checkNearTolerance(fine)) << fine;
  EXPECT_THROW(cli::pairSelectedPoints(threeLayers(), -1.0), std::invalid_argument);
}

// For the run the near-paired points sit on their partners, where the
// transfer's own rule pairs them; afterwards every point is back in place.
TEST(TransferPartners, NearPairedPointsArePlacedOnTheirPartnersAndPutBack) {
  mesh::Object object = threeLayers();
  const mesh::Object before = object;
  const cli::Pairing report = cli::pairSelectedPoints(object, 0.5);
  cli::placeOnNearPartners(object, report);
  EXPECT_EQ(object.points[2].position, object.points[4].position);
  EXPECT_EQ(object.points[8].position, object.points[0].position);
  EXPECT_EQ(pointsWithoutPartner(object), report.withoutPartner);
  cli::putBack(object, report);
  for (std::size_t p = 0; p < object.points.size(); ++p)
    EXPECT_EQ(object.points[p].position, before.points[p].position) << p;
}

}  // namespace
