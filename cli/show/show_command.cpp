#include "cli/show/show_command.h"

#include <charconv>
#include <filesystem>
#include <limits>


#include "cli/options/names.h"
#include "cli/show/map_picture.h"
#include "cli/show/png_file.h"
#include "cli/system/progress.h"
#include "cli/transfer/surface_sampling.h"
#include "cli/options/exit_status.h"
#include "cli/options/number_lists.h"
#include "lwo/file_io.h"
#include "lwo/reader.h"
#include "modeler/listing.h"

namespace cli {
namespace {

constexpr int smallestSide = 8, largestSide = 8192;

int parseSide(std::string_view text, const std::string& whole) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < smallestSide || value > largestSide)
    throw UsageError("--size " + whole + ": expected WIDTHxHEIGHT in pixels, each " + std::to_string(smallestSide) +
                     " to " + std::to_string(largestSide) + ", e.g. 800x600");
  return value;
}

std::string quotedNames(const std::vector<std::string>& names) {
  return modeler::cappedList(names.size(), [&](std::size_t i) { return describedName(names[i]); });
}

// Through char8_t: on Windows a plain string would be taken in the system's code page, not as UTF-8.
std::string fileName(const std::string& path) {
  const std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
  return {name.begin(), name.end()};
}

std::string caption(const std::string& path, const picture::Scene& scene) {
  return fileName(path) + (scene.layers.find(',') == std::string::npos ? "  layer " : "  layers ") + scene.layers;
}

}  // namespace

ShowRequest parseShowOptions(const ShowOptions& options) {
  ShowRequest request;
  request.object = options.object;
  if (!options.fg.empty()) request.foreground = parseLayerNumbers(options.fg);
  request.map = picture::parseMapChoice(options.map);
  const std::optional<picture::View> view = picture::viewNamed(options.view);
  if (!view) throw UsageError("--view " + options.view + ": expected front, back, top, bottom, left, right or persp");
  request.view = *view;
  const std::size_t by = options.size.find_first_of("xX");
  if (by == std::string::npos)
    throw UsageError("--size " + options.size + ": expected WIDTHxHEIGHT in pixels, e.g. 800x600");
  request.width = parseSide(std::string_view(options.size).substr(0, by), options.size);
  request.height = parseSide(std::string_view(options.size).substr(by + 1), options.size);
  request.compare = options.compare;
  if (options.compareFg && !options.compare) throw UsageError("--compare-fg needs --compare, the object it picks layers of");
  request.compareForeground = options.compareFg ? parseLayerNumbers(*options.compareFg) : request.foreground;
  return request;
}

ShowPicture drawShow(const ShowRequest& request, Progress* progress) {
  auto phase = [&](std::string name) {
    if (progress != nullptr) progress->phase(std::move(name));
  };
  ShowPicture result;
  // The map as each object names it (options/names.h).
  picture::MapChoice firstChoice = request.map;
  auto sceneOf = [&](const std::string& path, const std::vector<int>& foreground, picture::MapChoice& choice,
                     const lwo::LoadedObject& loaded) {
    choice.name = mapNameFromArgument(loaded.object, request.map.name);
    try {
      return picture::buildScene(loaded.object, foreground, choice);
    } catch (const LayerNumberClash& clash) {
      throw LayerNumberClash(path + ": " + clash.what());
    }
  };
  auto read = [&](const std::string& path) {
    phase("reading " + fileInPhase(path));
    return lwo::readObject(path);
  };
  // The first object stays: the difference panel samples its surface where the second's points are not its own.
  const lwo::LoadedObject first = read(request.object);
  const picture::Scene firstScene = sceneOf(request.object, request.foreground, firstChoice, first);
  std::optional<picture::Scene> secondScene;
  picture::MapChoice secondChoice = request.map;
  if (request.compare) secondScene = sceneOf(*request.compare, request.compareForeground, secondChoice, read(*request.compare));
  if (!firstScene.hasMap && !(secondScene && secondScene->hasMap)) {
    const std::string kind = picture::kindWord(request.map.kind);
    throw UsageError(fileName(request.object) + " has no " + kind + " map " + quotedName(request.map.name) +
                     (request.compare ? ", nor has " + fileName(*request.compare) : std::string()) + "; " +
                     (firstScene.otherMaps.empty() ? "it has no " + kind + " maps"
                                                   : "its " + kind + " maps are " + quotedNames(firstScene.otherMaps)));
  }
  auto warnIfEmpty = [&](const std::string& path, const picture::Scene& scene) {
    if (scene.polygons == 0) result.warnings.push_back(fileName(path) + " layer " + scene.layers + " has no polygons to draw");
  };
  warnIfEmpty(request.object, firstScene);
  if (secondScene) warnIfEmpty(*request.compare, *secondScene);

  phase("drawing");
  picture::ShownObject shownFirst{&firstScene, caption(request.object, firstScene)};
  picture::ShownObject shownSecond;
  if (secondScene) shownSecond = {&*secondScene, caption(*request.compare, *secondScene)};
  auto sampleFirst = [&](std::span<const Position> at) {
    const mesh::VertexMap* weights = first.object.findMap(mesh::typeCode("WGHT"), firstChoice.name);
    if (weights == nullptr) return std::vector<float>(at.size(), std::numeric_limits<float>::quiet_NaN());
    return sampledWeights(first.object, firstScene.layerIndexes, *weights, at);
  };
  result.picture = picture::drawMapPicture(request.view, request.width, request.height, firstChoice, shownFirst,
                                           shownSecond, sampleFirst);
  return result;
}

int runShowCommand(const ShowOptions& options, std::ostream& out, std::ostream& err, std::FILE* progressTerminal) {
  Progress progress(progressTerminal);
  auto fail = [&](const std::string& what, int status) {
    progress.hold();
    err << "brackwen: " << what << "\n";
    return status;
  };
  ShowPicture shown;
  std::optional<lwo::FileReplacement> target;  // prepared before the drawing, so that a bad target costs nothing
  try {
    const ShowRequest request = parseShowOptions(options);
    // The picture never replaces an object it was drawn from.
    for (const std::optional<std::string>& input : {std::optional<std::string>(request.object), request.compare})
      if (input && lwo::sameFile(*input, *options.output))
        return fail("-o " + *options.output + " is the object " + *input + "; name a new PNG file", exitUsage);
    lwo::FileReplacement::Options replacing;
    replacing.splitLinks = options.splitLinks;
    target.emplace(*options.output, replacing);
    for (const std::string& notice : target->notices()) err << "brackwen: " << notice << "\n";
    shown = drawShow(request, &progress);
  } catch (const UsageError& failure) {
    return fail(failure.what(), exitUsage);
  } catch (const lwo::Error& failure) {
    return fail(failure.what(), exitFile);
  } catch (const LayerNumberClash& failure) {
    return fail(failure.what(), exitFile);
  }
  progress.hold();
  for (const std::string& warning : shown.warnings) err << "warning: " << warning << "\n";
  try {
    progress.phase("writing " + fileInPhase(*options.output));
    target->commit(picture::encodePng(shown.picture.image));
  } catch (const std::exception& failure) {
    return fail(failure.what(), exitFile);
  }
  progress.finish();
  if (const std::string notice = target->splitNotice(); !notice.empty()) err << "brackwen: " << notice << "\n";
  out << "wrote " << *options.output << " (" << shown.picture.image.width() << "x" << shown.picture.image.height()
      << ")\n";
  return exitSuccess;
}

}  // namespace cli
