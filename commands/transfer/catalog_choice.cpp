/*
 * Hands the catalog's three map groups to the transfer panel and records which tabs ended with a
 * choice. The panel gets the groups' own arrays, not copies, so the catalog must have its chosen
 * arrays before this runs.
 */
#include "commands/transfer/catalog_choice.h"

#include "panels/panel_titles.h"
#include "panels/transfer_panel.h"

namespace {

// Both tables are indexed by tab and must keep the same order.
constexpr int groupOfTab[transferTabCount] = {weightGroup, morphGroup, uvGroup};
constexpr int32_t chosenFlagOfTab[transferTabCount] = {catalogWeightChosen, catalogMorphChosen, catalogUvChosen};

}  // namespace

int chooseCatalogMaps(GlobalFunc* global, MapCatalog* catalog, int build) {
  TransferMapLists maps = {};
  for (int tab = 0; tab < transferTabCount; ++tab) {
    const MapGroup& group = catalog->groups[groupOfTab[tab]];
    maps.names[tab] = group.names;
    maps.chosen[tab] = group.chosen;
    maps.counts[tab] = group.count;
  }
  maps.hasBaseEntry = (catalog->catalogFlags & catalogHasBaseEntry) != 0 ? 1 : 0;
  maps.weightPlainCount = catalog->weightPlainCount;
  maps.morfCount = catalog->morfCount;
  maps.title = transferPanelTitle;
  maps.tabCount = transferTabCount;
  const int answer = runTransferPanel(global, &maps, build);
  // Bit n of chosenTabs stands for tab n: a value of 5 means weight and UV, and adds 2 and 8 to
  // the flags.
  for (int tab = 0; tab < transferTabCount; ++tab)
    if ((maps.chosenTabs & (1 << tab)) != 0) catalog->catalogFlags |= chosenFlagOfTab[tab];
  return answer;
}
