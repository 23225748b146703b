// UTF-8 inside the program, UTF-16 at the Windows calls.
#pragma once

#include <string>
#include <string_view>

namespace modeler {

// Invalid UTF-8 comes out with U+FFFD in place of the bad bytes.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

// The length of utf8 less a character begun at its end and not finished, which text still to
// come completes: what can be converted now without cutting a character in two.
std::size_t wholeCharactersLength(std::string_view utf8);

}  // namespace modeler
