// The per-polygon UV copy against its literal form on small random objects:
// for every matched point in scan order and every polygon around it in scan
// order, the first background polygon around the partner whose every corner
// lies near one of its corners gives the value, read from the object as it
// was when the edit began.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/transfer/literal_references.h"
#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Modeler;
using mesh::typeCode;

const TypeCode uvType = typeCode("TXUV");
const std::string uvName = "UV";

// One write as the journal records it.
struct UvWrite {
  std::uint32_t point;
  std::optional<std::uint32_t> polygon;
  Values values;  // empty for a removal
  friend bool operator==(const UvWrite&, const UvWrite&) = default;
};

std::string describe(const std::vector<UvWrite>& writes) {
  std::string text;
  for (const UvWrite& write : writes) {
    text += "\n  point " + std::to_string(write.point);
    if (write.polygon) text += " polygon " + std::to_string(*write.polygon);
    if (write.values.empty()) text += " removed";
    for (float value : write.values) text += " " + std::to_string(value);
  }
  return text.empty() ? " none" : text;
}

bool near(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= literalTolerance && std::fabs(a.y - b.y) <= literalTolerance &&
         std::fabs(a.z - b.z) <= literalTolerance;
}

// The polygons of one layer that have point as a corner, in scan order, once per corner naming it.
std::vector<std::uint32_t> polygonsAround(const Object& object, std::uint32_t point, std::uint32_t layer) {
  std::vector<std::uint32_t> around;
  for (std::uint32_t q = 0; q < object.polygons.size(); ++q) {
    if (object.polygons.layer(q) != layer) continue;
    for (std::uint32_t corner : object.polygons.corners(q))
      if (corner == point) around.push_back(q);
  }
  return around;
}

// Q pairs with P: the same corner count, and each of Q's corners near one of P's.
bool literalPairs(const Object& object, std::uint32_t p, std::uint32_t q) {
  const auto pCorners = object.polygons.corners(p), qCorners = object.polygons.corners(q);
  if (pCorners.size() != qCorners.size()) return false;
  for (std::uint32_t qc : qCorners) {
    bool found = false;
    for (std::uint32_t pc : pCorners) found = found || near(object.points[qc].position, object.points[pc].position);
    if (!found) return false;
  }
  return true;
}

// Every write the copy makes, in order, from the object before the run.
std::vector<UvWrite> literalUvCopy(const Object& object) {
  std::vector<UvWrite> writes;
  std::vector<Vec3> background;
  std::vector<std::uint32_t> backgroundIndex;
  for (std::uint32_t j = 0; j < object.points.size(); ++j)
    if (object.points[j].layer == 1) {
      background.push_back(object.points[j].position);
      backgroundIndex.push_back(j);
    }
  for (std::uint32_t f = 0; f < object.points.size(); ++f) {
    if (object.points[f].layer != 0 || !object.points[f].selected) continue;
    const int32_t found = literalPartner(object.points[f].position, background.data(), int32_t(background.size()));
    if (found < 0) continue;
    const std::uint32_t m = backgroundIndex[std::size_t(found)];
    const std::vector<std::uint32_t> partnerPolygons = polygonsAround(object, m, 1);
    for (std::uint32_t p : polygonsAround(object, f, 0)) {
      for (std::uint32_t q : partnerPolygons) {
        if (!literalPairs(object, p, q)) continue;
        std::optional<Values> source = polygonValue(object, uvType, uvName, m, q);
        if (!source) source = pointValue(object, uvType, uvName, m);
        const Values written = source.value_or(Values{});
        if (polygonValue(object, uvType, uvName, f, p))
          writes.push_back({f, p, written});
        else if (pointValue(object, uvType, uvName, f))
          writes.push_back({f, std::nullopt, written});
        break;
      }
    }
  }
  return writes;
}

// Points on a small lattice, the background's often a tolerance or so off;
// polygons of three or four corners, some of the background's over the
// same sites as a foreground polygon's, in another corner order.
Object randomObject(std::mt19937_64& random) {
  Scene scene;
  const double offsets[] = {0, 0, 0, literalTolerance, -literalTolerance, 1.5 * literalTolerance, 2 * literalTolerance};
  auto site = [&] { return Vec3{double(random() % 3), double(random() % 3), 0}; };
  const int fgCount = 3 + int(random() % 6);
  std::vector<std::uint32_t> fg, bg;
  for (int k = 0; k < fgCount; ++k) fg.push_back(scene.fg(site(), random() % 10 < 8));
  // Mostly one background point over each foreground point's site, now and
  // then two (the first scanned is the partner), and a few elsewhere.
  std::vector<Vec3> bgSites;
  for (std::uint32_t f : fg)
    for (int copies = random() % 10 < 8 ? 1 + int(random() % 4 == 0) : 0; copies > 0; --copies)
      bgSites.push_back(scene.object.points[f].position);
  for (int k = int(random() % 3); k > 0; --k) bgSites.push_back(site());
  std::shuffle(bgSites.begin(), bgSites.end(), random);
  for (Vec3 at : bgSites) {
    at.x += offsets[random() % std::size(offsets)];
    bg.push_back(scene.bg(at));
  }
  if (bg.size() < 3) bg.push_back(scene.bg(site()));
  // Distinct corners of one layer, three or four of them.
  auto corners = [&](const std::vector<std::uint32_t>& from) {
    std::vector<std::uint32_t> chosen = from;
    std::shuffle(chosen.begin(), chosen.end(), random);
    chosen.resize(std::min<std::size_t>(chosen.size(), 3 + random() % 2));
    return chosen;
  };
  std::vector<std::vector<std::uint32_t>> fgPolygons;
  for (int k = 0, n = 1 + int(random() % 5); k < n; ++k) fgPolygons.push_back(corners(fg));
  for (const auto& polygon : fgPolygons) scene.fgPolygon(polygon);
  for (int k = 0, n = 1 + int(random() % 7); k < n; ++k) {
    std::vector<std::uint32_t> polygon = corners(bg);
    if (random() % 4 != 0) {
      // Over a foreground polygon: each corner a background point near its site, when there is one.
      polygon.clear();
      for (std::uint32_t corner : fgPolygons[random() % fgPolygons.size()]) {
        std::vector<std::uint32_t> sites;
        for (std::uint32_t b : bg)
          if (std::fabs(scene.object.points[b].position.x - scene.object.points[corner].position.x) < 0.5 &&
              scene.object.points[b].position.y == scene.object.points[corner].position.y)
            sites.push_back(b);
        if (!sites.empty()) polygon.push_back(sites[random() % sites.size()]);
      }
      std::rotate(polygon.begin(), polygon.begin() + std::ptrdiff_t(random() % std::max<std::size_t>(polygon.size(), 1)),
                  polygon.end());
      if (random() % 2 == 0) std::reverse(polygon.begin(), polygon.end());
      if (polygon.size() < 3) continue;
    }
    scene.bgPolygon(polygon);
  }
  mesh::VertexMap& uv = scene.map(uvType, uvName);
  auto value = [&] {
    return std::vector<float>{float(random() % 64) / 64, float(random() % 64) / 64};
  };
  for (std::uint32_t p = 0; p < scene.object.points.size(); ++p)
    if (random() % 10 < 6) uv.set(p, value().data());
  for (std::uint32_t q = 0; q < scene.object.polygons.size(); ++q)
    for (std::uint32_t corner : scene.object.polygons.corners(q))
      if (random() % 10 < 4) uv.setOnPolygon(corner, q, value().data());
  // The catalog offers the map once a selected point holds a value in it.
  for (std::uint32_t f : fg)
    if (scene.object.points[f].selected) {
      uv.set(f, value().data());
      break;
    }
  return scene.object;
}

// A fan of triangles around one centre in each layer: the background's the
// same sites, some a tolerance off, in another order and now and then wound
// the other way, with triangles around the centre that pair with nothing and
// a quad among them; values on the centre's every polygon in both layers.
Object fanObject(std::mt19937_64& random, int triangles) {
  Scene scene;
  const double offsets[] = {0, 0, literalTolerance, -literalTolerance, 2 * literalTolerance};
  auto ring = [&](int k) {
    const double angle = 6.283185307179586 * k / triangles;
    return Vec3{std::cos(angle), std::sin(angle), 0};
  };
  const std::uint32_t fgCentre = scene.fg(Vec3{0, 0, 0});
  std::vector<std::uint32_t> fgRing, bgRing;
  for (int k = 0; k < triangles; ++k) fgRing.push_back(scene.fg(ring(k), random() % 10 < 9));
  const std::uint32_t bgCentre = scene.bg(Vec3{offsets[random() % std::size(offsets)], 0, 0});
  for (int k = 0; k < triangles; ++k) {
    Vec3 at = ring(k);
    at.y += offsets[random() % std::size(offsets)];
    bgRing.push_back(scene.bg(at));
  }
  const std::uint32_t stray = scene.bg(Vec3{0.5, 0.5, 1});
  for (int k = 0; k < triangles; ++k) scene.fgPolygon({fgCentre, fgRing[k], fgRing[(k + 1) % triangles]});
  std::vector<std::vector<std::uint32_t>> bgPolygons;
  for (int k = 0; k < triangles; ++k) {
    std::vector<std::uint32_t> corners = {bgCentre, bgRing[k], bgRing[(k + 1) % triangles]};
    std::rotate(corners.begin(), corners.begin() + std::ptrdiff_t(random() % 3), corners.end());
    if (random() % 3 == 0) std::reverse(corners.begin(), corners.end());
    bgPolygons.push_back(corners);
    if (random() % 8 == 0) bgPolygons.push_back({bgCentre, bgRing[k], stray});
  }
  bgPolygons.push_back({bgCentre, bgRing[0], bgRing[1], bgRing[2]});
  std::shuffle(bgPolygons.begin(), bgPolygons.end(), random);
  for (const auto& polygon : bgPolygons) scene.bgPolygon(polygon);
  mesh::VertexMap& uv = scene.map(uvType, uvName);
  auto value = [&] { return std::vector<float>{float(random() % 64) / 64, float(random() % 64) / 64}; };
  for (std::uint32_t p = 0; p < scene.object.points.size(); ++p)
    if (random() % 10 < 7) uv.set(p, value().data());
  for (std::uint32_t q = 0; q < scene.object.polygons.size(); ++q)
    for (std::uint32_t corner : scene.object.polygons.corners(q))
      if (corner == fgCentre || corner == bgCentre || random() % 10 < 2) uv.setOnPolygon(corner, q, value().data());
  uv.set(fgCentre, value().data());  // the catalog offers the map
  return scene.object;
}

struct HostBuild {
  const char* name;
  int build;
};

void PrintTo(const HostBuild& param, std::ostream* out) { *out << param.name; }

class UvCopyReference : public ::testing::TestWithParam<HostBuild> {};

// Runs the copy on object and checks its writes, in order, and what the
// object holds afterwards against the literal copy. True when it wrote.
bool expectLiteralWrites(const Object& object, int build) {
  const std::vector<UvWrite> expected = literalUvCopy(object);
  Modeler modeler(object);
  modeler.settings().version.build = build;
  EXPECT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  std::vector<UvWrite> written;
  for (const modeler::ValueWrite& write : modeler.journal().writes)
    written.push_back({write.point, write.polygon, write.values});
  EXPECT_EQ(describe(written), describe(expected));

  // What the object holds afterwards: the writes in order, the last of a value deciding.
  Object after = object;
  mesh::VertexMap& uv = *after.findMap(uvType, uvName);
  for (const UvWrite& write : expected) {
    if (write.polygon && write.values.empty()) uv.removeOnPolygon(write.point, *write.polygon);
    else if (write.polygon) uv.setOnPolygon(write.point, *write.polygon, write.values.data());
    else if (write.values.empty()) uv.remove(write.point);
    else uv.set(write.point, write.values.data());
  }
  for (std::uint32_t p = 0; p < object.points.size(); ++p) {
    EXPECT_EQ(pointValue(modeler.object(), uvType, uvName, p), pointValue(after, uvType, uvName, p)) << "point " << p;
    for (std::uint32_t q = 0; q < object.polygons.size(); ++q)
      EXPECT_EQ(polygonValue(modeler.object(), uvType, uvName, p, q), polygonValue(after, uvType, uvName, p, q))
          << "point " << p << " polygon " << q;
  }
  return !expected.empty();
}

TEST_P(UvCopyReference, WritesWhatTheLiteralCopyWritesOnRandomObjects) {
  std::mt19937_64 random(0xc0b1e5 + std::uint64_t(GetParam().build));
  int objectsWithWrites = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("object " + std::to_string(round));
    objectsWithWrites += expectLiteralWrites(randomObject(random), GetParam().build);
    if (HasFailure()) return;
  }
  // The objects are not all trivial: a good share of them pair polygons and write.
  EXPECT_GT(objectsWithWrites, 60);
}

// Many polygons around one point: the background's far more than the
// pairing scans whole, so that it looks among them by where their corners lie.
TEST_P(UvCopyReference, WritesWhatTheLiteralCopyWritesAroundPointsOfManyPolygons) {
  std::mt19937_64 random(0xfa5 + std::uint64_t(GetParam().build));
  int fansWithWrites = 0;
  for (int round = 0; round < 12; ++round) {
    const int triangles = 20 + int(random() % 140);
    SCOPED_TRACE("fan " + std::to_string(round) + " of " + std::to_string(triangles) + " triangles");
    fansWithWrites += expectLiteralWrites(fanObject(random, triangles), GetParam().build);
    if (HasFailure()) return;
  }
  // Only a background centre too far off its foreground one leaves a fan unpaired.
  EXPECT_GE(fansWithWrites, 8);
}

// The pairing's reads grow with the polygons around the point, not with their square.
TEST(UvCopyWork, HostReadsAroundAFanGrowLinearly) {
  auto reads = [](int triangles) {
    std::mt19937_64 random(7);
    Modeler modeler(fanObject(random, triangles));
    modeler.settings().timeCalls = true;
    EXPECT_EQ(runTransfer(modeler, chooseEverything()), 0);
    expectCleanEnd(modeler);
    const modeler::CallTimes& times = modeler.journal().callTimes.value();
    return times.byCall[std::size_t(modeler::HostCall::polyInfo)].calls +
           times.byCall[std::size_t(modeler::HostCall::pointInfo)].calls;
  };
  const std::uint64_t small = reads(400), large = reads(1600);
  // A scan of the partner's whole run per polygon reads about 400 times each triangle at the larger size.
  EXPECT_LT(large, 1600u * 24) << small;
  EXPECT_LT(large, small * 5);
}

// A grid of quads in each layer at the same places, with values on every
// polygon at every corner; duplicate puts a second background point at the
// place of the first.
Object quadGrid(bool duplicate) {
  Scene scene;
  constexpr std::uint32_t side = 5;
  std::vector<std::uint32_t> fg, bg;
  for (std::uint32_t k = 0; k < side * side; ++k) fg.push_back(scene.fg(Vec3{double(k % side), double(k / side), 0}));
  for (std::uint32_t k = 0; k < side * side; ++k) bg.push_back(scene.bg(Vec3{double(k % side), double(k / side), 0}));
  if (duplicate) scene.bg(Vec3{0, 0, 0});
  mesh::VertexMap& uv = scene.map(uvType, uvName);
  for (const auto* layer : {&fg, &bg})
    for (std::uint32_t row = 0; row + 1 < side; ++row)
      for (std::uint32_t column = 0; column + 1 < side; ++column) {
        const std::uint32_t a = row * side + column;
        const std::vector<std::uint32_t> corners = {(*layer)[a], (*layer)[a + 1], (*layer)[a + side + 1], (*layer)[a + side]};
        const std::uint32_t polygon = layer == &fg ? scene.fgPolygon(corners) : scene.bgPolygon(corners);
        for (std::uint32_t corner : corners) {
          const float value[2] = {float(corner) / 64, float(polygon) / 64};
          uv.setOnPolygon(corner, polygon, value);
          uv.set(corner, value);
        }
      }
  return scene.object;
}

// Where every partner is the only background point at its place, the
// pairing tells corners apart by identifier alone and reads no position;
// one background point doubled brings the reads back around it.
TEST(UvCopyWork, ReadsNoPositionWhereEveryPartnerIsAlone) {
  for (bool duplicate : {false, true}) {
    SCOPED_TRACE(duplicate ? "a doubled point" : "every point alone");
    const Object object = quadGrid(duplicate);
    EXPECT_TRUE(expectLiteralWrites(object, 998));
    Modeler modeler(object);
    modeler.settings().timeCalls = true;
    EXPECT_EQ(runTransfer(modeler, chooseEverything()), 0);
    const std::uint64_t reads = modeler.journal().callTimes.value().byCall[std::size_t(modeler::HostCall::pointInfo)].calls;
    if (duplicate) EXPECT_GT(reads, 0u);
    else EXPECT_EQ(reads, 0u);
  }
}

// The index of a long run and the paired polygons come once the first map
// is selected: refusing any request still ends the run with "err" and
// nothing changed or held.
TEST(UvCopyWork, EveryRefusedRequestAroundAFanEndsWithErr) {
  std::mt19937_64 random(11);
  const Object fan = fanObject(random, 48);
  Modeler complete(fan);
  ASSERT_EQ(runTransfer(complete, chooseEverything()), 0);
  ASSERT_EQ(doneCodes(complete.journal()), (std::vector<int>{4, 0}));
  const std::size_t requests = complete.heap().requests();
  for (std::size_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE("refused request " + std::to_string(k) + " of " + std::to_string(requests));
    Modeler modeler(fan);
    modeler.heap().failRequest(k);
    EXPECT_EQ(runTransfer(modeler, chooseEverything()), 0);
    ASSERT_EQ(modeler.journal().messages.size(), 1u);
    EXPECT_EQ(modeler.journal().messages[0].text, "err");
    for (int code : doneCodes(modeler.journal())) EXPECT_EQ(code, 4);
    EXPECT_TRUE(modeler.journal().changes.empty());
    expectCleanEnd(modeler);
  }
}

INSTANTIATE_TEST_SUITE_P(Brackwen, UvCopyReference, ::testing::Values(HostBuild{"classic", 997}, HostBuild{"fast", 998}),
                         [](const ::testing::TestParamInfo<HostBuild>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace transfer_test
