// Names that are not UTF-8, run as a user runs brackwen on objects saved by
// Modelers that wrote Latin-1 or Shift-JIS: the names go through info,
// --choose, --weight-map, --select set: and the transfer as the file's
// bytes, and every JSON report carries them losslessly.
#include <nlohmann/json.hpp>

#include "cli/options/names.h"
#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;
using mesh::typeCode;

enum Exit { success = 0, usage = 2 };

const std::string latin1 = "Schulter_\xe4";                // "Schulter_" and a-umlaut in Latin-1
const std::string utf8 = "Schulter_\xc3\xa4";              // the same in UTF-8: another name
const std::string shiftJis = "\x83\x5c\x83\x74\x83\x67";  // katakana "soft": its first trail byte is a backslash
const std::string leftArm = "\x8d\xb6\x98\x72";            // kanji "left arm" in Shift-JIS
const std::string softInUtf8 = "\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88";  // the same katakana in UTF-8
const std::string looksLikeBytes = "hex:41";               // a name that reads as the byte form of "A"
const std::string notBytes = "hex:zz";

// A quad in a layer named in Shift-JIS, with one weight map per name; each
// holds its own value on every point, so that a copy shows which was chosen.
struct NamedWeight {
  std::string name;
  float value;
};
const NamedWeight weights[] = {
    {latin1, 0.25f}, {utf8, 0.5f}, {shiftJis, 0.75f}, {looksLikeBytes, 0.125f}, {"A", 0.375f}, {notBytes, 0.625f},
};

mesh::Object quad(const std::string& layerName) {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, layerName, std::nullopt});
  const mesh::Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const auto& corner : corners) object.points.push_back({corner, 0, false});
  object.polygons.add({typeCode("FACE"), 0, 0, {0, 1, 2, 3}});
  return object;
}

mesh::Object oldModel() {
  mesh::Object object = quad(leftArm);
  for (const NamedWeight& weight : weights) {
    mesh::VertexMap& map = object.addMap(typeCode("WGHT"), weight.name, 1);
    for (std::uint32_t p = 0; p < 4; ++p) map.set(p, &weight.value);
  }
  mesh::VertexMap& set = object.addMap(typeCode("PICK"), leftArm, 0);
  for (std::uint32_t p = 0; p < 3; ++p) set.set(p, nullptr);
  return object;
}

std::string bytesOfHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The bytes a JSON entry names: its nameBytes where it has them, else its name.
std::string nameBytesOf(const nlohmann::json& entry, const std::string& key = "name") {
  if (entry.contains(key + "Bytes")) return bytesOfHex(entry[key + "Bytes"].get<std::string>());
  return entry[key].get<std::string>();
}

class NamesCommandLine : public clitest::Workspace {
 protected:
  std::filesystem::path oldFile() const { return save("old.lwo", oldModel(), {{shiftJis}, {}}); }
  std::filesystem::path newFile() const { return save("new.lwo", quad("Ziel_\xe4"), {{"Haut_\xe4"}, {}}); }
};

struct ChoiceCase {
  const char* what;
  std::string argument;  // after "weight:"
  std::string chosen;    // the map's name in the file
};

TEST_F(NamesCommandLine, ChooseNamesAMapByItsTextOrItsBytes) {
  const ChoiceCase cases[] = {
      {"the Latin-1 name in the byte form", "hex:536368756c746572" "5fe4", latin1},
      {"the Latin-1 bytes as the argument", latin1, latin1},
      {"the UTF-8 name as typed", utf8, utf8},
      {"the Shift-JIS name in upper-case hex", "hex:835C83748367", shiftJis},
      {"a plain name in the byte form", "hex:41", "A"},
      {"a name that reads as the byte form, in the byte form", "hex:6865783a3431", looksLikeBytes},
      {"a name after hex: that is not hex, as it is", notBytes, notBytes},
      {"the Shift-JIS name typed in UTF-8, as the panel shows it", softInUtf8, shiftJis},
  };
  auto source = oldFile();
  auto target = newFile();
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("out.lwo"));
    Outcome run = this->run({"transfer", target.string(), "--from", source.string(), "--choose", "weight:" + c.argument,
                             "-o", path("out.lwo").string(), "--report", "json"});
    ASSERT_EQ(run.status, success) << run.err << run.out;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["changes"].size(), 1u) << report.dump(2);
    EXPECT_EQ(nameBytesOf(report["changes"][0]), c.chosen);

    const lwo::LoadedObject result = lwo::readObject(path("out.lwo").string());
    ASSERT_EQ(result.object.maps.size(), 1u) << "only the chosen map is copied";
    const mesh::VertexMap& copied = *result.object.maps.begin();
    EXPECT_EQ(copied.name(), c.chosen);
    const NamedWeight* expected = nullptr;
    for (const NamedWeight& weight : weights)
      if (weight.name == c.chosen) expected = &weight;
    ASSERT_NE(expected, nullptr);
    float value = -1;
    for (std::uint32_t p = 0; p < 4; ++p) EXPECT_TRUE(copied.get(p, &value) && value == expected->value) << p;
    EXPECT_EQ(result.object.layers[0].name, "Ziel_\xe4") << "the target's own names stay its bytes";
    EXPECT_EQ(result.file.surfaces, std::vector<std::string>{"Haut_\xe4"});
  }
}

TEST_F(NamesCommandLine, InfoTellsEveryNameLosslessly) {
  auto source = oldFile();
  Outcome run = this->run({"info", source.string(), "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  const lwo::LoadedObject object = lwo::readObject(source.string());
  ASSERT_EQ(report["maps"].size(), object.object.maps.size());
  std::size_t index = 0;
  for (const mesh::VertexMap& map : object.object.maps) {
    const nlohmann::json& entry = report["maps"][index++];
    EXPECT_EQ(nameBytesOf(entry), map.name()) << entry.dump();
    EXPECT_EQ(entry.contains("nameBytes"), cli::needsByteForm(map.name(), cli::NameReading{})) << entry.dump();
  }
  EXPECT_EQ(report["maps"][0]["name"], "Schulter_\xef\xbf\xbd");
  EXPECT_EQ(report["maps"][0]["nameBytes"], "536368756c746572" "5fe4");
  EXPECT_EQ(report["maps"][1], (nlohmann::json{{"type", "WGHT"}, {"dimension", 1}, {"name", utf8}, {"points", 4},
                                               {"polygonValues", 0}}));
  EXPECT_EQ(report["maps"][3]["nameBytes"], "6865783a3431") << "the name alone would name \"A\"";
  EXPECT_EQ(nameBytesOf(report["layers"][0]), leftArm);
  EXPECT_EQ(report["surfaces"], (nlohmann::json{{{"name", softInUtf8}, {"nameBytes", "835c83748367"}}}))
      << "the name as the Modeler reads Shift-JIS";

  Outcome text = this->run({"info", source.string()});
  ASSERT_EQ(text.status, success) << text.err;
  EXPECT_TRUE(cli::isUtf8(text.out)) << text.out;
  for (char c : text.out) EXPECT_TRUE(c == '\n' || std::uint8_t(c) >= 0x20) << "no control byte reaches the terminal";
  EXPECT_NE(text.out.find("1  \"\xe5\xb7\xa6\xe8\x85\x95\"  4 points"), std::string::npos) << "the layer: " << text.out;
  EXPECT_NE(text.out.find("WGHT 1  \"Schulter_\xef\xbf\xbd\" (hex:536368756c746572" "5fe4)  4 points"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("WGHT 1  \"" + softInUtf8 + "\" (hex:835c83748367)  4 points"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("WGHT 1  \"" + utf8 + "\"  4 points"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("surfaces:\n  \"" + softInUtf8 + "\"\n"), std::string::npos) << text.out;
}

// The current weight map and the selection set named in the byte form are the
// object's own: nothing new named "hex:..." appears.
TEST_F(NamesCommandLine, FalloffWritesTheMapAndSelectsTheSetNamedInBytes) {
  auto source = oldFile();
  Outcome run = this->run({"falloff", source.string(), "--weight-map", cli::nameArgument(latin1), "--select",
                           "set:" + cli::nameArgument(leftArm), "-o", path("out.lwo").string(), "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report["changes"].size(), 1u) << report.dump(2);
  EXPECT_EQ(nameBytesOf(report["changes"][0]), latin1);
  EXPECT_EQ(report["changes"][0]["created"], false);
  EXPECT_EQ(report["changes"][0]["pointsSet"], 3) << "the three points of the set";

  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  EXPECT_EQ(result.maps.size(), oldModel().maps.size());
  const mesh::VertexMap* written = result.findMap(typeCode("WGHT"), latin1);
  ASSERT_NE(written, nullptr);
  float value = -1;
  EXPECT_TRUE(written->get(3, &value) && value == 0.25f) << "point 3 is not in the set";
}

TEST_F(NamesCommandLine, TheTextReportTellsAChangedMapByItsBytes) {
  Outcome run = this->run({"transfer", newFile().string(), "--from", oldFile().string(), "--choose",
                           "weight:" + cli::nameArgument(latin1), "--choose", "weight:" + utf8});
  ASSERT_EQ(run.status, success) << run.err;
  EXPECT_NE(run.out.find("WGHT \"Schulter_\xef\xbf\xbd\" (hex:536368756c746572" "5fe4): 4 points set"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("WGHT \"" + utf8 + "\": 4 points set"), std::string::npos) << run.out;
}

TEST_F(NamesCommandLine, TheCurrentMapTypedAsShownIsTheShiftJisMap) {
  auto source = oldFile();
  Outcome run = this->run({"falloff", source.string(), "--weight-map", softInUtf8,
                           "--select", "points:0,1,2", "-o", path("out.lwo").string(), "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report["changes"].size(), 1u) << report.dump(2);
  EXPECT_EQ(nameBytesOf(report["changes"][0]), shiftJis);
  EXPECT_EQ(report["changes"][0]["created"], false);
  EXPECT_EQ(lwo::readObject(path("out.lwo").string()).object.maps.size(), oldModel().maps.size());
}

TEST_F(NamesCommandLine, ShowDrawsAMapNamedInAnyForm) {
  auto source = oldFile();
  for (const std::string& argument : {cli::nameArgument(latin1), softInUtf8}) {
    std::filesystem::remove(path("out.png"));
    Outcome run = this->run({"show", source.string(), "--map", "weight:" + argument, "--size", "64x48", "-o",
                             path("out.png").string()});
    EXPECT_EQ(run.status, success) << argument << ": " << run.err;
    EXPECT_TRUE(std::filesystem::exists(path("out.png"))) << argument;
  }
}

TEST_F(NamesCommandLine, TheUnmatchedSetIsNamedInBytes) {
  mesh::Object target = quad("Ziel");
  target.points.push_back({{9, 9, 9}, 0, false});  // no partner in the old model
  auto targetFile = save("target.lwo", target);
  Outcome run = this->run({"transfer", targetFile.string(), "--from", oldFile().string(), "--choose", "all",
                           "--unmatched-set", "hex:4c6f7374e4", "-o", path("out.lwo").string()});
  ASSERT_EQ(run.status, success) << run.err;
  const mesh::Object result = lwo::readObject(path("out.lwo").string()).object;
  const mesh::VertexMap* lost = result.findMap(typeCode("PICK"), "Lost\xe4");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->pointValueCount(), 1u);
  EXPECT_TRUE(lost->has(4));
}

TEST_F(NamesCommandLine, AReportOfAPathThatIsNotUtf8IsWrittenWithItsBytes) {
  const std::string out = (dir_ / "Ergebnis_\xe4.lwo").string();
  Outcome run = this->run({"transfer", newFile().string(), "--from", oldFile().string(), "--choose", "all", "-o", out,
                           "--report", "json"});
  ASSERT_EQ(run.status, success) << run.err << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(nameBytesOf(report, "written"), out);
  EXPECT_TRUE(cli::isUtf8(report["written"].get<std::string>()));
  EXPECT_EQ(report["changes"].size(), std::size(weights) + 1) << "every weight map and the selection set";
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(NamesCommandLine, AMapNotListedIsAUsageErrorThatTellsTheByteForms) {
  auto target = newFile();
  Outcome run = this->run({"transfer", target.string(), "--from", oldFile().string(), "--choose", "weight:Schulter",
                           "-o", path("out.lwo").string(), "--report", "json"});
  EXPECT_EQ(run.status, usage);
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_NE(report["error"].get<std::string>().find("the close ones: WGHT \"Schulter_\xef\xbf\xbd\" (hex:536368756c746572"
                                                    "5fe4), WGHT \"" + utf8 + "\";"),
            std::string::npos)
      << report.dump(2);
  EXPECT_EQ(report["errorCode"], "map.unknown");
  EXPECT_NE(report["error"].get<std::string>().find("\"" + softInUtf8 + "\""), std::string::npos)
      << "the panel lists the Shift-JIS name as it shows it";
  EXPECT_FALSE(std::filesystem::exists(path("out.lwo")));
}

TEST_F(NamesCommandLine, ANameThatCannotBeMeantIsAUsageErrorBeforeAnyWrite) {
  mesh::Object lookalikes = oldModel();
  const float one = 1;
  lookalikes.addMap(typeCode("WGHT"), "B\x01", 1).set(0, &one);
  lookalikes.addMap(typeCode("WGHT"), "B\x02", 1).set(0, &one);  // both drawn as "B" and U+FFFD
  auto source = save("lookalikes.lwo", lookalikes);
  struct UsageCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"a zero byte", {"--choose", "weight:hex:00"}, "holds no zero byte"},
      {"a zero byte in the current map", {"--choose", "all", "--weight-map", "hex:4100"}, "holds no zero byte"},
      {"a name shown for two maps", {"--choose", "all", "--weight-map", "B\xef\xbf\xbd"},
       "is shown for 2 maps of different names; give one in the byte form: hex:4201, hex:4202"},
      {"a choice shown for two maps", {"--choose", "weight:B\xef\xbf\xbd"}, "is shown for 2 maps of different names"},
      {"a set the object lacks", {"--choose", "all", "--select", "set:Arm"},
       "no selection set \"Arm\"; the selection sets are \"\xe5\xb7\xa6\xe8\x85\x95\" (hex:8db69872)"},
  };
  for (const UsageCase& c : cases) {
    std::filesystem::remove(path("out.lwo"));
    std::vector<std::string> arguments = {"transfer", newFile().string(), "--from", source.string(), "-o",
                                          path("out.lwo").string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, usage) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.lwo"))) << c.what;
  }
}

// An object saved in Latin-1, some of whose names are no Shift-JIS: auto
// reads them as Latin-1, says so, and takes them typed as shown; --names
// says how to read them otherwise.
TEST_F(NamesCommandLine, LatinOneNamesAreShownAndTypedAsLatinOne) {
  const std::string ellen = "Ell\xe9n", ellenShown = "Ell\xc3\xa9n";
  mesh::Object latin = quad("Ziel");
  const float half = 0.5f;
  for (const std::string& name : {ellen, latin1}) {
    mesh::VertexMap& map = latin.addMap(typeCode("WGHT"), name, 1);
    for (std::uint32_t p = 0; p < 4; ++p) map.set(p, &half);
  }
  auto source = save("latin.lwo", latin);

  Outcome text = run({"info", source.string()});
  ASSERT_EQ(text.status, success) << text.err;
  EXPECT_NE(text.out.find("WGHT 1  \"" + ellenShown + "\" (hex:456c6ce96e)  4 points"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("WGHT 1  \"Schulter_\xc3\xa4\" (hex:536368756c7465725fe4)  4 points"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("names that are not UTF-8 read as Latin-1 (--names chooses)\n"), std::string::npos) << text.out;

  Outcome json = run({"info", source.string(), "--json"});
  ASSERT_EQ(json.status, success) << json.err;
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["names"], "latin-1");
  EXPECT_EQ(report["maps"][0]["name"], ellenShown);
  EXPECT_EQ(report["maps"][0]["nameBytes"], "456c6ce96e");

  Outcome chosen = run({"transfer", newFile().string(), "--from", source.string(), "--choose", "weight:" + ellenShown,
                        "-o", path("out.lwo").string(), "--json"});
  ASSERT_EQ(chosen.status, success) << chosen.err;
  const nlohmann::json copied = nlohmann::json::parse(chosen.out);
  ASSERT_EQ(copied["changes"].size(), 1u) << copied.dump(2);
  EXPECT_EQ(nameBytesOf(copied["changes"][0]), ellen);
  EXPECT_EQ(copied["names"], "latin-1");
  EXPECT_NE(lwo::readObject(path("out.lwo").string()).object.findMap(typeCode("WGHT"), ellen), nullptr);
  Outcome told = run({"transfer", newFile().string(), "--from", source.string(), "--choose", "weight:" + ellenShown});
  ASSERT_EQ(told.status, success) << told.err;
  EXPECT_EQ(told.out.find("names that are not UTF-8 read as Latin-1 (--names chooses)\nforeground: "), 0u) << told.out;
  EXPECT_NE(told.out.find("WGHT \"" + ellenShown + "\" (hex:456c6ce96e): 4 points set"), std::string::npos) << told.out;

  const struct {
    const char* names;
    std::string shown;
  } asked[] = {{"shift-jis", "Ell\xe9\xa7\xad"}, {"utf-8", "Ell\xef\xbf\xbdn"}, {"latin-1", ellenShown}};
  for (const auto& c : asked) {
    Outcome read = run({"info", source.string(), "--names", c.names, "--json"});
    ASSERT_EQ(read.status, success) << read.err;
    const nlohmann::json readReport = nlohmann::json::parse(read.out);
    EXPECT_EQ(readReport["names"], c.names);
    EXPECT_EQ(readReport["maps"][0]["name"], c.shown) << c.names;
  }
  EXPECT_EQ(run({"info", source.string(), "--names", "cp1252"}).status, usage);
}

}  // namespace
