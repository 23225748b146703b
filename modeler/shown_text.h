// Texts as the Modeler draws them. The toolkit's icon markup, byte 3 and
// then "(i:N)" or "(i:N,M)", is drawn as an icon; the other bytes are read as
// UTF-8 where they are valid UTF-8 and as Shift-JIS (code page 932) otherwise,
// or as a TextReading says: a file saved by a Modeler of another code page
// reads right in that one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modeler {

enum class TextEncoding { ascii, utf8, shiftJis, latin1, undecodable };

// The encodings a text is read in. Latin-1 is ISO 8859-1: its C1 range
// (bytes 0x80 to 0x9F) holds control characters, not letters, so a text with
// such a byte is not Latin-1.
enum class CodePage { utf8, shiftJis, latin1 };

// How the bytes of a text are read: each text as UTF-8 where it is valid
// UTF-8 and in codePage otherwise (the Modeler's way, with Shift-JIS), or
// every text in codePage alone.
struct TextReading {
  bool utf8First = true;
  CodePage codePage = CodePage::shiftJis;
  friend bool operator==(const TextReading&, const TextReading&) = default;
};

// Whether the bytes read in the code page with no byte left undecoded.
bool readsIn(std::string_view bytes, CodePage codePage);
// The bytes as UTF-8, read in the code page; what does not decode and every
// control character become U+FFFD.
std::string decodedIn(std::string_view bytes, CodePage codePage);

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

ShownText showText(std::string_view bytes, TextReading reading = {});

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
