/*
 * Runs the show command: checks the options, reads one or two objects, draws the map and writes
 * the picture as a PNG with a text or JSON report. runShowCommand is the driver: it parses the
 * request, prepares the output file, and calls drawShow, which reads the objects, builds their
 * scenes and returns the picture in memory. The output is written only after the strict and
 * nothing-done outcomes have been ruled out. Expected failures pass through one helper, so that
 * the error stream, the JSON report and the caller's record agree.
 */
#include "cli/show/show_command.h"

#include <charconv>
#include <filesystem>
#include <limits>


#include "cli/options/error_codes.h"
#include "cli/options/json_report.h"
#include "cli/options/map_words.h"
#include "cli/options/names.h"
#include "cli/options/streams.h"
#include "cli/show/map_picture.h"
#include "cli/show/png_file.h"
#include "cli/system/progress.h"
#include "cli/system/utf8_paths.h"
#include "cli/options/exit_status.h"
#include "cli/options/number_lists.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "modeler/listing.h"

namespace cli {
namespace {

constexpr int smallestSide = 8, largestSide = 8192;

// Reads one side of the size; whole is the option as typed, for the message. The number must fill
// the text: in "800x600x2" the second part is "600x2", where reading stops at the x, so it is
// refused. Empty text and a number too large for int come back as errors, and a negative one fails
// the range test.
int parseSide(std::string_view text, const std::string& whole) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < smallestSide || value > largestSide)
    throw UsageError("--size " + whole + ": expected WIDTHxHEIGHT in pixels, each " + std::to_string(smallestSide) +
                     " to " + std::to_string(largestSide) + ", e.g. 800x600");
  return value;
}

// The standard input has no path to take a file name from, so it is answered first.
std::string fileName(const std::string& path) {
  if (isStream(path)) return standardInputName;
  return utf8OfPath(pathOfUtf8(path).filename());
}

std::string caption(const std::string& path, const picture::Scene& scene) {
  return fileName(path) + (scene.layers.find(',') == std::string::npos ? "  layer " : "  layers ") + scene.layers;
}

}  // namespace

ShowRequest parseShowOptions(const ShowOptions& options) {
  ShowRequest request;
  request.object = options.object;
  // Without --fg the list stays empty, which buildScene takes as a request for the default layer.
  if (!options.fg.empty()) request.foreground = parseLayerNumbers(options.fg);
  request.map = picture::parseMapChoice(options.map);
  request.names = parseNamesAsked(options.names);
  const std::optional<picture::View> view = picture::viewNamed(options.view);
  if (!view) throw UsageError("--view " + options.view + ": expected front, back, top, bottom, left, right or persp");
  request.view = *view;
  // Splits at the first x of either case: in "800x600" it is at 3, leaving "800" before it and
  // "600" after it.
  const std::size_t by = options.size.find_first_of("xX");
  if (by == std::string::npos)
    throw UsageError("--size " + options.size + ": expected WIDTHxHEIGHT in pixels, e.g. 800x600");
  request.width = parseSide(std::string_view(options.size).substr(0, by), options.size);
  request.height = parseSide(std::string_view(options.size).substr(by + 1), options.size);
  request.compare = options.compare;
  if (options.compareFg && !options.compare) throw UsageError("--compare-fg needs --compare, the object it picks layers of");
  // Without --compare-fg the second object is drawn with the same layer numbers as the first, or
  // with its own default layer when none were given.
  request.compareForeground = options.compareFg ? parseLayerNumbers(*options.compareFg) : request.foreground;
  return request;
}

// Reads and draws without writing any output file. progress may be null. The result holds either a
// picture or, when no drawn layer holds a value, the text in nothingDone; warnings can come with
// both. Bad requests and unreadable files leave as exceptions.
ShowPicture drawShow(const ShowRequest& request, Progress* progress) {
  auto phase = [&](std::string name) {
    if (progress != nullptr) progress->phase(std::move(name));
  };
  // The map as it was asked for, before any object narrows its types; used only for the message
  // that no such map was found.
  const MapPattern pattern{request.map.word, request.map.types, false, request.map.name};
  struct Read {
    lwo::LoadedObject loaded;
    NameReading names;
    std::optional<MapRef> map;  // the map the word names in it, if any
  };
  auto readOf = [&](const std::string& path, const std::vector<mesh::TypeCode>& types) {
    phase("reading " + fileInPhase(shownObject(path)));
    auto telling = [progress](std::uint64_t parsed, std::uint64_t size) {
      if (progress != nullptr) progress->tell(parsed, size);
    };
    // The name reading and the map are filled in below, as both depend on what the loaded object
    // holds.
    Read read{isStream(path) ? lwo::readObjectFromStandardInput(standardInputName, {}, telling)
                             : lwo::readObject(path, {}, telling),
              {}, std::nullopt};
    std::vector<std::string_view> names;
    // The reading of names is settled from the object's names and the file's surfaces together,
    // and must be known before the asked name can be matched.
    addNamesOf(read.loaded.object, read.loaded.file.surfaces, names);
    read.names = nameReading(request.names, names);
    const MapMatcher matcher(read.loaded.object, {"", types, false, request.map.name}, read.names);
    // The first match in the object's own order is kept, with its exact type and name.
    for (const mesh::VertexMap& map : read.loaded.object.maps)
      if (!read.map && matcher.matches({map.type(), map.name()})) read.map = MapRef{map.type(), map.name()};
    return read;
  };
  // The map as each object names it, drawn as the first object that has it says.
  picture::MapChoice choice = request.map;
  // The name as this object stores it. Two objects may store the same name in different bytes, so
  // each is looked up by its own.
  auto nameIn = [&](const Read& read) {
    return read.map ? read.map->name : mapNameFromArgument(read.loaded.object, request.map.name, read.names);
  };
  auto sceneOf = [&](const std::string& path, const Read& read, const std::vector<int>& foreground) {
    picture::MapChoice own = choice;
    own.name = nameIn(read);
    try {
      return picture::buildScene(read.loaded.object, foreground, own, read.names);
    } catch (const LayerNumberClash& clash) {
      throw LayerNumberClash(path + ": " + clash.what());
    }
  };
  ShowPicture result;
  // Fixes the type from the object where the map was found, so read.map must be set. If the word
  // allowed MORF and SPOT and the first object has a MORF, the second is searched for MORF alone,
  // and both are drawn the same way.
  auto settle = [&](const Read& read) {
    choice.kind = picture::drawnKindOf(read.map->type);
    choice.types = {read.map->type};
    result.map = *read.map;
    result.names = read.names;
  };

  // The first object stays: the difference panel samples its surface where the second's points are not its own.
  const Read first = readOf(request.object, request.map.types);
  bool found = first.map.has_value();
  if (found) settle(first);
  picture::Scene firstScene = sceneOf(request.object, first, request.foreground);
  std::optional<picture::Scene> secondScene;
  if (request.compare) {
    // The types are already narrowed if the first object had the map, and are still those of the
    // request if it had not.
    const Read second = readOf(*request.compare, choice.types);
    if (!found && second.map) {
      settle(second);
      // The first scene was built for the kind that was asked. Now that the second object has set
      // the type, the first is built again to match it, even though it lacks the map.
      firstScene = sceneOf(request.object, first, request.foreground);  // drawn as the second's map
    }
    found = found || second.map.has_value();
    secondScene = sceneOf(*request.compare, second, request.compareForeground);
  }
  // One object with the map is enough to go on. Only when both lack it is this an error, and the
  // text is then built from the first object's maps.
  if (!found) {
    std::vector<MapRef> maps;
    for (const mesh::VertexMap& map : first.loaded.object.maps) maps.push_back({map.type(), map.name()});
    const MapMatcher matcher(first.loaded.object, pattern, first.names);
    throw UsageError(errorMapUnknown, fileName(request.object) + ": " + unknownMapText(matcher, maps, first.names) +
                                          (request.compare ? "; nor has " + fileName(*request.compare) : std::string()));
  }
  auto warnIfEmpty = [&](const std::string& path, const picture::Scene& scene) {
    if (scene.polygons == 0) result.warnings.push_back(fileName(path) + " layer " + scene.layers + " has no polygons to draw");
  };
  warnIfEmpty(request.object, firstScene);
  if (secondScene) warnIfEmpty(*request.compare, *secondScene);
  // The map was found in at least one object by now, so result.map is set. A value on the drawn
  // layers of either object is enough to draw; otherwise this returns before any drawing, with the
  // picture left as it was constructed.
  if (!firstScene.valuesDrawn && !(secondScene && secondScene->valuesDrawn)) {
    // An all-grey picture would pass for a map of no weight; it says where the values are instead.
    const std::string map = mesh::typeText(result.map.type) + " " + describedName(result.map.name, result.names);
    auto layers = [](const std::string& listed) {
      return (listed.find(',') == std::string::npos ? "layer " : "layers ") + listed;
    };
    auto holding = [&](const std::string& path, const picture::Scene& scene) {
      return scene.layersHolding.empty() ? "none of " + fileName(path) + "'s layers"
                                         : layers(scene.layersHolding) + " of " + fileName(path);
    };
    std::string why = map + ": no value on the layers drawn, " + layers(firstScene.layers) + " of " +
                      fileName(request.object);
    if (secondScene) why += " and " + layers(secondScene->layers) + " of " + fileName(*request.compare);
    why += "; its values are on " + holding(request.object, firstScene);
    if (secondScene) why += " and on " + holding(*request.compare, *secondScene);
    result.nothingDone = why + " (draw them with --fg" + (secondScene ? " and --compare-fg)" : ")");
    return result;
  }

  phase("drawing");
  // The shown objects point at the scenes instead of copying them, so both scenes must outlive the
  // drawing call; the second is held by secondScene until the return.
  picture::ShownObject shownFirst{&firstScene, caption(request.object, firstScene)};
  picture::ShownObject shownSecond;
  if (secondScene) shownSecond = {&*secondScene, caption(*request.compare, *secondScene)};
  const std::string firstName = nameIn(first);
  // Gives the first object's weights at arbitrary positions on its drawn layers. If it has no
  // weight map of that name, every position gets NaN, so the answer still has one value for each
  // position.
  auto sampleFirst = [&](std::span<const geometry::Position> at) {
    const mesh::VertexMap* weights = first.loaded.object.findMap(mesh::typeCode("WGHT"), firstName);
    if (weights == nullptr) return std::vector<float>(at.size(), std::numeric_limits<float>::quiet_NaN());
    return request.sampleWeights(first.loaded.object, firstScene.layerIndexes, *weights, at);
  };
  // The sampler is passed only when the request brought one, because sampleFirst calls it without
  // a test of its own.
  result.picture = picture::drawMapPicture(request.view, request.width, request.height, choice, shownFirst,
                                           shownSecond,
                                           request.sampleWeights ? picture::SampleFirst(sampleFirst) : picture::SampleFirst(),
                                           &result.difference);
  return result;
}

// Returns the exit status. options.output must be set, as it is read without a test; ended may be
// null.
int runShowCommand(const ShowOptions& options, const SurfaceWeights& sampleWeights, bool json, std::ostream& out, std::ostream& err,
                   std::FILE* progressTerminal, ObjectEnd* ended) {
  Progress progress(progressTerminal);
  // Reports one failure everywhere it is due and hands the status back, so that a caller can
  // return the call itself. The message goes to err even with JSON, and the report to out.
  auto fail = [&](const std::string& what, int status, const char* code) {
    progress.hold();
    err << "brackwen: " << what << "\n";
    if (ended != nullptr) *ended = {status, nullptr, std::nullopt, what, code};
    if (json) {
      nlohmann::json report = failureReport("show", status, what, code);
      putText(report, "object", options.object);
      out << reportText(report);
    }
    return status;
  };
  ShowPicture shown;
  // Declared outside the try block because it is committed long after, once the picture is ready.
  std::optional<lwo::FileReplacement> target;  // prepared before the drawing, so that a bad target costs nothing
  const bool toStream = isStream(*options.output);
  try {
    ShowRequest request = parseShowOptions(options);
    request.sampleWeights = sampleWeights;
    // The first object would use up the standard input and leave nothing for the second, so this
    // is refused before either is read.
    if (isStream(request.object) && request.compare && isStream(*request.compare))
      return fail("the object and the --compare object are both \"-\", and standard input holds one object: give "
                  "one of them as a file",
                  exitUsage, errorConflict);
    checkStreamsAreNoTerminal(isStream(request.object) || (request.compare && isStream(*request.compare)), toStream);
    // The picture never replaces an object it was drawn from.
    for (const std::optional<std::string>& input : {std::optional<std::string>(request.object), request.compare})
      if (input && !toStream && lwo::sameFile(*input, *options.output))
        return fail("-o " + *options.output + " is the object " + *input + "; name a new PNG file", exitUsage,
                    errorConflict);
    if (!toStream) {
      // An inner handler of its own, because a failure here concerns the output: it passes true to
      // fileErrorCode, where the outer one, for the objects read, passes false.
      try {
        lwo::FileReplacement::Options replacing;
        replacing.splitLinks = options.splitLinks;
        target.emplace(*options.output, replacing);
      } catch (const lwo::Error& failure) {
        return fail(failure.what(), exitFile, fileErrorCode(failure, true));
      }
      for (const std::string& notice : target->notices()) err << "brackwen: " << notice << "\n";
    }
    shown = drawShow(request, &progress);
  } catch (const UsageError& failure) {
    // The code travels with the exception, so an unknown map keeps the one drawShow gave it.
    return fail(failure.what(), exitUsage, failure.code());
  } catch (const lwo::Error& failure) {
    return fail(failure.what(), exitFile, fileErrorCode(failure, false));
  } catch (const LayerNumberClash& failure) {
    return fail(failure.what(), exitFile, errorLayerClash);
  }
  progress.hold();
  if (!json)
    for (const std::string& warning : shown.warnings) err << "warning: " << warning << "\n";
  // The part that success and both stopped outcomes share. The callers add written and whatever
  // else their outcome has; success passes a null outcome.
  auto reportOf = [&](int status, const char* outcome) {
    nlohmann::json report = reportHeader("show", status, outcome);
    putText(report, "object", options.object);
    report["compare"] = nullptr;
    if (options.compare) putText(report, "compare", *options.compare);
    nlohmann::json map = {{"type", mesh::typeText(shown.map.type)}};
    putName(map, "name", shown.map.name, shown.names);
    report["map"] = std::move(map);
    report["view"] = options.view;
    report["warnings"] = shown.warnings;
    report["names"] = encodingWord(shown.names);
    return report;
  };
  // Comes before the nothing-done case on purpose of order: a drawing can have both, since
  // drawShow collects warnings before it looks for values, and with --strict it then counts as
  // incomplete.
  if (options.strict && !shown.warnings.empty()) {
    // Drawn, but short of what was asked: --strict writes nothing.
    std::string why;
    for (const std::string& warning : shown.warnings) why += (why.empty() ? "" : "; ") + warning;
    progress.finish();
    if (ended != nullptr) ended->outcome = outcomeIncomplete;
    if (!json) {
      err << "brackwen: incomplete (--strict): " << why << "\n";
      out << "incomplete (--strict); nothing written\n";
      return exitStopped;
    }
    nlohmann::json report = reportOf(exitStopped, outcomeIncomplete);
    report["written"] = nullptr;
    report["shortfalls"] = shown.warnings;
    putText(report, "note", "incomplete (--strict): " + why + "; nothing written");
    out << reportText(report);
    return exitStopped;
  }
  // Reached with warnings too when --strict is off. It must precede the writing, as there is no
  // drawn picture to encode.
  if (shown.nothingDone) {
    progress.finish();
    if (ended != nullptr) ended->outcome = outcomeNothingDone;
    if (!json) {
      err << "brackwen: nothing done: " << *shown.nothingDone << "\n";
      out << "nothing drawn; nothing written\n";
      return exitStopped;
    }
    nlohmann::json report = reportOf(exitStopped, outcomeNothingDone);
    report["written"] = nullptr;
    putText(report, "note", "nothing done: " + *shown.nothingDone + "; nothing written");
    out << reportText(report);
    return exitStopped;
  }
  // The PNG is encoded in full before commit is entered, so a failure in encoding leaves commit
  // uncalled. The stopped outcomes above return without reaching it.
  try {
    progress.phase("writing " + fileInPhase(toStream ? standardOutputName : *options.output));
    if (toStream)
      lwo::writeStandardOutput(picture::encodePng(shown.picture.image), standardOutputName);
    else
      target->commit(picture::encodePng(shown.picture.image));
  } catch (const lwo::Error& failure) {
    return fail(failure.what(), exitFile, fileErrorCode(failure, true));
  }
  progress.finish();
  // target is empty when the picture went to the standard output, and there is no file to give
  // notice of.
  if (target)
    if (const std::string notice = target->splitNotice(); !notice.empty()) err << "brackwen: " << notice << "\n";
  const int width = shown.picture.image.width(), height = shown.picture.image.height();
  if (!json) {
    if (const std::optional<picture::DifferenceFigures>& d = shown.difference) {
      // No shared points is a result of its own: the largest and mean would describe nothing, so
      // they are not printed.
      if (d->points == 0) {
        out << "difference: no point holds a value in both objects\n";
      } else {
        // Six significant digits take at most 13 characters, as in -1.23457e-308, so two figures
        // and their words fit with room to spare. 1234567 is printed as 1.23457e+06.
        char figures[96];
        std::snprintf(figures, sizeof figures, "largest %.6g, mean %.6g", d->largest, d->mean);
        out << "difference (right less left) over " << d->points << (d->points == 1 ? " point: " : " points: ")
            << figures << "\n";
      }
    }
    out << "wrote " << (toStream ? std::string("the picture to standard output") : *options.output) << " (" << width
        << "x" << height << ")\n";
    if (const std::string note = readingNote(shown.names); !note.empty()) out << note << "\n";
    return exitSuccess;
  }
  nlohmann::json report = reportOf(exitSuccess, nullptr);
  report["width"] = width;
  report["height"] = height;
  putText(report, "written", *options.output);
  // Set to null first so that the key is present even when no difference was measured. The JSON
  // figures are stored as numbers, without the rounding of the text output.
  report["difference"] = nullptr;
  if (const std::optional<picture::DifferenceFigures>& d = shown.difference)
    report["difference"] = {{"largest", d->largest}, {"mean", d->mean}, {"points", d->points}};
  out << reportText(report);
  return exitSuccess;
}

}  // namespace cli
