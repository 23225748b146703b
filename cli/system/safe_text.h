// Text the program writes, kept from acting on a terminal: a control
// character (C0 but line feed and tab, DEL, C1) and a byte outside valid
// UTF-8 are written as \xHH escapes of their bytes, as names are shown
// (options/names.h), so that no file name, message or name read from an
// object can move a terminal's cursor, retitle its window or clear it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// The length of the valid UTF-8 sequence that starts bytes; 0 when none does.
std::size_t utf8SequenceLength(std::string_view bytes);
// C0, DEL and C1 (U+0080..U+009F): what a terminal acts on rather than draws. sequence: one UTF-8 sequence.
bool isControlCharacter(std::string_view sequence);
// "\xHH" for each byte.
void appendByteEscapes(std::string& text, std::string_view bytes);

// text with every control character but line feed and tab, and every byte outside valid UTF-8, escaped.
std::string safeText(std::string_view text);
// safeText's escaping of bytes appended to into, for text that comes in parts: the bytes it took, which
// leave a UTF-8 sequence cut short at the end for the next part unless last.
std::size_t appendSafeText(std::string& into, std::string_view bytes, bool last);

}  // namespace cli
