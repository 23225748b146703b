// Map, layer and surface names are an object file's bytes, in whatever
// encoding the Modeler that saved them used (UTF-8, Latin-1, Shift-JIS...).
// The command line never converts them: a name the user gives is matched
// byte for byte, and a name it tells is told so that its bytes can be had
// back. An argument names a map as its bytes, in the byte form "hex:" and
// two hex digits per byte, which any name can be given in
// ("hex:536368756c7465725fe4" is the Latin-1 "Schulter_" and an a-umlaut),
// or as it is shown (mapNameFromArgument).
//
// How a name that is not UTF-8 is shown is the object's NameReading, which
// --names chooses: auto reads each name that is valid UTF-8 as UTF-8 and the
// others in one code page for the whole object, Shift-JIS (the Modeler's
// own) when they all read in it, else Latin-1 when they all read in it, else
// Shift-JIS all the same; utf-8, shift-jis and latin-1 read every name so.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mesh/object.h"
#include "modeler/shown_text.h"

namespace cli {

// What --names asks for.
enum class NamesAsked { automatic, utf8, shiftJis, latin1 };
// "auto", "utf-8", "shift-jis", "latin-1"; UsageError for anything else.
NamesAsked parseNamesAsked(std::string_view text);

// How the names of one object read.
struct NameReading {
  NamesAsked asked = NamesAsked::automatic;
  modeler::TextReading text;               // each name as shown
  modeler::CodePage told = modeler::CodePage::utf8;  // what the report names: for auto, utf8 when every name is
  friend bool operator==(const NameReading&, const NameReading&) = default;
};
// The reading of an object whose names (maps, layers, surfaces) are these.
NameReading nameReading(NamesAsked asked, const std::vector<std::string_view>& names);
// Adds the names of the object's maps and layers and of its surfaces (as
// lwo::FileLayout::surfaces holds them) to names; they must outlive its use.
void addNamesOf(const mesh::Object& object, const std::vector<std::string>& surfaces,
                std::vector<std::string_view>& names);
// "utf-8", "shift-jis" or "latin-1": how the names read (for auto, the ones that are not UTF-8).
const char* encodingWord(const NameReading& reading);
// For a person, when the choice is worth telling (auto found names that are
// not UTF-8): "names that are not UTF-8 read as Latin-1 (--names chooses)"; else "".
std::string readingNote(const NameReading& reading);

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes);
// Valid UTF-8 as it is; each byte outside a valid sequence becomes U+FFFD.
std::string utf8Replacing(std::string_view bytes);
// Two lower-case hex digits per byte.
std::string hexBytes(std::string_view bytes);

// The name an argument gives: "hex:" and an even number (at least two) of hex
// digits is the byte form; anything else is the name itself. UsageError for a
// byte form holding a zero byte, which no name in a file can hold.
std::string nameFromArgument(std::string_view argument);
// What names these bytes on the command line whatever the reading: the name
// itself when it is UTF-8 and would not be read as the byte form, else the
// byte form.
std::string nameArgument(std::string_view name);
// True when the name needs its bytes beside its text: its text is not its
// bytes (a name that is not UTF-8), or would be read as the byte form.
bool needsByteForm(std::string_view name, const NameReading& reading);

// The name as text: itself when it reads as UTF-8, else decoded as the
// reading says, with U+FFFD for what does not decode and for control
// characters. Not exact: the bytes are.
std::string readableName(std::string_view name, const NameReading& reading);
// readableName for a person to read, safe on any terminal: control
// characters and the backslash escaped ("A\x1b[2J"), so that no name can
// move a terminal's cursor.
std::string shownName(std::string_view name, const NameReading& reading);
// shownName in double quotes, a quote in it escaped too.
std::string quotedName(std::string_view name, const NameReading& reading);
// " (hex:...)" when the name needs its byte form or shownName had to escape
// control characters in it, else "": with it, no two names are described alike.
std::string byteFormNote(std::string_view name, const NameReading& reading);
// quotedName and byteFormNote.
std::string describedName(std::string_view name, const NameReading& reading);

// The name of a map an argument gives (--weight-map, --select set:, ...):
// the byte form's bytes; else the argument when a map has that name; else
// the name of the one map shown as the argument (a Shift-JIS or Latin-1 name
// typed in UTF-8); else the argument, a new name. UsageError when the
// argument is shown for maps of different names.
std::string mapNameFromArgument(const mesh::Object& object, std::string_view argument, const NameReading& reading);

// The names of an object's maps by their bytes and as they are shown, made
// once: each argument then finds its map at once, however many maps and
// arguments there are. The object must outlive it and keep its maps.
class MapNames {
 public:
  MapNames(const mesh::Object& object, const NameReading& reading);
  // mapNameFromArgument's answer.
  std::string nameOf(std::string_view argument) const;
  const mesh::Object& object() const { return object_; }
  const NameReading& reading() const { return reading_; }

 private:
  const mesh::Object& object_;
  NameReading reading_;
  std::unordered_set<std::string_view> bytes_;
  // A text as shown, and the names shown so: distinct, in the object's order.
  std::unordered_map<std::string, std::vector<std::string_view>> shown_;
};

}  // namespace cli
