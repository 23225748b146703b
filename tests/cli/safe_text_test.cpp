// Text made safe for a terminal in parts, as a stream's buffer sends it: a
// character cut at a part's end is held for the next, whatever it is.
#include <gtest/gtest.h>

#include "cli/system/safe_text.h"

namespace {

TEST(SafeText, EscapesWhatATerminalActsOnAndKeepsCharactersWhole) {
  struct Case {
    const char* text;
    const char* safe;
  };
  const Case cases[] = {
      {"plain\ttab\n", "plain\ttab\n"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\r\x7f", "\\x0d\\x7f"},
      {"\xc2\x85\xc2\x9b\xc2\xa0", "\\xc2\\x85\\xc2\\x9b\xc2\xa0"},  // C1 escaped, a no-break space not
      {"\xff\xc3(", "\\xff\\xc3("},                                  // outside UTF-8
      {"\xe3\x82\xbd\xf0\x9f\x99\x82", "\xe3\x82\xbd\xf0\x9f\x99\x82"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    SCOPED_TRACE(text);
    EXPECT_EQ(cli::safeText(text), c.safe);
    // Cut anywhere: the parts give what the whole gives.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string safe;
      const std::size_t taken = cli::appendSafeText(safe, std::string_view(text).substr(0, cut), false);
      cli::appendSafeText(safe, text.substr(taken), true);
      EXPECT_EQ(safe, c.safe) << "cut at " << cut;
    }
  }
}

}  // namespace
