// brackwen info tells, per layer, the point numbers that --select points:
// takes and which maps hold values there, and on asking the values, as text
// and as JSON.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

// Three layers: a quad (points 0-3), a triangle (4-6) with the UV map's
// per-polygon value, and a layer numbered 5 in the Modeler that holds nothing.
mesh::Object threeLayers() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Body", std::nullopt});
  object.layers.push_back({1, 0, {}, "Arm", 0});
  object.layers.push_back({4, 0, {}, "Empty", std::nullopt});
  for (int i = 0; i < 4; ++i) object.points.push_back({{double(i % 2), double(i / 2), 0}, 0, false});
  for (int i = 0; i < 3; ++i) object.points.push_back({{double(i), 0, 1}, 1, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 3, 2}});
  object.polygons.add({typeCode("FACE"), 0, 1, {4, 5, 6}});
  const float one = 1, uv[2] = {0.5f, 0.25f};
  auto& weight = object.addMap(typeCode("WGHT"), "Reach", 1);
  for (std::uint32_t p : {1u, 2u, 5u}) weight.set(p, &one);
  object.addMap(typeCode("PICK"), "Tip", 0).set(0, nullptr);
  auto& texture = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p : {4u, 5u, 6u}) texture.set(p, uv);
  texture.setOnPolygon(4, 1, uv);
  object.addMap(typeCode("MORF"), "Unused", 3);
  return object;
}

class Info : public clitest::Workspace {};

TEST_F(Info, TellsEachLayersPointNumbersAndTheMapsWithValuesThere) {
  const auto file = save("three.lwo", threeLayers());
  Outcome text = run({"info", file.string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("layers:\n"
                          "  1  \"Body\"  4 points, 1 FACE\n"
                          "      point numbers 0-3\n"
                          "      WGHT \"Reach\"  on 2 points\n"
                          "      PICK \"Tip\"  on 1 points\n"
                          "  2  \"Arm\"  parent 1  3 points, 1 FACE\n"
                          "      point numbers 4-6\n"
                          "      WGHT \"Reach\"  on 1 points\n"
                          "      TXUV \"UV\"  on 3 points, 1 per-polygon values\n"
                          "  5  \"Empty\"  0 points\n"
                          "vertex maps:\n"),
            std::string::npos)
      << text.out;

  Outcome json = run({"info", file.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto layers = nlohmann::json::parse(json.out)["layers"];
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0]["pointNumbers"], nlohmann::json::parse("[[0, 3]]"));
  EXPECT_EQ(layers[1]["pointNumbers"], nlohmann::json::parse("[[4, 6]]"));
  EXPECT_EQ(layers[2]["pointNumbers"], nlohmann::json::array());
  EXPECT_EQ(layers[1]["maps"], nlohmann::json::parse(R"([
      {"type": "WGHT", "name": "Reach", "points": 1, "polygonValues": 0},
      {"type": "TXUV", "name": "UV", "points": 3, "polygonValues": 1}])"));
  EXPECT_EQ(layers[0]["maps"].size(), 2u);
  EXPECT_EQ(layers[2]["maps"], nlohmann::json::array());
}

TEST_F(Info, ListsEachMapsValuesOnTheLayersAskedFor) {
  mesh::Object object = threeLayers();
  const float third = 1.0f / 3, tiny = 1e-30f, uv[2] = {0.125f, -2.5f};
  object.findMap(typeCode("WGHT"), "Reach")->set(2, &third);
  object.findMap(typeCode("WGHT"), "Reach")->set(3, &tiny);
  object.findMap(typeCode("PICK"), "Tip")->set(1, nullptr);
  object.findMap(typeCode("PICK"), "Tip")->set(3, nullptr);
  object.findMap(typeCode("TXUV"), "UV")->setOnPolygon(6, 1, uv);
  const auto file = save("values.lwo", object);

  Outcome first = run({"info", file.string(), "--layer", "1", "--values"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("layers:\n"
                           "  1  \"Body\"  4 points, 1 FACE\n"
                           "      point numbers 0-3\n"
                           "      WGHT \"Reach\"  on 3 points\n"
                           "          1  1\n"
                           "          2  0.33333334\n"
                           "          3  1e-30\n"
                           "      PICK \"Tip\"  on 3 points\n"
                           "          points 0-1, 3\n"
                           "vertex maps:\n"),
            std::string::npos)
      << first.out;
  EXPECT_EQ(first.out.find("\"Arm\""), std::string::npos) << "only the layer asked for\n" << first.out;

  Outcome json = run({"info", file.string(), "--layer", "2", "--values", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto layers = nlohmann::json::parse(json.out)["layers"];
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]["number"], 2);
  const auto uvMap = layers[0]["maps"][1];
  EXPECT_EQ(uvMap["name"], "UV");
  EXPECT_EQ(uvMap["values"], nlohmann::json::parse(R"([
      {"point": 4, "value": [0.5, 0.25]}, {"point": 5, "value": [0.5, 0.25]}, {"point": 6, "value": [0.5, 0.25]}])"));
  EXPECT_EQ(uvMap["valuesOnPolygons"], nlohmann::json::parse(R"([
      {"point": 4, "polygon": 1, "value": [0.5, 0.25]}, {"point": 6, "polygon": 1, "value": [0.125, -2.5]}])"));
  EXPECT_EQ(layers[0]["maps"][0]["values"], nlohmann::json::parse(R"([{"point": 5, "value": [1.0]}])"));

  Outcome missing = run({"info", file.string(), "--layer", "1,4"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("the object has no layer 4; its layers are 1 (Body), 2 (Arm), 5 (Empty)"),
            std::string::npos) << missing.err;
}

// The numbers info tells are the ones --select points: takes.
TEST_F(Info, ThePointNumbersToldSelectTheLayersPoints) {
  const auto file = save("three.lwo", threeLayers());
  const auto layers = nlohmann::json::parse(run({"info", file.string(), "--json"}).out)["layers"];
  const auto range = layers[1]["pointNumbers"][0];
  const std::string points = "points:" + range[0].dump() + "-" + range[1].dump();
  Outcome falloff = run({"falloff", file.string(), "--fg", "2", "--select", points, "--weight-map", "Falloff", "-o",
                         path("out.lwo").string()});
  ASSERT_EQ(falloff.status, 0) << falloff.err;
  const auto written = lwo::readObject(path("out.lwo").string());
  EXPECT_EQ(written.object.findMap(typeCode("WGHT"), "Falloff")->pointValueCount(), 3u);
  Outcome outside = run({"falloff", file.string(), "--fg", "2", "--select", "points:0-6", "--weight-map", "Falloff"});
  EXPECT_EQ(outside.status, 2);
  EXPECT_NE(outside.err.find("point 0 is not a point of the foreground layers; they hold points 4-6"), std::string::npos)
      << outside.err;
}

}  // namespace
