// The user's choice among the catalog's maps, made on the transfer panel.
#pragma once

#include "commands/transfer/map_catalog.h"
#include "host/contract.h"

// Shows the three groups, one per tab, on the transfer panel; the user's
// clicks land in the groups' chosen arrays, and a confirmed choice adds the
// chosen groups' bits to catalogFlags. Answers as runTransferPanel.
int chooseCatalogMaps(GlobalFunc* global, MapCatalog* catalog, int build);
