// brackwen falloff, info and servers, run as a user runs them, on written files.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

enum Exit { success = 0, stopped = 1, usage = 2, fileError = 3 };

// Layer 1: points 0..4 on the x axis at 0, 1, 2, 3 and 4, point 4 also in set
// "Tip"; layer 2: one point at the origin. "Existing" holds 0.25 on every point.
mesh::Object lineObject() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Line", std::nullopt});
  object.layers.push_back({1, 0, {}, "Other", std::nullopt});
  for (int i = 0; i < 5; ++i) object.points.push_back({{double(i), 0, 0}, 0, false});
  object.points.push_back({{0, 0, 0}, 1, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2}});
  object.polygons.add({typeCode("FACE"), 0, 0, {2, 3, 4}});
  object.polygons.add({typeCode("FACE"), 0, 1, {5}});
  auto& existing = object.addMap(typeCode("WGHT"), "Existing", 1);
  const float quarter = 0.25f;
  for (std::uint32_t p = 0; p < 6; ++p) existing.set(p, &quarter);
  object.addMap(typeCode("PICK"), "Tip", 0).set(4, nullptr);
  return object;
}

class FalloffCommandLine : public clitest::Workspace {};

TEST_F(FalloffCommandLine, WritesTheFalloffOnTheSelectedPointsOnly) {
  auto input = save("line.lwo", lineObject());
  std::string before = clitest::readText(input);
  Outcome run = this->run({"falloff", input.string(), "--weight-map", "Falloff", "--select", "points:1,2,3,4",
                           "-o", path("out.lwo").string()});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_NE(run.out.find("info: done."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("WGHT \"Falloff\" (new): 4 points set, 0 removed"), std::string::npos) << run.out;
  EXPECT_EQ(clitest::readText(input), before) << "the input is never changed without --in-place";

  auto result = lwo::readObject(path("out.lwo").string());
  const auto* falloff = result.object.findMap(typeCode("WGHT"), "Falloff");
  ASSERT_NE(falloff, nullptr);
  EXPECT_EQ(falloff->pointValueCount(), 4u);
  float value = -1;
  // Reference is point 1 (the first selected); distances 1, 2, 3 from it, the largest 3.
  const float expected[] = {1.0f, float(1.0 - 1.0 / 3.0), float(1.0 - 2.0 * (1.0 / 3.0)), float(1.0 - 3.0 * (1.0 / 3.0))};
  for (std::uint32_t p = 1; p <= 4; ++p) {
    ASSERT_TRUE(falloff->get(p, &value)) << p;
    EXPECT_EQ(value, expected[p - 1]) << p;
  }
  EXPECT_FALSE(falloff->has(0));
  EXPECT_FALSE(falloff->has(5));
  const auto* existing = result.object.findMap(typeCode("WGHT"), "Existing");
  ASSERT_NE(existing, nullptr);
  for (std::uint32_t p = 0; p < 6; ++p) EXPECT_TRUE(existing->get(p, &value) && value == 0.25f) << p;
}

TEST_F(FalloffCommandLine, SquaredInPlaceWithJsonReport) {
  auto input = save("line.lwo", lineObject());
  Outcome run = this->run({"falloff", input.string(), "--weight-map", "Existing", "--squared", "--in-place",
                           "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err;
  auto report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["server"], "SetWgtByDist");
  EXPECT_EQ(report["written"], input.string());
  EXPECT_EQ(report["changes"][0]["pointsSet"], 5);

  auto result = lwo::readObject(input.string());
  const auto* existing = result.object.findMap(typeCode("WGHT"), "Existing");
  float value = -1;
  // Squared distances 1, 4, 9, 16 from point 0, the largest 16.
  ASSERT_TRUE(existing->get(2, &value));
  EXPECT_EQ(value, float(1.0 - 4.0 * (1.0 / 16.0)));
  ASSERT_TRUE(existing->get(5, &value));
  EXPECT_EQ(value, 0.25f) << "layer 2 is not in the foreground";
}

struct StopCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  const char* stderrText;
};

TEST_F(FalloffCommandLine, StopsAndUsageErrorsWriteNothing) {
  const StopCase cases[] = {
      {"no weight map", {}, stopped, "warning: not select WHGT map"},
      {"two points", {"--weight-map", "W", "--select", "points:0,1"}, stopped, "warning: need select 3 pts or more."},
      {"empty set", {"--weight-map", "W", "--select", "set:Tip"}, stopped, "warning: need select 3 pts or more."},
      {"no such layer", {"--weight-map", "W", "--fg", "7"}, usage, "no layer 7; its layers are 1 (Line), 2 (Other)"},
      {"no such set", {"--weight-map", "W", "--select", "set:Nope"}, usage, "no selection set \"Nope\"; the selection sets are \"Tip\""},
      {"bad selection", {"--weight-map", "W", "--select", "some"}, usage, "bad selection \"some\""},
      {"point outside the foreground", {"--weight-map", "W", "--select", "points:5"}, usage, "point 5 is not a point"},
      {"fg and bg at once", {"--weight-map", "W", "--bg", "1"}, usage, "foreground and the background at once"},
      {"bad host build", {"--weight-map", "W", "--host-build", "5000"}, usage, "--host-build"},
  };
  auto input = save("line.lwo", lineObject());
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"falloff", input.string(), "-o", path("out.lwo").string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo"))) << c.name;
  }
}

TEST_F(FalloffCommandLine, BothScanFormsGiveTheSameFile) {
  auto input = save("line.lwo", lineObject());
  for (const char* build : {"997", "998"}) {
    Outcome run = this->run({"falloff", input.string(), "--weight-map", "Falloff", "--host-build", build, "-o",
                             path(std::string("out") + build + ".lwo").string()});
    ASSERT_EQ(run.status, success) << build << run.err;
  }
  EXPECT_EQ(clitest::readText(path("out997.lwo")), clitest::readText(path("out998.lwo")));
}

TEST_F(FalloffCommandLine, FileErrorsNameTheFile) {
  std::ofstream(path("old.lwo"), std::ios::binary) << std::string("FORM\0\0\0\x04LWOB", 12);
  struct {
    std::string file;
    const char* text;
  } cases[] = {{path("missing.lwo").string(), "missing.lwo"}, {path("old.lwo").string(), "not an LWO2 or LWO3 object: form type LWOB, the format before layers"}};
  for (const auto& c : cases) {
    Outcome run = this->run({"falloff", c.file, "--weight-map", "W", "-o", path("out.lwo").string()});
    EXPECT_EQ(run.status, fileError) << run.err;
    EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
  }
  auto odd = lineObject();
  const float wideValue[3] = {1, 2, 3};
  odd.addMap(typeCode("WGHT"), "Wide", 3).set(0, wideValue);
  auto oddInput = save("odd.lwo", odd);
  Outcome wide = this->run({"falloff", oddInput.string(), "--weight-map", "W", "-o", path("out.lwo").string()});
  EXPECT_EQ(wide.status, fileError) << wide.err;
  EXPECT_NE(wide.err.find("odd.lwo: the WGHT map \"Wide\" has dimension 3"), std::string::npos) << wide.err;
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));

  auto input = save("line.lwo", lineObject());
  Outcome sameFile = this->run({"falloff", input.string(), "--weight-map", "W", "-o", input.string()});
  EXPECT_EQ(sameFile.status, fileError) << "writing over the input needs --in-place\n" << sameFile.err;
}

TEST_F(FalloffCommandLine, InfoAndServers) {
  auto input = save("line.lwo", lineObject());
  Outcome info = this->run({"info", input.string(), "--json"});
  ASSERT_EQ(info.status, success) << info.err;
  auto json = nlohmann::json::parse(info.out);
  EXPECT_EQ(json["layers"][0]["number"], 1);
  EXPECT_EQ(json["layers"][0]["points"], 5);
  EXPECT_EQ(json["layers"][0]["polygons"]["FACE"], 2);
  EXPECT_EQ(json["maps"][1]["type"], "PICK");
  EXPECT_EQ(json["maps"][1]["points"], 1);

  Outcome text = this->run({"info", input.string()});
  EXPECT_NE(text.out.find("1  \"Line\"  5 points, 2 FACE"), std::string::npos) << text.out;

  Outcome servers = this->run({"servers"});
  ASSERT_EQ(servers.status, success) << servers.err;
  EXPECT_EQ(servers.out, "CommandSequence  Brackwen\nCommandSequence  NormalizeWghtMap\nCommandSequence  SetWgtByDist\n");

  EXPECT_EQ(this->run({"bogus"}).status, usage);
  Outcome noSuchServer = this->run({"run", "NoSuch", input.string()});
  EXPECT_EQ(noSuchServer.status, usage);
  EXPECT_NE(noSuchServer.err.find("no command \"NoSuch\"; its commands are Brackwen, NormalizeWghtMap, SetWgtByDist"),
            std::string::npos) << noSuchServer.err;
  Outcome noModule = this->run({"servers", "--module", path("missing.p").string()});
  EXPECT_EQ(noModule.status, 4) << "a module that cannot be loaded";
  EXPECT_NE(noModule.err.find("missing.p"), std::string::npos) << noModule.err;
  Outcome help = this->run({"--help"});
  EXPECT_EQ(help.status, success);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

}  // namespace
