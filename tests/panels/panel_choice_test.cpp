// --choose and --cancel, answered through the panels' own logic.
#include "modeler/panel_choice.h"
#include "tests/panels/panel_fixture.h"

namespace panels_test {
namespace {

using modeler::ChoiceError;
using modeler::choiceDriver;
using modeler::parsePanelChoice;

class PanelChoiceTest : public PanelTest {
 protected:
  int transfer(CatalogSample& sample, std::vector<std::string> choose, bool cancel = false) {
    toolkit.enqueue(choiceDriver(parsePanelChoice(choose, cancel)));
    return chooseCatalogMaps(global(), &sample.catalog, 2600);
  }
  int normalize(ContextSample& sample, std::vector<std::string> choose, bool cancel = false) {
    toolkit.enqueue(choiceDriver(parsePanelChoice(choose, cancel)));
    return chooseWeightMaps(global(), &sample.context, 2600);
  }
  std::string failure() {
    try {
      toolkit.rethrowDriverFailure();
    } catch (const ChoiceError& error) {
      return error.what();
    }
    return "";
  }
};

TEST_F(PanelChoiceTest, NamedMapsAreClickedOnTheirTabs) {
  struct Case {
    std::vector<std::string> choose;
    std::vector<int32_t> weight, morph, uv;
    int32_t flagsAdded;
  } cases[] = {
      {{"weight:arm"}, {0, 1, 0, 0}, {0, 0}, {0}, catalogWeightChosen},
      {{"uv:uv main"}, {0, 0, 0, 0}, {0, 0}, {1}, catalogUvChosen},
      {{"morph:smile", "weight:SubPatch Weight", "weight:sel"}, {1, 0, 0, 1}, {1, 0}, {0},
       catalogWeightChosen | catalogMorphChosen},
      {{"weight:*"}, {1, 1, 1, 1}, {0, 0}, {0}, catalogWeightChosen},
      {{"morph:*", "morph:smile"}, {0, 0, 0, 0}, {1, 1}, {0}, catalogMorphChosen},  // asked twice, clicked once
      {{"all"}, {1, 1, 1, 1}, {1, 1}, {1}, catalogWeightChosen | catalogMorphChosen | catalogUvChosen},
      {{"weight:a:b"}, {0, 0, 1, 0}, {0, 0}, {0}, catalogWeightChosen},  // a name with a colon
  };
  for (const Case& c : cases) {
    CatalogSample sample({"SubPatch Weight", "arm", "a:b", "sel"}, {"smile", "abs"}, {"uv main"}, 3, 1, true);
    EXPECT_EQ(transfer(sample, c.choose), 1) << c.choose.front();
    EXPECT_EQ(sample.choice(0), c.weight) << c.choose.front();
    EXPECT_EQ(sample.choice(1), c.morph) << c.choose.front();
    EXPECT_EQ(sample.choice(2), c.uv) << c.choose.front();
    EXPECT_EQ(sample.catalog.catalogFlags, catalogHasBaseEntry | c.flagsAdded) << c.choose.front();
  }
}

TEST_F(PanelChoiceTest, AWholeNameIsNeededNotItsEnd) {
  CatalogSample sample({"forearm", "arm", " arm"}, {}, {});
  EXPECT_EQ(transfer(sample, {"weight:arm"}), 1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(transfer(sample, {"weight: arm"}), 1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(PanelChoiceTest, ShiftJisNamesAnswerToTheirUtf8Spelling) {
  CatalogSample sample({"\x98\x72", "leg"}, {}, {});  // 腕 in Shift-JIS
  EXPECT_EQ(transfer(sample, {"weight:\xE8\x85\x95"}), 1);
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{1, 0}));
}

// UTF-8 and Shift-JIS "arm" look the same on the panel: the bytes given decide.
TEST_F(PanelChoiceTest, TheRowHoldingTheBytesWinsOverOnesThatLookTheSame) {
  struct Case {
    std::string name;
    std::vector<int32_t> weight;
  } cases[] = {
      {"\xE8\x85\x95", {1, 0, 0}},  // in UTF-8: its own row only
      {"\x98\x72", {0, 1, 0}},      // the Shift-JIS bytes
  };
  for (const Case& c : cases) {
    CatalogSample sample({"\xE8\x85\x95", "\x98\x72", "leg"}, {}, {});
    EXPECT_EQ(transfer(sample, {"weight:" + c.name}), 1);
    EXPECT_EQ(sample.choice(0), c.weight);
  }
}

TEST_F(PanelChoiceTest, ANameShownForMapsOfDifferentNamesIsAnError) {
  expectDriversRanThrough = false;
  CatalogSample sample({"A\x01", "A\x02", "leg"}, {}, {});  // control bytes are drawn alike
  EXPECT_EQ(transfer(sample, {"weight:A\xEF\xBF\xBD"}), 0) << "the panel is cancelled";
  EXPECT_NE(failure().find("weight map \"A\xEF\xBF\xBD\" is shown for 2 maps of different names"), std::string::npos)
      << failure();
  EXPECT_EQ(sample.choice(0), (std::vector<int32_t>{0, 0, 0})) << "nothing is clicked";
}

TEST_F(PanelChoiceTest, CancelKeepsTheClicksAndAnswersZero) {
  CatalogSample catalog({"a", "b"}, {}, {"u"});
  EXPECT_EQ(transfer(catalog, {"weight:b"}, true), 0);
  EXPECT_EQ(catalog.choice(0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(catalog.catalog.catalogFlags, 0);

  ContextSample context({"a", "b"});
  EXPECT_EQ(normalize(context, {}, true), 0);
  EXPECT_EQ(context.context.chosenCount, -7);
}

TEST_F(PanelChoiceTest, NoChoiceConfirmsNothing) {
  ContextSample context({"a", "b"});
  EXPECT_EQ(normalize(context, {}), -1);
}

TEST_F(PanelChoiceTest, TheNormalizationPanelTakesWeightMaps) {
  ContextSample sample({"a", "b", "c"});
  EXPECT_EQ(normalize(sample, {"weight:c", "weight:a"}), 1);
  EXPECT_EQ(sample.context.chosenCount, 2);
  EXPECT_EQ(sample.choice(), (std::vector<int32_t>{1, 0, 1}));

  ContextSample every({"a", "b", "c"});
  EXPECT_EQ(normalize(every, {"all"}), 1);
  EXPECT_EQ(every.context.chosenCount, 3);
}

TEST_F(PanelChoiceTest, AMapThePanelDoesNotListIsAnErrorNamingTheMapsItLists) {
  expectDriversRanThrough = false;
  struct Case {
    bool transferPanel;
    std::vector<std::string> choose;
    std::string message;
  } cases[] = {
      {true, {"weight:arm", "weight:hand"},
       "no weight map \"hand\": the panel \"Brackwen(BGtoFG)\" lists weight maps: \"arm\", \"leg\"; morph maps: "
       "\"smile\"; UV maps: none"},
      {true, {"uv:arm"},
       "no uv map \"arm\": the panel \"Brackwen(BGtoFG)\" lists weight maps: \"arm\", \"leg\"; morph maps: \"smile\"; "
       "UV maps: none"},
      {false, {"morph:smile"}, "no morph map \"smile\": the panel \"Normalize Weight Maps\" lists weight maps: \"arm\", \"leg\""},
      {false, {"weight:ar"}, "no weight map \"ar\": the panel \"Normalize Weight Maps\" lists weight maps: \"arm\", \"leg\""},
  };
  for (const Case& c : cases) {
    toolkit.beginActivation();
    CatalogSample catalog({"arm", "leg"}, {"smile"}, {});
    ContextSample context({"arm", "leg"});
    int result = c.transferPanel ? transfer(catalog, c.choose) : normalize(context, c.choose);
    EXPECT_EQ(result, 0) << "the panel is cancelled";
    EXPECT_EQ(failure(), c.message);
    EXPECT_EQ(catalog.choice(0), (std::vector<int32_t>{0, 0})) << "nothing is clicked";
    EXPECT_EQ(context.choice(), (std::vector<int32_t>{0, 0})) << "nothing is clicked";
  }
}

TEST_F(PanelChoiceTest, MalformedChoicesAreUsageErrors) {
  for (const char* word : {"weights:a", "a", "", "Weight:a", "all:a", "*"}) {
    EXPECT_THROW(parsePanelChoice({word}, false), ChoiceError) << word;
  }
  modeler::PanelChoice choice = parsePanelChoice({"uv:*", "morph:", "all"}, true);
  ASSERT_EQ(choice.requests.size(), 3u);
  EXPECT_TRUE(choice.requests[0].everyMap);
  EXPECT_EQ(choice.requests[1].name, "");
  EXPECT_FALSE(choice.requests[2].kind);
  EXPECT_TRUE(choice.cancel);
}

}  // namespace
}  // namespace panels_test
