// brackwen transfer --sample surface: a selected point without a partner at
// its place takes values sampled from the source's polygons; the module
// writes them from a temporary layer that the written file never holds.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::mapValue;
using clitest::Outcome;
using mesh::typeCode;
using Values = std::optional<std::vector<float>>;

enum Exit { success = 0, stopped = 1, usage = 2 };

Values one(float value) { return std::vector<float>{value}; }

// One square of side 2 on z = 0, corners 0 (0,0), 1 (2,0), 2 (2,2), 3 (0,2),
// with a weight per corner (a corner of NaN holds none).
mesh::Object square(const std::vector<float>& weights, mesh::TypeCode type = typeCode("FACE")) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Body", std::nullopt});
  for (mesh::Vec3 at : {mesh::Vec3{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) object.points.push_back({at, 0, false});
  object.polygons.add({type, 0, 0, {0, 1, 2, 3}});
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "W", 1);
  for (std::uint32_t p = 0; p < weights.size(); ++p)
    if (!std::isnan(weights[p])) weight.set(p, &weights[p]);
  return object;
}

// Loose points to take the values, each with a weight of 9 to replace.
mesh::Object loosePoints(const std::vector<mesh::Vec3>& at) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Garment", std::nullopt});
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "W", 1);
  const float nine = 9;
  for (const mesh::Vec3& p : at) {
    weight.set(std::uint32_t(object.points.size()), &nine);
    object.points.push_back({p, 0, false});
  }
  return object;
}

class SampleSurface : public clitest::Workspace {
 protected:
  Outcome sample(const mesh::Object& target, const mesh::Object& source, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--choose", "all", "--sample", "surface", "-o", out(), "--report", "json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return transferFrom(target, source, arguments);
  }
  std::string out() const { return path("out.lwo").string(); }
  mesh::Object result() const { return lwo::readObject(out()).object; }
};

void expectValue(const Values& got, const Values& expected, const std::string& what) {
  ASSERT_EQ(got.has_value(), expected.has_value()) << what;
  if (!got) return;
  ASSERT_EQ(got->size(), expected->size()) << what;
  for (std::size_t d = 0; d < got->size(); ++d) EXPECT_NEAR((*got)[d], (*expected)[d], 1e-6) << what << " [" << d << "]";
}

TEST_F(SampleSurface, APointTakesTheValueAtItsClosestPlaceOnTheSource) {
  // Corner weights 0, 1, 1, 0: the weight is x / 2 everywhere on the square, whatever its split.
  const mesh::Object body = square({0, 1, 1, 0});
  struct Case {
    const char* name;
    mesh::Vec3 at;
    float weight;
    double distance;
  };
  const Case cases[] = {
      {"over the interior", {0.5, 1.5, 0.25}, 0.25f, 0.25},
      {"on an edge", {1.5, 0, 0}, 0.75f, 0},
      {"at a corner, off the surface", {2, 2, -0.5}, 1.0f, 0.5},
      {"beyond the border", {3, 1, 0}, 1.0f, 1},
      {"beyond a corner", {-1, -1, 0}, 0.0f, std::sqrt(2.0)},
  };
  std::vector<mesh::Vec3> at;
  for (const Case& c : cases) at.push_back(c.at);
  const Outcome run = sample(loosePoints(at), body, {"--max-distance", "none"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["exact"], 0);
  EXPECT_EQ(report["sampled"], std::size(cases));
  EXPECT_EQ(report["unmatched"], 0);
  EXPECT_NEAR(report["sampledDistance"]["largest"].get<double>(), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(report["sampledDistance"]["median"].get<double>(), 0.5, 1e-12);
  EXPECT_NEAR(report["sampledShareOfDiagonal"]["largest"].get<double>(), std::sqrt(2.0) / std::sqrt(8.0), 1e-12);
  const mesh::Object written = result();
  ASSERT_EQ(written.layers.size(), 1u) << "the temporary layer is not written";
  ASSERT_EQ(written.points.size(), at.size());
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(written.points[k].position, cases[k].at) << "positions stay";
    expectValue(mapValue(written, "WGHT", "W", std::uint32_t(k)), one(cases[k].weight), "weight");
  }
}

TEST_F(SampleSurface, AQuadGivesTheSameValueWhateverCornerItStartsAt) {
  // One corner of weight 1: the two splits would give 0.5 or 0 at the centre; mean value weights give 0.25.
  for (const mesh::TypeCode type : {typeCode("FACE"), typeCode("SUBD")}) {
    for (int start = 0; start < 4; ++start) {
      SCOPED_TRACE(mesh::typeText(type) + " from corner " + std::to_string(start));
      std::vector<float> weights = {0, 0, 0, 0};
      weights[std::size_t(start)] = 1;
      mesh::Object body = square(weights, type);
      // The same square listed from another corner.
      std::vector<std::uint32_t> corners = {0, 1, 2, 3};
      std::rotate(corners.begin(), corners.begin() + start, corners.end());
      body.polygons = {};
      body.polygons.add({type, 0, 0, corners});
      const Outcome run = sample(loosePoints({{1, 1, 0.1}, {1.5, 0.5, 0}}), body);
      ASSERT_EQ(run.status, success) << run.err << run.out;
      const mesh::Object written = result();
      expectValue(mapValue(written, "WGHT", "W", 0), one(0.25f), "the centre");
    }
  }
  // And off the centre, the same from either start.
  Values first;
  for (int start = 0; start < 2; ++start) {
    mesh::Object body = square({1, 0, 0, 0});
    std::vector<std::uint32_t> corners = {0, 1, 2, 3};
    std::rotate(corners.begin(), corners.begin() + start, corners.end());
    body.polygons = {};
    body.polygons.add({typeCode("FACE"), 0, 0, corners});
    ASSERT_EQ(sample(loosePoints({{0.5, 1.2, 0}}), body).status, success);
    const Values value = mapValue(result(), "WGHT", "W", 0);
    if (start == 0) first = value;
    else expectValue(value, first, "off the centre");
  }
}

TEST_F(SampleSurface, CornersWithoutAValueCountAsNoneOfEachKind) {
  mesh::Object body = square({std::nanf(""), 1, 1, std::nanf("")});
  mesh::VertexMap& morph = body.addMap(typeCode("MORF"), "Lift", 3);
  mesh::VertexMap& rest = body.addMap(typeCode("SPOT"), "Rest", 3);
  mesh::VertexMap& set = body.addMap(typeCode("PICK"), "Cuff", 0);
  mesh::VertexMap& empty = body.addMap(typeCode("WGHT"), "Empty", 1);
  const float lift[3] = {0, 0, 2}, flat[3] = {10, 10, 10};
  morph.set(1, lift);
  rest.set(1, flat);
  set.set(1, nullptr);
  const float nothing = 5;
  empty.set(3, &nothing);
  empty.remove(3);  // a map that holds no value on the square
  mesh::Object garment = loosePoints({{1.5, 0.5, 0}, {0.5, 1.5, 0}});
  const float nine = 9;
  garment.addMap(typeCode("WGHT"), "Empty", 1).set(0, &nine);
  const Outcome run = sample(garment, body, {"--choose", "every"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const mesh::Object written = result();
  // Corners 0 and 3 hold no weight: 0 there, so the weight is x / 2 again.
  expectValue(mapValue(written, "WGHT", "W", 0), one(0.75f), "weight");
  expectValue(mapValue(written, "WGHT", "W", 1), one(0.25f), "weight");
  // Only corner 1 has an offset: its weight in the mean value weights of (1.5, 0.5) and (0.5, 1.5).
  const Values lifted = mapValue(written, "MORF", "Lift", 0);
  ASSERT_TRUE(lifted.has_value());
  EXPECT_GT((*lifted)[2], 1.0f);
  EXPECT_LT((*lifted)[2], 2.0f);
  // An absolute morph's corner without a value stands at its own place.
  const Values moved = mapValue(written, "SPOT", "Rest", 1);
  ASSERT_TRUE(moved.has_value());
  const float share = (*mapValue(written, "MORF", "Lift", 1))[2] / 2;  // corner 1's weight at (0.5, 1.5)
  EXPECT_NEAR((*moved)[2], 10 * share, 1e-5);
  EXPECT_GT((*moved)[0], 0.5f);
  // The selection set: the corner of the largest weight, 1 for (1.5, 0.5), 3 for (0.5, 1.5).
  EXPECT_TRUE(mapValue(written, "PICK", "Cuff", 0).has_value());
  EXPECT_FALSE(mapValue(written, "PICK", "Cuff", 1).has_value());
  // No corner with a value: none, and the target's own is removed as a partner without one removes it.
  EXPECT_FALSE(mapValue(written, "WGHT", "Empty", 0).has_value());
}

// The module lists a map for a value on a background point near the
// selected ones, even one that no sample reads: a source's loose point.
TEST_F(SampleSurface, AMapOnlyTheSourcesLoosePointsHoldIsListedAsWithoutSampling) {
  mesh::Object body = square({0, 1, 1, 0});
  body.points.push_back({{1, 1, 0.1}, 0, false});  // among the selected points, off the square
  const float one = 1;
  body.addMap(typeCode("WGHT"), "Loose", 1).set(4, &one);
  const Outcome run = sample(loosePoints({{1.5, 0.5, 0.1}, {0.5, 1.5, 0.1}}), body);
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["sampled"], 2);
  const nlohmann::json loose = {{"type", "WGHT"}, {"name", "Loose"}};
  ASSERT_TRUE(report["leftUnticked"].is_array()) << run.out;
  EXPECT_NE(std::find(report["leftUnticked"].begin(), report["leftUnticked"].end(), loose),
            report["leftUnticked"].end())
      << report["leftUnticked"];
}

// The two quads of transfer_objects.h, their seam on edge 1-4; the target a
// copy lifted off them with per-polygon values on both sides of the seam.
TEST_F(SampleSurface, UvsKeepTheSourcesSeamOnEachSideOfIt) {
  const mesh::Object old = clitest::oldQuads();
  const float lift = 0.01f;
  mesh::Object garment = clitest::quadPair("Garment", std::vector<mesh::Vec3>(6, {0, 0, lift}));
  mesh::VertexMap& uv = garment.addMap(typeCode("TXUV"), "UV", 2);
  const float zero[2] = {0, 0};
  for (std::uint32_t p = 0; p < 6; ++p) uv.set(p, zero);
  uv.setOnPolygon(1, 1, zero);
  uv.setOnPolygon(4, 1, zero);
  const Outcome run = sample(garment, old);
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const mesh::Object written = result();
  for (std::uint32_t p = 0; p < 6; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    expectValue(mapValue(written, "TXUV", "UV", p), mapValue(old, "TXUV", "UV", p), "on quad A");
  }
  expectValue(mapValue(written, "TXUV", "UV", 1, 1), mapValue(old, "TXUV", "UV", 1, 1), "point 1 on quad B");
  expectValue(mapValue(written, "TXUV", "UV", 4, 1), mapValue(old, "TXUV", "UV", 4, 1), "point 4 on quad B");
  expectValue(mapValue(written, "WGHT", "Arm", 4), mapValue(old, "WGHT", "Arm", 4), "weight");
}

TEST_F(SampleSurface, CoincidentMeshesWriteWhatThePlainTransferWrites) {
  const std::filesystem::path arm = std::filesystem::path(BRACKWEN_SOURCE_DIR) / "examples" / "arm.lwo";
  const std::vector<std::string> common = {"transfer", arm.string(), "--fg", "2", "--bg", "1", "--choose", "all"};
  auto with = [&](std::vector<std::string> more, const std::string& name) {
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.insert(arguments.end(), {"-o", path(name).string()});
    const Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, success) << run.err;
    return clitest::readText(path(name));
  };
  const std::string plain = with({}, "plain.lwo");
  EXPECT_EQ(with({"--sample", "surface"}, "sampled.lwo"), plain);
  EXPECT_EQ(with({"--sample", "surface", "--add-missing-uvs"}, "sampled-uvs.lwo"), with({"--add-missing-uvs"}, "uvs.lwo"));
}

TEST_F(SampleSurface, ExactPartnersKeepTheirValuesBesideSampledPoints) {
  const mesh::Object old = clitest::oldQuads();
  // Points 0-2 where the old ones are, 3-5 pulled down off the source.
  std::vector<mesh::Vec3> offsets(6, {0, 0, 0});
  for (int p = 3; p < 6; ++p) offsets[std::size_t(p)] = {0, 0, -0.5};
  mesh::Object garment = clitest::quadPair("Garment", offsets);
  clitest::addWeights(garment, "Arm", 5);
  const Outcome run = sample(garment, old, {"--max-distance", "none"});
  ASSERT_EQ(run.status, success) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["exact"], 3);
  EXPECT_EQ(report["sampled"], 3);
  const mesh::Object written = result();
  for (std::uint32_t p = 0; p < 6; ++p)
    expectValue(mapValue(written, "WGHT", "Arm", p), mapValue(old, "WGHT", "Arm", p), "point " + std::to_string(p));
}

// The square's diagonal is sqrt(8): without --max-distance no point is
// sampled farther than 0.141421 from it.
TEST_F(SampleSurface, FarPointsAreLeftWithoutAPartnerUnlessMaxDistanceNoneLiftsTheBound) {
  const mesh::Object body = square({0, 1, 1, 0});
  const mesh::Object garment = loosePoints({{1, 1, 0.05}, {1, 1, 1.5}, {1, 1, 0.3}});
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::size_t sampled;
    std::vector<std::uint32_t> far;  // left without a partner
    const char* rule;
    const char* says;
  };
  const Case cases[] = {
      {"by default", {}, 1, {1, 2}, "default",
       "  2 lie farther than 5 % of the source's diagonal (0.141421) from the surface: left without a partner "
       "(points 1 and 2); --max-distance D sets the bound, --max-distance none lifts it\n"},
      {"a distance given", {"--max-distance", "0.5"}, 2, {1}, "given",
       "  1 lies farther than --max-distance 0.5 from the surface: left without a partner (point 1)\n"},
      {"none", {"--max-distance", "none"}, 3, {}, "none",
       "  warning: 2 points were sampled farther from the source's surface than 5 % of its diagonal (0.141421), as "
       "--max-distance none lets them; --max-distance D leaves points farther than D without a partner\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--unmatched-set", "Far"});
    const Outcome run = sample(garment, body, options);
    ASSERT_EQ(run.status, success) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["sampled"], c.sampled);
    EXPECT_EQ(report["unmatched"], c.far.size());
    EXPECT_EQ(report["beyondMaxDistance"], c.far.size());
    EXPECT_EQ(report["beyondMaxDistancePoints"], nlohmann::json(c.far));
    EXPECT_EQ(report["maxDistanceRule"], c.rule);
    EXPECT_EQ(report["samplingWarning"].is_null(), !c.far.empty() || c.sampled == 1);
    const mesh::Object written = result();
    const mesh::VertexMap* set = written.findMap(typeCode("PICK"), "Far");
    for (std::uint32_t p = 0; p < 3; ++p) {
      const bool far = std::find(c.far.begin(), c.far.end(), p) != c.far.end();
      if (far) expectValue(mapValue(written, "WGHT", "W", p), one(9), "a far point keeps its own");
      else expectValue(mapValue(written, "WGHT", "W", p), one(0.5f), "a sampled point");
      EXPECT_EQ(set != nullptr && set->has(p), far) << "point " << p << " in the set";
    }
    std::vector<std::string> text = {"--choose", "all", "--sample", "surface", "-o", out()};
    text.insert(text.end(), c.options.begin(), c.options.end());
    const Outcome told = transferFrom(garment, body, text);
    ASSERT_EQ(told.status, success) << told.err;
    EXPECT_NE(told.out.find(c.says), std::string::npos) << told.out;
  }
}

// A run whose every selected point is farther than the bound pairs none: it stops, naming both ways out.
TEST_F(SampleSurface, NoPointWithinTheDefaultBoundStopsTheRun) {
  const Outcome run = transferFrom(loosePoints({{1, 1, 1}, {1, 1, 2}}), square({0, 1, 1, 0}),
                                   {"--choose", "all", "--sample", "surface", "-o", out()});
  EXPECT_EQ(run.status, stopped) << run.err;
  EXPECT_NE(run.err.find("nor a surface within 5 % of the source's diagonal (0.141421) (--max-distance D sets the "
                         "bound, --max-distance none lifts it)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(out()));
}

TEST_F(SampleSurface, TheHintOffersSamplingWhereATolerancePastAHundredthOfTheSizeWouldBeNeeded) {
  const mesh::Object body = square({0, 1, 1, 0});
  struct Case {
    const char* name;
    mesh::Vec3 at;
    const char* hint;
  };
  const Case cases[] = {
      {"a little off", {2.001, 2, 0}, "--tolerance 0.001 pairs them all"},
      {"far off", {1, 1, 0.5}, "--sample surface takes their values from the source's surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = transferFrom(loosePoints({c.at, {0, 0, 0}}), body, {"--choose", "all", "-o", out()});
    ASSERT_EQ(run.status, success) << run.err;
    EXPECT_NE(run.out.find(c.hint), std::string::npos) << run.out;
  }
}

TEST_F(SampleSurface, RefusesWhatDoesNotGoTogether) {
  const mesh::Object body = square({0, 1, 1, 0});
  const mesh::Object garment = loosePoints({{1, 1, 1}});
  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  const Case cases[] = {
      {{"--sample", "surface", "--tolerance", "0.1"}, "give one"},
      {{"--max-distance", "0.1"}, "--max-distance bounds the sampling of --sample surface"},
      {{"--sample", "surface", "--max-distance", "0"}, "more than 0, or none"},
      {{"--sample", "surface", "--max-distance", "nothing"}, "--max-distance"},
      {{"--sample", "points"}, "--sample"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--choose", "all", "-o", out()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const Outcome run = transferFrom(garment, body, options);
    EXPECT_EQ(run.status, usage) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// A garment at half the body's spacing on it: every other garment point lies
// on a body point, an exact partner, but no garment polygon pairs with a
// body polygon. Each point takes the UV at its place, with sampling plain or
// inpainted alike.
TEST_F(SampleSurface, ExactPartnersAmongSampledPointsTakeTheirUvsFromTheSurface) {
  mesh::Object body = clitest::sheet("Body", 4, 4, [](int i, int j) { return mesh::Vec3{double(i), double(j), 0}; });
  clitest::addValues(body, "TXUV", "UV", 2, [](const mesh::Vec3& at) {
    return std::vector<float>{float(at.x / 4), float(at.y / 4)};
  });
  const mesh::Object garment =
      clitest::sheet("Skirt", 8, 8, [](int i, int j) { return mesh::Vec3{i * 0.5, j * 0.5, 0}; });
  for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--inpaint"}}) {
    SCOPED_TRACE(more.empty() ? "plain" : "inpainted");
    const Outcome run = sample(garment, body, more);
    ASSERT_EQ(run.status, success) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["exact"], 25);
    ASSERT_EQ(report["addedUvs"].size(), 1u) << report["addedUvs"].dump();
    EXPECT_EQ(report["addedUvs"][0]["unpaired"], 0) << report["addedUvs"].dump();
    EXPECT_EQ(run.err, "");
    const mesh::Object written = result();
    for (std::uint32_t p = 0; p < garment.points.size(); ++p) {
      const mesh::Vec3 at = garment.points[p].position;
      expectValue(mapValue(written, "TXUV", "UV", p), std::vector<float>{float(at.x / 4), float(at.y / 4)},
                  "point " + std::to_string(p));
    }
    EXPECT_EQ(written.findMap(typeCode("TXUV"), "UV")->polygonValueCount(), 0u);
  }
}

// A body and a re-topologised garment: a seamless source folded along x = 2,
// the garment just over it, gives no per-polygon value; a flat one with a
// seam along x = 2, the garment on it, gives them only to the garment's
// corners on the seam, each its side's value, the seam's ends (exact partners
// of the body's points) as well.
TEST_F(SampleSurface, PerPolygonUvsAreWrittenOnlyAtTheSourcesSeams) {
  for (const bool seam : {false, true}) {
    SCOPED_TRACE(seam ? "a seam along x = 2" : "seamless, folded");
    auto bent = [&](double x) { return seam ? 0.0 : 0.5 * std::abs(x - 2); };
    mesh::Object body = clitest::sheet("Body", 4, 4, [&](int i, int j) { return mesh::Vec3{double(i), double(j), bent(i)}; });
    clitest::addValues(body, "TXUV", "UV", 2, [](const mesh::Vec3& at) {
      return std::vector<float>{float(at.x / 4), float(at.y / 4)};
    });
    if (seam) {
      mesh::VertexMap& uv = *body.findMap(typeCode("TXUV"), "UV");
      // Polygon (2, j) is the one right of the bend on row j; its left corners are points (2, j) and (2, j + 1).
      for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t p : {j * 5 + 2, (j + 1) * 5 + 2}) {
          const float right[2] = {0.75f, float(p / 5) / 4};
          uv.setOnPolygon(p, j * 4 + 2, right);
        }
    }
    // Its points at x = 2 lie on the seam; its rows lie across the body's, meeting them at y = 0 and 4.
    const mesh::Object garment = clitest::sheet("Skirt", 8, 7, [&](int i, int j) {
      const double x = i * 0.5;
      return mesh::Vec3{x, j * 4.0 / 7, bent(x) + (seam ? 0.0 : 0.02)};
    });
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--inpaint"}}) {
      SCOPED_TRACE(more.empty() ? "plain" : "inpainted");
      const Outcome run = sample(garment, body, more);
      ASSERT_EQ(run.status, success) << run.err;
      const mesh::Object written = result();
      const mesh::VertexMap& uv = *written.findMap(typeCode("TXUV"), "UV");
      if (!seam) {
        EXPECT_EQ(uv.polygonValueCount(), 0u);
        continue;
      }
      uv.forEachPolygonValue([&](std::uint32_t point, std::uint32_t, const float*) {
        EXPECT_EQ(garment.points[point].position.x, 2) << "point " << point;
      });
      // Each corner on the seam takes its own side's value: a polygon's value, else the point's.
      auto onPolygon = [&](std::uint32_t point, std::uint32_t polygon) {
        const auto own = mapValue(written, "TXUV", "UV", point, polygon);
        return own ? own : mapValue(written, "TXUV", "UV", point);
      };
      for (std::uint32_t j = 0; j < 7; ++j)
        for (std::uint32_t p : {j * 9 + 4, (j + 1) * 9 + 4}) {
          const float y = float(garment.points[p].position.y);
          expectValue(onPolygon(p, j * 8 + 3), std::vector<float>{0.5f, y / 4}, "point " + std::to_string(p) + " left");
          expectValue(onPolygon(p, j * 8 + 4), std::vector<float>{0.75f, y / 4}, "point " + std::to_string(p) + " right");
        }
    }
  }
}

}  // namespace
