// brackwen transfer --sample surface --inpaint: which sampled points are
// trusted (distance, normals as lines), the untrusted ones filled in from the
// trusted and exact ones by each map's rule, parts without a trusted point
// left without a partner, the smoothing steps and the report.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::addValues;
using clitest::mapValue;
using clitest::Outcome;
using clitest::sheet;
using mesh::typeCode;

enum Exit { success = 0, usage = 2 };

class Inpaint : public clitest::Workspace {
 protected:
  Outcome transfer(const mesh::Object& target, const mesh::Object& source, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--choose", "all", "--sample", "surface", "-o", out(), "--report", "json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return transferFrom(target, source, arguments);
  }
  std::string out() const { return path("out.lwo").string(); }
  mesh::Object result() const { return lwo::readObject(out()).object; }
};

// A body sheet 9 × 9 on z = 0 with a hole over [3, 6] × [3, 6], and a
// garment on it at half the spacing: every other garment point lies on a
// body point (an exact partner), those over the hole are more than 0.05 from
// the body's surface, and every value below is linear in x.
mesh::Object holedSheet() {
  return sheet("Body", 9, 9, [](int i, int j) { return mesh::Vec3{double(i), double(j), 0}; },
               [](int i, int j) { return i >= 3 && i < 6 && j >= 3 && j < 6; });
}

mesh::Object holedBody() {
  mesh::Object body = holedSheet();
  addValues(body, "WGHT", "Hip", 1, [](const mesh::Vec3& at) { return std::vector<float>{float(at.x / 9)}; });
  addValues(body, "MORF", "Bulge", 3, [](const mesh::Vec3& at) { return std::vector<float>{0, 0, float(at.x / 9)}; });
  addValues(body, "SPOT", "Pose", 3, [](const mesh::Vec3& at) {
    return std::vector<float>{float(at.x), float(at.y + 1), float(at.z + at.x / 9)};
  });
  addValues(body, "MNVW", "Crease", 1, [](const mesh::Vec3& at) { return std::vector<float>{float(at.x / 18)}; });
  addValues(body, "PICK", "Left", 0, [](const mesh::Vec3& at) { return std::vector<float>{at.x <= 4 ? 1.0f : 0.0f}; });
  addValues(body, "TXUV", "UV", 2, [](const mesh::Vec3& at) { return std::vector<float>{float(at.x / 9), float(at.y / 9)}; });
  return body;
}

mesh::Object garmentOverHole() {
  return sheet("Skirt", 18, 18, [](int i, int j) { return mesh::Vec3{i * 0.5, j * 0.5, 0}; });
}

bool overHole(const mesh::Vec3& at) { return at.x > 3 && at.x < 6 && at.y > 3 && at.y < 6; }

TEST_F(Inpaint, PointsOverAHoleAreFilledInByEachMapsRule) {
  const mesh::Object body = holedBody(), garment = garmentOverHole();
  const Outcome plain = transfer(garment, body, {"--max-distance", "none"});
  ASSERT_EQ(plain.status, success) << plain.err;
  const mesh::Object sampled = result();
  const Outcome run = transfer(garment, body, {"--inpaint", "--max-distance", "0.05"});
  ASSERT_EQ(run.status, success) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  const mesh::Object written = result();
  std::size_t over = 0, offRamp = 0;
  for (std::uint32_t p = 0; p < garment.points.size(); ++p) {
    const mesh::Vec3 at = garment.points[p].position;
    SCOPED_TRACE("point " + std::to_string(p) + " at " + std::to_string(at.x) + ", " + std::to_string(at.y));
    EXPECT_EQ(written.points[p].position.x, at.x);
    EXPECT_EQ(written.points[p].position.y, at.y);
    EXPECT_EQ(written.points[p].position.z, at.z);
    const float ramp = float(at.x / 9);
    // A linear function is what the fill reproduces over a flat garment.
    ASSERT_TRUE(mapValue(written, "WGHT", "Hip", p));
    EXPECT_NEAR((*mapValue(written, "WGHT", "Hip", p))[0], ramp, 2e-5);
    EXPECT_NEAR((*mapValue(written, "MORF", "Bulge", p))[2], ramp, 2e-5);
    const std::vector<float> pose = *mapValue(written, "SPOT", "Pose", p);
    EXPECT_NEAR(pose[0], at.x, 2e-5);
    EXPECT_NEAR(pose[1], at.y + 1, 2e-5);
    EXPECT_NEAR(pose[2], ramp, 2e-5);
    // The transfer's subpatch entry writes the source's first subpatch map into one of the module's name.
    EXPECT_NEAR((*mapValue(written, "MNVW", "base", p))[0], ramp / 2, 2e-5);
    if (at.x <= 4 || at.x >= 5) {
      EXPECT_EQ(written.findMap(typeCode("PICK"), "Left")->has(p), at.x <= 4);
    }
    // UVs are not filled: each point keeps what plain sampling gives it.
    EXPECT_EQ(mapValue(written, "TXUV", "UV", p), mapValue(sampled, "TXUV", "UV", p));
    // The body's points inside the hole, on no polygon, are exact partners still.
    if (!overHole(at) || (at.x == std::floor(at.x) && at.y == std::floor(at.y))) continue;
    ++over;
    // Plain sampling takes the hole's rim instead, which is off the ramp beside the hole's sides.
    if (std::abs((*mapValue(sampled, "WGHT", "Hip", p))[0] - ramp) > 0.02f) ++offRamp;
  }
  EXPECT_EQ(over, 21u);
  EXPECT_GE(offRamp, 8u);
  const nlohmann::json& inpainting = report["inpainting"];
  EXPECT_EQ(report["exact"], 100) << report.dump();
  EXPECT_EQ(inpainting["inpainted"], 21) << inpainting.dump();
  EXPECT_EQ(inpainting["tooFar"], 21);
  EXPECT_EQ(inpainting["facingAway"], 0);
  EXPECT_EQ(inpainting["trusted"], 19 * 19 - 100 - 21);
  EXPECT_EQ(inpainting["unpairedParts"], nlohmann::json::array());
}

TEST_F(Inpaint, ManyMapsAreFilledEachByItsOwnValues) {
  // More components than the fill takes at once, a morph among the weights:
  // each map's ramp is its own, so a component filled from another's values shows.
  mesh::Object body = holedSheet();
  constexpr int weights = 14;
  auto ramp = [](int k, const mesh::Vec3& at) { return float(((k + 1) * at.x + (weights - k) * at.y) / (9.0 * (weights + 1))); };
  for (int k = 0; k < weights; ++k) {
    addValues(body, "WGHT", "W" + std::to_string(k), 1, [&](const mesh::Vec3& at) { return std::vector<float>{ramp(k, at)}; });
    if (k == 5)
      addValues(body, "MORF", "Bulge", 3, [](const mesh::Vec3& at) {
        return std::vector<float>{float(at.y / 9), 0, float(at.x / 9)};
      });
  }
  const mesh::Object garment = garmentOverHole();
  const Outcome run = transfer(garment, body, {"--inpaint", "--max-distance", "0.05"});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["inpainting"]["inpainted"], 21) << run.out;
  const mesh::Object written = result();
  for (std::uint32_t p = 0; p < garment.points.size(); ++p) {
    const mesh::Vec3 at = garment.points[p].position;
    SCOPED_TRACE("point " + std::to_string(p));
    for (int k = 0; k < weights; ++k)
      EXPECT_NEAR((*mapValue(written, "WGHT", "W" + std::to_string(k), p))[0], ramp(k, at), 2e-5) << "W" << k;
    const std::vector<float> bulge = *mapValue(written, "MORF", "Bulge", p);
    EXPECT_NEAR(bulge[0], at.y / 9, 2e-5);
    EXPECT_NEAR(bulge[1], 0, 2e-5);
    EXPECT_NEAR(bulge[2], at.x / 9, 2e-5);
  }
}

// A flat body of 2 × 2 quads on z = 0 whose weight is 0.25 everywhere.
mesh::Object flatBody() {
  mesh::Object body = sheet("Body", 2, 2, [](int i, int j) { return mesh::Vec3{double(i), double(j), 0}; });
  addValues(body, "WGHT", "W", 1, [](const mesh::Vec3&) { return std::vector<float>{0.25f}; });
  return body;
}

// A quad of side 0.2 centred lift over (x, y), turned by degrees about the
// x axis, its corners in the order that faces up or down.
void addQuad(mesh::Object& object, double x, double y, double degrees, bool facingDown, double lift = 0.02) {
  const double turn = degrees * std::acos(-1.0) / 180;
  const auto first = std::uint32_t(object.points.size());
  for (auto [u, v] : {std::pair{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}})
    object.points.push_back({{x + u, y + v * std::cos(turn), lift + v * std::sin(turn)}, 0, false});
  std::vector<std::uint32_t> corners = {first, first + 1, first + 2, first + 3};
  if (facingDown) std::reverse(corners.begin(), corners.end());
  object.polygons.add({typeCode("FACE"), 0, 0, corners});
}

// Three quads of side 0.2 in a row along x at z = 0.02, the last folded up by degrees about its first edge.
mesh::Object foldedStrip(double degrees) {
  mesh::Object strip;
  strip.layers.push_back({0, 0, {}, "Strip", std::nullopt});
  const double turn = degrees * std::acos(-1.0) / 180;
  for (double y : {0.9, 1.1})
    for (double x : {0.7, 0.9, 1.1}) strip.points.push_back({{x, y, 0.02}, 0, false});
  for (double y : {0.9, 1.1}) strip.points.push_back({{1.1 + 0.2 * std::cos(turn), y, 0.02 + 0.2 * std::sin(turn)}, 0, false});
  // 0 1 2 6 / 3 4 5 7
  strip.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 4, 3}});
  strip.polygons.add({typeCode("FACE"), 0, 0, {1, 2, 5, 4}});
  strip.polygons.add({typeCode("FACE"), 0, 0, {2, 6, 7, 5}});
  return strip;
}

TEST_F(Inpaint, APointIsTrustedWhereTheSurfaceIsNearAndItsNormalLiesAlongTheSurfacesEitherWay) {
  struct Case {
    const char* name;
    std::function<mesh::Object()> target;
    std::vector<std::string> options;
    int trusted, tooFar, facingAway, inpainted;
    nlohmann::json unpairedParts;
  };
  // A quad under test (points 0-3) beside a flat one that is always trusted (points 4-7).
  auto quadBeside = [](double degrees, bool facingDown, double lift = 0.02) {
    return [=] {
      mesh::Object object;
      object.layers.push_back({0, 0, {}, "Garment", std::nullopt});
      addQuad(object, 1.5, 1.5, degrees, facingDown, lift);
      addQuad(object, 0.5, 0.5, 0, false);
      return object;
    };
  };
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json firstQuad = nlohmann::json::array({{{"firstPoint", 0}, {"points", 4}}});
  const Case cases[] = {
      {"facing the same way", quadBeside(0, false), {}, 8, 0, 0, 0, none},
      {"inside out", quadBeside(0, true), {}, 8, 0, 0, 0, none},
      {"turned 20 degrees", quadBeside(20, false), {}, 8, 0, 0, 0, none},
      {"turned 20 degrees, inside out", quadBeside(160, false), {}, 8, 0, 0, 0, none},
      {"turned 60 degrees: a part with no trusted point", quadBeside(60, false), {}, 4, 0, 4, 0, firstQuad},
      {"turned 60 degrees, --max-angle 70", quadBeside(60, true), {"--max-angle", "70"}, 8, 0, 0, 0, none},
      {"lifted 5 over the body, --max-distance none: the angle alone decides", quadBeside(0, true, 5),
       {"--max-distance", "none"}, 8, 0, 0, 0, none},
      {"lifted past --max-distance", quadBeside(0, false), {"--max-distance", "0.01"}, 0, 8, 0, 0,
       nlohmann::json::array({{{"firstPoint", 0}, {"points", 4}}, {{"firstPoint", 4}, {"points", 4}}})},
      // The fold's points face 40 and 80 degrees away, and are filled in from the flat ones.
      {"folded 80 degrees at the end of a strip", [] { return foldedStrip(80); }, {"--max-distance", "1"}, 4, 0, 4, 4,
       none},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> options = {"--inpaint", "--unmatched-set", "Untrusted"};
    options.insert(options.end(), test.options.begin(), test.options.end());
    const mesh::Object target = test.target();
    const Outcome run = transfer(target, flatBody(), options);
    const bool nonePaired = test.trusted == 0 && test.inpainted == 0;
    ASSERT_EQ(run.status, nonePaired ? 1 : success) << run.err << run.out;
    if (nonePaired) {
      EXPECT_NE(run.err.find("none of the 8 selected points have a partner in layer 1 \"Body\" of "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("nor a trusted point sampled from its surface"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("2 parts of the target without a trusted point, left without a partner: 4 points from "
                             "point 0, 4 points from point 4"),
                std::string::npos)
          << run.err;
      continue;
    }
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const nlohmann::json& inpainting = report["inpainting"];
    EXPECT_EQ(inpainting["trusted"], test.trusted) << inpainting.dump();
    EXPECT_EQ(inpainting["tooFar"], test.tooFar);
    EXPECT_EQ(inpainting["facingAway"], test.facingAway);
    EXPECT_EQ(inpainting["inpainted"], test.inpainted);
    EXPECT_EQ(inpainting["unpairedParts"], test.unpairedParts);
    const mesh::Object written = result();
    const mesh::VertexMap* set = written.findMap(typeCode("PICK"), "Untrusted");
    std::size_t unpaired = 0;
    for (const nlohmann::json& part : test.unpairedParts) unpaired += std::size_t(part["points"]);
    EXPECT_EQ(report["unmatched"], unpaired);
    for (std::uint32_t p = 0; p < target.points.size(); ++p) {
      const bool left = set != nullptr && set->has(p);
      EXPECT_EQ(left, unpaired > 0 && p < 4) << "point " << p;
      if (left) continue;
      ASSERT_TRUE(mapValue(written, "WGHT", "W", p)) << "point " << p;
      EXPECT_NEAR((*mapValue(written, "WGHT", "W", p))[0], 0.25f, 1e-6) << "point " << p;
    }
  }
}

TEST_F(Inpaint, TheReportTellsTheTrustAndThePartsLeft) {
  // The folded strip (points 0-7), a quad turned 60 degrees apart from it (8-11), a lone point high above (12).
  mesh::Object garment = foldedStrip(80);
  addQuad(garment, 1.5, 1.5, 60, false);
  garment.points.push_back({{0.5, 1.5, 1.5}, 0, false});
  const Outcome run = transferFrom(garment, flatBody(),
                                   {"--choose", "all", "--sample", "surface", "--inpaint", "--max-distance", "1", "-o", out()});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_NE(run.out.find("8 of 13 selected points found a partner; 5 did not\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  4 sampled and trusted, 4 filled in; not trusted: 1 farther than 1, 8 facing more than 30 "
                         "degrees away from the surface\n"
                         "  2 parts of the target without a trusted point, left without a partner: 4 points from "
                         "point 8, 1 point (point 12)\n"),
            std::string::npos)
      << run.out;
}

// A body sheet with a hand hovering 0.6 over its middle, of another weight,
// and a garment on the body with a pocket standing off it toward the hand.
TEST_F(Inpaint, APocketTakesTheBodysWeightNotTheHandsAboveIt) {
  mesh::Object body = sheet("Body", 6, 6, [](int i, int j) { return mesh::Vec3{double(i), double(j), 0}; });
  for (mesh::Vec3 at : {mesh::Vec3{2, 2, 0.6}, {4, 2, 0.6}, {4, 4, 0.6}, {2, 4, 0.6}}) body.points.push_back({at, 0, false});
  body.polygons.add({typeCode("FACE"), 0, 0, {49, 50, 51, 52}});
  addValues(body, "WGHT", "Hip", 1, [](const mesh::Vec3& at) { return std::vector<float>{at.z > 0 ? 0.0f : 1.0f}; });
  auto inPocket = [](const mesh::Vec3& at) { return at.x >= 2.5 && at.x <= 3.5 && at.y >= 2.5 && at.y <= 3.5; };
  const mesh::Object garment = sheet("Skirt", 12, 12, [&](int i, int j) {
    const mesh::Vec3 at{i * 0.5, j * 0.5, 0};
    return inPocket(at) ? mesh::Vec3{at.x, at.y, 0.55} : at;
  });
  const Outcome plain = transfer(garment, body, {});
  ASSERT_EQ(plain.status, success) << plain.err;
  const mesh::Object sampled = result();
  const Outcome run = transfer(garment, body, {"--inpaint", "--max-distance", "0.02"});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["inpainting"]["inpainted"], 9) << run.out;
  const mesh::Object written = result();
  std::size_t pocket = 0;
  for (std::uint32_t p = 0; p < garment.points.size(); ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    if (inPocket(garment.points[p].position)) {
      ++pocket;
      EXPECT_NEAR((*mapValue(sampled, "WGHT", "Hip", p))[0], 0.0f, 1e-6) << "plain sampling reads the hand";
    }
    EXPECT_NEAR((*mapValue(written, "WGHT", "Hip", p))[0], 1.0f, 1e-5);
  }
  EXPECT_EQ(pocket, 9u);
}

TEST_F(Inpaint, SmoothingMovesOnlyTheFilledPointsAndTheirSampledNeighbours) {
  mesh::Object body = holedSheet();
  addValues(body, "WGHT", "Hip", 1, [](const mesh::Vec3& at) { return std::vector<float>{float(at.x * at.x / 81)}; });
  const mesh::Object garment = garmentOverHole();
  auto hips = [&](std::vector<std::string> options) {
    options.insert(options.begin(), {"--inpaint", "--max-distance", "0.05"});
    const Outcome run = transfer(garment, body, options);
    EXPECT_EQ(run.status, success) << run.err;
    const mesh::Object written = result();
    std::vector<float> values;
    for (std::uint32_t p = 0; p < garment.points.size(); ++p) values.push_back((*mapValue(written, "WGHT", "Hip", p))[0]);
    return values;
  };
  const std::vector<float> filled = hips({}), smoothed = hips({"--smooth-inpainted", "3"});
  std::size_t moved = 0;
  for (std::uint32_t p = 0; p < garment.points.size(); ++p) {
    const mesh::Vec3 at = garment.points[p].position;
    // Filled: strictly inside the hole and not on a body point; their neighbours lie within half a step more.
    const bool exact = at.x == std::floor(at.x) && at.y == std::floor(at.y);
    const bool nearHole = at.x > 2.5 && at.x < 6.5 && at.y > 2.5 && at.y < 6.5;
    if (exact || !nearHole) {
      EXPECT_EQ(smoothed[p], filled[p]) << "point " << p;
      continue;
    }
    EXPECT_GE(smoothed[p], 0.0f);
    EXPECT_LE(smoothed[p], 1.0f);
    if (std::abs(smoothed[p] - filled[p]) > 1e-6f) ++moved;
  }
  EXPECT_GT(moved, 10u);
}

TEST_F(Inpaint, RefusesWhatDoesNotGoTogether) {
  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  const Case cases[] = {
      {{"--inpaint"}, "give it with --sample surface"},
      {{"--sample", "surface", "--max-angle", "20"}, "give them with --sample surface --inpaint"},
      {{"--sample", "surface", "--smooth-inpainted", "2"}, "give them with --sample surface --inpaint"},
      {{"--sample", "surface", "--inpaint", "--max-angle", "200"}, "from 0 to 180"},
      {{"--sample", "surface", "--inpaint", "--smooth-inpainted", "-1"}, "0 or more"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--choose", "all", "-o", out()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const Outcome run = transferFrom(garmentOverHole(), flatBody(), options);
    EXPECT_EQ(run.status, usage) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
