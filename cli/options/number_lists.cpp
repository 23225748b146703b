/*
 * Reads the layer lists and point selections of the command line, and finds the listed layers in
 * an object. The parse functions see only the text and check its form and limits; whether a layer
 * exists is settled afterwards by findLayers, which turns numbers into indexes of object.layers.
 * Layers are typed and told from 1 but stored from 0, so 1 is added wherever a stored number meets
 * a typed one; points count from 0 in both. Bad input leaves as an exception that quotes it or
 * says what was expected.
 */
#include "cli/options/number_lists.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "cli/options/exit_status.h"
#include "cli/options/map_words.h"
#include "cli/options/names.h"
#include "modeler/listing.h"

namespace cli {
namespace {

using mesh::Object;

// The whole text must be the number: an empty part, a space or "3x" is refused. The sign test
// matters for "1--3", where the part after the first dash is "-3" and from_chars accepts it.
long parseNumber(std::string_view text, const std::string& whole, const char* what) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    throw UsageError(std::string("bad ") + what + " \"" + whole + "\": expected numbers like 1,3-4");
  return value;
}

std::uint32_t parsePointNumber(std::string_view text, const std::string& whole) {
  // Read in 64 bits so that 4294967296 is reported as too large instead of wrapping to 0. Being
  // unsigned, it also makes from_chars refuse a minus sign.
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && end == text.data() + text.size() && value > std::numeric_limits<std::uint32_t>::max()))
    throw UsageError("bad point list \"" + whole + "\": " + std::string(text) + " is past the largest point number, " +
                     std::to_string(std::numeric_limits<std::uint32_t>::max()));
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError("bad point list \"" + whole + "\": expected point numbers from 0 and ranges, like 12-15,20");
  return std::uint32_t(value);
}

// Gives at least one part, and keeps empty ones: "1,,2" has an empty middle part, which the number
// parsers then refuse.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::string layerText(const mesh::Layer& layer, const NameReading& reading) {
  return std::to_string(layer.number + 1) + (layer.name.empty() ? "" : " (" + shownName(layer.name, reading) + ")");
}

std::string layerListText(const Object& object, const NameReading& reading) {
  std::string text = modeler::cappedList(object.layers.size(),
                                         [&](std::size_t i) { return layerText(object.layers[i], reading); });
  return text.empty() ? "none" : text;
}

// The layers of one number, when more than one has it: a layer list names only the number.
[[noreturn]] void refuseSharedNumber(const Object& object, const std::vector<std::uint32_t>& sharing,
                                     const NameReading& reading) {
  // sharing holds indexes into object.layers, not layer numbers, and must not be empty.
  const std::int32_t number = object.layers[sharing.front()].number + 1;
  throw LayerNumberClash(
      "the object has " + std::to_string(sharing.size()) + " layers numbered " + std::to_string(number) + " (" +
      modeler::cappedList(sharing.size(),
                          [&](std::size_t i) { return quotedName(object.layers[sharing[i]].name, reading); }) +
      "), which a layer list cannot tell apart: only the first would take part; give each layer a number of its own");
}

}  // namespace

// Keeps the order typed and any repeats: "2,1-3" gives 2, 1, 2, 3.
std::vector<int> parseLayerNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (std::string_view part : splitCommas(text)) {
    std::size_t dash = part.find('-');
    long first = parseNumber(part.substr(0, dash), text, "layer list");
    long last = dash == std::string_view::npos ? first : parseNumber(part.substr(dash + 1), text, "layer list");
    // Must come before the loop: the upper limit bounds how many numbers one range can add and
    // keeps the cast to int exact.
    if (first < 1 || last < first || last > 65536)
      throw UsageError("bad layer list \"" + text + "\": layers count from 1, ranges go upward");
    for (long n = first; n <= last; ++n) numbers.push_back(int(n));
  }
  return numbers;
}

// Returns one index per number asked, in the same order, repeats included. With layers stored as 0
// and 2, asking for 3 finds index 1.
std::vector<std::uint32_t> findLayers(const Object& object, const std::vector<int>& numbers,
                                      const NameReading& reading) {
  if (numbers.empty()) return {};
  // Every index is kept under its number, so a shared number is noticed, but it is refused only
  // when the list asks for it.
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> byNumber;
  for (std::uint32_t i = 0; i < object.layers.size(); ++i) byNumber[object.layers[i].number + 1].push_back(i);
  std::vector<std::uint32_t> indexes;
  for (int number : numbers) {
    auto found = byNumber.find(number);
    if (found == byNumber.end())
      throw UsageError(errorLayerUnknown, "the object has no layer " + std::to_string(number) + "; its layers are " +
                                              layerListText(object, reading));
    if (found->second.size() > 1) refuseSharedNumber(object, found->second, reading);
    indexes.push_back(found->second.front());
  }
  return indexes;
}

std::uint32_t defaultLayer(const Object& object, const NameReading& reading) {
  if (object.layers.empty()) throw UsageError("the object has no layers");
  // The lowest number, not the first in the file: for layers stored as 4 and 1 it is index 1.
  const auto first = std::min_element(object.layers.begin(), object.layers.end(),
                                      [](const auto& a, const auto& b) { return a.number < b.number; });
  // Goes through findLayers rather than using first directly, so that a lowest number shared by
  // two layers is refused here too.
  return findLayers(object, {first->number + 1}, reading).front();
}

Selection parseSelection(const std::string& text) {
  Selection selection;
  // Returned as constructed, so a Selection's default state has to mean everything.
  if (text == "all") return selection;
  if (text == "none") {
    selection.kind = Selection::Kind::none;
  } else if (text.rfind("set:", 0) == 0 && text.size() > 4) {
    selection.kind = Selection::Kind::set;
    // Only the text after "set:" is kept. It stays unread, as there is no object here to look the
    // name up in.
    selection.setName = text.substr(4);
  } else if (hasMapKind(text)) {  // selection:NAME, PICK:NAME
    selection.kind = Selection::Kind::set;
    // Unlike set:, the kind stays in front ("PICK:Name"), and which kind it is goes unchecked
    // here.
    selection.setName = text;
  } else if (text.rfind("points:", 0) == 0 && text.size() > 7) {
    selection.kind = Selection::Kind::points;
    for (std::string_view part : splitCommas(std::string_view(text).substr(7))) {
      const std::size_t dash = part.find('-');
      const std::uint32_t first = parsePointNumber(part.substr(0, dash), text);
      if (dash == std::string_view::npos) {
        selection.points.push_back(first);
        continue;
      }
      const std::uint32_t last = parsePointNumber(part.substr(dash + 1), text);
      if (last < first)
        throw UsageError("bad point list \"" + text + "\": the range " + std::string(part) + " runs downward");
      // Kept as a pair, not expanded, so even 0-4294967295 costs one entry. "points:12-15,20"
      // gives the range 12 to 15 and the point 20; the order between ranges and single points is
      // not kept.
      selection.ranges.push_back({first, last});
    }
  } else {
    // Also reached by "set:" and "points:" with nothing after the colon, because of the size tests
    // above.
    throw UsageError("bad selection \"" + text + "\": use all, none, set:NAME (or selection:NAME) or points:I,J,K-L,...");
  }
  return selection;
}

}  // namespace cli
