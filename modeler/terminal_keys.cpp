#include "modeler/terminal_keys.h"

#include <charconv>

#include "modeler/panel_toolkit.h"

namespace modeler {
namespace {

constexpr std::size_t longestParameters = 16;  // longer sequences are no key anyone types

// The numbers of a sequence's parameters, "5;2" as {5, 2}; a missing one is 1.
std::vector<int> numbersOf(std::string_view parameters) {
  std::vector<int> numbers;
  for (;;) {
    std::size_t semicolon = parameters.find(';');
    std::string_view field = parameters.substr(0, semicolon);
    int number = 1;
    if (!field.empty()) {
      auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
      if (error != std::errc() || end != field.data() + field.size()) number = 0;
    }
    numbers.push_back(number);
    if (semicolon == std::string_view::npos) return numbers;
    parameters.remove_prefix(semicolon + 1);
  }
}

}  // namespace

KeyPress keyOfCharacter(char32_t character) {
  switch (character) {
    case 3: return {Key::interrupt};
    case '\t': return {Key::tab};
    case '\n':
    case '\r': return {Key::other, enterKey};
    case 27: return {Key::escape, escapeKey};
    case ' ': return {Key::space};
    case 's': return {Key::shiftSpace};
    case 'k': return {Key::up};
    case 'j': return {Key::down};
    default:
      if (character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) return {Key::none};
      return {Key::other, std::uint16_t(character)};
  }
}

std::vector<KeyPress> ByteKeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::ground: break;
    case State::escape:
      if (byte == '[' || byte == 'O') {
        state_ = State::sequence;
        introducer_ = char(byte);
        parameters_.clear();
        return {};
      }
      if (byte == 27) return {{Key::escape, escapeKey}};  // the second Esc may start a sequence
      {
        // Esc and then a key, as Alt+key arrives: both keys.
        state_ = State::ground;
        std::vector<KeyPress> keys{{Key::escape, escapeKey}};
        for (const KeyPress& key : feed(byte)) keys.push_back(key);
        return keys;
      }
    case State::sequence:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        return finishSequence(byte);
      }
      if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_.size() < longestParameters) parameters_ += char(byte);
        else parameters_ = "?";  // no key of ours
        return {};
      }
      state_ = State::ground;  // a control byte ends the sequence unfinished and counts for itself
      return feed(byte);
    case State::character:
      if ((byte & 0xC0) == 0x80) {
        character_ = (character_ << 6) | (byte & 0x3Fu);
        if (--continuationsLeft_ > 0) return {};
        state_ = State::ground;
        bool overlong = (continuations_ == 1 && character_ < 0x80) || (continuations_ == 2 && character_ < 0x800) ||
                        (continuations_ == 3 && character_ < 0x10000);
        if (overlong || character_ > 0x10FFFF) return {{Key::none}};
        return {keyOfCharacter(character_)};
      }
      state_ = State::ground;  // a character cut short is dropped
      return feed(byte);
  }

  if (byte == 27) {
    state_ = State::escape;
    return {};
  }
  if (byte < 0x80) return {keyOfCharacter(byte)};
  if (byte >= 0xC2 && byte <= 0xF4) {
    continuations_ = continuationsLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    character_ = byte & (0x3Fu >> continuations_);
    state_ = State::character;
    return {};
  }
  return {{Key::none}};  // a byte that starts no UTF-8 character
}

std::vector<KeyPress> ByteKeyDecoder::pause() {
  State was = state_;
  state_ = State::ground;
  if (was == State::escape) return {{Key::escape, escapeKey}};
  return {};
}

std::vector<KeyPress> ByteKeyDecoder::finishSequence(unsigned char final) {
  if (parameters_.find_first_not_of("0123456789;") != std::string::npos) return {{Key::none}};  // private, or too long
  std::vector<int> numbers = numbersOf(parameters_);
  // xterm's modifier parameter is 1 + the bits of Shift (1), Alt (2) and Ctrl (4).
  bool shift = numbers.size() >= 2 && numbers[1] >= 2 && ((numbers[1] - 1) & 1) != 0;
  switch (final) {
    case 'A': return {{shift ? Key::shiftUp : Key::up}};
    case 'B': return {{shift ? Key::shiftDown : Key::down}};
    case 'C': return {{Key::right}};
    case 'D': return {{Key::left}};
    case 'H': return {{Key::home}};
    case 'F': return {{Key::end}};
    case 'Z': return {{introducer_ == '[' ? Key::tab : Key::none}};  // Shift+Tab: tabs go round either way
    case 'M': return {{introducer_ == 'O' ? KeyPress{Key::other, enterKey} : KeyPress{Key::none}}};  // keypad Enter
    case '~':
      if (introducer_ != '[') return {{Key::none}};
      switch (numbers.front()) {
        case 1:
        case 7: return {{Key::home}};
        case 4:
        case 8: return {{Key::end}};
        case 5: return {{Key::pageUp}};
        case 6: return {{Key::pageDown}};
        default: return {{Key::none}};
      }
    default: return {{Key::none}};
  }
}

std::vector<KeyPress> decodeConsoleKey(const ConsoleKeyEvent& event) {
  KeyPress key{Key::none};
  if (!event.keyDown) {
    // Alt held and digits typed on the number pad: the character comes as Alt is let go.
    if (event.virtualKeyCode == console::vkMenu && event.unicodeChar != 0) return {keyOfCharacter(event.unicodeChar)};
    return {};
  }
  bool shift = (event.controlKeyState & console::shiftPressed) != 0;
  switch (event.virtualKeyCode) {
    case console::vkUp: key = {shift ? Key::shiftUp : Key::up}; break;
    case console::vkDown: key = {shift ? Key::shiftDown : Key::down}; break;
    case console::vkLeft: key = {Key::left}; break;
    case console::vkRight: key = {Key::right}; break;
    case console::vkPrior: key = {Key::pageUp}; break;
    case console::vkNext: key = {Key::pageDown}; break;
    case console::vkHome: key = {Key::home}; break;
    case console::vkEnd: key = {Key::end}; break;
    case console::vkTab: key = {Key::tab}; break;
    case console::vkReturn: key = {Key::other, enterKey}; break;
    case console::vkEscape: key = {Key::escape, escapeKey}; break;
    case console::vkSpace: key = {shift ? Key::shiftSpace : Key::space}; break;
    default:
      if (event.unicodeChar == 0) return {};  // a modifier alone, a function key
      key = keyOfCharacter(event.unicodeChar);
  }
  return std::vector<KeyPress>(event.repeatCount == 0 ? 1 : event.repeatCount, key);
}

}  // namespace modeler
