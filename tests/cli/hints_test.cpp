#include "cli/run/hints.h"

#include <gtest/gtest.h>

namespace {

// An object of thousands of maps still gets a hint of a line.
TEST(Hints, ListTheFirstTwentyMapsAndCountTheRest) {
  cli::HintContext context;
  context.panel = cli::PanelKind::weights;
  for (int i = 0; i < 36000; ++i) context.maps.push_back("WGHT \"W" + std::to_string(i) + "\"");
  const std::optional<std::string> hint = cli::hintFor("Need 2 or more WEIGHT", context);
  ASSERT_TRUE(hint);
  EXPECT_NE(hint->find("WGHT \"W19\" \u2026 and 35980 more"), std::string::npos) << *hint;
  EXPECT_EQ(hint->find("\"W20\""), std::string::npos);

  context.maps.resize(2);
  EXPECT_EQ(cli::hintFor("Need 2 or more WEIGHT", context),
            "normalizing needs two or more weight maps; the object's weight maps: WGHT \"W0\", WGHT \"W1\"");
}

}  // namespace
