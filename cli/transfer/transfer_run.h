// The command line's side of a transfer around the module's run: before it,
// the pairing, the near-paired points placed on their partners, the layers
// and the panel's driver with its forecasts; after it, what the report adds
// to the module's changes.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/run/layer_choice.h"
#include "cli/run/map_choice.h"
#include "cli/transfer/partners.h"
#include "modeler/modeler.h"

namespace cli {

struct TransferRun {
  std::optional<SelectedPairing> pairing;
  PartnerReport partners;
  std::vector<PointPlacement> placements;  // to put back before the object is written
  LayerUse layers;
  PanelRecord panel;  // filled while the panel is open
  bool sourceMaps = false;  // --choose all
};

// Pairs the selected points (within tolerance, if given), places the
// near-paired ones for the run and queues the panel's driver, which tells
// each forecast warning through warn. terminal: the panel on a terminal, or
// none when words answer it.
void prepareTransfer(TransferRun& run, modeler::Modeler& host, std::optional<double> tolerance,
                     bool defaultForeground, const std::optional<std::string>& source,
                     const std::vector<NamedLayer>& sourceBackground, ChoiceWords words,
                     modeler::PanelDriver terminal, std::function<void(const std::string&)> warn);

// The report's fields: layers, forecasts, maps --choose all left, and the
// pairing when the module paired.
void addTransferJson(nlohmann::json& extra, const TransferRun& run, bool paired);
// The lines before the map changes: layers, the pairing when the module paired, maps left unticked.
void printTransferReport(std::ostream& out, const TransferRun& run, bool paired);

}  // namespace cli
