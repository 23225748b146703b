// The panel's keys as terminals send them: bytes of a POSIX terminal in raw
// mode and the key records of a Windows console, both made up here.
#include "modeler/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace modeler {

void PrintTo(const KeyPress& press, std::ostream* out) {
  *out << "{key " << int(press.key) << ", code " << press.code << "}";
}

namespace {

using Keys = std::vector<KeyPress>;
namespace vk = console;

constexpr KeyPress other(char16_t code) { return {Key::other, code}; }
constexpr KeyPress enter{Key::other, 13};
constexpr KeyPress esc{Key::escape, 27};

Keys decodeBytes(std::string_view bytes, bool pauseAfter = false) {
  ByteKeyDecoder decoder;
  Keys keys;
  for (char byte : bytes)
    for (const KeyPress& key : decoder.feed(static_cast<unsigned char>(byte))) keys.push_back(key);
  if (pauseAfter)
    for (const KeyPress& key : decoder.pause()) keys.push_back(key);
  return keys;
}

ConsoleKeyEvent pressed(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t state = 0) {
  return {true, 1, virtualKey, character, state};
}

// One key as a POSIX terminal sends it and as the console reports it: the
// panel must not tell the two apart.
struct SameKey {
  const char* what;
  std::string_view bytes;
  ConsoleKeyEvent record;
  KeyPress key;
};

const SameKey sameKeys[] = {
    {"Up", "\x1b[A", pressed(vk::vkUp), {Key::up}},
    {"Up, application cursor mode", "\x1bOA", pressed(vk::vkUp), {Key::up}},
    {"Down", "\x1b[B", pressed(vk::vkDown), {Key::down}},
    {"Shift+Up", "\x1b[1;2A", pressed(vk::vkUp, 0, vk::shiftPressed), {Key::shiftUp}},
    {"Shift+Down", "\x1b[1;2B", pressed(vk::vkDown, 0, vk::shiftPressed), {Key::shiftDown}},
    {"Ctrl+Shift+Down", "\x1b[1;6B", pressed(vk::vkDown, 0, vk::shiftPressed | vk::leftCtrlPressed), {Key::shiftDown}},
    {"Ctrl+Up is no range", "\x1b[1;5A", pressed(vk::vkUp, 0, vk::rightCtrlPressed), {Key::up}},
    {"Left", "\x1b[D", pressed(vk::vkLeft), {Key::left}},
    {"Right", "\x1bOC", pressed(vk::vkRight), {Key::right}},
    {"PageUp", "\x1b[5~", pressed(vk::vkPrior), {Key::pageUp}},
    {"PageDown", "\x1b[6~", pressed(vk::vkNext), {Key::pageDown}},
    {"Home, xterm", "\x1b[H", pressed(vk::vkHome), {Key::home}},
    {"Home, application mode", "\x1bOH", pressed(vk::vkHome), {Key::home}},
    {"Home, Linux console", "\x1b[1~", pressed(vk::vkHome), {Key::home}},
    {"Home, rxvt", "\x1b[7~", pressed(vk::vkHome), {Key::home}},
    {"End, xterm", "\x1b[F", pressed(vk::vkEnd), {Key::end}},
    {"End, application mode", "\x1bOF", pressed(vk::vkEnd), {Key::end}},
    {"End, Linux console", "\x1b[4~", pressed(vk::vkEnd), {Key::end}},
    {"End, rxvt", "\x1b[8~", pressed(vk::vkEnd), {Key::end}},
    {"Tab", "\t", pressed(vk::vkTab, '\t'), {Key::tab}},
    {"Shift+Tab goes round too", "\x1b[Z", pressed(vk::vkTab, '\t', vk::shiftPressed), {Key::tab}},
    {"Enter", "\r", pressed(vk::vkReturn, '\r'), enter},
    {"Enter as line feed", "\n", pressed(vk::vkReturn, '\r'), enter},
    {"keypad Enter", "\x1bOM", pressed(vk::vkReturn, '\r'), enter},
    {"Esc, alone", "\x1b", pressed(vk::vkEscape, 27), esc},
    {"Space", " ", pressed(vk::vkSpace, ' '), {Key::space}},
    {"s clicks with Shift", "s", pressed('S', 's'), {Key::shiftSpace}},
    {"j", "j", pressed('J', 'j'), {Key::down}},
    {"k", "k", pressed('K', 'k'), {Key::up}},
    {"Ctrl-C", "\x03", pressed('C', 3, vk::leftCtrlPressed), {Key::interrupt}},
    {"q for the panel", "q", pressed('Q', 'q'), other('q')},
    {"Q is another key", "Q", pressed('Q', 'Q', vk::shiftPressed), other('Q')},
    {"a digit", "2", pressed('2', '2'), other('2')},
    {"a Latin letter beyond ASCII", "\xC3\xA9", pressed(0xDE, u'\u00E9'), other(0xE9)},
    {"a character from an input method", "\xE8\x85\x95", pressed(0xE7, u'\u8155'), other(0x8155)},
};

TEST(TerminalKeys, TheSameKeyFromATerminalOrAConsoleIsTheSameKey) {
  for (const SameKey& typed : sameKeys) {
    EXPECT_EQ(decodeBytes(typed.bytes, true), Keys{typed.key}) << typed.what << ", from terminal bytes";
    EXPECT_EQ(decodeConsoleKey(typed.record), Keys{typed.key}) << typed.what << ", from a console record";
  }
}

struct ByteCase {
  const char* what;
  std::string_view bytes;
  bool pauseAfter;
  Keys keys;
};

const ByteCase byteCases[] = {
    {"two keys in one read", "\x1b[Aq", false, {{Key::up}, other('q')}},
    {"Esc waits for the next byte", "\x1b", false, {}},
    {"Esc and a key at once, as Alt+key comes", "\x1bq", false, {esc, other('q')}},
    {"Esc, then an arrow", "\x1b\x1b[B", false, {esc, {Key::down}}},
    {"Esc Esc", "\x1b\x1b", true, {esc, esc}},
    {"a sequence cut short by a pause is dropped", "\x1b[1;", true, {}},
    {"a sequence cut short by a control byte: the byte counts", "\x1b[1\x03", false, {{Key::interrupt}}},
    {"Delete is no key of the panel", "\x1b[3~", false, {{Key::none}}},
    {"a function key", "\x1b[15~", false, {{Key::none}}},
    {"a private sequence", "\x1b[?1;2c", false, {{Key::none}}},
    {"an overlong sequence, and the key after it", "\x1b[1111111111111111111111111111111111~q", false,
     {{Key::none}, other('q')}},
    {"a character beyond 16 bits has no key code", "\xF0\x9F\x98\x80", false, {{Key::none}}},
    {"a character cut short by a pause", "\xC3", true, {}},
    {"a character cut short by a key: the key counts", "\xC3q", false, {other('q')}},
    {"a stray continuation byte", "\x80", false, {{Key::none}}},
    {"an overlong encoding of '/'", "\xE0\x80\xAF", false, {{Key::none}}},
    {"a byte that starts no character, then a key", "\xFFk", false, {{Key::none}, {Key::up}}},
};

TEST(TerminalKeys, BytesFromATerminal) {
  for (const ByteCase& test : byteCases)
    EXPECT_EQ(decodeBytes(test.bytes, test.pauseAfter), test.keys) << test.what;
}

TEST(TerminalKeys, TheDecoderSaysWhileAKeyIsUnderWay) {
  ByteKeyDecoder decoder;
  EXPECT_FALSE(decoder.pending());
  for (std::string_view partial : {"\x1b", "\x1b[", "\x1b[1;", "\xE8", "\xE8\x85"}) {
    ByteKeyDecoder fresh;
    for (char byte : partial) EXPECT_TRUE(fresh.feed(static_cast<unsigned char>(byte)).empty()) << partial;
    EXPECT_TRUE(fresh.pending()) << "after " << partial.size() << " bytes of a key";
    fresh.pause();
    EXPECT_FALSE(fresh.pending()) << "a pause ends it";
  }
  EXPECT_EQ(decoder.feed('\x1b'), Keys{});
  EXPECT_EQ(decoder.feed('['), Keys{});
  EXPECT_EQ(decoder.feed('6'), Keys{});
  EXPECT_EQ(decoder.feed('~'), Keys{{Key::pageDown}});
  EXPECT_FALSE(decoder.pending());
}

struct RecordCase {
  const char* what;
  ConsoleKeyEvent record;
  Keys keys;
};

const RecordCase recordCases[] = {
    {"a key let go", {false, 1, 'Q', 'q', 0}, {}},
    {"Shift alone", pressed(vk::vkShift, 0, vk::shiftPressed), {}},
    {"Ctrl alone", pressed(vk::vkControl, 0, vk::leftCtrlPressed), {}},
    {"a function key", pressed(0x74), {}},
    {"a held key repeats", {true, 3, vk::vkDown, 0, 0}, {{Key::down}, {Key::down}, {Key::down}}},
    {"a repeat count of 0 is one press", {true, 0, vk::vkNext, 0, 0}, {{Key::pageDown}}},
    {"Shift+Space clicks with Shift", pressed(vk::vkSpace, ' ', vk::shiftPressed), {{Key::shiftSpace}}},
    {"Alt and the number pad: the character comes as Alt is let go", {false, 1, vk::vkMenu, u'\u00E9', 0},
     {other(0xE9)}},
    {"Alt let go without a character", {false, 1, vk::vkMenu, 0, 0}, {}},
    {"AltGr and a key give its character", pressed('Q', '@', vk::rightAltPressed | vk::leftCtrlPressed),
     {other('@')}},
    {"half of a character beyond 16 bits", pressed(0xE7, 0xD83D), {{Key::none}}},
};

TEST(TerminalKeys, ConsoleKeyRecords) {
  for (const RecordCase& test : recordCases) EXPECT_EQ(decodeConsoleKey(test.record), test.keys) << test.what;
}

}  // namespace
}  // namespace modeler
