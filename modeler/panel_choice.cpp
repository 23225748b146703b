#include "modeler/panel_choice.h"

#include <set>
#include <string_view>
#include <unordered_map>

#include "modeler/listed_maps.h"
#include "modeler/listing.h"

namespace modeler {
namespace {

constexpr MapKind kinds[] = {MapKind::weight, MapKind::morph, MapKind::uv};

std::string_view kindWord(MapKind kind) {
  switch (kind) {
    case MapKind::weight: return "weight";
    case MapKind::morph: return "morph";
    case MapKind::uv: return "uv";
  }
  return "";
}

std::string_view kindMaps(MapKind kind) {
  switch (kind) {
    case MapKind::weight: return "weight maps";
    case MapKind::morph: return "morph maps";
    case MapKind::uv: return "UV maps";
  }
  return "";
}

// The entry text is the name's bytes, or ends with them after nothing but
// the icon markup and its blanks.
bool entryHoldsName(const ListedMap& row, const std::string& name) {
  if (row.bytes == name) return true;
  if (row.bytes.size() < name.size() || row.bytes.compare(row.bytes.size() - name.size(), name.size(), name) != 0)
    return false;
  ShownText prefix = showText(std::string_view(row.bytes).substr(0, row.bytes.size() - name.size()));
  return !prefix.icons.empty() && prefix.afterIcons().empty();
}

// The rows of every list by the core of their entry text, its bytes after
// all leading icons and blanks, and by the text shown. An entry that holds a
// name (entryHoldsName) has the name's core, so each request looks up the
// rows of its name's core and tests those alone, instead of every row.
struct RowIndex {
  using Place = std::pair<std::size_t, std::size_t>;  // list, row
  std::unordered_multimap<std::string_view, Place> byCore, byShown;

  explicit RowIndex(const std::vector<MapList>& lists) {
    for (std::size_t l = 0; l < lists.size(); ++l)
      for (std::size_t r = 0; r < lists[l].rows.size(); ++r) {
        const ListedMap& row = lists[l].rows[r];
        byCore.emplace(core(row.bytes), Place{l, r});
        byShown.emplace(row.shown, Place{l, r});
      }
  }
  static std::string_view core(std::string_view text) { return text.substr(leadingMarkupLength(text)); }
};

std::string listing(const std::vector<MapList>& lists, const PanelView& view) {
  std::string text = "the panel \"" + view.title.shown + "\" lists ";
  bool first = true;
  for (MapKind kind : kinds) {
    const MapList* found = nullptr;
    for (const MapList& maps : lists)
      if (maps.kind == kind) found = &maps;
    if (found == nullptr) continue;
    text += first ? "" : "; ";
    first = false;
    text += std::string(kindMaps(kind)) + ":";
    if (found->rows.empty()) text += " none";
    else text += " " + cappedList(found->rows.size(), [&](std::size_t i) { return "\"" + found->rows[i].shown + "\""; });
  }
  if (first) text += "no maps";
  return text;
}

}  // namespace

PanelChoice parsePanelChoice(const std::vector<std::string>& choose, bool cancel) {
  PanelChoice choice;
  choice.cancel = cancel;
  for (const std::string& word : choose) {
    if (word == "all") {
      choice.requests.push_back({std::nullopt, "", true});
      continue;
    }
    std::size_t colon = word.find(':');
    std::optional<MapKind> kind;
    if (colon != std::string::npos)
      for (MapKind candidate : kinds)
        if (word.compare(0, colon, kindWord(candidate)) == 0 && colon == kindWord(candidate).size()) kind = candidate;
    if (!kind)
      throw ChoiceError("--choose takes weight:NAME, morph:NAME, uv:NAME, weight:*, morph:*, uv:* or all, not \"" +
                        word + "\"");
    std::string name = word.substr(colon + 1);
    choice.requests.push_back({kind, name, name == "*"});
  }
  return choice;
}

PanelDriver choiceDriver(PanelChoice choice) {
  return [choice = std::move(choice)](OpenPanel& panel) {
    PanelView first = panel.view();
    std::vector<MapList> lists = listedMaps(panel);

    // Every request is resolved before the first click. A row that holds the
    // name's bytes is the one meant; only without one, the rows that show as
    // the name (a Shift-JIS name typed in UTF-8), when they are all one name.
    std::vector<std::set<std::size_t>> wanted(lists.size());
    const RowIndex index(lists);
    bool everyDone[4] = {};  // per kind, and [3] for every kind: a repeat wants nothing more
    for (const MapRequest& request : choice.requests) {
      auto ofKind = [&](std::size_t l) { return !request.kind || lists[l].kind == *request.kind; };
      if (request.everyMap) {
        bool& done = everyDone[request.kind ? int(*request.kind) : 3];
        if (done || everyDone[3]) continue;
        done = true;
        for (std::size_t l = 0; l < lists.size(); ++l)
          if (ofKind(l))
            for (std::size_t r = 0; r < lists[l].rows.size(); ++r) wanted[l].insert(r);
        continue;
      }
      std::vector<RowIndex::Place> holding, showing;
      for (auto [at, end] = index.byCore.equal_range(RowIndex::core(request.name)); at != end; ++at)
        if (ofKind(at->second.first) && entryHoldsName(lists[at->second.first].rows[at->second.second], request.name))
          holding.push_back(at->second);
      for (auto [at, end] = index.byShown.equal_range(request.name); at != end; ++at)
        if (ofKind(at->second.first) &&
            !entryHoldsName(lists[at->second.first].rows[at->second.second], request.name))
          showing.push_back(at->second);
      if (holding.empty() && !request.everyMap) {
        std::set<std::string_view> names;
        for (auto [l, r] : showing) names.insert(lists[l].rows[r].name);
        if (names.size() > 1)
          throw ChoiceError(std::string(kindWord(*request.kind)) + " map \"" + request.name + "\" is shown for " +
                            std::to_string(names.size()) + " maps of different names: " + listing(lists, first));
        holding = showing;
      }
      if (holding.empty() && !request.everyMap) {
        throw ChoiceError("no " + std::string(kindWord(*request.kind)) + " map \"" + request.name + "\": " +
                          listing(lists, first));
      }
      for (auto [l, r] : holding) wanted[l].insert(r);
    }

    for (std::size_t l = 0; l < lists.size(); ++l) {
      if (wanted[l].empty()) continue;
      if (lists[l].tab >= 0) panel.chooseTab(lists[l].tab);
      PanelView view = panel.view();
      if (view.lists.empty()) throw ChoiceError("the panel stopped showing its list");
      const ListView& list = view.lists.front();
      for (std::size_t row : wanted[l])
        if (row < list.rows.size() && !list.rows[row].chosen) panel.clickRow(int(row));
    }
    if (!first.tabs.empty() && first.currentTab >= 0) panel.chooseTab(first.currentTab);

    if (choice.cancel)
      panel.cancel();
    else
      panel.pressKey(enterKey);
  };
}

}  // namespace modeler
