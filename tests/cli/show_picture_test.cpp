// brackwen show's pictures, probed pixel by pixel where the camera puts the
// fixture objects' polygons.
#include <cmath>

#include "cli/options/exit_status.h"
#include "cli/show/show_command.h"
#include "cli/transfer/surface_sampling.h"
#include "tests/cli/cli_runner.h"

namespace {

using mesh::typeCode;
using picture::ColourRamp;
using picture::Rgb;
namespace colours = picture::colours;

constexpr float none = NAN;

// A unit square in the xy plane from (x, y), on four points of its own; returns its first point.
std::uint32_t addQuad(mesh::Object& object, double x, double y, std::uint32_t layer = 0,
                      mesh::TypeCode type = typeCode("FACE")) {
  const auto first = std::uint32_t(object.points.size());
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    object.points.push_back({{x + dx, y + dy, 0}, layer, false});
  object.polygons.add({type, 0, layer, {first, first + 1, first + 2, first + 3}});
  return first;
}

void setQuad(mesh::VertexMap& map, std::uint32_t first, float value) {
  if (std::isnan(value)) return;
  for (std::uint32_t p = first; p < first + 4; ++p) map.set(p, &value);
}

::testing::AssertionResult near(Rgb actual, Rgb expected) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour " << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                       << " instead of " << int(expected.r) << "," << int(expected.g) << ","
                                       << int(expected.b);
}

class ShowPicture : public clitest::Workspace {
 protected:
  cli::ShowPicture draw(const std::string& map, const std::filesystem::path& object, std::vector<int> foreground = {},
                        std::optional<std::filesystem::path> compare = std::nullopt) {
    cli::ShowRequest request;
    request.object = object.string();
    request.foreground = std::move(foreground);
    request.map = picture::parseMapChoice(map);
    request.view = picture::View::front;
    request.width = 480;
    request.height = 360;
    if (compare) request.compare = compare->string();
    request.sampleWeights = cli::sampledWeights;
    return cli::drawShow(request);
  }
  // The pixel where panel's camera puts (x, y, 0).
  static Rgb probe(const cli::ShowPicture& shown, std::size_t panel, double x, double y) {
    const picture::Panel& at = shown.picture.panels.at(panel);
    const picture::Projected q = at.camera.project({float(x), float(y), 0});
    return shown.picture.image.at(at.area.x + int(std::floor(q.x)), at.area.y + int(std::floor(q.y)));
  }
};

// Layer 1: quads from x = 0, 2, ..., 10 weighing 1, 0, 0.5, -0.5, 1.5 and
// nothing; the first in set "Set"; a curve and a two-point polygon beyond.
// Layer 2: one quad over the first, weighing 0.
mesh::Object weighedQuads() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Quads", std::nullopt});
  object.layers.push_back({1, 0, {}, "Over", std::nullopt});
  auto& weight = object.addMap(typeCode("WGHT"), "W", 1);
  const float weights[] = {1, 0, 0.5f, -0.5f, 1.5f, none};
  for (int i = 0; i < 6; ++i) setQuad(weight, addQuad(object, 2.0 * i, 0), weights[i]);
  setQuad(weight, addQuad(object, 12, 0, 0, typeCode("CURV")), 1);
  const auto line = std::uint32_t(object.points.size());
  object.points.push_back({{14, 0, 0}, 0, false});
  object.points.push_back({{15, 1, 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {line, line + 1}});
  auto& set = object.addMap(typeCode("PICK"), "Set", 0);
  for (std::uint32_t p = 0; p < 4; ++p) set.set(p, nullptr);
  setQuad(weight, addQuad(object, 0, 0, 1), 0);
  return object;
}

struct QuadCase {
  const char* what;
  const char* map;
  std::vector<int> foreground;
  double x, y;  // where to look
  Rgb expected;
};

TEST_F(ShowPicture, EachQuadShowsItsValuesColourAtItsCentre) {
  const ColourRamp ramp = ColourRamp::perceptual(0, 1);
  const QuadCase cases[] = {
      {"weight 1: the ramp's top", "weight:W", {}, 0.5, 0.5, ramp.colour(1)},
      {"weight 0: the ramp's bottom", "weight:W", {}, 2.5, 0.5, ramp.colour(0)},
      {"weight 0.5: the middle", "weight:W", {}, 4.5, 0.5, ramp.colour(0.5f)},
      {"below 0, marked apart", "weight:W", {}, 6.5, 0.5, colours::belowRange},
      {"above 1, marked apart", "weight:W", {}, 8.5, 0.5, colours::aboveRange},
      {"no value: grey", "weight:W", {}, 10.5, 0.5, colours::noValue},
      {"a curve is not drawn", "weight:W", {}, 12.5, 0.5, colours::background},
      {"in the selection set", "selection:Set", {}, 0.5, 0.5, colours::inSet},
      {"not in the selection set", "selection:Set", {}, 2.5, 0.5, colours::notInSet},
      {"the foreground chosen: layer 2 over layer 1", "weight:W", {2}, 0.5, 0.5, ramp.colour(0)},
      {"both layers: the same place, either one", "weight:W", {1, 2}, 0.5, 0.5, ramp.colour(1)},
  };
  const auto object = save("quads.lwo", weighedQuads());
  for (const QuadCase& c : cases) {
    const cli::ShowPicture shown = draw(c.map, object, c.foreground);
    if (c.foreground.size() > 1) {
      const Rgb seen = probe(shown, 0, c.x, c.y);
      EXPECT_TRUE(near(seen, ramp.colour(1)) || near(seen, ramp.colour(0))) << c.what;
    } else {
      EXPECT_TRUE(near(probe(shown, 0, c.x, c.y), c.expected)) << c.what;
    }
  }
}

TEST_F(ShowPicture, APointWithoutAValueMakesAGreyArea) {
  mesh::Object object;
  object.layers.push_back({});
  addQuad(object, 0, 0);
  auto& weight = object.addMap(typeCode("WGHT"), "W", 1);
  const float one = 1;
  for (std::uint32_t p : {0u, 1u, 2u}) weight.set(p, &one);  // point 3, at (0, 1), has none
  const cli::ShowPicture shown = draw("weight:W", save("quad.lwo", object));
  EXPECT_TRUE(near(probe(shown, 0, 0.1, 0.9), colours::noValue)) << "beside the point without a value";
  EXPECT_TRUE(near(probe(shown, 0, 0.2, 0.6), colours::noValue));
  for (auto [x, y] : {std::pair{0.9, 0.1}, {0.9, 0.9}, {0.1, 0.1}})
    EXPECT_TRUE(near(probe(shown, 0, x, y), ColourRamp::perceptual(0, 1).colour(1))) << x << ", " << y;
}

TEST_F(ShowPicture, ACheckerBoundaryLiesOnAUvSeam) {
  // Two quads sharing the edge x = 1. The left one spans u 0..0.06, within
  // one check; the right one's own values at the shared points start the next
  // check, so that the seam shows as a boundary and the right quad as one check.
  mesh::Object object;
  object.layers.push_back({});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) object.points.push_back({{double(x), double(y), 0}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 4, 3}});
  object.polygons.add({typeCode("FACE"), 0, 0, {1, 2, 5, 4}});
  auto& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float value[2] = {0.06f * float(p % 3), 0.06f * float(p / 3)};
    uv.set(p, value);
  }
  for (std::uint32_t p : {2u, 5u}) {
    const float value[2] = {0.24f, 0.06f * float(p / 3)};
    uv.set(p, value);
  }
  for (std::uint32_t p : {1u, 4u}) {
    const float value[2] = {0.13f, 0.06f * float(p / 3)};
    uv.setOnPolygon(p, 1, value);
  }
  const cli::ShowPicture shown = draw("uv:UV", save("seam.lwo", object));
  const picture::Checker checker;
  const Rgb left = probe(shown, 0, 0.1, 0.5);
  EXPECT_TRUE(near(left, checker.dark));
  EXPECT_TRUE(near(probe(shown, 0, 0.93, 0.5), checker.dark)) << "no boundary before the seam";
  EXPECT_TRUE(near(probe(shown, 0, 1.07, 0.5), checker.light)) << "the per-polygon values start a check at the seam";
  EXPECT_TRUE(near(probe(shown, 0, 1.9, 0.5), checker.light));
}

TEST_F(ShowPicture, MorphsDrawTheMorphedShapeColouredByDisplacement) {
  // Quad 1 lifted by 3 through offsets (MORF) or positions (SPOT); quad 0 stays.
  mesh::Object object;
  object.layers.push_back({});
  addQuad(object, 0, 0);
  const std::uint32_t moved = addQuad(object, 2, 0);
  auto& offsets = object.addMap(typeCode("MORF"), "Lift", 3);
  auto& positions = object.addMap(typeCode("SPOT"), "Place", 3);
  for (std::uint32_t p = moved; p < moved + 4; ++p) {
    const mesh::Vec3& at = object.points[p].position;
    const float up[3] = {0, 3, 0}, there[3] = {float(at.x), float(at.y) + 3, float(at.z)};
    offsets.set(p, up);
    positions.set(p, there);
  }
  const float still[3] = {0, 0, 0};
  offsets.set(0, still);
  const auto file = save("morphs.lwo", object);
  const ColourRamp ramp = ColourRamp::perceptual(0, 3);
  for (const char* map : {"morph:Lift", "morph:Place"}) {
    const cli::ShowPicture shown = draw(map, file);
    EXPECT_TRUE(near(probe(shown, 0, 2.5, 3.5), ramp.colour(3))) << map << ": the quad where the morph puts it";
    EXPECT_TRUE(near(probe(shown, 0, 2.5, 0.5), colours::background)) << map << ": nothing left where it was";
    EXPECT_TRUE(near(probe(shown, 0, 0.5, 0.5), ramp.colour(0))) << map << ": the quad that stays";
  }
}

TEST_F(ShowPicture, ComparedObjectsShareOneCamera) {
  // The first object's quad at x 0..1, the second's at 3..4: each panel frames both places.
  mesh::Object before, after;
  for (mesh::Object* object : {&before, &after}) object->layers.push_back({});
  addQuad(before, 0, 0);
  setQuad(after.addMap(typeCode("WGHT"), "W", 1), addQuad(after, 3, 0), 0.5f);
  const float corner[2] = {0, 0};
  before.addMap(typeCode("TXUV"), "UV", 2).set(0, corner);
  const auto first = save("before.lwo", before), second = save("after.lwo", after);

  const cli::ShowPicture shown = draw("weight:W", first, {}, second);
  ASSERT_EQ(shown.picture.panels.size(), 3u) << "the two objects and their differences";
  EXPECT_TRUE(near(probe(shown, 0, 0.5, 0.5), colours::noValue)) << "the first object lacks the map: no values";
  EXPECT_TRUE(near(probe(shown, 0, 3.5, 0.5), colours::background));
  EXPECT_TRUE(near(probe(shown, 1, 3.5, 0.5), ColourRamp::perceptual(0, 1).colour(0.5f)));
  EXPECT_TRUE(near(probe(shown, 1, 0.5, 0.5), colours::background));
  EXPECT_EQ(draw("uv:UV", first, {}, second).picture.panels.size(), 2u) << "differences are for weights only";
  EXPECT_THROW(draw("weight:Nothing", first, {}, second), cli::UsageError);
}

TEST_F(ShowPicture, TheDifferencePanelComparesCoincidentPointsAndSamplesTheSourceElsewhere) {
  // Source: quads at x 0 (0.25) and x 2 (0.5). Result: x 0 (0.75), x 2
  // without a value, x 5 (0.5) where the source has no point: there the
  // source's surface is sampled, its nearest place the quad at x 2.
  mesh::Object source, result;
  for (mesh::Object* object : {&source, &result}) object->layers.push_back({});
  auto& sourceWeight = source.addMap(typeCode("WGHT"), "W", 1);
  setQuad(sourceWeight, addQuad(source, 0, 0), 0.25f);
  setQuad(sourceWeight, addQuad(source, 2, 0), 0.5f);
  auto& resultWeight = result.addMap(typeCode("WGHT"), "W", 1);
  setQuad(resultWeight, addQuad(result, 0, 0), 0.75f);
  addQuad(result, 2, 0);
  setQuad(resultWeight, addQuad(result, 5, 0), 0.5f);

  const cli::ShowPicture shown = draw("weight:W", save("source.lwo", source), {}, save("result.lwo", result));
  const ColourRamp diverging = ColourRamp::diverging();
  EXPECT_TRUE(near(probe(shown, 2, 0.5, 0.5), diverging.colour(0.5f))) << "0.75 less 0.25";
  EXPECT_TRUE(near(probe(shown, 2, 2.5, 0.5), colours::noValue)) << "no value on the result";
  EXPECT_TRUE(near(probe(shown, 2, 5.5, 0.5), diverging.colour(0.0f))) << "0.5 less 0.5 sampled at the quad at x 2";
}

}  // namespace
