// Every command on an object in either format: each case runs on the LWO2
// and on the LWO3 file of one object, both made by the project's writer, and
// must tell the same and write the same object, each in its own format, with
// every chunk the command did not change (surfaces, clips, object tags) kept
// as it was. A transfer --from takes its source in the other format.
#include <fstream>

#include <nlohmann/json.hpp>

#include "lwo/new_object.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/json_schema_check.h"
#include "tests/cli/transfer_objects.h"
#include "tests/lwo/same_object.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;
namespace fs = std::filesystem;

constexpr double jitter = 1.0 / 8192;  // 2^-13: moves the quads' coordinates to floats exactly

// The quads of transfer_objects.h as a layer of object, each point moved by shift.
void addQuads(mesh::Object& object, std::uint32_t layer, mesh::Vec3 shift = {}) {
  const std::uint32_t first = std::uint32_t(object.points.size());
  for (const mesh::Vec3& at : clitest::quadPoints)
    object.points.push_back({{at.x + shift.x, at.y + shift.y, at.z + shift.z}, layer, false});
  object.polygons.add({typeCode("FACE"), 0, layer, {first + 0, first + 1, first + 4, first + 3}});
  object.polygons.add({typeCode("FACE"), 0, layer, {first + 1, first + 2, first + 5, first + 4}});
}

// Layer 1 "Old": the quads with weights Arm and Leg and UVs with a seam.
// Layer 2 "New": the same quads with rough UVs that points 8 and 11 lack, and
// a lone point 12 far off. Layer 3 "Moved": the quads moved by the jitter.
mesh::Object model() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Old", std::nullopt});
  object.layers.push_back({1, 0, {}, "New", 0});
  object.layers.push_back({2, 0, {}, "Moved", std::nullopt});
  addQuads(object, 0);
  mesh::VertexMap& arm = object.addMap(typeCode("WGHT"), "Arm", 1);
  mesh::VertexMap& leg = object.addMap(typeCode("WGHT"), "Leg", 1);
  mesh::VertexMap& uv = object.addMap(typeCode("TXUV"), "UV", 2);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float armWeight = float(p) / 10, legWeight = 0.5f + float(p) / 10;
    const float texture[2] = {float(clitest::quadPoints[p].x) / 2, float(clitest::quadPoints[p].y)};
    arm.set(p, &armWeight);
    leg.set(p, &legWeight);
    uv.set(p, texture);
  }
  const float top[2] = {0.9f, 1}, bottom[2] = {0.9f, 0};
  uv.setOnPolygon(1, 1, top);
  uv.setOnPolygon(4, 1, bottom);
  addQuads(object, 1);
  for (std::uint32_t p : {6u, 7u, 9u, 10u}) {
    const float rough[2] = {0.25f, 0.25f};
    uv.set(p, rough);
  }
  object.points.push_back({{5, 5, 5}, 1, false});
  addQuads(object, 2, {jitter, -jitter, 0});
  return object;
}

// Two surfaces, the first textured through the UV map (a clip and a block naming it), and in LWO3 an object tag of the map.
std::vector<std::uint8_t> modelFile(lwo::Format format) {
  const lwo::Surfaces surfaces{{"Skin", "Metal"}, {0, 0, 1, 1, 0, 1}, {{0, "skin.png", "UV"}}};
  return lwo::writeNewObject(model(), surfaces,
                             {format, format == lwo::Format::lwo3 ? std::vector<lwo::ObjectTag>{{typeCode("TXUV"), "UV"}}
                                                                  : std::vector<lwo::ObjectTag>{}});
}

// The old model alone, "Old" with its maps, as transfer --from takes it.
std::vector<std::uint8_t> sourceFile(lwo::Format format) {
  mesh::Object object = clitest::oldQuads();
  clitest::addWeights(object, "Leg", 0.5f);
  return lwo::writeNewObject(object, {{"Old skin"}, {}, {{0, "old.png", "UV"}}}, {format});
}

lwo::Format otherFormat(lwo::Format format) {
  return format == lwo::Format::lwo2 ? lwo::Format::lwo3 : lwo::Format::lwo2;
}

// What the object holds (layers, points, polygons, maps) and what only the file does (surfaces, clips, object tags).
bool holdsObject(const lwo::Chunk& chunk) {
  for (mesh::TypeCode id : {typeCode("SURF"), typeCode("CLIP"), typeCode("ENVL"), typeCode("OTAG")})
    if (chunk.id == id) return false;
  return chunk.kind != lwo::ChunkKind::form;
}
bool isMap(const lwo::Chunk& chunk) {
  return chunk.kind == lwo::ChunkKind::pointMap || chunk.kind == lwo::ChunkKind::polygonMap ||
         chunk.kind == lwo::ChunkKind::mapOptions;
}
// The bytes of the chunks that pass, each whole, in file order.
template <class Passes>
std::vector<std::vector<std::uint8_t>> chunkBytes(const lwo::FileLayout& file, Passes passes) {
  std::vector<std::vector<std::uint8_t>> kept;
  for (const lwo::Chunk& chunk : file.chunks)
    if (passes(chunk))
      kept.emplace_back(file.bytes.begin() + std::ptrdiff_t(chunk.offset),
                        file.bytes.begin() + std::ptrdiff_t(chunk.offset + chunk.extent()));
  return kept;
}

struct Case {
  const char* name;
  // MODEL is the model in the run's format, SOURCE the old model in the other one, OUT and PNG files to write.
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> told;  // what stdout or stderr holds; FORMAT is the run's format
  const char* written;            // MODEL, OUT or PNG; nullptr: nothing
};

class BothFormats : public clitest::Workspace {
 protected:
  struct Run {
    Outcome outcome;
    fs::path folder;
  };

  // The case in a folder of its own, on the files of one format.
  Run runCase(const Case& c, lwo::Format format) const {
    const fs::path folder = path(std::string(c.name) + "-" + lwo::formatName(format));
    fs::create_directories(folder);
    write(folder / "model.lwo", modelFile(format));
    write(folder / "old.lwo", sourceFile(otherFormat(format)));
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) argument = placed(folder, argument);
    return {run(arguments), folder};
  }

  static std::string placed(const fs::path& folder, const std::string& word) {
    if (word == "MODEL") return (folder / "model.lwo").string();
    if (word == "SOURCE") return (folder / "old.lwo").string();
    if (word == "OUT") return (folder / "out.lwo").string();
    if (word == "PNG") return (folder / "out.png").string();
    return word;
  }

  static void write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The text with the run's folder and format put as the LWO2 run's.
  static std::string asLwo2Run(std::string text, const Run& run, const Run& lwo2Run) {
    for (auto [from, to] : {std::pair{run.folder.string(), lwo2Run.folder.string()},
                            std::pair<std::string, std::string>{"format: LWO3", "format: LWO2"},
                            std::pair<std::string, std::string>{"\"format\": \"LWO3\"", "\"format\": \"LWO2\""}})
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  }

  clitest::SchemaCheck shape_ = [] {
    std::ifstream in(std::string(BRACKWEN_SOURCE_DIR) + "/docs/report.schema.json");
    return clitest::SchemaCheck(nlohmann::json::parse(in));
  }();
};

TEST_F(BothFormats, EveryCommandTellsAndWritesTheSameKeepingTheFormat) {
  const std::vector<Case> cases = {
      {"info", {"info", "MODEL"}, 0,
       {"format: FORMAT\nlayers:\n  1  \"Old\"  6 points, 2 FACE\n", "surfaces:\n  \"Skin\"\n  \"Metal\"\n"}, nullptr},
      {"info values", {"info", "MODEL", "--layer", "1", "--values"}, 0,
       {"      TXUV \"UV\"  on 6 points, 2 per-polygon values\n", "          4 on polygon 1  0.9 0\n"}, nullptr},
      {"info json", {"info", "MODEL", "--values", "--json"}, 0,
       {"\"format\": \"FORMAT\"", "\"name\": \"Metal\""}, nullptr},
      {"transfer", {"transfer", "MODEL", "--fg", "2", "--bg", "1", "--choose", "all", "-o", "OUT"}, 0,
       {"6 of 7 selected points found a partner; 1 did not", "WGHT \"Leg\": 6 points set"}, "OUT"},
      {"unmatched set", {"transfer", "MODEL", "--fg", "2", "--bg", "1", "--choose", "weight:Arm", "--unmatched-set", "Lost", "-o", "OUT"}, 0,
       {"PICK \"Lost\""}, "OUT"},
      {"missing UVs", {"transfer", "MODEL", "--fg", "2", "--bg", "1", "--choose", "uv:UV", "--add-missing-uvs", "-o", "OUT"}, 0,
       {"added where the target had none"}, "OUT"},
      {"tolerance", {"transfer", "MODEL", "--fg", "3", "--bg", "1", "--choose", "all", "--tolerance", "0.001", "-o", "OUT", "--report", "json"}, 0,
       {"\"near\": 6"}, "OUT"},
      {"from the other format", {"transfer", "MODEL", "--fg", "2", "--from", "SOURCE", "--choose", "all", "-o", "OUT"}, 0,
       {"background: layer 1 \"Old\" of ", "6 of 7 selected points found a partner"}, "OUT"},
      {"normalize", {"normalize", "MODEL", "--fg", "1", "--choose", "all", "--in-place"}, 0,
       {"WGHT \"Leg\": 6 points set"}, "MODEL"},
      {"falloff", {"falloff", "MODEL", "--fg", "2", "--weight-map", "Falloff", "-o", "OUT", "--report", "json"}, 0,
       {"\"created\": true"}, "OUT"},
      {"falloff stopped", {"falloff", "MODEL", "--fg", "1", "--weight-map", "Falloff", "--select", "points:0,1", "-o", "OUT"}, 1,
       {"warning: need select 3 pts or more."}, nullptr},
      {"run", {"run", "SetWgtByDist", "MODEL", "--fg", "1", "--select", "points:0-3", "--weight-map", "Arm", "--arg", "SQRT", "-o", "OUT"}, 0,
       {"WGHT \"Arm\": 4 points set"}, "OUT"},
      {"show", {"show", "MODEL", "--fg", "2", "--compare", "SOURCE", "--compare-fg", "1", "--map", "weight:Arm", "--size", "240x120", "-o", "PNG"}, 0,
       {"(240x120)"}, "PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Run> lwo2Run;
    std::vector<std::uint8_t> lwo2Written;
    for (lwo::Format format : {lwo::Format::lwo2, lwo::Format::lwo3}) {
      SCOPED_TRACE(lwo::formatName(format));
      const Run run = runCase(c, format);
      const Outcome& outcome = run.outcome;
      ASSERT_EQ(outcome.status, c.status) << outcome.err << outcome.out;
      for (std::string line : c.told) {
        if (line.find("FORMAT") != std::string::npos) line.replace(line.find("FORMAT"), 6, lwo::formatName(format));
        EXPECT_NE((outcome.out + outcome.err).find(line), std::string::npos) << line << "\n" << outcome.out << outcome.err;
      }
      if (!outcome.out.empty() && outcome.out.front() == '{')
        for (const std::string& error : shape_.errors(nlohmann::json::parse(outcome.out))) ADD_FAILURE() << error;

      const fs::path written = c.written == nullptr ? fs::path() : fs::path(placed(run.folder, c.written));
      EXPECT_EQ(fs::exists(run.folder / "out.lwo"), written.filename() == "out.lwo");
      std::vector<std::uint8_t> bytes;
      if (!written.empty()) {
        ASSERT_TRUE(fs::is_regular_file(written)) << outcome.out;
        const std::string text = clitest::readText(written);
        bytes.assign(text.begin(), text.end());
      }
      if (written.extension() == ".lwo") {
        const lwo::LoadedObject result = lwo::readObject(written.string());
        const lwo::LoadedObject input = lwo::readObjectBytes(modelFile(format), "model.lwo");
        EXPECT_EQ(result.file.format, format);
        EXPECT_EQ(chunkBytes(result.file, [](const lwo::Chunk& chunk) { return !isMap(chunk); }),
                  chunkBytes(input.file, [](const lwo::Chunk& chunk) { return !isMap(chunk); }))
            << "every chunk but the maps kept whole, surfaces, clips and object tags among them";
        EXPECT_NE(chunkBytes(result.file, isMap), chunkBytes(input.file, isMap)) << "the command changed a map";
      }

      if (!lwo2Run) {
        lwo2Run = run;
        lwo2Written = bytes;
        continue;
      }
      EXPECT_EQ(asLwo2Run(outcome.out, run, *lwo2Run), lwo2Run->outcome.out);
      EXPECT_EQ(asLwo2Run(outcome.err, run, *lwo2Run), lwo2Run->outcome.err);
      if (written.extension() == ".png") {
        EXPECT_TRUE(bytes == lwo2Written) << "the same picture";
      }
      if (written.extension() == ".lwo") {
        const lwo::LoadedObject result = lwo::readObjectBytes(bytes, "lwo3"), lwo2Result = lwo::readObjectBytes(lwo2Written, "lwo2");
        lwotest::expectSameObject(result.object, lwo2Result.object);
        EXPECT_EQ(chunkBytes(result.file, holdsObject), chunkBytes(lwo2Result.file, holdsObject))
            << "the object's chunks written alike in both formats";
      }
    }
  }
}

}  // namespace
