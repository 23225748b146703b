// Exact partners against the all-pairs rule: the first background point in
// scan order within 2^-23 on every axis, bounds included, for any doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/coincident_points.h"
#include "geometry/position.h"
#include "tests/cli/pairing_references.h"

namespace {

using geometry::Position;
using pairingtest::literalFirstPartner;

constexpr double t = pairingtest::literalTolerance;
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<std::uint32_t> literalPartners(const pairingtest::Mesh& mesh) {
  std::vector<std::uint32_t> partners;
  for (const Position& p : mesh.foreground) partners.push_back(literalFirstPartner(p, mesh.background));
  return partners;
}

TEST(ExactPartners, AgreeWithTheAllPairsRuleOnAwkwardMeshes) {
  std::mt19937_64 random(11);
  std::size_t paired = 0;
  for (int round = 0; round < 60; ++round) {
    const pairingtest::Mesh mesh = pairingtest::awkwardMesh(random, 50 + round * 5);
    const std::vector<std::uint32_t> expected = literalPartners(mesh);
    ASSERT_EQ(geometry::firstCoincident(mesh.foreground, mesh.background), expected) << "round " << round;
    for (std::uint32_t partner : expected) paired += partner != geometry::noPoint;
  }
  EXPECT_GT(paired, 1000u) << "the meshes pair often enough to test the pairing";
}

// Enough points that the look-ups split between threads: the same partners
// on any number of them as on one, which the test above holds to the rule.
TEST(ExactPartners, AreTheSameOnAnyNumberOfThreads) {
  std::mt19937_64 random(12);
  pairingtest::Mesh mesh;
  for (int i = 0; i < 70'000; ++i) {
    const Position p{double(random() % 300), double(random() % 300), double(random() % 3)};
    mesh.foreground.push_back(p);
    if (random() % 4 != 0) mesh.background.push_back({p.x + t * double(random() % 3) / 2, p.y, p.z});
  }
  std::shuffle(mesh.background.begin(), mesh.background.end(), random);
  const std::vector<std::uint32_t> one = geometry::firstCoincident(mesh.foreground, mesh.background, 1);
  EXPECT_GT(std::count(one.begin(), one.end(), geometry::noPoint), 0);
  for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(geometry::firstCoincident(mesh.foreground, mesh.background, threads), one) << threads;
}

// Every background point below lies within the tolerance of the origin but
// the first; the partner is the next in scan order, whatever the distance.
TEST(ExactPartners, TakeTheFirstInScanOrder) {
  const std::vector<Position> background = {{2 * t, 0, 0}, {t, t, -t}, {0, 0, 0}, {-0.0, t / 2, 0}};
  const std::vector<Position> foreground = {{0, 0, 0}, {-0.0, -0.0, -0.0}};
  EXPECT_EQ(geometry::firstCoincident(foreground, background), (std::vector<std::uint32_t>{1, 1}));
}

// At the tolerance on one axis is a partner; one double further is not. The
// bases lie on both sides of the cells' borders and past a plain cell
// number's range, where the transfer's fuzzer found the old grid overflowing.
TEST(ExactPartners, AtTheToleranceOnEachAxisAndNotOneDoubleFurther) {
  const double bases[] = {0.0, 1.0, 0.5 / 262144, -7.25, 30001.0, -30001.0, 123456.5, -4e5};
  for (double base : bases)
    for (int axis = 0; axis < 3; ++axis)
      for (double sign : {1.0, -1.0}) {
        const Position a{base, base, base};
        Position at = a, beyond = a;
        double* atAxis = axis == 0 ? &at.x : axis == 1 ? &at.y : &at.z;
        double* beyondAxis = axis == 0 ? &beyond.x : axis == 1 ? &beyond.y : &beyond.z;
        *atAxis += sign * t;
        ASSERT_EQ(std::fabs(*atAxis - base), t) << "the step is exact at " << base;
        *beyondAxis = std::nextafter(*atAxis, sign * inf);
        const std::vector<Position> background = {beyond, at};
        EXPECT_EQ(geometry::firstCoincident(std::vector<Position>{a}, background), std::vector<std::uint32_t>{1})
            << "base " << base << " axis " << axis << " sign " << sign;
      }
}

// Past 2^40 the doubles are further apart than the tolerance: a partner is
// the same value, the next double is none. No cell number overflows on the way.
TEST(ExactPartners, FarOutOnlyTheSameValueIsAPartner) {
  const double values[] = {1099511627776.0, -1099511627776.0, 1e15, -1e15, 4.5e15, 1e18, -1e300, DBL_MAX, -DBL_MAX};
  for (double v : values) {
    const Position a{v, 1, -v};
    const std::vector<Position> background = {{std::nextafter(v, inf), 1, -v}, {std::nextafter(v, -inf), 1, -v},
                                              {v, 1 + t, -v}};
    EXPECT_EQ(geometry::firstCoincident(std::vector<Position>{a}, background), std::vector<std::uint32_t>{2}) << v;
  }
}

TEST(ExactPartners, NothingThatIsNotFiniteIsAPartner) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Position> odd = {{inf, 0, 0}, {0, -inf, 0}, {0, 0, nan}, {nan, nan, nan}, {DBL_MAX, -DBL_MAX, 0}};
  const std::vector<Position> background = odd;
  EXPECT_EQ(geometry::firstCoincident(odd, background),
            (std::vector<std::uint32_t>{geometry::noPoint, geometry::noPoint, geometry::noPoint, geometry::noPoint, 4}));
  EXPECT_EQ(geometry::firstCoincident(odd, std::vector<Position>{}), std::vector<std::uint32_t>(odd.size(), geometry::noPoint));
}

}  // namespace
