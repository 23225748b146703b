#include "cli/options/names.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "cli/options/exit_status.h"
#include "modeler/shown_text.h"

namespace cli {
namespace {

constexpr std::string_view byteFormPrefix = "hex:";
constexpr char hexDigits[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence that starts bytes; 0 when none does.
std::size_t sequenceLength(std::string_view bytes) {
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
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((at(i) & 0xc0) != 0x80) return 0;
  return length;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> fromByteForm(std::string_view argument) {
  if (argument.substr(0, byteFormPrefix.size()) != byteFormPrefix) return std::nullopt;
  std::string_view digits = argument.substr(byteFormPrefix.size());
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int high = hexValue(digits[i]), low = hexValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += char(high * 16 + low);
  }
  return bytes;
}

void appendEscaped(std::string& text, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = std::uint8_t(c);
    text += "\\x";
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 15];
  }
}

// C0, DEL and C1 (U+0080..U+009F): what a terminal acts on rather than draws.
bool isControl(std::string_view sequence) {
  const auto lead = std::uint8_t(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7f;
  return sequence.size() == 2 && lead == 0xc2 && std::uint8_t(sequence[1]) <= 0x9f;
}

bool hasControlCharacter(std::string_view name) {
  while (!name.empty()) {
    std::size_t length = std::max<std::size_t>(sequenceLength(name), 1);
    if (isControl(name.substr(0, length))) return true;
    name.remove_prefix(length);
  }
  return false;
}

std::string escaped(std::string_view name, bool quoted) {
  std::string text;
  while (!name.empty()) {
    std::size_t length = sequenceLength(name);
    const auto lead = std::uint8_t(name[0]);
    if (length == 0 || isControl(name.substr(0, length))) {
      length = length == 0 ? 1 : length;
      appendEscaped(text, name.substr(0, length));
    } else if (lead == '\\' || (quoted && lead == '"')) {
      text += '\\';
      text += char(lead);
    } else {
      text += name.substr(0, length);
    }
    name.remove_prefix(length);
  }
  return text;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = sequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string utf8Replacing(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = sequenceLength(bytes);
    if (length == 0) {
      text += "\xef\xbf\xbd";
      length = 1;
    } else {
      text += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  return text;
}

std::string hexBytes(std::string_view bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (char c : bytes) {
    const auto byte = std::uint8_t(c);
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 15];
  }
  return text;
}

std::string nameFromArgument(std::string_view argument) {
  std::optional<std::string> bytes = fromByteForm(argument);
  if (!bytes) return std::string(argument);
  if (bytes->find('\0') != std::string::npos)
    throw UsageError("bad name \"" + std::string(argument) + "\": a name in a file holds no zero byte (00)");
  return *bytes;
}

bool needsByteForm(std::string_view name) { return !isUtf8(name) || fromByteForm(name).has_value(); }

std::string nameArgument(std::string_view name) {
  return needsByteForm(name) ? std::string(byteFormPrefix) + hexBytes(name) : std::string(name);
}

std::string readableName(std::string_view name) {
  return isUtf8(name) ? std::string(name) : modeler::showText(name).shown;
}

std::string shownName(std::string_view name) { return escaped(readableName(name), false); }

std::string quotedName(std::string_view name) { return "\"" + escaped(readableName(name), true) + "\""; }

std::string byteFormNote(std::string_view name) {
  // A name with control characters is shown escaped: its bytes say how to type it.
  if (!needsByteForm(name) && !hasControlCharacter(name)) return std::string();
  return " (" + std::string(byteFormPrefix) + hexBytes(name) + ")";
}

std::string describedName(std::string_view name) { return quotedName(name) + byteFormNote(name); }

std::string mapNameFromArgument(const mesh::Object& object, std::string_view argument) {
  if (fromByteForm(argument)) return nameFromArgument(argument);
  std::vector<std::string> lookalikes;
  for (const mesh::VertexMap& map : object.maps) {
    if (map.name() == argument) return std::string(argument);
    if (modeler::showText(map.name()).shown == argument &&
        std::find(lookalikes.begin(), lookalikes.end(), map.name()) == lookalikes.end())
      lookalikes.push_back(map.name());
  }
  if (lookalikes.empty()) return std::string(argument);
  if (lookalikes.size() == 1) return lookalikes.front();
  std::string names;
  for (const std::string& name : lookalikes)
    names += (names.empty() ? "" : ", ") + std::string(byteFormPrefix) + hexBytes(name);
  throw UsageError("the name " + quotedName(argument) + " is shown for " + std::to_string(lookalikes.size()) +
                   " maps of different names; give one in the byte form: " + names);
}

std::string byteFormHint(const mesh::Object& object) {
  using mesh::typeCode;
  std::string hint;
  for (const mesh::VertexMap& map : object.maps) {
    if (!needsByteForm(map.name())) continue;
    const mesh::TypeCode type = map.type();
    const std::string kind = type == typeCode("WGHT")                              ? "weight"
                             : type == typeCode("MORF") || type == typeCode("SPOT") ? "morph"
                             : type == typeCode("TXUV")                             ? "uv"
                             : type == typeCode("PICK")                             ? "set"
                                                                                    : mesh::typeText(type);
    hint += (hint.empty() ? "; in the byte form: " : ", ") + kind + " " + quotedName(map.name()) + " is " +
            nameArgument(map.name());
  }
  return hint;
}

}  // namespace cli
