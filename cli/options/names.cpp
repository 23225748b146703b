/*
 * Turns raw name bytes into text for a person or a command line, and arguments back into name
 * bytes. nameReading settles one decoding for an object; readableName applies it, and shownName,
 * quotedName and describedName each add to its result: escapes, quotes, then the byte form where
 * the text alone would not lead back to the bytes. The other way, nameFromArgument reads an
 * argument by itself, while MapNames also looks it up among an object's maps. MapNames keeps views
 * into the object, and all the rest is stateless.
 */
#include "cli/options/names.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "cli/options/exit_status.h"
#include "cli/system/safe_text.h"
#include "modeler/shown_text.h"

namespace cli {
namespace {

constexpr std::string_view byteFormPrefix = "hex:";
constexpr char hexDigits[] = "0123456789abcdef";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nullopt means "not the byte form", never an error: "hex:4", "hex:4g" and "HEX:41" fall through
// and are taken by the callers as plain names. "hex:5fe4" gives the two bytes 5f and e4.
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

bool hasControlCharacter(std::string_view name) {
  while (!name.empty()) {
    // utf8SequenceLength gives 0 at a byte that starts no valid sequence; the minimum of 1 keeps
    // the loop moving past it.
    std::size_t length = std::max<std::size_t>(utf8SequenceLength(name), 1);
    if (isControlCharacter(name.substr(0, length))) return true;
    name.remove_prefix(length);
  }
  return false;
}

// Steps by whole UTF-8 sequences, so only a stray byte or a control character is written as byte
// escapes. The backslash is doubled so that a name really holding the text \x1b can be told from
// one holding the byte 1b.
std::string escaped(std::string_view name, bool quoted) {
  std::string text;
  while (!name.empty()) {
    std::size_t length = utf8SequenceLength(name);
    const auto lead = std::uint8_t(name[0]);
    if (length == 0 || isControlCharacter(name.substr(0, length))) {
      length = length == 0 ? 1 : length;
      appendByteEscapes(text, name.substr(0, length));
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
    std::size_t length = utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string utf8Replacing(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = utf8SequenceLength(bytes);
    if (length == 0) {
      // One U+FFFD for each stray byte, not one for a run of them. It takes three bytes, so the
      // text can outgrow the space reserved.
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
    // Where char is signed, e4 would be negative and index before the table; as an unsigned byte
    // it gives 14 and 4, "e4".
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

// The answer depends on the reading: the UTF-8 bytes c3 a4 are their own text under auto, but
// decode to something else under latin-1 and then need the byte form.
bool needsByteForm(std::string_view name, const NameReading& reading) {
  return fromByteForm(name).has_value() || readableName(name, reading) != name;
}

// A name that itself looks like the byte form has to be wrapped in it: the name "hex:41" is given
// as "hex:6865783a3431", since typed plainly it would mean "A".
std::string nameArgument(std::string_view name) {
  return !isUtf8(name) || fromByteForm(name) ? std::string(byteFormPrefix) + hexBytes(name) : std::string(name);
}

std::string readableName(std::string_view name, const NameReading& reading) {
  // ASCII names skip decoding under every reading, so their control characters are still there for
  // escaped() and byteFormNote to find.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return std::uint8_t(c) < 0x80; });
  if (ascii || (reading.text.utf8First && isUtf8(name))) return std::string(name);
  return modeler::showText(name, reading.text).shown;
}

std::string shownName(std::string_view name, const NameReading& reading) {
  return escaped(readableName(name, reading), false);
}

std::string quotedName(std::string_view name, const NameReading& reading) {
  return "\"" + escaped(readableName(name, reading), true) + "\"";
}

std::string byteFormNote(std::string_view name, const NameReading& reading) {
  // A name with control characters is shown escaped: its bytes say how to type it.
  if (!needsByteForm(name, reading) && !hasControlCharacter(name)) return std::string();
  return " (" + std::string(byteFormPrefix) + hexBytes(name) + ")";
}

std::string describedName(std::string_view name, const NameReading& reading) {
  return quotedName(name, reading) + byteFormNote(name, reading);
}

// Indexes all the object's maps for a single lookup; for several arguments, make one MapNames and
// call nameOf on it.
std::string mapNameFromArgument(const mesh::Object& object, std::string_view argument, const NameReading& reading) {
  return MapNames(object, reading).nameOf(argument);
}

MapNames::MapNames(const mesh::Object& object, const NameReading& reading) : object_(object), reading_(reading) {
  bytes_.reserve(object.maps.size());
  for (const mesh::VertexMap& map : object.maps) {
    if (!bytes_.insert(map.name()).second) continue;  // a name of several types is shown once
    // As the panels draw it: control characters too become U+FFFD.
    shown_[modeler::showText(map.name(), reading.text).shown].push_back(map.name());
  }
}

// The order of the tests decides. The byte form wins even over a map literally named "hex:41".
// Exact bytes come before shown text, so when a UTF-8 and a Latin-1 name are shown alike, typing
// the text gives the UTF-8 one without complaint, and the other takes its byte form.
std::string MapNames::nameOf(std::string_view argument) const {
  if (fromByteForm(argument)) return nameFromArgument(argument);
  if (bytes_.count(argument) > 0) return std::string(argument);
  const auto found = shown_.find(std::string(argument));
  // Not an error here: the argument comes back unchanged, and a caller that needs an existing map
  // has to check for it.
  if (found == shown_.end()) return std::string(argument);
  const std::vector<std::string_view>& lookalikes = found->second;
  if (lookalikes.size() == 1) return std::string(lookalikes.front());
  std::string names;
  for (std::string_view name : lookalikes)
    names += (names.empty() ? "" : ", ") + std::string(byteFormPrefix) + hexBytes(name);
  throw UsageError(errorMapAmbiguous, "the name " + quotedName(argument, reading_) + " is shown for " +
                                          std::to_string(lookalikes.size()) +
                                          " maps of different names; give one in the byte form: " + names);
}

NamesAsked parseNamesAsked(std::string_view text) {
  if (text == "auto") return NamesAsked::automatic;
  if (text == "utf-8") return NamesAsked::utf8;
  if (text == "shift-jis") return NamesAsked::shiftJis;
  if (text == "latin-1") return NamesAsked::latin1;
  throw UsageError("--names " + std::string(text) + ": expected auto, utf-8, shift-jis or latin-1");
}

// For automatic, a code page stays in the running only while every name that is not UTF-8 reads in
// it.
NameReading nameReading(NamesAsked asked, const std::vector<std::string_view>& names) {
  using modeler::CodePage;
  NameReading reading;
  reading.asked = asked;
  switch (asked) {
    case NamesAsked::utf8: reading.text = {true, CodePage::utf8}; break;
    // With utf8First false, even names that are valid UTF-8 are decoded in the chosen page.
    case NamesAsked::shiftJis: reading.text = {false, CodePage::shiftJis}; break;
    case NamesAsked::latin1: reading.text = {false, CodePage::latin1}; break;
    case NamesAsked::automatic: {
      bool allUtf8 = true, allShiftJis = true, allLatin1 = true;
      for (std::string_view name : names) {
        // Valid UTF-8 names have no say in the page, since auto shows them as UTF-8 whatever the
        // others turn out to be.
        if (isUtf8(name)) continue;
        allUtf8 = false;
        allShiftJis = allShiftJis && modeler::readsIn(name, CodePage::shiftJis);
        allLatin1 = allLatin1 && modeler::readsIn(name, CodePage::latin1);
      }
      // Latin-1 wins only when it reads all those names and Shift-JIS does not; if both read them,
      // or neither does, the page is Shift-JIS.
      const CodePage page = allShiftJis || !allLatin1 ? CodePage::shiftJis : CodePage::latin1;
      reading.text = {true, page};
      reading.told = allUtf8 ? CodePage::utf8 : page;
      // Returns before the shared assignment below, which would replace told by the page: an
      // object with only UTF-8 names has the page Shift-JIS but must be told as utf-8.
      return reading;
    }
  }
  reading.told = reading.text.codePage;
  return reading;
}

// Appends without clearing, so names can be gathered from several calls. The views point into the
// object and surfaces, which is why the loops go by reference: a view of a loop's copy would
// dangle.
void addNamesOf(const mesh::Object& object, const std::vector<std::string>& surfaces,
                std::vector<std::string_view>& names) {
  for (const mesh::VertexMap& map : object.maps) names.push_back(map.name());
  for (const mesh::Layer& layer : object.layers) names.push_back(layer.name);
  for (const std::string& name : surfaces) names.push_back(name);
}

const char* encodingWord(const NameReading& reading) {
  switch (reading.told) {
    case modeler::CodePage::utf8: return "utf-8";
    case modeler::CodePage::shiftJis: return "shift-jis";
    case modeler::CodePage::latin1: return "latin-1";
  }
  return "utf-8";
}

std::string readingNote(const NameReading& reading) {
  // Says nothing when the user picked the encoding, or when auto found every name to be UTF-8.
  if (reading.asked != NamesAsked::automatic || reading.told == modeler::CodePage::utf8) return std::string();
  return std::string("names that are not UTF-8 read as ") +
         (reading.told == modeler::CodePage::latin1 ? "Latin-1" : "Shift-JIS") + " (--names chooses)";
}

}  // namespace cli
