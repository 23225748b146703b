// brackwen transfer, run as a user runs it: maps copied from an old version of
// a model onto a new one, both written as object files, the result read back.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

// Builds an old and a new model from the same six points, saves both, runs the command on the
// files and compares the output with the old model through valueOf(). As both models come from
// twoQuads(), point p and polygon 1 mean the same place in each, so values can be compared index
// by index. One test uses loose points of its own instead, to probe how far apart partners may
// lie. The last three check runs that end without a transfer: an unlisted map, no choice, and no
// background.
enum Exit { success = 0, stopped = 1, usage = 2 };

// Two quads with a UV seam along their shared edge 1-4; every point has a UV,
// and points 1 and 4 a separate one on quad B:
//
//   0 ---- 1 ---- 2
//   |  A   |  B   |
//   3 ---- 4 ---- 5
//
// The old model carries the maps; the new one has the same six points (and
// its own UVs, which the transfer replaces), plus point 6 at (9, 9, 0) that
// the old model lacks.
constexpr mesh::Vec3 positions[6] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

// Points take their indices from positions, and the order of the add calls makes A polygon 0 and B
// polygon 1. setUvs() and the seam checks rely on both.
mesh::Object twoQuads() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Model", std::nullopt});
  for (const mesh::Vec3& position : positions) object.points.push_back({position, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 4, 3}});
  object.polygons.add({typeCode("FACE"), 0, 0, {1, 2, 5, 4}});
  return object;
}

// Needs the six points of twoQuads() in place. The offset keeps the models' UVs apart: point 1 has
// u = 0.5 in the old model and 0.55 in the new, so a value that was not replaced shows.
void setUvs(mesh::Object& object, float offset) {
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float value[2] = {float(positions[p].x) / 2 + offset, float(positions[p].y) + offset};
    uv.set(p, value);
  }
  // First row for point 1, second for point 4. On quad B the old model's u is 0.9 there, against
  // the 0.5 that the points hold for themselves.
  const float seam[2][2] = {{0.9f + offset, 1.0f}, {0.9f + offset, 0.0f}};
  uv.setOnPolygon(1, 1, seam[0]);
  uv.setOnPolygon(4, 1, seam[1]);
}

mesh::Object oldModel() {
  mesh::Object object = twoQuads();
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "Arm", 1);
  // Weights run from 0.0 to 0.5, different on each point, so a value taken from the wrong partner
  // shows. Point 0 holds a real weight of 0, which valueOf() tells apart from no value.
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float value = float(p) / 10;
    weight.set(p, &value);
  }
  mesh::VertexMap& morph = object.addMap(typeCode("MORF"), "Smile", 3);
  const float lift[3] = {0, 0, 0.5f};
  // Only points 1 and 4 hold the morph, so the comparison also checks that the other points do not
  // gain one.
  morph.set(1, lift);
  morph.set(4, lift);
  setUvs(object, 0.0f);
  return object;
}

mesh::Object newModel() {
  mesh::Object object = twoQuads();
  object.points.push_back({{9, 9, 0}, 0, false});
  setUvs(object, 0.05f);
  const float value[2] = {0.3f, 0.3f};
  // The last map is the UV map setUvs() has just added; another map added in between would receive
  // this value instead.
  object.maps.back().set(6, value);
  return object;
}

// Gives no value both when the map is missing and when the point has none in it, so two objects
// that lack a value compare equal. With a polygon it asks for the value on that polygon instead of
// the point's. The type must be a literal of exactly four characters, or the call does not
// compile.
std::optional<std::vector<float>> valueOf(const mesh::Object& object, const char (&type)[5], const char* name,
                                          std::uint32_t point, std::optional<std::uint32_t> polygon = {}) {
  const mesh::VertexMap* map = object.findMap(typeCode(type), name);
  if (map == nullptr) return std::nullopt;
  std::vector<float> values(std::size_t(map->dimension()));
  bool found = polygon ? map->getOnPolygon(point, *polygon, values.data()) : map->get(point, values.data());
  return found ? std::optional(values) : std::nullopt;
}

class TransferCommandLine : public clitest::Workspace {};

TEST_F(TransferCommandLine, CopiesWeightsMorphAndPerPolygonUvsFromAnotherObject) {
  const mesh::Object old = oldModel();
  auto source = save("old.lwo", old);
  auto target = save("new.lwo", newModel());
  // The new variable run already hides the member function of that name in its own initializer,
  // hence this->.
  Outcome run = this->run({"transfer", target.string(), "--from", source.string(), "--choose", "all",
                           "--unmatched-set", "No partner", "-o", path("out.lwo").string()});
  // Point 6 finds no partner, yet the run is a success because the others do.
  ASSERT_EQ(run.status, success) << run.err << run.out;
  EXPECT_NE(run.out.find("6 of 7 selected points found a partner; 1 did not"), std::string::npos) << run.out;

  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  ASSERT_EQ(result.layers.size(), 1u) << "only the target is written";
  ASSERT_EQ(result.points.size(), 7u);
  for (std::uint32_t p = 0; p < 6; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    EXPECT_EQ(valueOf(result, "WGHT", "Arm", p), valueOf(old, "WGHT", "Arm", p));
    EXPECT_EQ(valueOf(result, "MORF", "Smile", p), valueOf(old, "MORF", "Smile", p));
    EXPECT_EQ(valueOf(result, "TXUV", "UV", p), valueOf(old, "TXUV", "UV", p));
  }
  for (std::uint32_t p : {1u, 4u}) EXPECT_EQ(valueOf(result, "TXUV", "UV", p, 1u), valueOf(old, "TXUV", "UV", p, 1u));
  EXPECT_EQ(valueOf(result, "WGHT", "Arm", 6), std::nullopt);
  EXPECT_EQ(valueOf(result, "TXUV", "UV", 6), (std::vector<float>{0.3f, 0.3f})) << "no partner, left alone";
  const mesh::VertexMap* set = result.findMap(typeCode("PICK"), "No partner");
  ASSERT_NE(set, nullptr);
  // A count of one together with has(6) shows that the set holds point 6 and nothing else.
  EXPECT_EQ(set->pointValueCount(), 1u);
  EXPECT_TRUE(set->has(6));
}

TEST_F(TransferCommandLine, ReportsPartnersAsJsonAndWritesNothingWhenCancelled) {
  auto source = save("old.lwo", oldModel());
  auto target = save("new.lwo", newModel());
  const std::string before = clitest::readText(target);
  // Of the two selected points, 0 has a partner and 6 has none, so the report still counts
  // partners for a cancelled run. With --in-place a write would land on the target itself, which
  // is why its bytes are compared at the end.
  Outcome run = this->run({"transfer", target.string(), "--from", source.string(), "--select", "points:0,6",
                           "--cancel", "--unmatched-set", "No partner", "--in-place", "--report", "json"});
  ASSERT_EQ(run.status, 1) << "a cancelled panel: " << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["outcome"], "cancelled");
  EXPECT_EQ(report["server"], "Brackwen");
  EXPECT_EQ(report["selectedPoints"], 2);
  EXPECT_EQ(report["matched"], 1);
  EXPECT_EQ(report["unmatched"], 1);
  EXPECT_TRUE(report["written"].is_null());
  EXPECT_EQ(clitest::readText(target), before);
}

// The report's partners are the module's: a point within 2^-23 on every axis
// (positions in the file are single floats), also across the report's own
// grid cells of 2^-18, and not a step further.
TEST_F(TransferCommandLine, ReportedPartnersAreThoseTheModuleWrote) {
  const double step = 1.0 / 8388608;  // 2^-23: the float spacing just above 1
  const double cell = 1.0 / 262144;   // 2^-18
  const mesh::Vec3 sourcePoints[] = {{1, 0, 0}, {cell - step / 4, 0, 5}, {0, 3, 1}, {-7, -7, -7}};
  // The third point and its source lie 2^-24 apart, within reach, but on either side of 2^-18, so
  // a search of one grid cell alone would miss it. The fifth is moved by 8 steps because floats
  // near 3 are 2^-22 apart and a single step would be lost in the file.
  const mesh::Vec3 targetPoints[] = {
      {1 + step, 0, 0},               // at the tolerance: a partner
      {1 + 2 * step, 0, 0},           // one step beyond: none
      {cell + step / 4, 0, 5},        // across a cell boundary: a partner
      {0, 3, 1 + step},               // at the tolerance on z: a partner
      {0, 3 + 8 * step, 1},           // 2^-20 away on y: none
      {-7, -7, -7},                   // the same place: a partner
  };
  mesh::Object source, target;
  source.layers.push_back({0, 0, {}, "Old", std::nullopt});
  target.layers.push_back({0, 0, {}, "New", std::nullopt});
  for (const auto& p : sourcePoints) source.points.push_back({p, 0, false});
  for (const auto& p : targetPoints) target.points.push_back({p, 0, false});
  mesh::VertexMap& weight = source.addMap(typeCode("WGHT"), "W", 1);
  const float one = 1;
  // Every source point carries a weight, so a target point that has W in the result is one the
  // module paired.
  for (std::uint32_t p = 0; p < std::size(sourcePoints); ++p) weight.set(p, &one);
  auto sourceFile = save("old.lwo", source);
  auto targetFile = save("new.lwo", target);

  Outcome run = this->run({"transfer", targetFile.string(), "--from", sourceFile.string(), "--choose", "all",
                           "--unmatched-set", "Lost", "-o", path("out.lwo").string(), "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["matched"], 4);
  EXPECT_EQ(report["unmatched"], 2);
  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  const mesh::VertexMap* written = result.findMap(typeCode("WGHT"), "W");
  const mesh::VertexMap* lost = result.findMap(typeCode("PICK"), "Lost");
  ASSERT_NE(written, nullptr);
  ASSERT_NE(lost, nullptr);
  // Two bools that differ mean exactly one is true: no point may be both written and lost, or
  // neither.
  for (std::uint32_t p = 0; p < std::size(targetPoints); ++p)
    EXPECT_NE(written->has(p), lost->has(p)) << "point " << p << " is either matched or in the set";
  // The report gives only counts; these two lines pin down which points are without a partner.
  EXPECT_TRUE(lost->has(1));
  EXPECT_TRUE(lost->has(4));
}

TEST_F(TransferCommandLine, AMapThePanelDoesNotListIsAUsageError) {
  auto source = save("old.lwo", oldModel());
  auto target = save("new.lwo", newModel());
  // The old model's only weight map is Arm, so Leg matches nothing the panel offers.
  Outcome run = this->run({"transfer", target.string(), "--from", source.string(), "--choose", "weight:Leg", "-o",
                           path("out.lwo").string()});
  EXPECT_EQ(run.status, usage);
  EXPECT_NE(run.err.find("Arm"), std::string::npos) << "names the maps the panel lists: " << run.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

TEST_F(TransferCommandLine, WithoutAChoiceOrATerminalItIsAUsageError) {
  auto source = save("old.lwo", oldModel());
  auto target = save("new.lwo", newModel());
  // Both files are good and only --choose is left out, so the usage error can come from nothing
  // else.
  Outcome run = this->run({"transfer", target.string(), "--from", source.string(), "-o", path("out.lwo").string()});
  EXPECT_EQ(run.status, usage);
  EXPECT_NE(run.err.find("--choose"), std::string::npos) << run.err;
}

TEST_F(TransferCommandLine, WithoutBackgroundTheCommandStops) {
  auto target = save("new.lwo", newModel());
  // The choice is given and only --from is left out. That ends as stopped with a warning, not as a
  // usage error.
  Outcome run = this->run({"transfer", target.string(), "--choose", "all", "-o", path("out.lwo").string()});
  EXPECT_EQ(run.status, stopped);
  EXPECT_NE(run.err.find("warning: not select BG Layer"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

}  // namespace
