// Where the shipped module puts its panels, through the Modeler: on Windows
// the module file itself asks the desktop window.
#include <gtest/gtest.h>

#include <string>

#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

struct Corner {
  int x, y;
};

// The 320 x 250 box centred on the desktop, rounded towards the top left.
Corner expectedCorner() {
#if defined(_WIN32)
  RECT desktop{};
  EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  int right = desktop.right, bottom = desktop.bottom;
#else
  int right = 1920, bottom = 1080;  // the desktop the module assumes without a window system
#endif
  int x = (right - 320) / 2, y = (bottom - 250) / 2;
  if ((right - 320) % 2 < 0) --x;
  if ((bottom - 250) % 2 < 0) --y;
  return {x, y};
}

// A selected foreground point holding two weight maps, over a background
// point at the same place holding them too: both commands show their panel.
mesh::Object pointOverPoint() {
  mesh::Object object;
  mesh::Layer foreground, background;
  foreground.role = mesh::LayerRole::foreground;
  background.number = 1;
  background.role = mesh::LayerRole::background;
  object.layers = {foreground, background};
  object.points = {{{0, 0, 0}, 0, true}, {{0, 0, 0}, 1, false}};
  for (const char* name : {"A", "B"}) {
    mesh::VertexMap& map = object.addMap(mesh::typeCode("WGHT"), name, 1);
    const float value = 0.5f;
    map.set(0, &value);
    map.set(1, &value);
  }
  return object;
}

TEST(ModulePlacement, BothPanelsSitAtTheDesktopCentre) {
  const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_MODULE_FILE);
  const Corner corner = expectedCorner();
  for (const char* server : {"NormalizeWghtMap", "Brackwen"}) {
    modeler::Modeler host(pointOverPoint());
    host.panels().enqueue(std::vector<modeler::UserAction>{});  // the user cancels at once
    EXPECT_EQ(host.run(module, server), 0) << server;
    const modeler::PanelRecord* panel = host.panels().lastPanel();
    ASSERT_NE(panel, nullptr) << server << " showed no panel";
    EXPECT_EQ(panel->opens, 1) << server;
    EXPECT_EQ(panel->x, corner.x) << server;
    EXPECT_EQ(panel->y, corner.y) << server;
    EXPECT_FALSE(host.misuse()) << server << ": " << host.misuse()->operation << ": " << host.misuse()->what;
  }
}

}  // namespace
