// Maps named in one vocabulary wherever an option names one, run as a user
// runs brackwen on the example: every map info lists can be chosen by the
// type and name it shows, the panel's tab words keep working, and a name that
// is not there is told with the ones close to it.
#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;

// The literals are joined at compile time, so the macro has to be a string literal. The map names,
// their order and the point counts expected below are those of this object.
const std::string arm = BRACKWEN_SOURCE_DIR "/examples/arm.lwo";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "TYPE:name" of each change the report lists, in its order.
std::vector<std::string> changed(const nlohmann::json& report) {
  std::vector<std::string> maps;
  for (const auto& change : report["changes"])
    maps.push_back(change["type"].get<std::string>() + ":" + change["name"].get<std::string>());
  return maps;
}

// Adds to the workspace one way to run a transfer with a single --choose word and get its report.
class MapWordsCommandLine : public clitest::Workspace {
 protected:
  nlohmann::json transfer(const std::string& word) {
    // The local variable hides the member function of the same name, hence this->.
    Outcome run = this->run({"transfer", arm, "--fg", "2", "--bg", "1", "--choose", word, "--json"});
    // An EXPECT, since gtest's ASSERT macros need a function that returns void. If the run printed
    // no JSON, the parse below throws and the test fails there.
    EXPECT_EQ(run.status, 0) << word << ": " << run.err;
    return nlohmann::json::parse(run.out);
  }
};

// Several words lead to one map: the weight tab also holds selection sets and the subpatch entry,
// so "weight:Top Ring" must change the PICK map. "SubPatch Weight" is the text of the subpatch
// entry, not a map's name, and it must lead to MNVW "base". The lists are compared in order as
// well as in content.
TEST_F(MapWordsCommandLine, ChooseTakesTheTabWordsTheKindsAndTheFilesTypes) {
  const struct {
    const char* word;
    std::vector<std::string> changes;
  } cases[] = {
      {"selection:Top Ring", {"PICK:Top Ring"}},
      {"PICK:Top Ring", {"PICK:Top Ring"}},
      {"weight:Top Ring", {"PICK:Top Ring"}},
      {"MNVW:base", {"MNVW:base"}},
      {"subpatch:base", {"MNVW:base"}},
      {"weight:base", {"MNVW:base"}},
      {"weight:SubPatch Weight", {"MNVW:base"}},
      {"WGHT:*", {"WGHT:Shoulder", "WGHT:Elbow"}},
      {"weight:*", {"MNVW:base", "WGHT:Shoulder", "WGHT:Elbow", "PICK:Top Ring"}},
      {"MORF:Bulge", {"MORF:Bulge"}},
      {"morph:Bulge", {"MORF:Bulge"}},
      {"TXUV:UV", {"TXUV:UV"}},
  };
  for (const auto& c : cases) EXPECT_EQ(changed(transfer(c.word)), c.changes) << c.word;
}

// What info tells of a map, its type and name, is what --choose takes.
TEST_F(MapWordsCommandLine, EveryMapInfoListsIsChosenByItsTypeAndName) {
  Outcome info = run({"info", arm, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  const nlohmann::json maps = nlohmann::json::parse(info.out)["maps"];
  // Fixes the count first, so that the loop cannot pass by having no maps to go through.
  ASSERT_EQ(maps.size(), 6u);
  for (const auto& map : maps) {
    const std::string word = map["type"].get<std::string>() + ":" + map["name"].get<std::string>();
    // A list of one: "WGHT:Elbow" must change that map and no other, and the report must spell it
    // exactly as the word did.
    EXPECT_EQ(changed(transfer(word)), std::vector<std::string>{word});
  }
}

// The same words are tried on falloff's --weight-map and --select, on info's --map and on show's
// --map.
TEST_F(MapWordsCommandLine, EveryOptionThatNamesAMapTakesTheSameWords) {
  Outcome falloff = run({"falloff", arm, "--weight-map", "WGHT:Shoulder", "--select", "selection:Top Ring", "--json"});
  ASSERT_EQ(falloff.status, 0) << falloff.err;
  const nlohmann::json written = nlohmann::json::parse(falloff.out);
  EXPECT_EQ(changed(written), std::vector<std::string>{"WGHT:Shoulder"});
  // Top Ring holds four points, so this count shows that --select really limited the falloff to
  // the set.
  EXPECT_EQ(written["changes"][0]["writes"]["pointsSet"], 4) << "the four points of the set";

  Outcome one = run({"info", arm, "--map", "PICK:Top Ring"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(contains(one.out, "      PICK \"Top Ring\"  on 4 points\n")) << one.out;
  EXPECT_TRUE(contains(one.out, "vertex maps:\n  PICK 0  \"Top Ring\"  4 points\n")) << one.out;
  // The word narrows the whole text, so no weight map may be mentioned anywhere in it.
  EXPECT_FALSE(contains(one.out, "WGHT")) << one.out;

  Outcome tab = run({"info", arm, "--map", "weight:*", "--json"});
  ASSERT_EQ(tab.status, 0) << tab.err;
  std::vector<std::string> listed;
  const nlohmann::json tabReport = nlohmann::json::parse(tab.out);
  for (const auto& map : tabReport["maps"])
    listed.push_back(map["type"].get<std::string>() + ":" + map["name"].get<std::string>());
  // info lists the subpatch map last, while the transfer report for the same "weight:*" puts it
  // first; each order is checked as its command gives it.
  EXPECT_EQ(listed, (std::vector<std::string>{"WGHT:Shoulder", "WGHT:Elbow", "PICK:Top Ring", "MNVW:base"}));

  for (const char* word : {"PICK:Top Ring", "weight:Top Ring", "selection:Top Ring"}) {
    // Clears the picture left by the word before; otherwise the exists check below would pass on
    // the old file.
    std::filesystem::remove(path("set.png"));
    Outcome show = run({"show", arm, "--map", word, "--size", "64x48", "-o", path("set.png").string(), "--json"});
    ASSERT_EQ(show.status, 0) << word << ": " << show.err;
    // Whichever word was typed, the report names the map by its type and name, here PICK and "Top
    // Ring".
    EXPECT_EQ(nlohmann::json::parse(show.out)["map"], (nlohmann::json{{"type", "PICK"}, {"name", "Top Ring"}})) << word;
    EXPECT_TRUE(std::filesystem::exists(path("set.png"))) << word;
  }
}

// Each row runs twice: once for the message on standard error and exit status 2, then with --json
// for the error code. The third row names a map that exists but that the panel does not list, and
// it must give the same code as a misspelt name.
TEST_F(MapWordsCommandLine, ANameThatIsNotThereIsToldWithTheCloseOnes) {
  const struct {
    std::vector<std::string> arguments;
    // A part of the expected message, not the whole of standard error.
    const char* says;
  } cases[] = {
      {{"transfer", arm, "--fg", "2", "--bg", "1", "--choose", "weight:Shouldr"},
       "no weight map \"Shouldr\" on the panel \"Brackwen(BGtoFG)\"; the close ones: WGHT \"Shoulder\""},
      {{"transfer", arm, "--fg", "2", "--bg", "1", "--choose", "uv:Bulge"},
       "no UV map \"Bulge\" on the panel \"Brackwen(BGtoFG)\"; there is MORF \"Bulge\" (MORF:Bulge); the UV maps are \"UV\""},
      {{"transfer", arm, "--fg", "1", "--bg", "2", "--choose", "morph:Bulge", "--select", "points:0"},
       "the panel \"Brackwen(BGtoFG)\" does not list MORF \"Bulge\": it holds no value on the selected points or on "
       "the background points at their places"},
      {{"show", arm, "--map", "uv:UVs", "-o", "OUT"}, "arm.lwo: no UV map \"UVs\"; the close ones: \"UV\""},
      {{"falloff", arm, "--weight-map", "W", "--select", "set:Top"}, "no selection set \"Top\"; the close ones: \"Top Ring\""},
      {{"info", arm, "--map", "MORF:bulge"}, "no morph \"bulge\"; the close ones: \"Bulge\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // "OUT" in a row stands for a file in the workspace. It is filled in on a copy, which leaves
    // the table as written and can take --json for the second run.
    for (std::string& argument : arguments)
      if (argument == "OUT") argument = path("out.png").string();
    Outcome text = run(arguments);
    EXPECT_EQ(text.status, 2) << text.err;
    EXPECT_TRUE(contains(text.err, c.says)) << text.err;
    arguments.push_back("--json");
    Outcome json = run(arguments);
    // value() gives "" when the report has no errorCode, so its absence shows as an ordinary
    // mismatch and not as an exception.
    EXPECT_EQ(nlohmann::json::parse(json.out).value("errorCode", ""), "map.unknown") << json.out;
  }
}

}  // namespace
