// `brackwen show`: a picture of one map on an object's foreground layers, or
// on two objects side by side, written as a PNG file.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options/exit_status.h"
#include "cli/options/map_words.h"
#include "cli/options/option_tables.h"
#include "cli/show/layout.h"
#include "cli/show/map_picture.h"
#include "cli/show/scene.h"
#include "geometry/position.h"
#include "mesh/object.h"

namespace cli {

// A weight map's values on the FACE and SUBD polygons of some layers of an
// object (indexes into Object::layers), sampled at each position; NaN where
// it has none. The transfer's sampling does it: the program hands it in.
using SurfaceWeights = std::function<std::vector<float>(const mesh::Object&, std::span<const std::uint32_t> layers,
                                                        const mesh::VertexMap&, std::span<const geometry::Position>)>;

struct ShowRequest {
  std::string object;
  std::vector<int> foreground;  // Modeler layer numbers; empty: the first layer
  picture::MapChoice map;
  picture::View view = picture::View::persp;
  int width = 800, height = 600;
  std::optional<std::string> compare;
  std::vector<int> compareForeground;  // empty: as foreground
  NamesAsked names = NamesAsked::automatic;
  // The difference panel samples the first object's surface through it where
  // the second's points are not its own; without it they have no difference.
  SurfaceWeights sampleWeights;
};
// UsageError for a bad map, view, size or layer list.
ShowRequest parseShowOptions(const ShowOptions& options);

struct ShowPicture {
  picture::Composition picture;
  std::vector<std::string> warnings;
  MapRef map;         // the map drawn, as the first object that has it names it
  NameReading names;  // how that object's names read
  // The map holds no value on the layers drawn: why, and nothing is drawn.
  std::optional<std::string> nothingDone;
  std::optional<picture::DifferenceFigures> difference;  // a weight map's, with --compare
};
class Progress;

// Reads the objects and draws; UsageError for layers or a map neither object
// has, lwo::Error for an object that cannot be read. Tells progress its phases.
ShowPicture drawShow(const ShowRequest& request, Progress* progress = nullptr);

// The exit status: 0 written, 2 usage error, 3 an object unreadable or the
// picture unwritable; with json, the report of docs/report.md on out.
// progress: where to show the progress of a long run (see system/progress.h);
// null: nowhere. A failure's text and code also into ended, when given.
int runShowCommand(const ShowOptions& options, const SurfaceWeights& sampleWeights, bool json, std::ostream& out, std::ostream& err,
                   std::FILE* progress = nullptr, ObjectEnd* ended = nullptr);

}  // namespace cli
