// The one vocabulary in which the command line names maps, wherever it names
// one (--choose, --weight-map, --uv-map, --morph-map, --select set:,
// --unmatched-set, show --map, info --map): KIND:NAME, or KIND:* for every map
// of a kind. KIND, in any case, is one of
//
//   weight     the panels' weight tab: weight maps, selection sets and the
//              subpatch entry (WGHT, PICK, MNVW)
//   selection  selection sets (PICK)
//   subpatch   subpatch weight maps (MNVW)
//   morph      relative and absolute morphs (MORF, SPOT)
//   uv         UV maps (TXUV)
//   WGHT, PICK, MNVW, MORF, SPOT, TXUV: the file's own types, one each
//
// so that every map `info` lists as `TYPE "NAME"` is TYPE:NAME. NAME is read
// as options/names.h reads an argument: its bytes, hex:BYTES, or as shown.
// The transfer panel's subpatch entry ("SubPatch Weight") stands for the
// object's first subpatch weight map and answers to that map's name too.
// A name that is not there is told with the close ones (closestNames), as a
// mistyped command or option is with the nearest (nearestName).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options/names.h"
#include "mesh/object.h"

namespace cli {

// The subpatch entry's text on the transfer panel.
inline constexpr std::string_view subpatchEntryText = "SubPatch Weight";

struct MapPattern {
  std::string kind;                   // the kind's word: "weight", "PICK", ...
  std::vector<mesh::TypeCode> types;  // the map types it names
  bool everyMap = false;              // KIND:*
  std::string name;                   // the argument after the colon, unread (names.h reads it)
};

// "KIND:NAME" or "KIND:*". UsageError naming option and the kinds for a word
// with no kind before its colon, or nothing after it.
MapPattern parseMapPattern(std::string_view word, std::string_view option);
// Whether word begins with one of the kinds and a colon.
bool hasMapKind(std::string_view word);

// One map of an object, by type and name's bytes.
struct MapRef {
  mesh::TypeCode type = 0;
  std::string name;
  friend bool operator==(const MapRef&, const MapRef&) = default;
};

// Whether the map is one the pattern names, its name read against the
// object's maps (mapNameFromArgument); the subpatch entry's text names the
// object's first subpatch weight map.
class MapMatcher {
 public:
  MapMatcher(const mesh::Object& object, MapPattern pattern, const NameReading& reading);
  // Through the names of the object read once, for many words.
  MapMatcher(const MapNames& names, MapPattern pattern);
  bool matches(const MapRef& map) const;
  const MapPattern& pattern() const { return pattern_; }
  const std::string& name() const { return name_; }  // the bytes NAME stands for
  // The names a map it matches may have: name(), and the first subpatch
  // weight map's for the subpatch entry's text. Empty for KIND:*.
  std::vector<std::string> answersTo() const;

 private:
  MapPattern pattern_;
  std::string name_;
  std::optional<std::string> firstSubpatch_;  // the map the subpatch entry's text stands for
};

// The object's maps the pattern names, in the object's order. UsageError
// (map.unknown) for none, naming the close ones (unknownMapText).
std::vector<MapRef> findMaps(const mesh::Object& object, const MapPattern& pattern, const NameReading& reading);

// "no weight map "Shouldr" WHERE; the close ones: "Shoulder"; the weight maps
// are "Shoulder", "Elbow"": what could have been meant among candidates (an
// object's maps, or a panel's), and a map of that name of another kind.
std::string unknownMapText(const MapMatcher& matcher, const std::vector<MapRef>& candidates, const NameReading& reading,
                           std::string_view where = {});

// The argument that names the map: "WGHT:Shoulder", "PICK:hex:8db69872".
std::string mapArgument(const MapRef& map);
// "weight map", "selection set", "subpatch weight map", "morph", "absolute morph", "UV map".
std::string mapKindText(mesh::TypeCode type);

// For the options that name one current map of given types (--weight-map
// WGHT, --uv-map TXUV, --morph-map MORF or SPOT, --select set: and
// --unmatched-set PICK): the map's name, which need not exist yet. The
// argument is a NAME, or KIND:NAME with a kind that takes one of the types;
// a name of a map of those types that the object has is taken whole, colon
// and all. UsageError for another kind or KIND:*.
std::string currentMapName(const mesh::Object& object, std::string_view argument, std::string_view option,
                           const std::vector<mesh::TypeCode>& types, const NameReading& reading);

// Whether two words are the same, case aside.
bool sameWord(std::string_view a, std::string_view b);
// The name nearest to typed, when near enough to be a slip of the keys.
std::optional<std::string> nearestName(const std::string& typed, const std::vector<std::string>& names);
// The names near enough to typed to be meant, nearest first, at most most of
// them: slips of the keys, and names that begin with typed or hold it (case aside).
std::vector<std::string> closestNames(const std::string& typed, const std::vector<std::string>& names,
                                      std::size_t most = 5);

}  // namespace cli
