#include "modeler/shown_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>

namespace modeler {
namespace {

constexpr char markupByte = 3;
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

struct Piece {
  bool icon = false;
  int number = 0;
  std::string bytes;  // of a plain piece
};

// "(i:N)" or "(i:N,M)" at text[at]; answers N and where the markup ends.
std::optional<std::pair<int, std::size_t>> readMarkup(std::string_view text, std::size_t at) {
  if (text.substr(at, 3) != "(i:") return std::nullopt;
  const char* first = text.data() + at + 3;
  const char* last = text.data() + text.size();
  int number = 0;
  auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || number < 0) return std::nullopt;
  if (end != last && *end == ',') {
    int second = 0;
    auto [secondEnd, secondError] = std::from_chars(end + 1, last, second);
    if (secondError != std::errc() || second < 0) return std::nullopt;
    end = secondEnd;
  }
  if (end == last || *end != ')') return std::nullopt;
  return std::pair{number, std::size_t(end + 1 - text.data())};
}

std::vector<Piece> split(std::string_view bytes) {
  std::vector<Piece> pieces;
  std::string plain;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == markupByte) {
      if (auto markup = readMarkup(bytes, i + 1)) {
        if (!plain.empty()) pieces.push_back({false, 0, std::move(plain)});
        plain.clear();
        pieces.push_back({true, markup->first, {}});
        i = markup->second;
        continue;
      }
    }
    plain += bytes[i++];
  }
  if (!plain.empty()) pieces.push_back({false, 0, std::move(plain)});
  return pieces;
}

// Length of the UTF-8 sequence at text[at], or 0 when it is not valid there.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
  std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  std::uint8_t second = byte(at + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

#ifdef _WIN32
std::optional<std::string> fromShiftJis(std::string_view text) {
  if (text.empty()) return std::string();
  int inLength = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring utf16(std::size_t(wide), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), inLength, utf16.data(), wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(std::size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}
#else
std::optional<std::string> fromShiftJis(std::string_view text) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == iconv_t(-1)) return std::nullopt;
  std::string in(text);
  std::string out(in.size() * 3 + 4, '\0');
  char* inPointer = in.data();
  std::size_t inLeft = in.size();
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (converted == std::size_t(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}
#endif

// Valid UTF-8 sequences kept, every other byte replaced.
std::string replacingInvalid(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8SequenceAt(text, i);
    if (length == 0) {
      out += replacement;
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  return out;
}

// No control character reaches the screen, byte 3 outside markup included.
std::string withoutControls(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (std::uint8_t(c) < 0x20 || c == 0x7F)
      out += replacement;
    else
      out += c;
  }
  return out;
}

// Each byte as the Latin-1 character of that number; the control ranges become U+FFFD.
std::string fromLatin1(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
      out += replacement;
    } else if (byte < 0x80) {
      out += c;
    } else {
      out += char(0xC0 | (byte >> 6));
      out += char(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

bool isLatin1(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte >= 0x80 && byte < 0xA0;
  });
}

TextEncoding encodingOf(CodePage codePage) {
  switch (codePage) {
    case CodePage::utf8: return TextEncoding::utf8;
    case CodePage::shiftJis: return TextEncoding::shiftJis;
    case CodePage::latin1: return TextEncoding::latin1;
  }
  return TextEncoding::undecodable;
}

bool allBlanks(const Piece& piece) {
  return !piece.icon && std::all_of(piece.bytes.begin(), piece.bytes.end(), [](char c) { return c == ' '; });
}

}  // namespace

bool readsIn(std::string_view bytes, CodePage codePage) {
  switch (codePage) {
    case CodePage::utf8: return isUtf8(bytes);
    case CodePage::shiftJis: return fromShiftJis(bytes).has_value();
    case CodePage::latin1: return isLatin1(bytes);
  }
  return false;
}

std::string decodedIn(std::string_view bytes, CodePage codePage) {
  switch (codePage) {
    case CodePage::utf8: return withoutControls(replacingInvalid(bytes));
    case CodePage::shiftJis:
      if (std::optional<std::string> decoded = fromShiftJis(bytes)) return withoutControls(*decoded);
      return withoutControls(replacingInvalid(bytes));
    case CodePage::latin1: return fromLatin1(bytes);
  }
  return std::string();
}

bool ShownText::hasIcon(int icon) const { return std::find(icons.begin(), icons.end(), icon) != icons.end(); }

std::string_view iconGlyph(int icon) {
  switch (icon) {
    case checkMarkIcon: return "\xE2\x9C\x93";  // ✓
    case mapIcon: return "\xE2\x96\xAA";        // ▪
    default: return "\xE2\x97\x87";             // ◇
  }
}

ShownText showText(std::string_view bytes, TextReading reading) {
  ShownText text;
  text.bytes = std::string(bytes);
  std::vector<Piece> pieces = split(bytes);

  std::string plain;
  for (const Piece& piece : pieces) plain += piece.bytes;
  bool ascii = std::all_of(plain.begin(), plain.end(), [](char c) { return std::uint8_t(c) < 0x80; });
  if (ascii)
    text.encoding = TextEncoding::ascii;
  else if (reading.utf8First && isUtf8(plain))
    text.encoding = TextEncoding::utf8;
  else if (readsIn(plain, reading.codePage))
    text.encoding = encodingOf(reading.codePage);
  else
    text.encoding = TextEncoding::undecodable;

  auto decode = [&](const std::string& piece) -> std::string {
    switch (text.encoding) {
      case TextEncoding::ascii:
      case TextEncoding::utf8: return piece;
      case TextEncoding::shiftJis:
        if (auto decoded = fromShiftJis(piece)) return *decoded;
        return replacingInvalid(piece);
      case TextEncoding::latin1: return fromLatin1(piece);
      case TextEncoding::undecodable: return replacingInvalid(piece);
    }
    return piece;
  };

  // Leading icons, the blanks before them and one blank after the last.
  std::size_t leading = 0;
  bool sawIcon = false;
  while (leading < pieces.size()) {
    const Piece& piece = pieces[leading];
    if (piece.icon) {
      sawIcon = true;
    } else if (!(allBlanks(piece) && leading + 1 < pieces.size() && pieces[leading + 1].icon)) {
      break;
    }
    ++leading;
  }

  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    if (piece.icon) {
      text.icons.push_back(piece.number);
      text.shown += iconGlyph(piece.number);
    } else {
      std::string drawn = withoutControls(decode(piece.bytes));
      if (k == leading && sawIcon && !drawn.empty() && drawn.front() == ' ') {
        text.shown += ' ';
        text.textStart = text.shown.size();
        text.shown += drawn.substr(1);
        continue;
      }
      text.shown += drawn;
    }
    if (k + 1 == leading) text.textStart = text.shown.size();
  }
  if (leading == pieces.size()) text.textStart = text.shown.size();
  return text;
}

std::size_t leadingMarkupLength(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == ' ') {
      ++at;
    } else if (bytes[at] == markupByte) {
      const auto markup = readMarkup(bytes, at + 1);
      if (!markup) break;
      at = markup->second;
    } else {
      break;
    }
  }
  return at;
}

int displayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = utf8SequenceAt(utf8, i);
    if (length == 0) {
      ++width;
      ++i;
      continue;
    }
    std::uint32_t code = std::uint8_t(utf8[i]);
    if (length > 1) {
      code &= 0xFFu >> (length + 1);
      for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (std::uint8_t(utf8[i + k]) & 0x3Fu);
    }
    bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace modeler
