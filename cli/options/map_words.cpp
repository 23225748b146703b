/*
 * Reads the KIND:NAME words that name vertex maps and finds the maps they mean. parseMapPattern
 * checks only a word's form; a MapMatcher then resolves the name against an object's maps once and
 * tests candidates by type and name. When nothing matches, unknownMapText builds the message from
 * that same matcher and the candidates, with maps of other kinds and close spellings. The two
 * searches for close names work on lowercased copies and share one edit distance, but differ in
 * how many slips they allow.
 */
#include "cli/options/map_words.h"

#include <algorithm>
#include <cctype>

#include "cli/options/exit_status.h"
#include "modeler/listing.h"

namespace cli {
namespace {

std::string lowered(std::string text) {
  // std::tolower is undefined for negative values other than EOF, and a byte of a non-ASCII name
  // can be negative as a plain char, hence the cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Edits from one word to the other: a letter put in, left out, replaced, or two neighbours swapped.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits between the first i letters of a and the first j of b, so the
  // first row and column are plain insertions and deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one edit on top of the prefixes two letters shorter: "wieght" is 1 away from
      // "weight", where two replacements would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

using mesh::typeCode;

// A kind can cover several types, so a pattern carries a list of them.
struct KindWord {
  const char* word;
  std::vector<mesh::TypeCode> types;
};

// The table is built once and never changed, so the pointers kindNamed returns stay valid. The
// word weight also covers PICK and MNVW; to mean weight maps alone, the type WGHT is needed.
const std::vector<KindWord>& kindWords() {
  const mesh::TypeCode weight = typeCode("WGHT"), pick = typeCode("PICK"), subpatch = typeCode("MNVW"),
                       morph = typeCode("MORF"), absolute = typeCode("SPOT"), uv = typeCode("TXUV");
  static const std::vector<KindWord> words = {
      {"weight", {weight, pick, subpatch}}, {"selection", {pick}}, {"subpatch", {subpatch}},
      {"morph", {morph, absolute}},         {"uv", {uv}},          {"WGHT", {weight}},
      {"PICK", {pick}},                     {"MNVW", {subpatch}},  {"MORF", {morph}},
      {"SPOT", {absolute}},                 {"TXUV", {uv}},
  };
  return words;
}

// Written by hand beside kindWords(): a kind added there has to be added here for the error
// message to offer it.
constexpr const char* kindsText =
    "weight, selection, subpatch, morph, uv, or a type: WGHT, PICK, MNVW, MORF, SPOT, TXUV";

// Case is ignored, so "wght" finds WGHT; an unknown word gives nullptr.
const KindWord* kindNamed(std::string_view word) {
  for (const KindWord& kind : kindWords())
    if (sameWord(kind.word, word)) return &kind;
  return nullptr;
}

bool holds(const std::vector<mesh::TypeCode>& types, mesh::TypeCode type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The kind's word for a message: "weight map", or the type's maps.
std::string patternKindText(const MapPattern& pattern) {
  if (pattern.types.size() == 1) return mapKindText(pattern.types.front());
  return pattern.kind + " map";
}

}  // namespace

// Only the first colon divides the word, so the name may hold colons itself: "WGHT:hex:5368" is
// the kind WGHT and the name "hex:5368". Whether such a map exists is not asked here. A bad form
// throws a UsageError with the code usage.bad-value.
MapPattern parseMapPattern(std::string_view word, std::string_view option) {
  const std::size_t colon = word.find(':');
  const KindWord* kind = colon == std::string_view::npos ? nullptr : kindNamed(word.substr(0, colon));
  if (kind == nullptr)
    throw UsageError(std::string(option) + " " + std::string(word) + ": name a map as KIND:NAME or KIND:*, KIND one of " +
                     kindsText);
  // A colon is certain here, since kind is null without one, so colon + 1 cannot wrap around from
  // npos.
  if (colon + 1 == word.size())
    throw UsageError(std::string(option) + " " + std::string(word) + ": name the map after the colon, e.g. " +
                     std::string(word) + "NAME, or " + std::string(word) + "* for every one");
  MapPattern pattern;
  // The table's spelling is kept, not the user's, so later messages show the kind in one form.
  pattern.kind = kind->word;
  pattern.types = kind->types;
  pattern.name = std::string(word.substr(colon + 1));
  // Only a lone * means every map; in "Arm*" the star is part of the name.
  pattern.everyMap = pattern.name == "*";
  return pattern;
}

// Looks at the kind only: "weight:" passes here and is turned down by parseMapPattern for its
// empty name.
bool hasMapKind(std::string_view word) {
  const std::size_t colon = word.find(':');
  return colon != std::string_view::npos && kindNamed(word.substr(0, colon)) != nullptr;
}

// The temporary MapNames lives until the other constructor returns, and names is read nowhere
// later.
MapMatcher::MapMatcher(const mesh::Object& object, MapPattern pattern, const NameReading& reading)
    : MapMatcher(MapNames(object, reading), std::move(pattern)) {}

MapMatcher::MapMatcher(const MapNames& names, MapPattern pattern) : pattern_(std::move(pattern)) {
  // For KIND:* no name is resolved, so name_ stays empty and callers must look at everyMap before
  // using it.
  if (pattern_.everyMap) return;
  name_ = names.nameOf(pattern_.name);
  // The subpatch entry's text stands for the object's first MNVW map whatever that map is called,
  // so its real name is remembered as a second match. An object without such a map leaves
  // firstSubpatch_ unset.
  if (holds(pattern_.types, typeCode("MNVW")) && name_ == subpatchEntryText)
    if (const mesh::VertexMap* first = names.object().mapAt(typeCode("MNVW"), 0)) firstSubpatch_ = first->name();
}

// The second name counts for MNVW maps alone; otherwise "weight:" with the subpatch entry's text
// would also catch a weight map that shares the subpatch map's name.
bool MapMatcher::matches(const MapRef& map) const {
  if (!holds(pattern_.types, map.type)) return false;
  return pattern_.everyMap || map.name == name_ || (firstSubpatch_ && map.type == typeCode("MNVW") && map.name == *firstSubpatch_);
}

// An empty list means that the pattern is not tied to names, not that it matches nothing.
std::vector<std::string> MapMatcher::answersTo() const {
  if (pattern_.everyMap) return {};
  std::vector<std::string> names = {name_};
  if (firstSubpatch_) names.push_back(*firstSubpatch_);
  return names;
}

// Gives the maps in the object's order and never an empty list: no match throws map.unknown.
std::vector<MapRef> findMaps(const mesh::Object& object, const MapPattern& pattern, const NameReading& reading) {
  const MapMatcher matcher(object, pattern, reading);
  std::vector<MapRef> found, candidates;
  for (const mesh::VertexMap& map : object.maps) {
    MapRef ref{map.type(), map.name()};
    // The match is copied into found before the next line moves ref away, so these two lines must
    // keep their order.
    if (matcher.matches(ref)) found.push_back(ref);
    candidates.push_back(std::move(ref));
  }
  if (found.empty()) throw UsageError(errorMapUnknown, unknownMapText(matcher, candidates, reading));
  return found;
}

// The text grows from the most useful hint to the least: the same name under another kind, close
// spellings, then the maps of the asked kind.
std::string unknownMapText(const MapMatcher& matcher, const std::vector<MapRef>& candidates, const NameReading& reading,
                           std::string_view where) {
  const MapPattern& pattern = matcher.pattern();
  std::vector<const MapRef*> ofKind, otherKinds;
  for (const MapRef& map : candidates) {
    if (holds(pattern.types, map.type)) ofKind.push_back(&map);
    else if (map.name == matcher.name()) otherKinds.push_back(&map);
  }
  const std::string kind = patternKindText(pattern);
  const std::string at = where.empty() ? std::string() : " " + std::string(where);
  // Must come before the name is used: a KIND:* matcher has none.
  if (pattern.everyMap) return "no " + kind + at + " to take for " + pattern.kind + ":*";
  // With one type, the type goes without saying.
  auto described = [&](const std::vector<const MapRef*>& maps, bool typed) {
    return modeler::cappedList(maps.size(), [&](std::size_t i) {
      return (typed ? mesh::typeText(maps[i]->type) + " " : std::string()) + describedName(maps[i]->name, reading);
    });
  };
  const bool typed = pattern.types.size() > 1;
  std::string text = "no " + kind + " " + quotedName(matcher.name(), reading) + at;
  if (!otherKinds.empty())
    text += "; there is " + described(otherKinds, true) + " (" + mapArgument(*otherKinds.front()) + ")";
  // shown runs parallel to ofKind. closestNames returns each text once, but several maps may read
  // alike, so the loops below use the shared index to collect every map behind a text.
  std::vector<std::string> shown;
  for (const MapRef* map : ofKind) shown.push_back(readableName(map->name, reading));
  std::vector<const MapRef*> near;
  for (const std::string& name : closestNames(readableName(matcher.name(), reading), shown))
    for (std::size_t i = 0; i < ofKind.size(); ++i)
      if (shown[i] == name && std::find(near.begin(), near.end(), ofKind[i]) == near.end()) near.push_back(ofKind[i]);
  if (!near.empty()) text += "; the close ones: " + described(near, typed);
  const std::string kinds = typed ? pattern.kind + " maps" : mapKindText(pattern.types.front()) + "s";
  return text + "; the " + kinds + (ofKind.empty() ? ": none" : " are " + described(ofKind, typed));
}

std::string mapArgument(const MapRef& map) { return mesh::typeText(map.type) + ":" + nameArgument(map.name); }

std::string mapKindText(mesh::TypeCode type) {
  if (type == typeCode("WGHT")) return "weight map";
  if (type == typeCode("PICK")) return "selection set";
  if (type == typeCode("MNVW")) return "subpatch weight map";
  if (type == typeCode("MORF")) return "morph";
  if (type == typeCode("SPOT")) return "absolute morph";
  if (type == typeCode("TXUV")) return "UV map";
  return mesh::typeText(type) + " map";
}

// The argument as it stands is tried first, so a map really called "uv:Skin" is found before the
// word is read as a kind and a name. Otherwise a kind must share at least one type with types, and
// only the name is returned. types must not be empty, as its first entry words the error.
std::string currentMapName(const mesh::Object& object, std::string_view argument, std::string_view option,
                           const std::vector<mesh::TypeCode>& types, const NameReading& reading) {
  for (mesh::TypeCode type : types)
    if (object.findMap(type, argument) != nullptr) return std::string(argument);
  if (!hasMapKind(argument)) return mapNameFromArgument(object, argument, reading);
  const MapPattern pattern = parseMapPattern(argument, option);
  const bool fits = std::any_of(types.begin(), types.end(), [&](mesh::TypeCode type) { return holds(pattern.types, type); });
  std::string wanted;
  for (mesh::TypeCode type : types) wanted += (wanted.empty() ? "" : " or ") + mesh::typeText(type);
  if (!fits)
    throw UsageError(errorConflict, std::string(option) + " " + std::string(argument) + ": " + std::string(option) + " names a " +
                     mapKindText(types.front()) + " (" + wanted + "), not a " + patternKindText(pattern));
  if (pattern.everyMap)
    throw UsageError(std::string(option) + " " + std::string(argument) + ": names one map, not every one");
  return mapNameFromArgument(object, pattern.name, reading);
}

bool sameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> nearestName(const std::string& typed, const std::vector<std::string>& names) {
  const std::string word = lowered(typed);
  std::optional<std::string> nearest;
  // One edit is allowed for words of up to 5 letters and two from 6 on; best starts one above that
  // limit. As only a smaller distance replaces it, the earlier name wins a tie.
  std::size_t best = std::max<std::size_t>(1, std::min<std::size_t>(2, word.size() / 3)) + 1;
  for (const std::string& name : names) {
    std::size_t distance = editDistance(word, lowered(name));
    // A beginning of 3 letters or more counts as at most one edit: "quant" finds quantize, though
    // three letters are missing.
    if (word.size() >= 3 && lowered(name).rfind(word, 0) == 0) distance = std::min<std::size_t>(distance, 1);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::vector<std::string> closestNames(const std::string& typed, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::string word = lowered(typed);
  // The limit here is 1 to 3 edits: 1 for up to 5 letters, 2 for 6 to 8, 3 from 9 on.
  const std::size_t slips = std::max<std::size_t>(1, std::min<std::size_t>(3, word.size() / 3));
  std::vector<std::pair<std::size_t, std::string>> near;  // distance, name
  for (const std::string& name : names) {
    const std::string other = lowered(name);
    const std::size_t apart = other.size() > word.size() ? other.size() - word.size() : word.size() - other.size();
    std::size_t distance = slips + 1;  // the edit distance is at least the lengths' difference: most names need no more
    // A name that contains the word is let in at the limit itself, so it ranks behind closer
    // misspellings: "arm" finds "LeftArmTwist" at 1, although their lengths differ by 9.
    if (!word.empty() && other.find(word) != std::string::npos) distance = slips;
    if (apart <= slips) distance = std::min(distance, editDistance(word, other));
    if (distance <= slips && std::none_of(near.begin(), near.end(), [&](const auto& n) { return n.second == name; }))
      near.emplace_back(distance, name);
  }
  // Stable, so that names equally far away keep the order they were given in.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) closest.push_back(near[i].second);
  return closest;
}

}  // namespace cli
