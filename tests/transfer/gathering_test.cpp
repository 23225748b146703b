// The reading side of the transfer through the emulated Modeler: counting,
// incidence lists, samples in both host-version forms, the search box, the
// candidate list and the pairing, run by the GatherProbe module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/transfer/literal_references.h"
#include "tests/transfer/probe_report.h"

namespace transfertest {
namespace {

constexpr double tol = literalTolerance;
constexpr double inf = std::numeric_limits<double>::infinity();

// The scan and count operations a run asked for, in order.
std::vector<std::string> scanCalls(const modeler::Modeler& modeler) {
  static const std::set<std::string> scans = {"pointScan", "fastPointScan", "polyScan", "pointCount", "pointPos",
                                              "pointInfo"};
  std::vector<std::string> calls;
  for (const std::string& call : modeler.journal().calls)
    if (scans.contains(call)) calls.push_back(call);
  return calls;
}

// Calls in order, each name followed by how often it comes.
std::vector<std::string> sequence(std::initializer_list<std::pair<const char*, int>> runs) {
  std::vector<std::string> calls;
  for (const auto& [name, times] : runs) calls.insert(calls.end(), std::size_t(times), name);
  return calls;
}

// The samples hold exactly these object points, in this order.
void expectSamplesOf(const std::vector<Sample>& samples, const mesh::Object& object,
                     const std::vector<std::uint32_t>& points, const char* which) {
  ASSERT_EQ(samples.size(), points.size()) << which;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const mesh::Vec3& p = object.points[points[k]].position;
    const double expected[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_TRUE(sameValue(samples[k].position[axis], expected[axis]))
          << which << " sample " << k << " axis " << axis << ": " << samples[k].position[axis] << " for point "
          << points[k] << "'s " << expected[axis];
  }
}

// Foreground: a triangle (f0 f1 f2) and a quad (f0 f2 f3 f1), f1 not selected;
// background: a pentagon over b0 .. b4, b1 far from the selection.
struct TwoLayerScene {
  Scene scene;
  std::uint32_t f0, f1, f2, f3, b0, b1, b2, b3, b4;
  TwoLayerScene() {
    f0 = scene.foreground(0, 0, 0);
    f1 = scene.foreground(1, 0, 0, false);
    f2 = scene.foreground(1, 1, 0);
    f3 = scene.foreground(0.5, 0.5, 2);
    b0 = scene.background(0, 0, 0);
    b1 = scene.background(5, 5, 5);
    b2 = scene.background(1, 1, 0);
    b3 = scene.background(0.5, 0.5, 2 + tol);
    b4 = scene.background(1, 1, 1);
    scene.polygon(true, {f0, f1, f2});
    scene.polygon(true, {f0, f2, f3, f1});
    scene.polygon(false, {b0, b2, b4, b1, b3});
  }
};

TEST(Gathering, UsesTheClassicScansBelowBuild998AndTheFastOnesFromIt) {
  TwoLayerScene fixture;
  struct Case {
    int build;
    std::vector<std::string> calls;
  };
  // Background count, selected count, polygon sizes and incidence (two polygon scans each), selected
  // points, points in the box; pointPos for each point a fast scan delivers.
  const Case cases[] = {
      {997, sequence({{"pointScan", 1}, {"pointCount", 1}, {"polyScan", 4}, {"pointScan", 2}})},
      {998, sequence({{"fastPointScan", 1}, {"pointCount", 1}, {"polyScan", 4}, {"fastPointScan", 1}, {"pointPos", 3},
                      {"fastPointScan", 1}, {"pointPos", 5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    modeler::Modeler modeler(fixture.scene.object);
    modeler.settings().version.build = c.build;
    ProbeReport report = runProbe(modeler, "report match");
    EXPECT_EQ(scanCalls(modeler), c.calls);
    ASSERT_TRUE(report.gathered);
    EXPECT_EQ(report.bgTotal, 5);
    EXPECT_EQ(report.fgCount, 3);
    EXPECT_EQ(report.fgSlots, 7);
    EXPECT_EQ(report.bgSlots, 5);
    EXPECT_EQ(report.fgMaxPolySize, 4) << "the background's pentagon does not count";
    expectSamplesOf(report.fg, fixture.scene.object, {fixture.f0, fixture.f2, fixture.f3}, "fg");
    EXPECT_EQ(report.bgCount, 4);
    expectSamplesOf(report.bg, fixture.scene.object, {fixture.b0, fixture.b2, fixture.b3, fixture.b4}, "bg");
    EXPECT_EQ(report.candidates, 7);
    EXPECT_EQ(report.matches, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(modeler.journal().edits.size(), 1u);
    EXPECT_EQ(modeler.journal().edits[0].doneCode, 4);
  }
}

TEST(Gathering, TakesBackgroundPointsOnTheWidenedBoxFacesAndNoneBeyond) {
  for (int build : {997, 998}) {
    SCOPED_TRACE(build);
    Scene scene;
    scene.foreground(-1, -2, -3);
    scene.foreground(0.5, 0.25, 0.125, false);
    scene.foreground(1, 2, 3);
    const double low[3] = {-1 - tol, -2 - tol, -3 - tol}, high[3] = {1 + tol, 2 + tol, 3 + tol};
    std::vector<std::uint32_t> inside;
    for (int axis = 0; axis < 3; ++axis) {
      for (bool upper : {false, true}) {
        double face = upper ? high[axis] : low[axis];
        double position[3] = {0, 0, 0};
        position[axis] = face;
        inside.push_back(scene.background(position[0], position[1], position[2]));
        position[axis] = std::nextafter(face, upper ? inf : -inf);
        scene.background(position[0], position[1], position[2]);
      }
    }
    modeler::Modeler modeler(scene.object);
    modeler.settings().version.build = build;
    ProbeReport report = runProbe(modeler, "report");
    ASSERT_TRUE(report.gathered);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(report.boxMin[axis], low[axis]) << axis;
      EXPECT_EQ(report.boxMax[axis], high[axis]) << axis;
    }
    EXPECT_EQ(report.bgTotal, 12);
    expectSamplesOf(report.bg, scene.object, inside, "bg");
  }
}

TEST(Gathering, WithoutSelectedPointsSearchesAroundTheOrigin) {
  Scene scene;
  scene.foreground(3, 3, 3, false);
  std::uint32_t atOrigin = scene.background(0, 0, 0);
  std::uint32_t onCorner = scene.background(tol, -tol, tol);
  scene.background(2 * tol, 0, 0);
  modeler::Modeler modeler(scene.object);
  ProbeReport report = runProbe(modeler, "report match");
  ASSERT_TRUE(report.gathered);
  EXPECT_EQ(report.fgCount, 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(report.boxMin[axis], -tol);
    EXPECT_EQ(report.boxMax[axis], tol);
  }
  expectSamplesOf(report.bg, scene.object, {atOrigin, onCorner}, "bg");
  EXPECT_EQ(report.candidates, 2);
  EXPECT_TRUE(report.matches.empty());
  EXPECT_TRUE(report.warnings.empty());
}

TEST(Gathering, StopsWithTheStepsMessageAfterDiscardingTheEdit) {
  struct Case {
    const char* what;
    std::vector<mesh::Vec3> background;
    const char* warning;
  };
  const Case cases[] = {
      {"no background point", {}, "BG Layer is Empty"},
      {"none inside the box", {{0, 0, 1}, {0, 2 * tol, 0}}, "not found matched BG pnts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.foreground(0, 0, 0);
    for (const mesh::Vec3& p : c.background) scene.background(p.x, p.y, p.z);
    modeler::Modeler modeler(scene.object);
    ProbeReport report = runProbe(modeler, "report catalog match");
    EXPECT_FALSE(report.gathered);
    EXPECT_EQ(report.warnings, (std::vector<std::string>{c.warning}));
    EXPECT_TRUE(report.errors.empty());
    ASSERT_EQ(modeler.journal().edits.size(), 1u);
    EXPECT_EQ(modeler.journal().edits[0].doneCode, 4);
    EXPECT_EQ(modeler.heap().outstanding(), 0u);
  }
}

TEST(Gathering, PairsWithTheFirstBackgroundPointWithinToleranceAndSharesIt) {
  Scene scene;
  scene.background(7, 7, 7);
  scene.background(1 + tol, 1 - tol, 1 + tol);
  scene.background(1, 1, 1);
  scene.foreground(1, 1, 1);
  scene.foreground(1, 1, 1);
  scene.foreground(1, 1, 1 - tol);
  modeler::Modeler modeler(scene.object);
  ProbeReport report = runProbe(modeler, "report match");
  ASSERT_EQ(report.bg.size(), 2u) << "the far point stays out";
  // Both points at 1, 1, 1 take the first within tolerance, not the exact one;
  // the third is beyond the first on z and takes the exact one.
  EXPECT_EQ(report.matches, (std::vector<int>{0, 0, 1}));
}

TEST(Gathering, BuildsSortedIncidenceListsWhoseRunsAreTheScansRuns) {
  Scene scene;
  std::vector<std::uint32_t> fg, bg;
  for (int k = 0; k < 6; ++k) fg.push_back(scene.foreground(k, 0, 0));
  for (int k = 0; k < 6; ++k) bg.push_back(scene.background(k, 0, tol));
  std::vector<std::vector<std::uint32_t>> fgPolygons = {
      {fg[0], fg[1], fg[2]}, {fg[2], fg[1], fg[3], fg[0]}, {fg[3], fg[4]}, {}, {fg[0], fg[2], fg[4], fg[3]}};
  std::vector<std::vector<std::uint32_t>> bgPolygons = {{bg[0], bg[1], bg[2], bg[3], bg[4]}, {bg[4], bg[3], bg[0]}};
  for (const auto& corners : fgPolygons) scene.polygon(true, corners);
  for (const auto& corners : bgPolygons) scene.polygon(false, corners);
  modeler::Modeler modeler(scene.object);
  ProbeReport report = runProbe(modeler, "report");
  ASSERT_TRUE(report.gathered);
  ASSERT_EQ(report.fg.size(), 6u);
  ASSERT_EQ(report.bg.size(), 6u);

  struct Side {
    const char* name;
    const std::vector<Incidence>& list;
    int end, slots;
    const std::vector<ReportedRun>& runs;
    const std::vector<Sample>& samples;
    const std::vector<std::vector<std::uint32_t>>& polygons;
    const std::vector<std::uint32_t>& points;
  };
  const Side sides[] = {
      {"foreground", report.fgIncidence, report.fgIncidenceEnd, report.fgSlots, report.fgRuns, report.fg, fgPolygons, fg},
      {"background", report.bgIncidence, report.bgIncidenceEnd, report.bgSlots, report.bgRuns, report.bg, bgPolygons, bg},
  };
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    std::size_t corners = 0;
    for (const auto& polygon : side.polygons) corners += polygon.size();
    EXPECT_EQ(std::size_t(side.slots), corners);
    ASSERT_EQ(side.list.size(), corners);
    EXPECT_EQ(side.end, side.slots) << "the zero entry follows the last corner";
    for (std::size_t k = 1; k < side.list.size(); ++k) EXPECT_LE(side.list[k - 1].point, side.list[k].point) << k;

    // Each polygon identifier stands for one polygon, with exactly its corners.
    std::map<std::uint64_t, std::uint32_t> objectPointOf;
    for (std::size_t k = 0; k < side.samples.size(); ++k) objectPointOf[side.samples[k].id] = side.points[k];
    std::map<std::uint64_t, std::multiset<std::uint32_t>> cornersOf;
    for (const Incidence& entry : side.list) cornersOf[entry.polygon].insert(objectPointOf.at(entry.point));
    std::multiset<std::multiset<std::uint32_t>> expected, actual;
    for (const auto& polygon : side.polygons)
      if (!polygon.empty()) expected.insert(std::multiset<std::uint32_t>(polygon.begin(), polygon.end()));
    for (const auto& [polygon, points] : cornersOf) actual.insert(points);
    EXPECT_EQ(actual, expected);

    std::vector<Incidence> terminated = side.list;
    terminated.push_back({});
    ASSERT_FALSE(side.runs.empty());
    int nonEmpty = 0;
    for (const ReportedRun& run : side.runs) {
      LiteralRun literal = literalRun(terminated.data(), run.point);
      EXPECT_EQ(run.start, literal.start) << std::hex << run.point;
      EXPECT_EQ(run.end, literal.end) << std::hex << run.point;
      nonEmpty += run.end > run.start;
    }
    EXPECT_GT(nonEmpty, 0);
  }
  // fg[5] is on no polygon: its run is empty.
  EXPECT_EQ(report.fgRuns[5].start, 0);
  EXPECT_EQ(report.fgRuns[5].end, 0);
  EXPECT_EQ(report.fgMaxPolySize, 4);
}

TEST(Gathering, ReleasesEverythingAndSaysErrWhenAnyRequestIsRefused) {
  TwoLayerScene fixture;
  fixture.scene.object.addMap(mesh::typeCode("WGHT"), "weight", 1);
  float one = 1;
  fixture.scene.object.maps.back().set(fixture.b0, &one);
  modeler::Modeler modeler(fixture.scene.object);
  ProbeReport complete = runProbe(modeler, "report catalog match");
  ASSERT_TRUE(complete.errors.empty());
  std::size_t requests = modeler.heap().requests();
  ASSERT_GE(requests, 11u) << "incidence, samples, candidates, six catalog arrays, grid";
  for (std::size_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(k);
    modeler.heap().failRequest(k);
    ProbeReport report = runProbe(modeler, "report catalog match");
    EXPECT_EQ(report.errors, (std::vector<std::string>{"err"}));
    EXPECT_EQ(modeler.heap().outstanding(), 0u);
    ASSERT_EQ(modeler.journal().edits.size(), 1u);
    EXPECT_EQ(modeler.journal().edits[0].doneCode, 4);
  }
  modeler.heap().failRequest(0);
}

// Random meshes through the host: the samples are the object's points in scan
// order, the box and its contents are as the plain comparisons make them, and
// the pairing is the plain loop's, non-finite coordinates included.
TEST(Gathering, AgreesWithPlainComparisonsOnRandomMeshes) {
  std::mt19937_64 random(5);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e-300, 0.0, -0.0};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Scene scene;
    std::vector<mesh::Vec3> places;
    for (int p = 0; p < 30; ++p) places.push_back({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
    auto coordinate = [&](double base) {
      switch (random() % 10) {
        case 0: return specials[random() % std::size(specials)];
        case 1: return base + (random() % 2 ? tol : -tol);
        case 2: return std::nextafter(base + tol, inf);
        case 3: return base + uniform(-3 * tol, 3 * tol);
        default: return base;
      }
    };
    auto point = [&](bool rare) {
      const mesh::Vec3& at = places[random() % places.size()];
      if (!rare) return at;
      return mesh::Vec3{coordinate(at.x), coordinate(at.y), coordinate(at.z)};
    };
    std::vector<std::uint32_t> selected, background;
    for (int k = 0; k < 300; ++k) {
      bool isSelected = random() % 4 != 0;
      mesh::Vec3 p = point(random() % 3 == 0);
      std::uint32_t index = scene.foreground(p.x, p.y, p.z, isSelected);
      if (isSelected) selected.push_back(index);
    }
    for (int k = 0; k < 400; ++k) {
      mesh::Vec3 p = random() % 5 == 0 ? mesh::Vec3{uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)}
                                          : point(random() % 2 == 0);
      background.push_back(scene.background(p.x, p.y, p.z));
    }
    for (bool unboxed : {false, true}) {
      SCOPED_TRACE(unboxed ? "every background point" : "the box");
      modeler::Modeler modeler(scene.object);
      modeler.settings().version.build = round % 2 ? 997 : 998;
      ProbeReport report = runProbe(modeler, unboxed ? "report match unboxed" : "report match");
      ASSERT_TRUE(report.gathered);
      expectSamplesOf(report.fg, scene.object, selected, "fg");
      std::vector<std::uint32_t> expectedBackground;
      for (std::uint32_t b : background) {
        const mesh::Vec3& p = scene.object.points[b].position;
        const double position[3] = {p.x, p.y, p.z};
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis)
          inside = inside && report.boxMin[axis] <= position[axis] && position[axis] <= report.boxMax[axis];
        if (unboxed || inside) expectedBackground.push_back(b);
      }
      expectSamplesOf(report.bg, scene.object, expectedBackground, "bg");
      struct Position {
        double x, y, z;
      };
      std::vector<Position> bg;
      for (const Sample& s : report.bg) bg.push_back({s.position[0], s.position[1], s.position[2]});
      ASSERT_EQ(report.matches.size(), report.fg.size());
      int matched = 0;
      for (std::size_t i = 0; i < report.fg.size(); ++i) {
        Position f = {report.fg[i].position[0], report.fg[i].position[1], report.fg[i].position[2]};
        int expected = literalPartner(f, bg.data(), int32_t(bg.size()));
        ASSERT_EQ(report.matches[i], expected) << "foreground sample " << i;
        matched += expected >= 0;
      }
      EXPECT_GT(matched, 100);
      EXPECT_LT(matched, int(report.fg.size()));
    }
  }
}

// The box ignores a coordinate that is not a number, wherever it comes.
TEST(Gathering, BoxesTheNumbersWhenASelectedPointIsNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Scene scene;
  scene.foreground(nan, 1, 1);
  scene.foreground(2, nan, 2);
  scene.foreground(3, 3, 3);
  std::uint32_t inside = scene.background(2.5, 2, 2);
  scene.background(nan, 2, 2);
  modeler::Modeler modeler(scene.object);
  ProbeReport report = runProbe(modeler, "report match");
  ASSERT_TRUE(report.gathered);
  EXPECT_EQ(report.boxMin[0], 2 - tol);
  EXPECT_EQ(report.boxMax[0], 3 + tol);
  EXPECT_EQ(report.boxMin[1], 1 - tol);
  EXPECT_EQ(report.boxMax[2], 3 + tol);
  expectSamplesOf(report.bg, scene.object, {inside}, "bg");
  EXPECT_EQ(report.matches, (std::vector<int>{-1, -1, -1}));
}

}  // namespace
}  // namespace transfertest
