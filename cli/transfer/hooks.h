// The command line's side of a transfer around the module's run, as the
// driver (run/driver.cpp) calls it: before the run the pairing, the
// near-paired points placed on their partners, every map's forecast and the
// placeholder UVs; after it the placeholders taken back; on the object to be
// written the positions put back and the unmatched set; in the report what
// the transfer adds to the module's changes.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/transfer/forecast.h"
#include "cli/transfer/layer_use.h"
#include "cli/transfer/missing_uvs.h"
#include "cli/transfer/pairing.h"
#include "cli/transfer/surface_sampling.h"
#include "cli/transfer/uncopied_maps.h"
#include "mesh/object.h"
#include "modeler/listed_maps.h"

namespace cli {

// How the points without a partner at their place are to pair.
struct PairingChoice {
  std::optional<double> tolerance;    // --tolerance: with the nearest background point within it
  bool sampleSurface = false;         // --sample surface: from the background's surface
  std::optional<double> maxDistance;  // --max-distance: not sampled farther (with inpaint: not trusted farther)
  std::optional<InpaintChoice> inpaint;  // --inpaint
  bool inpaintOptions = false;           // --max-angle or --smooth-inpainted given
};

// UsageError for a --tolerance below 0, a --max-distance not above 0 or
// without --sample surface, --tolerance with --sample surface, --inpaint
// without --sample surface and --max-angle or --smooth-inpainted without
// --inpaint or out of range.
void checkPairingChoice(const PairingChoice& choice);

// How the run went, as the transfer's part of the report tells it.
struct TransferOutcome {
  bool ran = false;          // the module ran: not when no selected point has a partner
  bool pairingTold = false;  // the module paired, or none could be
  bool transferred = false;  // the module paired and kept an edit
  bool keepSet = false;      // the unmatched set is to be written
  bool setWritten = false;   // the unmatched set is in the file written
};

// The transfer's side of a run, from the scene to the report.
struct TransferRun {
  LayerUse layers;  // the layers it uses, as the scene named them
  Pairing pairing;
  SampledLayer sampledLayer;  // --sample surface: the temporary layer, while the module runs
  std::vector<MapForecast> forecasts;  // every map's, worked out before the panel
  bool addMissingUvs = false;
  UvPlaceholders placeholders;
  std::vector<AddedUvs> addedUvs;           // what the placeholders became
  std::optional<std::string> unmatchedSet;  // --unmatched-set, as the object names it
  bool sourceMaps = false;                  // --choose all
  NameReading names;                        // how the object's names read
  std::vector<UncopiedMap> notCopied;       // the source's maps of types the transfer does not copy

  // Filled while the panel is open (run/choices.h).
  bool panelShown = false;
  std::vector<MapForecast> tickedForecasts;      // of the maps the run may change
  std::vector<modeler::ListedMap> leftUnticked;  // listed maps that --choose all does not tick

  TransferOutcome outcome;  // told once the module ran

  // No selected point has a partner: the module is not run.
  bool nothingToCopy() const { return pairing.nonePaired(); }
};

// On the object as the scene left it: pairs the selected points (within
// tolerance, if given), places the near-paired ones or adds the sampled
// layer, adds the placeholder UVs where the module will look, forecasts
// every map and, last, sets a sampled run's source aside where it may.
TransferRun beforeTransfer(mesh::Object& object, const PairingChoice& pairing, bool addMissingUvs,
                           std::optional<std::string> unmatchedSet, bool sourceMaps, const NameReading& names);
// Right after the run, or where it would have been: takes the placeholders
// back, the source back into the background and the sampled layer away.
void afterTransfer(TransferRun& run, mesh::Object& object);

// Whether the set of points without a partner is to be written, once the module transferred.
bool marksUnmatched(const TransferRun& run);
// The object as the file keeps it, after the source's layers are cut away:
// positions as they were and, with withSet, the set of points without a partner.
void keepInFile(const TransferRun& run, mesh::Object& object, bool withSet);

// Why a transfer whose choice was confirmed wrote no value of the maps
// ticked, map by map from their forecasts ("TXUV "UV": the target holds no
// UV on the 6 matched points for the copy to replace"), and the way out
// ("without --no-add-missing-uvs the run adds them").
struct NothingCopied {
  std::string why, hint;
};
NothingCopied nothingCopied(const TransferRun& run);

// What a transfer that ran fell short of, for --strict: the selected points
// left without a partner, each map ticked that the source holds no value of
// on the matched points (or that UV points could not gain), and every
// warning told; empty when it did all it was asked.
std::vector<std::string> strictShortfalls(const TransferRun& run);

// The report's fields: the pairing when told, the forecasts of the maps
// ticked, maps --choose all left, maps not copied, the UVs added and the unmatched set.
void addTransferJson(nlohmann::json& extra, const TransferRun& run, const TransferOutcome& outcome);
// The lines before the map changes: the pairing when told, maps left unticked, maps not copied.
void printTransferReport(std::ostream& out, const TransferRun& run, const TransferOutcome& outcome);
// The lines after them: the UVs added and the unmatched set.
void printTransferOutcome(std::ostream& out, const TransferRun& run, const TransferOutcome& outcome);

}  // namespace cli
