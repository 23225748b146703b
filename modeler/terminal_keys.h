// The keys of a panel shown in a terminal, decoded from what a terminal
// sends: the bytes of a POSIX terminal in raw mode (VT and xterm sequences)
// or the key records of a Windows console. Both give the same keys, so that
// the panel behaves alike on either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modeler {

enum class Key {
  none,  // nothing the panel acts on (a lone modifier, an unknown sequence)
  up, down, shiftUp, shiftDown, left, right,
  pageUp, pageDown, home, end,
  space, shiftSpace, tab, escape,
  interrupt,   // Ctrl-C
  other,       // a character for the panel's key handler
  resized,     // the terminal changed its size: draw again
  inputEnded,  // the terminal went away or its input ended
};

struct KeyPress {
  Key key = Key::none;
  std::uint16_t code = 0;  // Key::other and Key::escape: the code the panel's key handler gets
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The key a typed character is: the terminal's own keys (Space, s, j, k,
// Tab, Enter, Esc, Ctrl-C), or a character for the panel. Characters beyond
// 16 bits have no key code and are no key.
KeyPress keyOfCharacter(char32_t character);

// Bytes from a terminal in raw mode, one at a time. Esc alone and Esc as the
// start of a sequence look alike until the next byte, so a device that sees
// no byte for a moment after Esc calls pause().
class ByteKeyDecoder {
 public:
  // The keys this byte completes, in order; none while a sequence or a
  // UTF-8 character is under way.
  std::vector<KeyPress> feed(unsigned char byte);
  // No byte came for a while: a pending Esc is the Esc key, anything else
  // pending is dropped.
  std::vector<KeyPress> pause();
  // A sequence or character is under way: its next byte should come at once.
  bool pending() const { return state_ != State::ground; }

 private:
  enum class State { ground, escape, sequence, character };
  std::vector<KeyPress> finishSequence(unsigned char final);

  State state_ = State::ground;
  char introducer_ = 0;    // '[' or 'O'
  std::string parameters_;  // of the sequence under way
  char32_t character_ = 0;  // the UTF-8 character being read
  int continuationsLeft_ = 0, continuations_ = 0;
};

// The fields of a Windows console key record (KEY_EVENT_RECORD) that the
// panel reads, with the console's own values, so that the decoding is the
// same on every platform and can be tried with made-up records.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKeyCode = 0;
  char16_t unicodeChar = 0;
  std::uint32_t controlKeyState = 0;
};

namespace console {
inline constexpr std::uint16_t vkTab = 0x09, vkReturn = 0x0D, vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12,
                               vkEscape = 0x1B, vkSpace = 0x20, vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23,
                               vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28;
inline constexpr std::uint32_t rightAltPressed = 0x0001, leftAltPressed = 0x0002, rightCtrlPressed = 0x0004,
                               leftCtrlPressed = 0x0008, shiftPressed = 0x0010;
}  // namespace console

// The keys of one console key record: a held key's record stands for
// repeatCount presses; a character typed with Alt and the number pad comes
// with the release of Alt.
std::vector<KeyPress> decodeConsoleKey(const ConsoleKeyEvent& event);

}  // namespace modeler
