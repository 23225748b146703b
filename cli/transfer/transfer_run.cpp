#include "cli/transfer/transfer_run.h"

#include "cli/options/json_report.h"
#include "cli/options/names.h"
#include "cli/transfer/partner_report.h"
#include "cli/transfer/preflight.h"

namespace cli {

void prepareTransfer(TransferRun& run, modeler::Modeler& host, std::optional<double> tolerance,
                     bool defaultForeground, const std::optional<std::string>& source,
                     const std::vector<NamedLayer>& sourceBackground, ChoiceWords words,
                     modeler::PanelDriver terminal, std::function<void(const std::string&)> warn) {
  run.pairing = pairSelectedPoints(host.object(), tolerance);
  run.partners = reportPartners(*run.pairing);
  run.placements = placeOnNearPartners(host.object(), run.partners);
  run.layers = layersInUse(host.object(), defaultForeground, source, sourceBackground);
  run.sourceMaps = words.sourceMaps;
  host.panels().enqueue(transferPanelDriver(std::move(words), std::move(terminal),
                                            forecastMaps(host.object(), *run.pairing), run.panel, std::move(warn)));
}

void addTransferJson(nlohmann::json& extra, const TransferRun& run, bool paired) {
  extra["layers"] = layersJson(run.layers);
  if (paired) extra.update(partnersJson(run.partners));
  nlohmann::json forecasts = nlohmann::json::array();
  for (const MapForecast& forecast : run.panel.forecasts) forecasts.push_back(forecastJson(forecast));
  extra["preflight"] = forecasts;
  if (run.sourceMaps && run.panel.shown) {
    nlohmann::json unticked = nlohmann::json::array();
    for (const ListedMap& map : run.panel.leftUnticked) {
      nlohmann::json entry = {{"type", mesh::typeText(map.type)}};
      putName(entry, "name", map.name);
      unticked.push_back(std::move(entry));
    }
    extra["leftUnticked"] = unticked;
  }
}

void printTransferReport(std::ostream& out, const TransferRun& run, bool paired) {
  printLayers(out, run.layers);
  if (paired) printPartners(out, run.partners);
  if (!run.sourceMaps || run.panel.leftUnticked.empty()) return;
  out << "left unticked, as the source holds no value on the matched points:";
  for (std::size_t i = 0; i < run.panel.leftUnticked.size(); ++i)
    out << (i == 0 ? " " : ", ") << mesh::typeText(run.panel.leftUnticked[i].type) << " "
        << describedName(run.panel.leftUnticked[i].name);
  out << " (--choose every ticks them)\n";
}

}  // namespace cli
