// brackwen transfer --tolerance D: selected points without a partner at their
// place pair with their nearest background point within D, for the run only.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::mapValue;
using clitest::Outcome;
using mesh::typeCode;

// Runs the transfer command on small objects built in memory and checks its exit status, its text
// or JSON report and the object file it writes. The fixture's transfer() adds the choice of maps,
// so a test passes only the options it is about. Offsets of one known length from jittered() let a
// tolerance sit just above or below them and let the reported distances be foretold. Two tests
// clear the shared path out() between runs, so that no earlier file is read as the new one.
enum Exit { success = 0, stopped = 1, usage = 2 };

constexpr double jitter = 1.0 / 8192;  // 2^-13, which moves coordinates of 0 to 2 to floats exactly

// Every point moved by the jitter, each in another direction.
std::vector<mesh::Vec3> jittered(double by) {
  // Each offset has length by along a single axis, so the largest and the median distance both
  // come to by.
  return {{by, 0, 0}, {0, by, 0}, {0, 0, by}, {-by, 0, 0}, {0, -by, 0}, {0, 0, -by}};
}

// Makes one layer of loose points without polygons. They keep the order of the list, which the tie
// test uses to decide which source point is scanned first.
mesh::Object pointsWithWeights(const std::vector<std::pair<mesh::Vec3, float>>& points) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Points", std::nullopt});
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "W", 1);
  for (const auto& [at, value] : points) {
    // The size before push_back is the index the new point is about to get; set after the push,
    // the weight would land one index too far.
    weight.set(std::uint32_t(object.points.size()), &value);
    object.points.push_back({at, 0, false});
  }
  return object;
}

class Tolerance : public clitest::Workspace {
 protected:
  // The list is taken by value, so the words put in front do not reach the caller. Target comes
  // before source, and as both have the same type a swap would still compile.
  Outcome transfer(const mesh::Object& target, const mesh::Object& source, std::vector<std::string> more) {
    more.insert(more.begin(), {"--choose", "all"});
    return transferFrom(target, source, more);
  }
  std::string out() const { return path("out.lwo").string(); }
};

TEST_F(Tolerance, PairsAJitteredCopyInFullJustAboveTheJitterAndNotAtAllJustBelow) {
  std::vector<mesh::Vec3> oneAstray = jittered(jitter);
  oneAstray[5] = {0, 0, 1};
  struct Case {
    const char* name;
    std::vector<mesh::Vec3> offsets;
    const char* tolerance;
    int status;
    int near;
    // Indices expected to stay without a partner. They give the unmatched count, whether the set
    // Lost exists, and which points have no Arm weight.
    std::vector<std::uint32_t> lost;
  };
  // The jitter is 0.0001220703125, so 1.23e-4 takes it in and 1.22e-4 falls short by about 7e-8. A
  // run that pairs nothing ends as stopped; one that pairs five of six is a success.
  const Case cases[] = {
      {"just above", jittered(jitter), "1.23e-4", success, 6, {}},
      {"just below", jittered(jitter), "1.22e-4", stopped, 0, {0, 1, 2, 3, 4, 5}},
      {"one point astray", oneAstray, "1.23e-4", success, 5, {5}},
  };
  const mesh::Object old = clitest::oldQuads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is read below even for the case that ends as stopped, so one left by the case
    // before must not stand in for it.
    std::filesystem::remove(out());
    Outcome run = transfer(clitest::quadPair("New", c.offsets), old,
                           {"--tolerance", c.tolerance, "--unmatched-set", "Lost", "-o", out(), "--report", "json"});
    ASSERT_EQ(run.status, c.status) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exact"], 0);
    EXPECT_EQ(report["near"], c.near);
    EXPECT_EQ(report["unmatched"], c.lost.size());
    if (c.near > 0) {
      // Equality without a margin works because the jitter is a power of two. Only paired points
      // count: point 5, a whole unit astray, does not raise the largest distance.
      EXPECT_EQ(report["nearDistance"]["largest"], jitter);
    }
    const mesh::Object result = lwo::readObject(out()).object;
    const mesh::VertexMap* lost = result.findMap(typeCode("PICK"), "Lost");
    ASSERT_EQ(lost != nullptr, !c.lost.empty());
    for (std::uint32_t p = 0; p < 6; ++p) {
      const bool astray = lost != nullptr && lost->has(p);
      EXPECT_EQ(astray, std::find(c.lost.begin(), c.lost.end(), p) != c.lost.end()) << p;
      EXPECT_EQ(mapValue(result, "WGHT", "Arm", p), astray ? std::nullopt : mapValue(old, "WGHT", "Arm", p)) << p;
    }
  }
}

TEST_F(Tolerance, TellsTheDistancesOfNearPartnersAndOfThoseWithout) {
  // The proposed 0.00013 lies above the true distance of 0.0001220703125, while the printed
  // 0.00012207 is slightly below it and would pair none.
  Outcome run = transfer(clitest::quadPair("New", jittered(jitter)), clitest::oldQuads(), {});
  EXPECT_EQ(run.status, stopped);
  EXPECT_NE(run.err.find("0.00012207 away at most, median 0.00012207; --tolerance 0.00013 pairs them all"), std::string::npos) << "a tolerance that pairs them: " << run.err;

  run = transfer(clitest::quadPair("New", jittered(jitter)), clitest::oldQuads(), {"--tolerance", "0.001"});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_NE(run.out.find("6 of 6 selected points found a partner; 0 did not\n  0 at the same place, 6 within 0.001: "
                         "0.00012207 away at most, median 0.00012207"),
            std::string::npos)
      << run.out;
}

// Of background points at the same distance the first in scan order pairs;
// a partner at the point's place (every axis within 2^-23) is kept even when
// a later one lies nearer.
TEST_F(Tolerance, TiesGoToTheFirstInScanOrderAndExactPartnersStay) {
  const double step = 1.0 / 8388608;  // 2^-23
  struct Case {
    const char* name;
    std::vector<std::pair<mesh::Vec3, float>> source;
    mesh::Vec3 target;
    float weight;
    int exact;
  };
  // In the first two cases both source points lie 0.5 from the target, within the 0.6 allowed, and
  // swapping them turns the weight from 0.25 to 0.75: order decides, not side. In the third, 1 +
  // step is the next float above 1 and still counts as the same place.
  const Case cases[] = {
      {"equidistant, left first", {{{0, 0, 0}, 0.25f}, {{1, 0, 0}, 0.75f}}, {0.5, 0, 0}, 0.25f, 0},
      {"equidistant, right first", {{{1, 0, 0}, 0.75f}, {{0, 0, 0}, 0.25f}}, {0.5, 0, 0}, 0.75f, 0},
      {"exact partner before a nearer point", {{{1 + step, 0, 0}, 0.25f}, {{1, 0, 0}, 0.75f}}, {1, 0, 0}, 0.25f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target's own weight of 0.5 equals neither source weight, so a value left over from it
    // would show.
    Outcome run = transfer(pointsWithWeights({{c.target, 0.5f}}), pointsWithWeights(c.source),
                           {"--tolerance", "0.6", "-o", out(), "--report", "json"});
    ASSERT_EQ(run.status, success) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["exact"], c.exact);
    EXPECT_EQ(mapValue(lwo::readObject(out()).object, "WGHT", "W", 0), (std::vector<float>{c.weight}));
  }
}

// Snapped onto their partners, the corners of each polygon meet the source's,
// so the seam's per-polygon values come across; the file keeps the target's positions.
TEST_F(Tolerance, CarriesPerPolygonUvsAcrossAJitteredSeamAndKeepsEveryPosition) {
  mesh::Object target = clitest::quadPair("New", jittered(1e-5));
  clitest::addUvs(target, 0.05f, true);
  const mesh::Object old = clitest::oldQuads();
  Outcome run = transfer(target, old, {"--tolerance", "1e-4", "-o", out()});
  ASSERT_EQ(run.status, success) << run.err;
  // Positions are doubles in memory but single floats in the file, and 1e-5 has no exact binary
  // form. The result is therefore compared with the target as read back, not with the object in
  // memory.
  const mesh::Object written = lwo::readObject(path("new.lwo").string()).object;
  const mesh::Object result = lwo::readObject(out()).object;
  ASSERT_EQ(result.points.size(), written.points.size());
  for (std::uint32_t p = 0; p < 6; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    EXPECT_EQ(result.points[p].position, written.points[p].position);
    EXPECT_EQ(mapValue(result, "TXUV", "UV", p), mapValue(old, "TXUV", "UV", p));
  }
  for (std::uint32_t p : {1u, 4u}) EXPECT_EQ(mapValue(result, "TXUV", "UV", p, 1u), mapValue(old, "TXUV", "UV", p, 1u));
}

TEST_F(Tolerance, ZeroIsTheSameAsNoTolerance) {
  std::vector<mesh::Vec3> offsets(6);
  offsets[2] = {jitter, 0, 0};  // one point moved: without a partner either way
  const mesh::Object target = clitest::quadPair("New", offsets);
  Outcome without = transfer(target, clitest::oldQuads(), {"--unmatched-set", "Lost", "-o", out()});
  ASSERT_EQ(without.status, success) << without.err;
  EXPECT_NE(without.out.find("5 of 6 selected points found a partner; 1 did not\n  nearest background point of those "
                             "without: 0.00012207 away at most, median 0.00012207; --tolerance 0.00013 pairs them all"),
            std::string::npos)
      << without.out;
  const std::string bytes = clitest::readText(out());
  std::filesystem::remove(out());
  // Everything but the tolerance stays the same, the output path too, since both streams and the
  // file's bytes are compared whole.
  Outcome zero = transfer(target, clitest::oldQuads(), {"--tolerance", "0", "--unmatched-set", "Lost", "-o", out()});
  ASSERT_EQ(zero.status, success) << zero.err;
  EXPECT_EQ(zero.out, without.out);
  EXPECT_EQ(zero.err, without.err);
  EXPECT_EQ(clitest::readText(out()), bytes);
}

TEST_F(Tolerance, ANegativeOrNonNumericDistanceIsAUsageError) {
  // The usual C number parsers accept nan, and 1e-3x begins with a good number, so these two need
  // more than a check that parsing got started.
  for (const char* tolerance : {"-1", "abc", "nan", "1e-3x"}) {
    SCOPED_TRACE(tolerance);
    Outcome run = transfer(clitest::quadPair("New"), clitest::oldQuads(), {"--tolerance", tolerance, "-o", out()});
    EXPECT_EQ(run.status, usage) << run.err;
    EXPECT_NE(run.err.find("--tolerance"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out()));
  }
}

}  // namespace
