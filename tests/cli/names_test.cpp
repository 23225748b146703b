// Names as bytes: which bytes are UTF-8, how any name is given back on the
// command line, and how one is shown to a person without harm to a terminal.
#include <gtest/gtest.h>

#include "cli/options/names.h"
#include "cli/options/exit_status.h"
#include "modeler/shown_text.h"

namespace {

struct Utf8Case {
  const char* what;
  std::string bytes;
  bool utf8;
  std::string replaced;  // utf8Replacing's result
};

const std::string replacement = "\xef\xbf\xbd";

TEST(Names, Utf8IsStrict) {
  const Utf8Case cases[] = {
      {"ASCII", "Arm", true, "Arm"},
      {"two, three and four bytes", "\xc3\xa4\xe8\x82\xa9\xf0\x9f\xa6\xb4", true, "\xc3\xa4\xe8\x82\xa9\xf0\x9f\xa6\xb4"},
      {"the last code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},
      {"Latin-1", "Schulter_\xe4", false, "Schulter_" + replacement},
      {"Shift-JIS", "\x83\x5c\x83\x74", false, replacement + "\\" + replacement + "t"},
      {"an overlong two-byte form", "\xc0\xaf", false, replacement + replacement},
      {"an overlong three-byte form", "\xe0\x80\xaf", false, replacement + replacement + replacement},
      {"a surrogate", "\xed\xa0\x80", false, replacement + replacement + replacement},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false, replacement + replacement + replacement + replacement},
      {"cut short at the end", "ab\xe2\x82", false, "ab" + replacement + replacement},
      {"a lone continuation byte", "a\x80z", false, "a" + replacement + "z"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(cli::isUtf8(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(cli::utf8Replacing(c.bytes), c.replaced) << c.what;
    EXPECT_TRUE(cli::isUtf8(cli::utf8Replacing(c.bytes))) << c.what;
  }
}

// Whatever a name's bytes, the argument that names it gives them back.
TEST(Names, EveryNameHasAnArgumentThatGivesItsBytesBack) {
  struct NameCase {
    const char* what;
    std::string name;
    std::string argument;
  };
  const NameCase cases[] = {
      {"plain", "Shoulder", "Shoulder"},
      {"UTF-8", "Schulter_\xc3\xa4", "Schulter_\xc3\xa4"},
      {"Latin-1", "Schulter_\xe4", "hex:536368756c746572" "5fe4"},
      {"Shift-JIS with a backslash byte", "\x83\x5c\x83\x74\x83\x67", "hex:835c83748367"},
      {"a name that reads as the byte form", "hex:41", "hex:6865783a3431"},
      {"a name after hex: that is not hex", "hex:zz", "hex:zz"},
      {"an odd number of digits", "hex:414", "hex:414"},
      {"the prefix alone", "hex:", "hex:"},
      {"empty", "", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(cli::nameArgument(c.name), c.argument) << c.what;
    EXPECT_EQ(cli::nameFromArgument(c.argument), c.name) << c.what;
  }
  EXPECT_EQ(cli::nameFromArgument("hex:835C83748367"), "\x83\x5c\x83\x74\x83\x67") << "upper-case digits too";
  EXPECT_THROW(cli::nameFromArgument("hex:4100"), cli::UsageError) << "no name in a file holds a zero byte";
}

// A shown name cannot steer a terminal; a described one is never another's.
TEST(Names, ShownNamesEscapeWhatATerminalWouldActOn) {
  const cli::NameReading modelers;  // UTF-8, else Shift-JIS, as the Modeler reads names
  struct ShownCase {
    const char* what;
    std::string name;
    std::string quoted;
  };
  const ShownCase cases[] = {
      {"plain", "Top Ring", "\"Top Ring\""},
      {"UTF-8 as it is", "Schulter_\xc3\xa4", "\"Schulter_\xc3\xa4\""},
      {"Latin-1, which is no Shift-JIS", "Schulter_\xe4", "\"Schulter_\xef\xbf\xbd\""},
      {"Shift-JIS as the Modeler reads it", "\x83\x5c\x83\x74\x83\x67", "\"\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88\""},
      {"an escape sequence", "\x1b[2JArm", "\"\\x1b[2JArm\""},
      {"a C1 control in UTF-8", "A\xc2\x9b" "2J", "\"A\\xc2\\x9b2J\""},
      {"delete and newline", "A\x7f\nB", "\"A\\x7f\\x0aB\""},
      {"quote and backslash", "say \"\\x41\"", "\"say \\\"\\\\x41\\\"\""},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(cli::quotedName(c.name, modelers), c.quoted) << c.what;
  EXPECT_NE(cli::quotedName("\\xe4", modelers), cli::quotedName("\xe4", modelers));
  EXPECT_EQ(cli::shownName("say \"hi\"", modelers), "say \"hi\"") << "unquoted, a quote needs no escape";
  EXPECT_EQ(cli::describedName("A\xe4", modelers), "\"A\xef\xbf\xbd\" (hex:41e4)");
  EXPECT_NE(cli::describedName("A\xe4", modelers), cli::describedName("A\xe5", modelers))
      << "read alike, told apart by their bytes";
  EXPECT_EQ(cli::describedName("Arm", modelers), "\"Arm\"");
  EXPECT_EQ(cli::describedName("B\x01", modelers), "\"B\\x01\" (hex:4201)") << "how to type what is shown escaped";
}

}  // namespace

namespace {

// --names auto: UTF-8 where a name is UTF-8, the others in the code page that
// reads all of them, the Modeler's own (Shift-JIS) first.
TEST(NameReadings, AutoReadsTheNamesThatAreNotUtf8InTheCodePageThatReadsThemAll) {
  const std::string latinEllen = "Ell\xe9n", latinShoulder = "Schulter_\xe4", soft = "\x83\x5c\x83\x74\x83\x67";
  const struct {
    const char* what;
    std::vector<std::string_view> names;
    const char* told;
    std::string name;    // how names.front() reads
    std::string reads;  // readableName of it
  } cases[] = {
      {"all UTF-8", {"Arm", "M\xc3\xbcller"}, "utf-8", "M\xc3\xbcller", "M\xc3\xbcller"},
      {"Latin-1 that is no Shift-JIS", {latinEllen, latinShoulder}, "latin-1", latinEllen, "Ell\xc3\xa9n"},
      {"Shift-JIS", {soft, "Arm"}, "shift-jis", soft, "\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88"},
      {"Latin-1 that reads as Shift-JIS too", {latinEllen}, "shift-jis", latinEllen, "Ell\xe9\xa7\xad"},
      {"UTF-8 beside Latin-1", {"M\xc3\xbcller", latinShoulder}, "latin-1", "M\xc3\xbcller", "M\xc3\xbcller"},
      {"neither reads them all", {latinShoulder, soft}, "shift-jis", latinShoulder, "Schulter_\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    const cli::NameReading reading = cli::nameReading(cli::NamesAsked::automatic, c.names);
    EXPECT_STREQ(cli::encodingWord(reading), c.told) << c.what;
    EXPECT_EQ(cli::readableName(c.name, reading), c.reads) << c.what;
    EXPECT_EQ(cli::readingNote(reading).empty(), std::string(c.told) == "utf-8") << c.what;
  }
}

TEST(NameReadings, AnEncodingAskedForReadsEveryName) {
  const std::vector<std::string_view> names = {"Ell\xe9n", "M\xc3\xbcller"};
  const struct {
    cli::NamesAsked asked;
    const char* told;
    std::string ellen, muller;
  } cases[] = {
      {cli::NamesAsked::utf8, "utf-8", "Ell\xef\xbf\xbdn", "M\xc3\xbcller"},
      {cli::NamesAsked::latin1, "latin-1", "Ell\xc3\xa9n", "M\xc3\x83\xc2\xbcller"},
      {cli::NamesAsked::shiftJis, "shift-jis", "Ell\xe9\xa7\xad", "M\xef\xbe\x83\xef\xbd\xbcller"},
  };
  for (const auto& c : cases) {
    const cli::NameReading reading = cli::nameReading(c.asked, names);
    EXPECT_STREQ(cli::encodingWord(reading), c.told);
    EXPECT_EQ(cli::readableName("Ell\xe9n", reading), c.ellen) << c.told;
    EXPECT_EQ(cli::readableName("M\xc3\xbcller", reading), c.muller) << c.told;
    EXPECT_EQ(cli::readingNote(reading), "") << "asked for, it goes without saying";
    EXPECT_TRUE(cli::needsByteForm("Ell\xe9n", reading)) << "its bytes are not its text";
  }
  EXPECT_EQ(cli::parseNamesAsked("latin-1"), cli::NamesAsked::latin1);
  EXPECT_THROW(cli::parseNamesAsked("cp1252"), cli::UsageError);
}

// The panel's rows read as the run reads names: a Latin-1 name as Latin-1, C1 controls never drawn.
TEST(NameReadings, ThePanelShowsANameInTheCodePageGiven) {
  const modeler::TextReading latin1{true, modeler::CodePage::latin1};
  EXPECT_EQ(modeler::showText("Ell\xe9n", latin1).shown, "Ell\xc3\xa9n");
  EXPECT_EQ(modeler::showText("Ell\xe9n", latin1).encoding, modeler::TextEncoding::latin1);
  EXPECT_EQ(modeler::showText("Ell\xe9n").encoding, modeler::TextEncoding::shiftJis) << "the Modeler's way";
  EXPECT_EQ(modeler::showText("Arm\x85", latin1).encoding, modeler::TextEncoding::undecodable);
  EXPECT_FALSE(modeler::readsIn("Arm\x85", modeler::CodePage::latin1)) << "a C1 control is no Latin-1 text";
  EXPECT_EQ(modeler::showText(" \x03(i:17) Ell\xe9n", latin1).afterIcons(), "Ell\xc3\xa9n");
}

}  // namespace
