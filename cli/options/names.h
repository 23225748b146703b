// Map, layer and surface names are an object file's bytes, in whatever
// encoding the Modeler that saved them used (UTF-8, Latin-1, Shift-JIS...).
// The command line never converts them: a name the user gives is matched
// byte for byte, and a name it tells is told so that its bytes can be had
// back. An argument names a map as its bytes, in the byte form "hex:" and
// two hex digits per byte, which any name can be given in
// ("hex:536368756c7465725fe4" is the Latin-1 "Schulter_" and an a-umlaut),
// or as the Modeler's panels show it (mapNameFromArgument).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mesh/object.h"

namespace cli {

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
// What names these bytes on the command line: the name itself when it is
// UTF-8 and would not be read as the byte form, else the byte form.
std::string nameArgument(std::string_view name);
// True when nameArgument gives the byte form.
bool needsByteForm(std::string_view name);

// The name as text: itself when it is UTF-8, else as the Modeler's panels
// read it, in its code page (Shift-JIS), with U+FFFD for what does not
// decode and for control characters. Not exact: the bytes are.
std::string readableName(std::string_view name);
// readableName for a person to read, safe on any terminal: control
// characters and the backslash escaped ("A\x1b[2J"), so that no name can
// move a terminal's cursor.
std::string shownName(std::string_view name);
// shownName in double quotes, a quote in it escaped too.
std::string quotedName(std::string_view name);
// " (hex:...)" when the command line needs the byte form for the name or
// shownName had to escape control characters in it, else "": with it, no two
// names are described alike.
std::string byteFormNote(std::string_view name);
// quotedName and byteFormNote.
std::string describedName(std::string_view name);

// The name of a map an argument gives (--weight-map, --select set:, ...), as
// the panels match them: the byte form's bytes; else the argument when a map
// has that name; else the name of the one map the Modeler's panels show as
// the argument (a Shift-JIS name typed in UTF-8); else the argument, a new name.
// UsageError when the argument is shown for maps of different names.
std::string mapNameFromArgument(const mesh::Object& object, std::string_view argument);

// For a message about a map the user named: how to give the object's maps
// whose names need the byte form ("; in the byte form: weight "A\xe4" is
// hex:41e4"), or "" when it has none.
std::string byteFormHint(const mesh::Object& object);

}  // namespace cli
