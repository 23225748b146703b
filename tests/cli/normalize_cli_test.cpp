// brackwen normalize, run as a user runs it, on written files read back.
#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

enum Exit { success = 0, stopped = 1, usage = 2 };

// Layer 1: points 0..3; layer 2: point 4. "Arm" and "Leg" overlap on layer 1,
// "Spine" holds 1 everywhere on it, and layer 2 holds "Arm" alone.
mesh::Object limbObject() {
  mesh::Object object;
  // Layers are stored from 0 but counted from 1 on the command line: --fg 1 below means the layer
  // stored as 0, and point 4, whose layer is 1, comes in with --fg 2.
  object.layers.push_back({0, 0, {}, "Body", std::nullopt});
  object.layers.push_back({1, 0, {}, "Other", std::nullopt});
  for (int i = 0; i < 4; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.points.push_back({{0, 1, 0}, 1, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3}});
  object.polygons.add({typeCode("FACE"), 0, 1, {4}});
  auto setAll = [&](const char* name, std::vector<std::pair<std::uint32_t, float>> values) {
    auto& map = object.addMap(typeCode("WGHT"), name, 1);
    for (auto [point, value] : values) map.set(point, &value);
  };
  // On point 0 Arm and Leg add up to 0.5 + 1.5 = 2, so normalizing the two gives 0.25 and 0.75.
  // Point 1 has 1 + 1 and ends at 0.5 each; point 3 has Arm alone, whose 0.3 becomes 1.
  setAll("Arm", {{0, 0.5f}, {1, 1.0f}, {2, 2.0f}, {3, 0.3f}, {4, 0.8f}});
  setAll("Leg", {{0, 1.5f}, {1, 1.0f}, {2, 2.0f}});
  setAll("Spine", {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}});
  return object;
}

// Gives nullopt both when the object has no such weight map and when the map holds nothing on the
// point, so a stored 0 stays distinct from no value.
std::optional<float> weight(const mesh::Object& object, const char* map, std::uint32_t point) {
  const mesh::VertexMap* found = object.findMap(typeCode("WGHT"), map);
  float value = 0;
  if (found == nullptr || !found->get(point, &value)) return std::nullopt;
  return value;
}

class NormalizeCommandLine : public clitest::Workspace {};

TEST_F(NormalizeCommandLine, NormalizesTheChosenMapsOnTheSelectedPoints) {
  auto input = save("limbs.lwo", limbObject());
  // The local variable run hides the fixture's run() even inside its own initializer, hence
  // this->.
  Outcome run = this->run({"normalize", input.string(), "--fg", "1", "--select", "points:0,1,3", "--choose",
                           "weight:Arm", "--choose", "weight:Leg", "-o", path("out.lwo").string()});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_EQ(run.err, "");
  // The counts follow the values present on the selected points 0, 1 and 3: Arm has one on each of
  // them, Leg has none on point 3.
  EXPECT_NE(run.out.find("WGHT \"Arm\": 3 points set, 0 removed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("WGHT \"Leg\": 2 points set, 0 removed"), std::string::npos) << run.out;

  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  for (std::uint32_t p : {0u, 1u, 3u}) {
    // An absent value counts as 0, as Leg's does on point 3. The sums can be compared exactly,
    // since 0.25 + 0.75, 0.5 + 0.5 and 1 + 0 have no rounding in float.
    float sum = weight(result, "Arm", p).value_or(0) + weight(result, "Leg", p).value_or(0);
    EXPECT_EQ(sum, 1.0f) << "point " << p;
  }
  EXPECT_EQ(weight(result, "Arm", 0), 0.25f);
  EXPECT_EQ(weight(result, "Leg", 0), 0.75f);
  EXPECT_EQ(weight(result, "Arm", 3), 1.0f);
  EXPECT_EQ(weight(result, "Leg", 3), std::nullopt) << "no value is made where there was none";
  EXPECT_EQ(weight(result, "Arm", 2), 2.0f) << "point 2 is not selected";
  EXPECT_EQ(weight(result, "Arm", 4), 0.8f) << "layer 2 is not in the foreground";
  for (std::uint32_t p = 0; p < 4; ++p) EXPECT_EQ(weight(result, "Spine", p), 1.0f) << "Spine was not chosen";
}

TEST_F(NormalizeCommandLine, EveryForegroundLayerTakesPart) {
  auto input = save("limbs.lwo", limbObject());
  // No --select here, so point 2 is normalized too, and --in-place makes the input the file to
  // read back.
  Outcome run = this->run({"normalize", input.string(), "--fg", "1-2", "--choose", "weight:Arm", "--choose",
                           "weight:Spine", "--choose", "weight:Leg", "--in-place"});
  ASSERT_EQ(run.status, success) << run.err;
  const mesh::Object result = lwo::readObject(input.string()).object;
  for (std::uint32_t p = 0; p < 5; ++p) {
    float sum = 0;
    for (const char* map : {"Arm", "Leg", "Spine"}) sum += weight(result, map, p).value_or(0);
    // Three maps bring fractions a float cannot hold: point 0 has 0.5 + 1.5 + 1 = 3 and ends at
    // 1/6, 1/2 and 1/3. Hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(sum, 1.0f) << "point " << p;
  }
  EXPECT_EQ(weight(result, "Arm", 4), 1.0f);
}

// The options are appended to a command that already has its input and -o; stderrText need only be
// a part of what the run prints.
struct StopCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  const char* stderrText;
};

TEST_F(NormalizeCommandLine, StopsAndUsageErrorsWriteNothing) {
  // One bad choice stops the run even beside a good one, as Arm and Nope show. In the last case
  // the foreground is point 4 alone, where Leg holds no value.
  const StopCase cases[] = {
      {"a map not listed", {"--choose", "weight:Arm", "--choose", "weight:Nope"}, usage,
       "no weight map \"Nope\" on the panel \"Normalize Weight Maps\"; the weight maps are WGHT \"Arm\", WGHT \"Leg\", "
       "WGHT \"Spine\""},
      {"a slip of the keys", {"--choose", "WGHT:Spien"}, usage,
       "no weight map \"Spien\" on the panel \"Normalize Weight Maps\"; the close ones: \"Spine\""},
      {"not a weight map", {"--choose", "uv:Arm"}, usage,
       "no UV map \"Arm\" on the panel \"Normalize Weight Maps\"; there is WGHT \"Arm\" (WGHT:Arm); the UV maps: none"},
      {"no kind", {"--choose", "Arm"}, usage, "--choose takes KIND:NAME or KIND:* (KIND: weight, selection, subpatch, morph, uv, or a type: WGHT, PICK, MNVW, MORF, SPOT, TXUV), all or every (every map the panel lists), not \"Arm\""},
      {"no choice and no terminal", {}, usage, "say what to choose on the panel with --choose"},
      {"maps only in the background", {"--fg", "2", "--bg", "1", "--choose", "weight:Leg"}, usage,
       "the panel \"Normalize Weight Maps\" does not list WGHT \"Leg\": it holds no value on the selected points"},
  };
  auto input = save("limbs.lwo", limbObject());
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"normalize", input.string(), "-o", path("out.lwo").string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << c.name << "\n" << run.err;
    // The output path is shared and not cleared between cases, so a file written by one case fails
    // the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo"))) << c.name;
  }
}

TEST_F(NormalizeCommandLine, ASingleWeightMapStopsWithTheModulesWarning) {
  mesh::Object object = limbObject();
  std::size_t index = 0;
  // The predicate is true on its first call alone, which leaves one map; the choice below relies
  // on that being Arm, the first one added.
  object.maps.keepIf([&](const mesh::VertexMap&) { return index++ == 0; });
  auto input = save("one.lwo", object);
  Outcome run = this->run({"normalize", input.string(), "--choose", "weight:Arm", "-o", path("out.lwo").string()});
  // The choice itself is valid here, so the exit code is that of a stopped command, not of a usage
  // error.
  EXPECT_EQ(run.status, stopped) << run.err;
  EXPECT_NE(run.err.find("warning: Need 2 or more WEIGHT"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

}  // namespace
