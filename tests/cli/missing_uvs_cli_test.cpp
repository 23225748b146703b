// brackwen transfer --add-missing-uvs: a UV layout, seams included, copied
// onto a target that lacks it, and nothing made up where the copy cannot
// reach.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

// The source: two quads with a UV seam along their shared edge 1-4. Every
// point has a UV, and points 1 and 4 a separate one on quad B:
//
//   0 ---- 1 ---- 2
//   |  A   |  B   |
//   3 ---- 4 ---- 5
constexpr mesh::Vec3 positions[6] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
const std::vector<std::uint32_t> quadA = {0, 1, 4, 3}, quadB = {1, 2, 5, 4};

void addSourceLayer(mesh::Object& object, std::uint32_t layer, const char* name) {
  object.layers.push_back({std::int32_t(layer), 0, {}, name, std::nullopt});
  const auto base = std::uint32_t(object.points.size());
  for (const mesh::Vec3& position : positions) object.points.push_back({position, layer, false});
  for (const auto* quad : {&quadA, &quadB}) {
    mesh::Polygon polygon{typeCode("FACE"), 0, layer, *quad};
    for (auto& corner : polygon.corners) corner += base;
    object.polygons.add(polygon);
  }
  mesh::VertexMap* uv = object.findMap(typeCode("TXUV"), "UV");
  if (uv == nullptr) uv = &object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float value[2] = {float(positions[p].x) / 4, float(positions[p].y) / 2};
    uv->set(base + p, value);
  }
  const auto quadBIndex = std::uint32_t(object.polygons.size() - 1);
  const float seamTop[2] = {0.75f, 0.5f}, seamBottom[2] = {0.75f, 0.0f};
  uv->setOnPolygon(base + 1, quadBIndex, seamTop);
  uv->setOnPolygon(base + 4, quadBIndex, seamBottom);
}

// The target holds the source's points in another order and its quads the
// other way round (B before A, opposite winding): they pair by place alone.
constexpr std::uint32_t sourceOf[6] = {5, 3, 0, 4, 1, 2};  // target point i lies where source point sourceOf[i] does
std::uint32_t targetOf(std::uint32_t source) {
  return std::uint32_t(std::find(std::begin(sourceOf), std::end(sourceOf), source) - std::begin(sourceOf));
}

void addTargetLayer(mesh::Object& object, std::uint32_t layer, bool flatUvs) {
  object.layers.push_back({std::int32_t(layer), 0, {}, "Target", std::nullopt});
  const auto base = std::uint32_t(object.points.size());
  for (std::uint32_t source : sourceOf) object.points.push_back({positions[source], layer, false});
  for (const auto* quad : {&quadB, &quadA}) {
    mesh::Polygon polygon{typeCode("SUBD"), 0, layer, {}};
    for (auto corner = quad->rbegin(); corner != quad->rend(); ++corner)
      polygon.corners.push_back(base + targetOf(*corner));
    object.polygons.add(polygon);
  }
  if (!flatUvs) return;
  mesh::VertexMap* uv = object.findMap(typeCode("TXUV"), "UV");
  if (uv == nullptr) uv = &object.addMap(typeCode("TXUV"), "UV", 2);
  const float rough[2] = {0.5f, 0.5f};
  for (std::uint32_t p = 0; p < 6; ++p) uv->set(base + p, rough);
}

using Value = std::optional<std::vector<float>>;
Value uvOf(const mesh::Object& object, std::uint32_t point, std::optional<std::uint32_t> polygon = {}) {
  return clitest::mapValue(object, "TXUV", "UV", point, polygon);
}

// Every value of every UV map a number: no placeholder left behind.
void expectNoMadeUpValues(const mesh::Object& object) {
  for (const mesh::VertexMap& map : object.maps) {
    if (map.type() != typeCode("TXUV")) continue;
    map.forEachPointValue([&](std::uint32_t p, const float* v) {
      EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1])) << map.name() << " at point " << p;
    });
    map.forEachPolygonValue([&](std::uint32_t p, std::uint32_t q, const float* v) {
      EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1])) << map.name() << " at point " << p << " of polygon " << q;
    });
  }
}

class AddMissingUvs : public clitest::Workspace {};

// The result's UVs, per point and per polygon, are the source's, whether the
// target has no UV map, a flat one, or shares the source's file (where the
// map exists, with no value on the target's layer).
TEST_F(AddMissingUvs, CopiesTheSourceLayoutWithItsSeams) {
  struct Case {
    const char* name;
    bool sameFile, flatUvs;
    const char* addedLine;
  };
  const Case cases[] = {
      {"target without a UV map", false, false, "6 point values and 2 per-polygon values added"},
      {"target with a flat UV map", false, true, "0 point values and 2 per-polygon values added"},
      {"target layer beside the source", true, false, "6 point values and 2 per-polygon values added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("out.lwo"));
    mesh::Object source;
    addSourceLayer(source, 0, "Source");
    std::vector<std::string> arguments;
    std::uint32_t pointBase = 0, polygonBase = 0;
    if (c.sameFile) {
      mesh::Object both = source;
      pointBase = 6, polygonBase = 2;
      addTargetLayer(both, 1, c.flatUvs);
      arguments = {"transfer", save("both.lwo", both).string(), "--fg", "2", "--bg", "1"};
    } else {
      mesh::Object target;
      addTargetLayer(target, 0, c.flatUvs);
      arguments = {"transfer", save("new.lwo", target).string(), "--from", save("old.lwo", source).string()};
    }
    for (const char* more : {"--choose", "uv:UV", "--add-missing-uvs", "-o"}) arguments.push_back(more);
    arguments.push_back(path("out.lwo").string());
    Outcome run = this->run(arguments);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find(std::string("TXUV \"UV\": ") + c.addedLine + " where the target had none\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("left without"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("values only"), std::string::npos) << run.out;

    const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
    for (std::uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(uvOf(result, pointBase + i), uvOf(source, sourceOf[i])) << "point " << i;
    // Target quad B is polygon 0, A is 1; the source has A as 0, B as 1.
    for (std::uint32_t j = 0; j < 2; ++j) {
      const std::uint32_t sourcePolygon = 1 - j;
      for (std::uint32_t corner : result.polygons.corners(polygonBase + j))
        EXPECT_EQ(uvOf(result, corner, polygonBase + j), uvOf(source, sourceOf[corner - pointBase], sourcePolygon))
            << "point " << corner - pointBase << " on polygon " << j;
    }
    const mesh::VertexMap* uv = result.findMap(typeCode("TXUV"), "UV");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->polygonValueCount(), c.sameFile ? 4u : 2u) << "no per-polygon value beyond the seam's";
    expectNoMadeUpValues(result);
    if (c.sameFile) {
      for (std::uint32_t p = 0; p < 6; ++p) EXPECT_EQ(uvOf(result, p), uvOf(source, p)) << "source point " << p;
    }

    // Once the target holds the layout, there is nothing more to add.
    arguments[1] = path("out.lwo").string();
    arguments.back() = path("again.lwo").string();
    Outcome again = this->run(arguments);
    ASSERT_EQ(again.status, 0) << again.err << again.out;
    EXPECT_NE(again.out.find("TXUV \"UV\": no value missing on the target\n"), std::string::npos) << again.out;
  }
}

// Target quad B is cut into two triangles, which pair with nothing in the
// source, and a quad C with two new points 6 and 7 lies beside it:
//
//   0 ---- 1 ---- 2 ---- 6
//   |  A   |  \   |  C   |
//   3 ---- 4 ---- 5 ---- 7
//
// Points 2 and 5 have partners with UVs, but no polygon that carries them;
// they gain no value, nor do the points without a partner. In this source
// point 0 has a per-polygon value on A, its only polygon: that one the
// target gains, its point value the copy cannot write.
TEST_F(AddMissingUvs, AddsNothingTheCopyCannotCarry) {
  mesh::Object source;
  addSourceLayer(source, 0, "Source");
  const float corner[2] = {0.125f, 0.625f};
  source.maps[0].setOnPolygon(0, 0, corner);
  mesh::Object target;
  target.layers.push_back({0, 0, {}, "Target", std::nullopt});
  for (const mesh::Vec3& position : positions) target.points.push_back({position, 0, false});
  target.points.push_back({{3, 1, 0}, 0, false});
  target.points.push_back({{3, 0, 0}, 0, false});
  for (const std::vector<std::uint32_t>& corners :
       std::initializer_list<std::vector<std::uint32_t>>{quadA, {1, 2, 5}, {1, 5, 4}, {2, 6, 7, 5}})
    target.polygons.add({typeCode("FACE"), 0, 0, corners});
  auto sourceFile = save("old.lwo", source);
  auto targetFile = save("new.lwo", target);
  auto transfer = [&](const char* report) {
    return this->run({"transfer", targetFile.string(), "--from", sourceFile.string(), "--choose", "uv:UV",
                      "--add-missing-uvs", "-o", path("out.lwo").string(), "--report", report});
  };

  Outcome text = transfer("text");
  ASSERT_EQ(text.status, 0) << text.err << text.out;
  EXPECT_NE(text.out.find("TXUV \"UV\": 3 point values and 1 per-polygon value added where the target had none; "
                          "2 points left without: no polygon around them pairs with one around the partner; "
                          "1 point given per-polygon values only: each polygon around it that pairs takes one\n"),
            std::string::npos)
      << text.out;
  Outcome json = transfer("json");
  ASSERT_EQ(json.status, 0) << json.err << json.out;
  EXPECT_EQ(nlohmann::json::parse(json.out)["addedUvs"],
            nlohmann::json::parse(R"([{"name": "UV", "pointValues": 3, "polygonValues": 1, "unpaired": 2,
                                       "perPolygonOnly": 1}])"));

  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  for (std::uint32_t p : {1u, 3u, 4u}) EXPECT_EQ(uvOf(result, p), uvOf(source, p)) << "point " << p;
  for (std::uint32_t p : {0u, 2u, 5u, 6u, 7u}) EXPECT_EQ(uvOf(result, p), std::nullopt) << "point " << p;
  EXPECT_EQ(uvOf(result, 0, 0), uvOf(source, 0, 0));
  const mesh::VertexMap* uv = result.findMap(typeCode("TXUV"), "UV");
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->pointValueCount(), 3u);
  EXPECT_EQ(uv->polygonValueCount(), 1u) << "the seam lies on quad B, which the target no longer has";
  expectNoMadeUpValues(result);
}

// What the run does not reach keeps what it held, whatever was placed there
// for the run: a UV map the panel does not tick (here the target had none,
// and gets none) and the points not selected.
TEST_F(AddMissingUvs, LeavesUnchosenMapsAndUnselectedPointsAlone) {
  mesh::Object source;
  addSourceLayer(source, 0, "Source");
  mesh::VertexMap& weight = source.addMap(typeCode("WGHT"), "Arm", 1);
  const float one = 1;
  for (std::uint32_t p = 0; p < 6; ++p) weight.set(p, &one);
  mesh::Object target;
  addTargetLayer(target, 0, false);
  auto sourceFile = save("old.lwo", source);
  auto targetFile = save("new.lwo", target);

  Outcome weightOnly = this->run({"transfer", targetFile.string(), "--from", sourceFile.string(), "--choose",
                                  "weight:Arm", "--add-missing-uvs", "-o", path("weight.lwo").string()});
  ASSERT_EQ(weightOnly.status, 0) << weightOnly.err << weightOnly.out;
  EXPECT_EQ(weightOnly.out.find("TXUV"), std::string::npos) << weightOnly.out;
  const mesh::Object weighted = lwo::readObject(path("weight.lwo").string()).object;
  EXPECT_EQ(weighted.findMap(typeCode("TXUV"), "UV"), nullptr);
  ASSERT_NE(weighted.findMap(typeCode("WGHT"), "Arm"), nullptr);
  EXPECT_EQ(weighted.findMap(typeCode("WGHT"), "Arm")->pointValueCount(), 6u);

  // Target points 0, 1 and 2 lie where source points 5, 3 and 0 do, none on the seam.
  Outcome some = this->run({"transfer", targetFile.string(), "--from", sourceFile.string(), "--select",
                            "points:0,1,2", "--choose", "uv:UV", "--add-missing-uvs", "-o", path("some.lwo").string()});
  ASSERT_EQ(some.status, 0) << some.err << some.out;
  EXPECT_NE(some.out.find("TXUV \"UV\": 3 point values and 0 per-polygon values added"), std::string::npos)
      << some.out;
  const mesh::Object result = lwo::readObject(path("some.lwo").string()).object;
  for (std::uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(uvOf(result, i), i < 3 ? uvOf(source, sourceOf[i]) : std::nullopt) << "point " << i;
  ASSERT_NE(result.findMap(typeCode("TXUV"), "UV"), nullptr);
  EXPECT_EQ(result.findMap(typeCode("TXUV"), "UV")->polygonValueCount(), 0u);
  expectNoMadeUpValues(result);
}

// Carrying the UV maps the target lacks is the default; without it, a run
// asked to copy them copies nothing, and says so rather than succeed.
TEST_F(AddMissingUvs, IsTheDefaultAndARunWithoutItThatCopiesNothingSaysWhy) {
  mesh::Object source;
  addSourceLayer(source, 0, "Source");
  mesh::Object target;
  addTargetLayer(target, 0, false);
  auto sourceFile = save("old.lwo", source);
  auto targetFile = save("new.lwo", target);
  auto transfer = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments = {"transfer", targetFile.string(), "--from", sourceFile.string(), "--choose",
                                          "uv:UV", "-o", path("out.lwo").string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return this->run(arguments);
  };

  Outcome byDefault = transfer({});
  ASSERT_EQ(byDefault.status, 0) << byDefault.err << byDefault.out;
  EXPECT_NE(byDefault.out.find("TXUV \"UV\": 6 point values and 2 per-polygon values added where the target had none"),
            std::string::npos)
      << byDefault.out;
  EXPECT_EQ(byDefault.err.find("cannot gain"), std::string::npos) << "no warning of what the run does: " << byDefault.err;
  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(uvOf(result, i), uvOf(source, sourceOf[i])) << "point " << i;

  std::filesystem::remove(path("out.lwo"));
  Outcome replacing = transfer({"--no-add-missing-uvs"});
  EXPECT_EQ(replacing.status, 1) << replacing.err << replacing.out;
  EXPECT_NE(replacing.err.find("brackwen: nothing done: TXUV \"UV\": the target holds no UV on the 6 matched points "
                               "for the copy to replace\n"
                               "hint: without --no-add-missing-uvs the run adds the UVs the target lacks\n"),
            std::string::npos)
      << replacing.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));

  Outcome json = transfer({"--no-add-missing-uvs", "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["outcome"], "nothing-done");
  EXPECT_EQ(report["note"], "nothing done: TXUV \"UV\": the target holds no UV on the 6 matched points for the copy "
                            "to replace (without --no-add-missing-uvs the run adds the UVs the target lacks); nothing "
                            "written");
  EXPECT_FALSE(report.contains("addedUvs")) << "none were added";
  EXPECT_EQ(json.err, "") << "the JSON report holds it all";
}

}  // namespace
