// brackwen show run as a user runs it: what it writes and how it refuses.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "bench/hostile_objects.h"
#include "cli/show/show_command.h"
#include "cli/transfer/surface_sampling.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/png_reading.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

enum Exit { success = 0, stopped = 1, usage = 2, fileError = 3 };

// One layer "Grid": two quads sharing an edge, weight map "Arm" on every point, UV map "UV".
mesh::Object twoQuads() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Grid", std::nullopt});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) object.points.push_back({{double(x), double(y), 0.5 * x}, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 4, 3}});
  object.polygons.add({typeCode("FACE"), 0, 0, {1, 2, 5, 4}});
  auto& weight = object.addMap(typeCode("WGHT"), "Arm", 1);
  auto& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float w = float(p) / 5, texture[2] = {float(p % 3) / 2, float(p / 3)};
    weight.set(p, &w);
    uv.set(p, texture);
  }
  return object;
}

class ShowCommandLine : public clitest::Workspace {};

TEST_F(ShowCommandLine, WritesAPictureOfTheAskedSizeAndTheSameBytesEachTime) {
  const auto object = save("quads.lwo", twoQuads());
  for (const char* map : {"weight:Arm", "uv:UV"}) {
    Outcome first = run({"show", object.string(), "--map", map, "--size", "321x123", "-o", path("a.png").string()});
    ASSERT_EQ(first.status, success) << first.err;
    EXPECT_NE(first.out.find("wrote " + path("a.png").string()), std::string::npos) << first.out;
    Outcome again = run({"show", object.string(), "--map", map, "--size", "321x123", "-o", path("b.png").string()});
    ASSERT_EQ(again.status, success) << again.err;
    EXPECT_EQ(clitest::readText(path("a.png")), clitest::readText(path("b.png"))) << map;

    // The file holds the picture as drawn.
    const auto written = clitest::readPng(path("a.png").string());
    ASSERT_TRUE(written) << map;
    EXPECT_EQ(written->width(), 321);
    EXPECT_EQ(written->height(), 123);
    cli::ShowRequest request;
    request.object = object.string();
    request.map = picture::parseMapChoice(map);
    request.width = 321;
    request.height = 123;
    request.sampleWeights = cli::sampledWeights;
    EXPECT_EQ(written->bytes(), cli::drawShow(request).picture.image.bytes()) << map;
  }
}

TEST_F(ShowCommandLine, ComparesTwoObjectsLayerByLayer) {
  const auto object = save("quads.lwo", twoQuads());
  mesh::Object other;
  other.layers.push_back({0, 0, {}, "Empty", std::nullopt});
  other.layers.push_back(twoQuads().layers[0]);
  other.layers[1].number = 1;
  for (auto point : twoQuads().points) other.points.push_back({point.position, 1, false});
  other.polygons = twoQuads().polygons;
  for (std::size_t q = 0; q < other.polygons.size(); ++q) other.polygons.setLayer(q, 1);
  const auto second = save("other.lwo", other);
  Outcome run = this->run({"show", object.string(), "--map", "weight:Arm", "--compare", second.string(),
                           "--compare-fg", "2", "--view", "top", "-o", path("both.png").string()});
  ASSERT_EQ(run.status, success) << run.err;
  const auto written = clitest::readPng(path("both.png").string());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width(), 800) << "the default size";
  EXPECT_EQ(written->height(), 600);
  EXPECT_EQ(run.err, "");

  // Without --compare-fg the second object's layers are the first's: there, an empty one.
  Outcome sameLayers = this->run({"show", object.string(), "--map", "weight:Arm", "--compare", second.string(), "-o",
                                  path("both.png").string()});
  EXPECT_EQ(sameLayers.status, success) << sameLayers.err;
  EXPECT_NE(sameLayers.err.find("warning: other.lwo layer 1 (Empty) has no polygons to draw"), std::string::npos)
      << sameLayers.err;
}

struct Refusal {
  const char* what;
  std::vector<std::string> arguments;  // after "show OBJECT"
  int status;
  const char* message;  // a part of what stderr says
};

// twoQuads on two layers: the file's first is numbered 2 ("Upper") and holds
// no weights; its second, numbered 1 ("Lower"), holds "Arm".
mesh::Object twoLayers() {
  mesh::Object object = twoQuads();
  object.layers[0] = {1, 0, {}, "Upper", std::nullopt};
  object.layers.push_back({0, 0, {}, "Lower", std::nullopt});
  const mesh::Object lower = twoQuads();
  for (const mesh::Point& point : lower.points) object.points.push_back({point.position, 1, false});
  object.polygons.add({typeCode("FACE"), 0, 1, {6, 7, 10, 9}});
  mesh::VertexMap& arm = *object.findMap(typeCode("WGHT"), "Arm");
  const float w = 0.5f;
  for (std::uint32_t p = 0; p < 6; ++p) {
    arm.remove(p);
    arm.set(p + 6, &w);
  }
  return object;
}

// Without --fg show draws the lowest-numbered layer, as the transfer takes it;
// a map without a value on the layers drawn is nothing done, saying where its values are.
TEST_F(ShowCommandLine, AMapWithoutValuesOnTheLayersDrawnIsNothingDone) {
  mesh::Object layered = twoLayers();
  layered.addMap(typeCode("PICK"), "Top", 0).set(0, nullptr);  // on layer 2 alone
  const std::string object = save("layers.lwo", layered).string();
  const std::string quads = save("quads.lwo", twoQuads()).string();
  const mesh::Object quadsObject = twoQuads();
  mesh::Object bare;  // the quads without maps
  bare.layers = quadsObject.layers;
  bare.points = quadsObject.points;
  bare.polygons = quadsObject.polygons;
  const std::string plain = save("plain.lwo", bare).string();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* says;  // after "nothing done: ", on standard error and in the note; "" for nothing
  };
  const Case cases[] = {
      {"the default layer, the lowest-numbered", {object, "--map", "weight:Arm"}, success, ""},
      {"a layer without its values", {object, "--fg", "2", "--map", "weight:Arm"}, stopped,
       "WGHT \"Arm\": no value on the layers drawn, layer 2 (Upper) of layers.lwo; its values are on layer 1 (Lower) "
       "of layers.lwo (draw them with --fg)"},
      {"a set only on a layer not drawn by default", {object, "--map", "selection:Top"}, stopped,
       "PICK \"Top\": no value on the layers drawn, layer 1 (Lower) of layers.lwo; its values are on layer 2 (Upper) "
       "of layers.lwo (draw them with --fg)"},
      {"neither object drawn with its values", {object, "--fg", "2", "--map", "weight:Arm", "--compare", plain,
        "--compare-fg", "1"}, stopped,
       "WGHT \"Arm\": no value on the layers drawn, layer 2 (Upper) of layers.lwo and layer 1 (Grid) of plain.lwo; "
       "its values are on layer 1 (Lower) of layers.lwo and on none of plain.lwo's layers (draw them with --fg and "
       "--compare-fg)"},
      {"one object drawn with its values", {object, "--fg", "2", "--map", "weight:Arm", "--compare", quads,
       "--compare-fg", "1"}, success, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("out.png"));
    std::vector<std::string> arguments = {"show"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"-o", path("out.png").string()});
    const Outcome text = run(arguments);
    EXPECT_EQ(text.status, c.status) << text.err;
    EXPECT_EQ(std::filesystem::exists(path("out.png")), c.status == success);
    if (c.status == success) continue;
    EXPECT_NE(text.err.find(std::string("brackwen: nothing done: ") + c.says + "\n"), std::string::npos) << text.err;
    EXPECT_EQ(text.out, "nothing drawn; nothing written\n");
    arguments.push_back("--json");
    const Outcome json = run(arguments);
    EXPECT_EQ(json.status, stopped);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["outcome"], "nothing-done");
    EXPECT_EQ(report["written"], nullptr);
    EXPECT_EQ(report["note"], std::string("nothing done: ") + c.says + "; nothing written");
  }
}

// --strict: a picture drawn with a warning is exit 1, outcome incomplete, nothing written.
TEST_F(ShowCommandLine, StrictWritesNoPictureDrawnWithAWarning) {
  mesh::Object points;  // a layer of points alone, which draws no polygon
  points.layers.push_back({0, 0, {}, "Loose", std::nullopt});
  points.points.push_back({{0, 0, 1}, 0, false});
  const float w = 1;
  points.addMap(typeCode("WGHT"), "Arm", 1).set(0, &w);
  const std::string quads = save("quads.lwo", twoQuads()).string(), loose = save("loose.lwo", points).string();
  const std::string png = path("out.png").string();
  for (const std::string& compared : {quads, loose}) {
    SCOPED_TRACE(compared);
    const bool warned = compared == loose;
    const std::vector<std::string> arguments = {"show", quads, "--compare", compared, "--map", "weight:Arm", "-o", png};
    std::vector<std::string> strictly = arguments;
    strictly.push_back("--strict");
    const Outcome strict = run(strictly);
    EXPECT_EQ(strict.status, warned ? stopped : success) << strict.err;
    EXPECT_EQ(std::filesystem::exists(png), !warned);
    if (warned) {
      EXPECT_NE(strict.err.find("brackwen: incomplete (--strict): loose.lwo layer 1 (Loose) has no polygons to draw"),
                std::string::npos)
          << strict.err;
      strictly.push_back("--json");
      EXPECT_EQ(nlohmann::json::parse(run(strictly).out)["outcome"], "incomplete");
    }
    std::filesystem::remove(png);
    EXPECT_EQ(run(arguments).status, success);
    std::filesystem::remove(png);
  }
}

// The difference panel's figures: over the second's points that hold a value and have the first's at their place.
TEST_F(ShowCommandLine, CompareTellsTheLargestAndMeanDifference) {
  const std::string first = save("first.lwo", twoQuads()).string();
  mesh::Object changed = twoQuads();
  mesh::VertexMap& arm = *changed.findMap(typeCode("WGHT"), "Arm");
  const float up = 0.6f + 0.25f, down = 0.2f - 0.125f;  // points 3 and 1: 0.6 and 0.2 before
  arm.set(3, &up);
  arm.set(1, &down);
  arm.remove(5);
  const std::string second = save("second.lwo", changed).string();
  const std::vector<std::string> common = {"show", first, "--compare", second, "--map", "weight:Arm", "-o",
                                           path("d.png").string()};
  const Outcome text = run(common);
  ASSERT_EQ(text.status, success) << text.err;
  EXPECT_NE(text.out.find("difference (right less left) over 5 points: largest 0.25, mean 0.075\n"), std::string::npos)
      << text.out;
  std::vector<std::string> json = common;
  json.push_back("--json");
  const nlohmann::json report = nlohmann::json::parse(run(json).out);
  EXPECT_EQ(report["difference"]["points"], 5);
  EXPECT_NEAR(report["difference"]["largest"].get<double>(), 0.25, 1e-6);
  EXPECT_NEAR(report["difference"]["mean"].get<double>(), 0.375 / 5, 1e-6);
  json[5] = "uv:UV";
  EXPECT_TRUE(nlohmann::json::parse(run(json).out)["difference"].is_null()) << "no difference panel for UVs";
}

TEST_F(ShowCommandLine, RefusesWhatItCannotDrawAndWritesNothing) {
  const auto object = save("quads.lwo", twoQuads());
  const std::string before = clitest::readText(object);
  const std::string out = path("out.png").string();
  const Refusal refusals[] = {
      {"unknown map", {"--map", "weight:Leg", "-o", out}, usage, "quads.lwo: no weight map \"Leg\"; the weight maps are WGHT \"Arm\""},
      {"a slip of the keys", {"--map", "WGHT:Amr", "-o", out}, usage, "quads.lwo: no weight map \"Amr\"; the close ones: \"Arm\""},
      {"a map of a kind the object lacks", {"--map", "morph:Arm", "-o", out}, usage, "the morph maps: none"},
      {"every map of a kind", {"--map", "weight:*", "-o", out}, usage, "show draws one map"},
      {"unknown kind of map", {"--map", "colour:Arm", "-o", out}, usage, "KIND one of weight, selection, subpatch, morph, uv"},
      {"a map without a name", {"--map", "weight:", "-o", out}, usage, "name the map after the colon"},
      {"no map", {"-o", out}, usage, "--map"},
      {"bad view", {"--map", "weight:Arm", "--view", "side", "-o", out}, usage, "--view"},
      {"size without height", {"--map", "weight:Arm", "--size", "800", "-o", out}, usage, "expected WIDTHxHEIGHT"},
      {"size of nothing", {"--map", "weight:Arm", "--size", "0x600", "-o", out}, usage, "expected WIDTHxHEIGHT"},
      {"size not a number", {"--map", "weight:Arm", "--size", "wide x 600", "-o", out}, usage, "expected WIDTHxHEIGHT"},
      {"size too large", {"--map", "weight:Arm", "--size", "100000x600", "-o", out}, usage, "8 to 8192"},
      {"a layer the object lacks", {"--map", "weight:Arm", "--fg", "3", "-o", out}, usage, "no layer 3"},
      {"layers of a second object without one", {"--map", "weight:Arm", "--compare-fg", "1", "-o", out}, usage, "--compare-fg needs --compare"},
      {"the object as the picture", {"--map", "weight:Arm", "-o", object.string()}, usage, "name a new PNG file"},
      {"no output", {"--map", "weight:Arm"}, usage, "-o"},
      {"a second object that is missing", {"--map", "weight:Arm", "--compare", path("gone.lwo").string(), "-o", out}, fileError, "gone.lwo"},
      {"a folder that is missing", {"--map", "weight:Arm", "-o", path("no/such/folder/out.png").string()}, fileError, "out.png"},
  };
  for (const Refusal& refusal : refusals) {
    std::vector<std::string> arguments = {"show", object.string()};
    arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, refusal.status) << refusal.what << "\n" << run.err;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << refusal.what << "\n" << run.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << refusal.what;
  }
  EXPECT_EQ(clitest::readText(object), before);

  Outcome missing = run({"show", path("gone.lwo").string(), "--map", "weight:Arm", "-o", out});
  EXPECT_EQ(missing.status, fileError) << missing.err;
  std::ofstream(path("broken.lwo"), std::ios::binary) << "FORM";
  Outcome broken = run({"show", path("broken.lwo").string(), "--map", "weight:Arm", "-o", out});
  EXPECT_EQ(broken.status, fileError) << broken.err;
  EXPECT_NE(broken.err.find("broken.lwo"), std::string::npos) << broken.err;
}

// Copies of one quad over each other, each covering the picture: drawn up to the work show does
// for one picture, and beyond it refused before a pixel is drawn, naming the bound.
TEST_F(ShowCommandLine, PolygonsDrawnOverEachOtherAreDrawnUpToTheBoundAndRefusedBeyondIt) {
  const std::string out = path("out.png").string();
  struct Case {
    std::size_t copies;
    const char* size;
    int status;
  };
  const Case cases[] = {
      {4, "800x600", success},
      {100, "1024x1024", success},
      {100, "8192x8192", usage},
      {100'000, "800x600", usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << " copies at " << c.size);
    std::filesystem::remove(out);
    const auto object = save("stack.lwo", bench::stackedQuads(c.copies));
    Outcome run = this->run({"show", object.string(), "--map", "weight:Weight", "--size", c.size, "-o", out});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == success) {
      EXPECT_TRUE(std::filesystem::exists(out));
      continue;
    }
    EXPECT_TRUE(run.err.starts_with("brackwen: the picture would take ")) << run.err;
    EXPECT_NE(run.err.find("more than the 268435456 show draws for one picture; give a smaller --size"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(ShowCommandLine, MapNamesAreBytes) {
  mesh::Object object = twoQuads();
  object.maps[0] = mesh::VertexMap(typeCode("WGHT"), "Arm:\xe9t\xe9", 1);  // a colon and Latin-1 bytes
  const float half = 0.5f;
  object.maps[0].set(0, &half);
  const auto file = save("latin.lwo", object);
  Outcome run = this->run({"show", file.string(), "--map", "weight:Arm:\xe9t\xe9", "-o", path("out.png").string()});
  EXPECT_EQ(run.status, success) << run.err;
  Outcome other = this->run({"show", file.string(), "--map", "weight:Arm", "-o", path("out.png").string()});
  EXPECT_EQ(other.status, usage) << "the name is the whole of what follows the kind";
}

}  // namespace
