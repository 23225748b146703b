// brackwen mirror, limit, prune, smooth and quantize, run as a user runs them:
// each is its server of BrackwenTools.p run as `brackwen run` runs it, with
// the argument text its options make; their reports and refusals.
#include <cmath>

#include "tests/cli/cli_runner.h"
#include "tests/cli/json_schema_check.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;
namespace fs = std::filesystem;

enum Exit { success = 0, stopped = 1, usage = 2 };

// One layer, a strip of quads across x = 0: x = -2, -1, 0, 1, 2 at y = 0 and 1;
// arm.L and arm.R hold uneven weights on both sides, Spine on every point,
// and point 9 (x = 2, y = 1) has no mirror image on the other side.
mesh::Object stripObject() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Body", std::nullopt});
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 5; ++column)
      object.points.push_back({{double(column - 2), double(row), 0}, 0, false});
  object.points[5].position.x = -1.5;  // the partner of point 9 is missing
  for (std::uint32_t c = 0; c < 4; ++c) object.polygons.add({typeCode("FACE"), 0, 0, {c, c + 1, c + 6, c + 5}});
  auto setAll = [&](const char* name, std::vector<float> values) {
    auto& map = object.addMap(typeCode("WGHT"), name, 1);
    for (std::uint32_t p = 0; p < values.size(); ++p)
      if (!std::isnan(values[p])) map.set(p, &values[p]);
  };
  const float none = NAN;
  setAll("arm.L", {0.0f, 0.1f, 0.5f, 0.75f, 0.9f, 0.05f, 0.2f, 0.5f, 0.6f, 0.95f});
  setAll("arm.R", {0.9f, 0.7f, 0.5f, 0.2f, none, 0.95f, 0.7f, 0.5f, 0.3f, 0.05f});
  setAll("Spine", {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
  return object;
}

std::string fileBytes(const fs::path& file) { return clitest::readText(file); }

class ToolsCommandLine : public clitest::Workspace {
 protected:
  Outcome shell(std::string command) const {
    command += " >" + clitest::quoted(path("stdout").string()) + " 2>" + clitest::quoted(path("stderr").string()) +
               " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, clitest::readText(path("stdout")), clitest::readText(path("stderr"))};
  }
};

struct SameRunCase {
  const char* what;
  std::vector<std::string> command;  // the subcommand and its own options
  const char* server;
  const char* argument;
};

// Each command writes the same file as its server run through `brackwen run` with the argument text,
// and without --module finds BrackwenTools.p as it finds Brackwen.p.
TEST_F(ToolsCommandLine, EachCommandIsItsServerRunWithItsArgumentText) {
  const SameRunCase cases[] = {
      {"mirror", {"mirror"}, "BrackwenMirror", "+X"},
      {"mirror from -x", {"mirror", "--side", "-x"}, "BrackwenMirror", "-X"},
      {"mirror from -x, the value after =", {"mirror", "--side=-x"}, "BrackwenMirror", "-X"},
      {"mirror, the side in capitals", {"mirror", "--side", "+X"}, "BrackwenMirror", "+X"},
      {"limit", {"limit", "--max", "2"}, "BrackwenLimitWeights", "2"},
      {"limit raw", {"limit", "--max", "1", "--no-normalize"}, "BrackwenLimitWeights", "1 raw"},
      {"prune", {"prune", "--below", "0.25"}, "BrackwenPruneWeights", "0.25"},
      {"smooth", {"smooth", "--iterations", "3", "--factor", "0.25"}, "BrackwenSmoothWeights", "3 0.25"},
      {"smooth's defaults", {"smooth"}, "BrackwenSmoothWeights", "1 0.5"},
      {"quantize", {"quantize", "--steps", "10"}, "BrackwenQuantizeWeights", "10"},
      {"quantize's default", {"quantize"}, "BrackwenQuantizeWeights", "255"},
  };
  const fs::path input = save("strip.lwo", stripObject());
  for (const SameRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(c.argument);
    std::vector<std::string> own = c.command;
    own.insert(own.end(), {input.string(), "--choose", "all", "-o", path("own.lwo").string()});
    const Outcome ran = run(own);
    ASSERT_EQ(ran.status, success) << ran.err;
    const Outcome viaRun = run({"run", c.server, input.string(), "--arg", c.argument, "--choose", "all", "-o",
                                path("run.lwo").string()});
    ASSERT_EQ(viaRun.status, success) << viaRun.err;
    std::string told = viaRun.out;
    told.replace(told.find(path("run.lwo").string()), path("run.lwo").string().size(), path("own.lwo").string());
    EXPECT_EQ(ran.out, told);
    EXPECT_EQ(fileBytes(path("own.lwo")), fileBytes(path("run.lwo")));
    EXPECT_NE(fileBytes(path("own.lwo")), fileBytes(input)) << "the case changes something";
    fs::remove(path("own.lwo"));
    fs::remove(path("run.lwo"));
  }
}

TEST_F(ToolsCommandLine, ReportsTheValuesSetAndRemovedAndTheMirrorsPartners) {
  const fs::path input = save("strip.lwo", stripObject());
  const Outcome mirror = run({"mirror", input.string(), "--choose", "weight:arm.L", "-o", path("out.lwo").string()});
  ASSERT_EQ(mirror.status, success) << mirror.err;
  EXPECT_EQ(mirror.out,
            "3 of 4 selected points on the other side of +X found a partner; 1 did not\n"
            "2 selected points lie on the centre plane and are left as they are\n"
            "WGHT \"arm.R\": 2 points set, 0 removed\n"
            "wrote " + path("out.lwo").string() + "\n");
  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  const mesh::VertexMap* right = result.findMap(typeCode("WGHT"), "arm.R");
  float value = 0;
  ASSERT_TRUE(right->get(0, &value));
  EXPECT_EQ(value, 0.9f) << "point 0 takes arm.L of point 4, as it held";
  ASSERT_TRUE(right->get(1, &value));
  EXPECT_EQ(value, 0.75f) << "point 1 takes arm.L of point 3";
  ASSERT_TRUE(right->get(5, &value));
  EXPECT_EQ(value, 0.95f) << "point 5 has no partner and keeps its own";

  const Outcome prune = run({"prune", input.string(), "--below", "0.1", "--choose", "all", "--json"});
  ASSERT_EQ(prune.status, success) << prune.err;
  const nlohmann::json report = nlohmann::json::parse(prune.out);
  EXPECT_TRUE(clitest::documentedReportShape().errors(report).empty()) << prune.out;
  ASSERT_EQ(report["changes"].size(), 2u);
  EXPECT_EQ(report["changes"][0]["name"], "arm.L");
  EXPECT_EQ(report["changes"][0]["pointsRemoved"], 2) << "0 and 0.05; the float 0.1 lies above the threshold";
  EXPECT_EQ(report["changes"][1]["name"], "arm.R");
  EXPECT_EQ(report["changes"][1]["pointsRemoved"], 1);

  const Outcome mirrorJson = run({"mirror", input.string(), "--choose", "all", "--json"});
  ASSERT_EQ(mirrorJson.status, success) << mirrorJson.err;
  const nlohmann::json mirrored = nlohmann::json::parse(mirrorJson.out);
  EXPECT_TRUE(clitest::documentedReportShape().errors(mirrored).empty()) << mirrorJson.out;
  EXPECT_EQ(mirrored["mirror"], (nlohmann::json{{"side", "+X"}, {"selectedPoints", 10}, {"otherSide", 4},
                                                {"matched", 3}, {"unmatched", 1}, {"centre", 2}}));
}

// Nothing at or below the threshold is a run that changes nothing, not a failure; a smooth on points
// without a neighbour writes nothing and says so.
TEST_F(ToolsCommandLine, APruneWithNothingToRemoveIsUnchanged) {
  const fs::path input = save("strip.lwo", stripObject());
  const Outcome prune = run({"prune", input.string(), "--below", "-1", "--choose", "all", "--json"});
  EXPECT_EQ(prune.status, success) << prune.err;
  EXPECT_EQ(nlohmann::json::parse(prune.out)["outcome"], "unchanged");
  const Outcome smooth = run({"smooth", input.string(), "--select", "none", "--choose", "all"});
  EXPECT_EQ(smooth.status, stopped) << smooth.err;
  EXPECT_NE(smooth.err.find("nothing done"), std::string::npos) << smooth.err;
}

// A setting out of range is a usage error naming the option; nothing is run or written.
TEST_F(ToolsCommandLine, RefusesSettingsOutOfRange) {
  const fs::path input = save("strip.lwo", stripObject());
  const std::vector<std::vector<std::string>> lines = {
      {"mirror", "--side", "+w"},      {"limit", "--max", "0"},          {"limit", "--max", "65"},
      {"prune", "--below", "nan"},     {"prune", "--below", "1e999"},    {"smooth", "--iterations", "0"},
      {"smooth", "--factor", "1.5"},   {"smooth", "--factor", "-0.1"},   {"quantize", "--steps", "0"},
      {"quantize", "--steps", "65536"}, {"limit", "--max", ""},
  };
  for (std::vector<std::string> line : lines) {
    SCOPED_TRACE(line[0] + " " + line[1] + " " + line[2]);
    const std::string option = line[1];
    line.insert(line.end(), {input.string(), "--choose", "all", "-o", path("out.lwo").string()});
    const Outcome refused = run(line);
    EXPECT_EQ(refused.status, usage) << refused.err;
    EXPECT_NE(refused.err.find(option), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(path("out.lwo")));
  }
}

// An argument text the module cannot read, through run --arg: its message with the way out, nothing written.
TEST_F(ToolsCommandLine, AnUnreadableArgumentIsTheModulesMessage) {
  const fs::path input = save("strip.lwo", stripObject());
  const Outcome refused = run({"run", "BrackwenQuantizeWeights", input.string(), "--arg", "0", "--choose", "all",
                               "-o", path("out.lwo").string()});
  EXPECT_EQ(refused.status, stopped);
  EXPECT_EQ(refused.err,
            "warning: bad argument: give S steps from 1 to 65535\n"
            "hint: the command's own options (see its --help) write the argument text for it\n");
  EXPECT_FALSE(fs::exists(path("out.lwo")));
}

// Both formats, a batch into a folder and a stream in and out give the same objects as one run each.
TEST_F(ToolsCommandLine, RunsOnBothFormatsInBatchesAndStreams) {
  const mesh::Object strip = stripObject();
  const fs::path lwo2 = save("strip.lwo", strip);
  const std::vector<std::uint8_t> lwo3Bytes = lwo::writeNewObject(strip, {}, {lwo::Format::lwo3});
  std::ofstream(path("strip3.lwo"), std::ios::binary)
      .write(reinterpret_cast<const char*>(lwo3Bytes.data()), std::streamsize(lwo3Bytes.size()));
  const fs::path lwo3 = path("strip3.lwo");

  for (const fs::path& input : {lwo2, lwo3}) {
    const Outcome one = run({"limit", input.string(), "--max", "2", "--choose", "all", "-o", path("one.lwo").string()});
    ASSERT_EQ(one.status, success) << one.err;
    const lwo::LoadedObject read = lwo::readObject(path("one.lwo").string());
    EXPECT_EQ(read.file.format, input == lwo3 ? lwo::Format::lwo3 : lwo::Format::lwo2);
    const Outcome streamed = runFed({"limit", "-", "--max", "2", "--choose", "all", "-o", "-"}, input, true);
    ASSERT_EQ(streamed.status, success) << streamed.err;
    EXPECT_EQ(streamed.out, fileBytes(path("one.lwo"))) << input;
    fs::rename(path("one.lwo"), path(input.filename().string() + ".one"));
  }
  fs::create_directories(path("out"));
  const Outcome batch = run({"limit", lwo2.string(), lwo3.string(), "--max", "2", "--choose", "all", "-j", "2", "-o",
                             path("out").string() + "/"});
  ASSERT_EQ(batch.status, success) << batch.err;
  EXPECT_EQ(fileBytes(path("out/strip.lwo")), fileBytes(path("strip.lwo.one")));
  EXPECT_EQ(fileBytes(path("out/strip3.lwo")), fileBytes(path("strip3.lwo.one")));
}

// The help's worked example: transfer, mirror, limit to 4, quantize to 255; every point of the
// target then holds at most four weights, each a multiple of 1/255, adding up to 1.
TEST_F(ToolsCommandLine, TheWorkedExampleMakesEngineReadyWeights) {
  fs::copy_file(fs::path(BRACKWEN_SOURCE_DIR) / "examples/arm.lwo", path("arm.lwo"));
  const std::string help = run({"help"}).out;
  std::size_t steps = 0;
  for (std::size_t at = help.find("\n    brackwen "); at != std::string::npos; at = help.find("\n    brackwen ", at + 1)) {
    const std::string line = help.substr(at + 14, help.find('\n', at + 1) - at - 14);
    const Outcome ran = shell("cd " + clitest::quoted(path(".").string()) + " && " + clitest::quoted(BRACKWEN_CLI_FILE) + " " + line);
    ASSERT_EQ(ran.status, success) << line << "\n" << ran.out << ran.err;
    ++steps;
  }
  ASSERT_EQ(steps, 4u);
  const mesh::Object rig = lwo::readObject(path("rig.lwo").string()).object;
  for (std::uint32_t p = 12; p < 24; ++p) {
    int weights = 0;
    double sum = 0;
    for (const mesh::VertexMap& map : rig.maps) {
      float value = 0;
      if (map.type() != typeCode("WGHT") || !map.get(p, &value) || !(value > 0)) continue;
      ++weights;
      const double units = double(value) * 255;
      EXPECT_NEAR(units, std::round(units), 1e-4) << map.name() << " on point " << p;
      sum += std::round(units);
    }
    EXPECT_LE(weights, 4) << p;
    if (weights > 0) {
      EXPECT_EQ(sum, 255) << "point " << p;
    }
  }
}

}  // namespace
