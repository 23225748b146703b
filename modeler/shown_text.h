// Texts as the Modeler draws them. The toolkit's icon markup, byte 3 and
// then "(i:N)" or "(i:N,M)", is drawn as an icon; the other bytes are read as
// UTF-8 where they are valid UTF-8 and as Shift-JIS (code page 932) otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modeler {

enum class TextEncoding { ascii, utf8, shiftJis, undecodable };

struct ShownText {
  std::string bytes;       // as the module handed them over
  std::string shown;       // UTF-8, as drawn; no control characters
  std::vector<int> icons;  // N of each icon drawn, in order
  TextEncoding encoding = TextEncoding::ascii;  // of the bytes outside the markup

  std::size_t textStart = 0;  // where shown goes on after its leading icons

  bool hasIcon(int icon) const;
  // What shown draws after its leading icons: blanks before an icon and the
  // one blank after the last of them belong to the icons.
  std::string_view afterIcons() const { return std::string_view(shown).substr(textStart); }
  friend bool operator==(const ShownText&, const ShownText&) = default;
};

ShownText showText(std::string_view bytes);

// How many of the bytes at the start are blanks and icon markup, all of them,
// read as showText reads markup.
std::size_t leadingMarkupLength(std::string_view bytes);

inline constexpr int checkMarkIcon = 4;  // the mark of a chosen row
inline constexpr int mapIcon = 17;
// The glyph drawn for icon N.
std::string_view iconGlyph(int icon);

// Terminal columns the UTF-8 text takes: wide East Asian characters count 2.
int displayWidth(std::string_view utf8);

}  // namespace modeler
