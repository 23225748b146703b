/*
 * Copies text while turning what a terminal would act on, and bytes outside valid UTF-8, into
 * visible escapes. appendSafeText walks the input one sequence at a time: utf8SequenceLength tells
 * how many bytes belong together, isControlCharacter judges them, and they are then copied whole
 * or escaped byte by byte. When text comes in parts, the caller must offer the bytes not taken
 * again, ahead of the next part.
 */
#include "cli/system/safe_text.h"

#include <cstdint>

namespace cli {

// bytes must not be empty: the lead byte is read without a check.
std::size_t utf8SequenceLength(std::string_view bytes) {
  auto at = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
  const std::uint8_t lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xbf;  // the second byte's range, narrowed where overlong forms or surrogates lie
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // The size is compared first, so that the second byte is read only where there is one.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((at(i) & 0xc0) != 0x80) return 0;
  return length;
}

bool isControlCharacter(std::string_view sequence) {
  const auto lead = std::uint8_t(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7f;
  return sequence.size() == 2 && lead == 0xc2 && std::uint8_t(sequence[1]) <= 0x9f;
}

void appendByteEscapes(std::string& text, std::string_view bytes) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    const auto byte = std::uint8_t(c);
    text += "\\x";
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 15];
  }
}

namespace {

// Whether bytes, shorter than the sequence their lead byte begins, could still become a valid one.
bool cutShort(std::string_view bytes) {
  const auto lead = std::uint8_t(bytes[0]);
  const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4                                 ? 4
                                                                                            : 0;
  // A byte that cannot begin a sequence has length 0 here, so it never counts as cut short and is
  // escaped at once; e2 82, two bytes of three, does count.
  if (bytes.size() >= length) return false;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    if ((std::uint8_t(bytes[i]) & 0xc0) != 0x80) return false;
  return true;
}

}  // namespace

std::size_t appendSafeText(std::string& into, std::string_view bytes, bool last) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const std::string_view rest = bytes.substr(taken);
    std::size_t length = utf8SequenceLength(rest);
    if (length == 0 && !last && cutShort(rest)) break;
    const char lead = rest[0];
    if (length == 0 || (isControlCharacter(rest.substr(0, length)) && lead != '\n' && lead != '\t')) {
      // An invalid byte is escaped alone, so that a valid sequence right behind it is still
      // recognised.
      length = length == 0 ? 1 : length;
      appendByteEscapes(into, rest.substr(0, length));
    } else {
      into += rest.substr(0, length);
    }
    taken += length;
  }
  return taken;
}

std::string safeText(std::string_view text) {
  std::string safe;
  appendSafeText(safe, text, true);
  return safe;
}

}  // namespace cli
