// The one vocabulary of map words: which maps each kind names, KIND:*, the
// subpatch entry's text, the current-map options, and the close names an
// unknown one is told with.
#include <gtest/gtest.h>

#include "cli/options/exit_status.h"
#include "cli/options/map_words.h"

namespace {

using mesh::typeCode;

// One map of each type the panels list, and a second subpatch weight map.
mesh::Object everyKind() {
  mesh::Object object;
  object.layers.push_back({0, 0, {}, "Layer", std::nullopt});
  object.points.push_back({{0, 0, 0}, 0, false});
  object.addMap(typeCode("WGHT"), "Shoulder", 1);
  object.addMap(typeCode("WGHT"), "Elbow", 1);
  object.addMap(typeCode("PICK"), "Top Ring", 0);
  object.addMap(typeCode("MNVW"), "base", 1);
  object.addMap(typeCode("MNVW"), "second", 1);
  object.addMap(typeCode("MORF"), "Bulge", 3);
  object.addMap(typeCode("SPOT"), "Pose", 3);
  object.addMap(typeCode("TXUV"), "UV", 2);
  return object;
}

std::vector<std::string> found(const mesh::Object& object, const std::string& word) {
  std::vector<std::string> maps;
  for (const cli::MapRef& map : cli::findMaps(object, cli::parseMapPattern(word, "--choose"), cli::NameReading{}))
    maps.push_back(cli::mapArgument(map));
  return maps;
}

TEST(MapWords, EachKindNamesItsTypesAndEveryMapInfoListsHasAWord) {
  const mesh::Object object = everyKind();
  const struct {
    std::string word;
    std::vector<std::string> maps;
  } cases[] = {
      {"weight:Shoulder", {"WGHT:Shoulder"}},
      {"weight:Top Ring", {"PICK:Top Ring"}},  // the weight tab lists selection sets
      {"weight:base", {"MNVW:base"}},          // and the subpatch entry
      {"weight:SubPatch Weight", {"MNVW:base"}},  // by the entry's own text: the first subpatch weight map
      {"subpatch:SubPatch Weight", {"MNVW:base"}},
      {"MNVW:second", {"MNVW:second"}},
      {"selection:Top Ring", {"PICK:Top Ring"}},
      {"PICK:Top Ring", {"PICK:Top Ring"}},
      {"morph:Pose", {"SPOT:Pose"}},
      {"MORF:Bulge", {"MORF:Bulge"}},
      {"uv:UV", {"TXUV:UV"}},
      {"txuv:UV", {"TXUV:UV"}},  // kinds in any case
      {"Weight:Elbow", {"WGHT:Elbow"}},
      {"weight:*", {"WGHT:Shoulder", "WGHT:Elbow", "PICK:Top Ring", "MNVW:base", "MNVW:second"}},
      {"WGHT:*", {"WGHT:Shoulder", "WGHT:Elbow"}},
      {"morph:*", {"MORF:Bulge", "SPOT:Pose"}},
      {"weight:hex:456c626f77", {"WGHT:Elbow"}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(object, c.word), c.maps) << c.word;
  for (const mesh::VertexMap& map : object.maps) {
    const std::string word = cli::mapArgument({map.type(), map.name()});
    EXPECT_EQ(found(object, word), std::vector<std::string>{word}) << "the word of every map names it";
  }
}

TEST(MapWords, WordsThatNameNoMapAreUsageErrorsThatTellWhatWasMeant) {
  const mesh::Object object = everyKind();
  const struct {
    std::string word;
    const char* code;
    std::string says;
  } cases[] = {
      {"weight:Shouldr", cli::errorMapUnknown, "no weight map \"Shouldr\"; the close ones: WGHT \"Shoulder\";"},
      {"WGHT:elbo", cli::errorMapUnknown, "the close ones: \"Elbow\"; the weight maps are \"Shoulder\", \"Elbow\""},
      {"uv:Bulge", cli::errorMapUnknown, "no UV map \"Bulge\"; there is MORF \"Bulge\" (MORF:Bulge); the UV maps are \"UV\""},
      {"selection:Ring", cli::errorMapUnknown, "the close ones: \"Top Ring\""},
      {"colour:Arm", cli::errorBadValue, "KIND one of weight, selection, subpatch, morph, uv"},
      {"Arm", cli::errorBadValue, "name a map as KIND:NAME or KIND:*"},
      {"weight:", cli::errorBadValue, "name the map after the colon"},
  };
  for (const auto& c : cases) {
    try {
      found(object, c.word);
      ADD_FAILURE() << c.word << " named a map";
    } catch (const cli::UsageError& error) {
      EXPECT_STREQ(error.code(), c.code) << c.word;
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.word << ": " << error.what();
    }
  }
}

// --weight-map and the other options that name one current map take a NAME
// or a map word of a kind that holds the option's type.
TEST(MapWords, TheCurrentMapOptionsTakeANameOrAWordOfTheirKind) {
  mesh::Object object = everyKind();
  object.addMap(typeCode("WGHT"), "uv:odd", 1);  // a weight map whose name looks like a map word
  const std::vector<mesh::TypeCode> weights = {typeCode("WGHT")};
  const cli::NameReading names;
  EXPECT_EQ(cli::currentMapName(object, "Shoulder", "--weight-map", weights, names), "Shoulder");
  EXPECT_EQ(cli::currentMapName(object, "weight:Shoulder", "--weight-map", weights, names), "Shoulder");
  EXPECT_EQ(cli::currentMapName(object, "WGHT:New", "--weight-map", weights, names), "New") << "a new map";
  EXPECT_EQ(cli::currentMapName(object, "uv:odd", "--weight-map", weights, names), "uv:odd") << "a name the object has";
  EXPECT_EQ(cli::currentMapName(object, "SPOT:Pose", "--morph-map", {typeCode("MORF"), typeCode("SPOT")}, names), "Pose");
  EXPECT_THROW(cli::currentMapName(object, "uv:UV", "--weight-map", weights, names), cli::UsageError);
  EXPECT_THROW(cli::currentMapName(object, "weight:*", "--weight-map", weights, names), cli::UsageError);
}

}  // namespace
