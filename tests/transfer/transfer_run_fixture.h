// Objects for running Brackwen in the emulated Modeler: a foreground and a
// background layer, points, polygons and maps, and what the tests ask of
// every run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

namespace transfer_test {

using mesh::Object;
using mesh::TypeCode;
using modeler::UserAction;
using mesh::Vec3;

// The counted module build, opened once for all tests.
const modeler::LoadedModule& countedModule();

// The dimension the Modeler gives a new map of each type the transfer knows.
int dimensionOf(TypeCode type);

// Layer 1 is the foreground, layer 2 the background.
class Scene {
 public:
  Scene();
  std::uint32_t fg(Vec3 position, bool selected = true);
  std::uint32_t bg(Vec3 position);
  std::uint32_t fgPolygon(const std::vector<std::uint32_t>& corners);
  std::uint32_t bgPolygon(const std::vector<std::uint32_t>& corners);
  // The map of that type and name, added with the type's dimension if new.
  mesh::VertexMap& map(TypeCode type, const std::string& name);

  Object object;

 private:
  std::uint32_t point(Vec3 position, std::uint32_t layer, bool selected);
  std::uint32_t polygon(const std::vector<std::uint32_t>& corners, std::uint32_t layer);
};

// One quad of four selected points over a coincident background quad, a
// fifth selected point with no partner, and a map of every kind:
//
//   foreground                       background
//   0 ------ 1                       5 ------ 6
//   |   P    |        4 (no          |   Q    |
//   3 ------ 2           partner)    8 ------ 7
//
//   MNVW "Subdiv"  background 6: 0.5
//   WGHT "Weight"  background 5: 0.25, 6: 0.5; foreground 2: 0.9
//   PICK "Set"     background 8
//   MORF "Smile"   background 7: (1, 2, 3)
//   SPOT "Pose"    background 5: (4, 5, 6)
//   TXUV "UV"      background 5: (0.3, 0.3), on Q (0.1, 0.2);
//                  foreground 0: (0.6, 0.6), on P (0.7, 0.7)
struct FullScene {
  Scene scene;
  std::uint32_t fgQuad, bgQuad;
};
FullScene fullScene();

using Values = std::vector<float>;

// A point's value in a map, or none; also none when the map does not exist.
std::optional<Values> pointValue(const Object& object, TypeCode type, const std::string& name, std::uint32_t point);
std::optional<Values> polygonValue(const Object& object, TypeCode type, const std::string& name, std::uint32_t point,
                                   std::uint32_t polygon);

// On the panel: select all on each of the three tabs, then confirm.
std::vector<UserAction> chooseEverything();

// Runs Brackwen with the panel played by script.
std::int32_t runTransfer(modeler::Modeler& modeler, std::vector<UserAction> script);

// What every run must leave: no misuse of the host or its panels, nothing
// held of the module's heap, every edit that opened closed exactly once.
void expectCleanEnd(modeler::Modeler& modeler);

// The done codes of the run's edits, in order; -1 for a refused edit.
std::vector<int> doneCodes(const modeler::Journal& journal);

// The names of the host commands the run issued, in order.
std::vector<std::string> commandNames(const modeler::Journal& journal);

// Index of the first call named so in the journal, or npos.
std::size_t firstCall(const modeler::Journal& journal, const std::string& name, std::size_t from = 0);
std::size_t lastCall(const modeler::Journal& journal, const std::string& name);

}  // namespace transfer_test
