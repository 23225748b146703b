// UTF-8 and UTF-16 at the Windows calls, and text sent on in pieces.
#include <gtest/gtest.h>

#include <string>

#include "modeler/wide_text_win32.h"

namespace modeler {
namespace {

TEST(WideText, RoundTripsEveryPlaneAndMarksInvalidBytes) {
  const std::string texts[] = {"", "arm.lwo", "M\xC3\xBCller", "\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB/\xE7\xB5\x90\xE6\x9E\x9C",
                               "\xF0\x9F\x98\x80 beyond the first plane"};
  for (const std::string& text : texts) EXPECT_EQ(utf8Text(wideText(text)), text) << text;
  EXPECT_EQ(wideText("M\xC3\xBCller"), L"M\u00fcller");
  EXPECT_EQ(wideText("\xF0\x9F\x98\x80").size(), 2u) << "a surrogate pair";
  EXPECT_EQ(wideText("a\xFF" "b"), L"a\uFFFDb");
}

TEST(WideText, HoldsBackOnlyACharacterCutShortAtTheEnd) {
  struct Case {
    std::string text;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3", 1},
      {"a\xC3\xBC", 3},
      {"a\xE3", 1},
      {"a\xE3\x83", 1},
      {"a\xE3\x83\xA2", 4},
      {"\xF0\x9F\x98", 0},
      {"\xF0\x9F\x98\x80", 4},
      {"ab\x80\x80\x80\x80", 6},  // continuation bytes without a lead: nothing to wait for
      {"a\xE3\x83\xA2\x83", 5},   // one too many: invalid as it stands, sent on as it is
  };
  for (const Case& c : cases) EXPECT_EQ(wholeCharactersLength(c.text), c.whole) << c.text.size() << " bytes";
}

}  // namespace
}  // namespace modeler
