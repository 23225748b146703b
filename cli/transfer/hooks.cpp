/*
 * Does the work around a transfer: checks the pairing options, prepares the object, undoes the
 * preparation and reports the result. A TransferRun carries the state along: beforeTransfer
 * creates it, afterTransfer completes it once the copy is done, and keepInFile uses it to put back
 * what was set aside. The reports combine it with a TransferOutcome, which tells how far the run
 * came. They also read tickedForecasts, leftUnticked and panelShown, which the functions here do
 * not set.
 */
#include "cli/transfer/hooks.h"

#include <algorithm>

#include "cli/options/exit_status.h"
#include "cli/options/json_report.h"
#include "cli/options/names.h"
#include "cli/transfer/pairing_report.h"

namespace cli {
namespace {

// The selection set name holds exactly points, replacing what a set of that name held.
void markPoints(mesh::Object& object, const std::string& name, const std::vector<std::uint32_t>& points) {
  mesh::VertexMap* set = object.findMap(mesh::typeCode("PICK"), name);
  if (set == nullptr) set = &object.addMap(mesh::typeCode("PICK"), name, 0);
  // The points are collected first and removed afterwards, so that the map does not change while
  // it is being walked.
  std::vector<std::uint32_t> held;
  set->forEachPointValue([&](std::uint32_t p, const float*) { held.push_back(p); });
  for (std::uint32_t p : held) set->remove(p);
  // A selection set is added with 0 values per point, so there is no value to pass: being in the
  // map is all it records.
  for (std::uint32_t p : points) set->set(p, nullptr);
  set->modified = true;
}

}  // namespace

// Returns quietly when the options fit together and throws at the first rule broken, so of several
// conflicts the user is told one. A tolerance or distance is checked as a number before its
// conflicts with other options are.
void checkPairingChoice(const PairingChoice& choice) {
  if (choice.tolerance) checkNearTolerance(*choice.tolerance);
  if (choice.maxDistance) {
    checkMaxDistance(*choice.maxDistance);
    if (!choice.sampleSurface)
      throw UsageError(errorConflict,
                       "--max-distance bounds the sampling of --sample surface; without it, --tolerance D bounds "
                       "the pairing with the nearest background point");
  }
  if (choice.inpaint && !choice.sampleSurface)
    throw UsageError(errorConflict,
                     "--inpaint fills in what --sample surface cannot trust; give it with --sample surface");
  if (choice.inpaintOptions && !choice.inpaint)
    throw UsageError(errorConflict, "--max-angle and --smooth-inpainted tell how --inpaint trusts and fills; give "
                                    "them with --sample surface --inpaint");
  // The tests above have already refused --inpaint without --sample surface, so from here on
  // inpaint implies sampling.
  if (choice.inpaint) checkInpaintChoice(*choice.inpaint);
  if (choice.sampleSurface && choice.tolerance)
    throw UsageError(errorConflict,
                     "--tolerance and --sample surface are two ways to pair a point without a partner at its place "
                     "(the nearest background point, or values sampled from the surface); give one");
}

// The order of the steps matters, as each works on the object or the pairing that the ones before
// it left. The object stays altered on return: afterTransfer and keepInFile undo the preparation.
TransferRun beforeTransfer(mesh::Object& object, const PairingChoice& pairing, bool addMissingUvs,
                           std::optional<std::string> unmatchedSet, bool sourceMaps, const NameReading& names) {
  TransferRun run;
  run.names = names;
  // Listed before the steps below change the object, so that the report speaks of the maps as they
  // came.
  run.notCopied = uncopiedMaps(object);
  if (pairing.sampleSurface) {
    // run.sampledLayer goes to this call, to setSourceAside below and to dropSampledLayer in
    // afterTransfer, so that all three speak of the same layer.
    run.pairing = pairWithSurface(object, pairing.maxDistance, run.sampledLayer, pairing.inpaint);
  } else {
    run.pairing = pairSelectedPoints(object, pairing.tolerance);
    placeOnNearPartners(object, run.pairing);
  }
  run.addMissingUvs = addMissingUvs;
  // The forecast sees the placeholders, so that it tells what the run will do: a point that gains a value is no loss.
  if (addMissingUvs) run.placeholders = addUvPlaceholders(object, run.pairing);
  run.forecasts = forecastMaps(object, run.pairing, addMissingUvs);
  releasePositions(run.pairing);
  // The forecast reads the source points' values from the object itself, so it has to be finished
  // before the source is set aside.
  setSourceAside(object, run.pairing, run.sampledLayer);
  run.unmatchedSet = std::move(unmatchedSet);
  run.sourceMaps = sourceMaps;
  return run;
}

// Undoes the additions in reverse order, the placeholders before the sampled layer. addedUvs is
// filled here, so strictShortfalls and addTransferJson, which read it, have to come later.
void afterTransfer(TransferRun& run, mesh::Object& object) {
  run.addedUvs = takeBackUvPlaceholders(object, run.placeholders);
  dropSampledLayer(object, run.sampledLayer);
}

// An empty set is not worth marking: this needs both a name asked for and at least one point
// without a partner.
bool marksUnmatched(const TransferRun& run) { return run.unmatchedSet && !run.pairing.withoutPartner.empty(); }

// withSet requires that run.unmatchedSet holds a name, as it is dereferenced unchecked;
// marksUnmatched is the test that makes sure of it.
void keepInFile(const TransferRun& run, mesh::Object& object, bool withSet) {
  putBack(object, run.pairing);
  if (withSet) markPoints(object, *run.unmatchedSet, run.pairing.withoutPartner);
}

// Explains a run that wrote nothing: one reason per ticked map, joined by semicolons, and the
// hints that go with them. A hint is kept once however many maps call for it, so three maps
// without source values give three reasons and one hint.
NothingCopied nothingCopied(const TransferRun& run) {
  NothingCopied told;
  std::vector<std::string> hints;
  auto hint = [&hints](std::string text) {
    if (std::find(hints.begin(), hints.end(), text) == hints.end()) hints.push_back(std::move(text));
  };
  for (const MapForecast& f : run.tickedForecasts) {
    const std::string map = mesh::typeText(f.type) + " " + describedName(f.name, run.names) + ": ";
    const std::string matched = std::to_string(f.matched) + (f.matched == 1 ? " matched point" : " matched points");
    std::string why;
    // Tested before the UV cases: with sourceHeld at 0, cannotGain is 0 as well, and their
    // comparison of the two would hold for a UV map.
    if (f.sourceHeld == 0 && f.removed == 0) {
      why = map + "neither the source nor the target holds a value on the " + matched;
      hint("choose maps the source holds with --choose all");
    } else if (f.type == mesh::typeCode("TXUV") && f.cannotGain == f.sourceHeld && !f.missingUvsAdded) {
      // cannotGain counts a part of sourceHeld. Where partners hold values, 8 of 8 means that no
      // point had a UV to replace, while 5 of 8 means that three had one.
      why = map + "the target holds no UV on the " + matched + " for the copy to replace";
      hint("without --no-add-missing-uvs the run adds the UVs the target lacks");
    } else if (f.type == mesh::typeCode("TXUV") && f.cannotGain == f.sourceHeld) {
      why = map + "the target holds no UV on the " + matched +
            ", and no polygon around them pairs with one around their partners to carry one";
      hint("the target's polygons take UVs where their corners lie where a source polygon's do");
    } else {
      why = map + "no value written";
    }
    told.why += (told.why.empty() ? "" : "; ") + why;
  }
  // Every ticked map adds a reason above, so an empty text means that there was none.
  if (told.why.empty()) told.why = "no map was ticked";
  for (const std::string& text : hints) told.hint += (told.hint.empty() ? "" : "; ") + text;
  return told;
}

// Lists whatever falls short of a complete transfer; an empty list means that nothing did.
std::vector<std::string> strictShortfalls(const TransferRun& run) {
  std::vector<std::string> shortfalls;
  const std::size_t unpaired = run.pairing.withoutPartner.size();
  if (unpaired > 0)
    shortfalls.push_back(std::to_string(unpaired) + (unpaired == 1 ? " selected point has" : " selected points have") +
                         " no partner");
  for (const MapForecast& f : run.tickedForecasts) {
    const std::string map = mesh::typeText(f.type) + " " + describedName(f.name, run.names);
    // forecastWarnings says nothing of a map whose target is empty as well: with 5 matched,
    // sourceHeld 0 and removed 0, this line alone tells of it.
    if (f.matched > 0 && f.sourceHeld == 0)
      shortfalls.push_back(map + ": the source holds no value on the " + std::to_string(f.matched) +
                           (f.matched == 1 ? " matched point" : " matched points"));
    for (const std::string& warning : forecastWarnings(f, run.names)) shortfalls.push_back(warning);
  }
  for (const AddedUvs& added : run.addedUvs)
    if (const std::size_t missed = added.unpaired + added.perPolygonOnly; missed > 0)
      shortfalls.push_back("TXUV " + describedName(added.name, run.names) + ": " + std::to_string(missed) +
                           (missed == 1 ? " point" : " points") + " could not gain their point value");
  if (const std::optional<std::string> warning = samplingWarning(run.pairing)) shortfalls.push_back(*warning);
  return shortfalls;
}

void addTransferJson(nlohmann::json& extra, const TransferRun& run, const TransferOutcome& outcome) {
  // update merges the pairing's keys into the top level of extra, replacing keys of the same name.
  if (outcome.pairingTold) extra.update(pairingJson(run.pairing));
  nlohmann::json forecasts = nlohmann::json::array();
  for (const MapForecast& forecast : run.tickedForecasts) forecasts.push_back(forecastJson(forecast, run.names));
  extra["preflight"] = forecasts;
  // The key is written only once the panel was shown, so an empty list (nothing left unticked)
  // differs from no list at all.
  if (run.sourceMaps && run.panelShown) {
    nlohmann::json unticked = nlohmann::json::array();
    for (const modeler::ListedMap& map : run.leftUnticked) {
      nlohmann::json entry = {{"type", mesh::typeText(map.type)}};
      putName(entry, "name", map.name, run.names);
      unticked.push_back(std::move(entry));
    }
    extra["leftUnticked"] = unticked;
  }
  nlohmann::json notCopied = nlohmann::json::array();
  for (const UncopiedMap& map : run.notCopied) {
    nlohmann::json entry = {{"type", mesh::typeText(map.type)}, {"points", map.points}, {"reason", whyNotCopied(map.type)}};
    putName(entry, "name", map.name, run.names);
    notCopied.push_back(std::move(entry));
  }
  extra["notCopied"] = std::move(notCopied);
  if (run.addMissingUvs && outcome.ran) extra["addedUvs"] = addedUvsJson(run.addedUvs, run.names);
  if (run.unmatchedSet) {
    // points is the number without a partner even when no set was written; written tells the two
    // cases apart.
    nlohmann::json set = {{"points", run.pairing.withoutPartner.size()}, {"written", outcome.setWritten}};
    putName(set, "name", *run.unmatchedSet, run.names);
    extra["unmatchedSet"] = std::move(set);
  }
}

void printTransferReport(std::ostream& out, const TransferRun& run, const TransferOutcome& outcome) {
  if (outcome.pairingTold) printPairing(out, run.pairing);
  // Unlike the JSON, the text leaves out an empty list.
  if (run.sourceMaps && !run.leftUnticked.empty()) {
    out << "left unticked, as the source holds no value on the matched points:";
    for (std::size_t i = 0; i < run.leftUnticked.size(); ++i)
      out << (i == 0 ? " " : ", ") << mesh::typeText(run.leftUnticked[i].type) << " "
          << describedName(run.leftUnticked[i].name, run.names);
    out << " (--choose every ticks them)\n";
  }
  for (const UncopiedMap& map : run.notCopied)
    out << "not copied: " << mesh::typeText(map.type) << " " << describedName(map.name, run.names) << " ("
        << map.points << (map.points == 1 ? " source point" : " source points") << "): " << whyNotCopied(map.type)
        << "\n";
}

void printTransferOutcome(std::ostream& out, const TransferRun& run, const TransferOutcome& outcome) {
  // Added UVs are told as soon as the module ran; the line on the unmatched set also needs a
  // completed transfer and a set that was asked for.
  if (outcome.ran) printAddedUvs(out, run.addedUvs, run.names);
  if (!outcome.transferred || !run.unmatchedSet) return;
  const std::vector<std::uint32_t>& withoutPartner = run.pairing.withoutPartner;
  if (withoutPartner.empty())
    out << "every selected point found a partner; no set " << describedName(*run.unmatchedSet, run.names) << " written\n";
  else
    out << "PICK " << describedName(*run.unmatchedSet, run.names) << ": " << withoutPartner.size()
        << (withoutPartner.size() == 1 ? " point" : " points") << " without a partner"
        << (outcome.setWritten ? "" : ", not written") << "\n";
}

}  // namespace cli
