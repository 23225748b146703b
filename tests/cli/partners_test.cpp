// The transfer report's partner count against the plain rule: a partner lies
// within 2^-23 of the point on every axis, bounds included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "cli/partners.h"

namespace {

using modeler::LayerRole;

modeler::Object twoLayers() {
  modeler::Object object;
  object.layers.push_back({0, 0, {}, "fg", std::nullopt, LayerRole::foreground});
  object.layers.push_back({1, 0, {}, "bg", std::nullopt, LayerRole::background});
  return object;
}

std::vector<std::uint32_t> plainRule(const modeler::Object& object) {
  std::vector<std::uint32_t> alone;
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    const auto& a = object.points[p];
    if (!a.selected || a.layer != 0) continue;
    bool found = false;
    for (const auto& b : object.points)
      found = found || (b.layer == 1 && std::fabs(a.position.x - b.position.x) <= cli::partnerTolerance &&
                        std::fabs(a.position.y - b.position.y) <= cli::partnerTolerance &&
                        std::fabs(a.position.z - b.position.z) <= cli::partnerTolerance);
    if (!found) alone.push_back(p);
  }
  return alone;
}

TEST(TransferPartners, AgreeWithThePlainRuleOnAwkwardPositions) {
  const double tol = cli::partnerTolerance, inf = std::numeric_limits<double>::infinity();
  const double bases[] = {0.0, 1.0, -3.5, 1e-30, 2.4e8, -2.4e8, 1e12, 1e300, inf, -inf,
                          std::numeric_limits<double>::quiet_NaN()};
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    auto object = twoLayers();
    auto pick = [&] { return bases[random() % std::size(bases)]; };
    for (int i = 0; i < 30; ++i) {
      modeler::Vec3 p{pick(), pick(), pick()};
      object.points.push_back({p, 0, random() % 4 != 0});
      // A background point at, just beyond or just within the tolerance on one axis.
      modeler::Vec3 q = p;
      double* axis = (&q.x) + random() % 3;
      double step[] = {tol, -tol, std::nextafter(tol, 1.0), 0.0, tol / 2};
      *axis += step[random() % std::size(step)];
      object.points.push_back({q, 1, false});
    }
    EXPECT_EQ(cli::pointsWithoutPartner(object), plainRule(object)) << "round " << round;
  }
}

// Cell indexes there are about 10^11 to 10^14, where a signed hash of them overflows.
TEST(TransferPartners, PairPointsFarFromTheOrigin) {
  auto object = twoLayers();
  const modeler::Vec3 far[] = {{3e4, -2e6, 5e7}, {-1e8, 1e8, 2.3e8}, {2.3e8, 0.5, -3e4}};
  for (const modeler::Vec3& p : far) {
    object.points.push_back({p, 0, true});
    object.points.push_back({{p.x, p.y, std::nextafter(p.z, 0.0)}, 1, false});
  }
  object.points.push_back({{3e4, -2e6, 5e7 + 1}, 0, true});
  EXPECT_EQ(cli::pointsWithoutPartner(object), std::vector<std::uint32_t>{6});
  EXPECT_EQ(cli::pointsWithoutPartner(object), plainRule(object));
}

TEST(TransferPartners, CountsOnlySelectedForegroundPoints) {
  auto object = twoLayers();
  object.points.push_back({{0, 0, 0}, 0, true});
  object.points.push_back({{5, 0, 0}, 0, true});
  object.points.push_back({{9, 0, 0}, 0, false});
  object.points.push_back({{0, 0, 0}, 1, true});
  EXPECT_EQ(cli::selectedForegroundCount(object), 2u);
  EXPECT_EQ(cli::pointsWithoutPartner(object), std::vector<std::uint32_t>{1});
}

}  // namespace
