// The module descriptor as the Modeler reads it, and the service checks every activation starts with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace {

using modeler::LoadedModule;
using modeler::Modeler;
using mesh::Object;

const LoadedModule& countedModule() {
  static const LoadedModule module = LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  return module;
}

TEST(ModuleDescriptor, CarriesTheHostWordsAndEntries) {
  for (const char* file : {BRACKWEN_MODULE_FILE, BRACKWEN_COUNTED_MODULE_FILE}) {
    SCOPED_TRACE(file);
    const LoadedModule module = LoadedModule::open(file);
    const ModuleDescriptor& descriptor = module.descriptor();
    unsigned char first[4];
    std::memcpy(first, &descriptor, sizeof first);
    EXPECT_EQ(first[0], 0x94);
    EXPECT_EQ(first[1], 0x19);
    EXPECT_EQ(first[2], 0x12);
    EXPECT_EQ(first[3], 0x04);
    EXPECT_EQ(descriptor.sysVersion, 3u);
    EXPECT_EQ(descriptor.sysMachine, 0x300u);
    EXPECT_EQ(descriptor.alignment, 0u);
    ASSERT_NE(descriptor.startup, nullptr);
    ASSERT_NE(descriptor.shutdown, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(descriptor.startup()), 4u);
    descriptor.shutdown(nullptr);
  }
}

TEST(ModuleDescriptor, ListsThreeCommandSequenceServersThenFourNulls) {
  const ModuleDescriptor& descriptor = countedModule().descriptor();
  const ServerRecord* servers = descriptor.serverDefs;
  ASSERT_NE(servers, nullptr);
  const char* names[] = {"Brackwen", "NormalizeWghtMap", "SetWgtByDist"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_NE(servers[i].className, nullptr);
    ASSERT_NE(servers[i].name, nullptr);
    EXPECT_STREQ(servers[i].className, "CommandSequence");
    EXPECT_STREQ(servers[i].name, names[i]);
    EXPECT_NE(servers[i].activate, nullptr);
    EXPECT_EQ(servers[i].tagInfo, servers[0].tagInfo) << "one tag list is shared";
    EXPECT_EQ(countedModule().find("CommandSequence", names[i]), servers[i].activate);
  }
  EXPECT_NE(servers[0].activate, servers[1].activate);
  EXPECT_NE(servers[1].activate, servers[2].activate);
  EXPECT_EQ(servers[3].className, nullptr);
  EXPECT_EQ(servers[3].name, nullptr);
  EXPECT_EQ(servers[3].activate, nullptr);
  EXPECT_EQ(servers[3].tagInfo, nullptr);
}

TEST(ModuleDescriptor, SharedTagListHasTwoEntriesThenNullAndZero) {
  const ServerTagInfo* tags = countedModule().descriptor().serverDefs[0].tagInfo;
  ASSERT_NE(tags, nullptr);
  ASSERT_NE(tags[0].string, nullptr);
  EXPECT_STREQ(tags[0].string, "pnt");
  EXPECT_EQ(tags[0].tag, 0x50000u);
  EXPECT_EQ(tags[0].reserved, 0u);
  ASSERT_NE(tags[1].string, nullptr);
  EXPECT_STREQ(tags[1].string, "Orbikit");
  EXPECT_EQ(tags[1].tag, 0x20000u);
  EXPECT_EQ(tags[1].reserved, 0u);
  EXPECT_EQ(tags[2].string, nullptr);
  EXPECT_EQ(tags[2].tag, 0u);
}

// A small object on which each command could do something, were its services there.
Object selectedTriangle() {
  Object object;
  object.layers.push_back(modeler::testing::layer(0, mesh::LayerRole::foreground));
  object.layers.push_back(modeler::testing::layer(1, mesh::LayerRole::background));
  for (double x : {0.0, 1.0, 2.0}) object.points.push_back({.position = {x, 0, 0}, .layer = 0, .selected = true});
  for (double x : {0.0, 1.0, 2.0}) object.points.push_back({.position = {x, 0, 0}, .layer = 1, .selected = false});
  object.polygons.add(modeler::testing::polygon(0, {0, 1, 2}));
  object.polygons.add(modeler::testing::polygon(1, {3, 4, 5}));
  return object;
}

// A missing service stops a command with 2 before anything is shown or the mesh is touched;
// only the commands that list maps need "Scene Objects 4".
TEST(ActivationContract, MissingServiceEndsWithTwoBeforeTheMesh) {
  struct Case {
    const char* service;
    const char* server;
    bool needed;
  } cases[] = {
      {"Info Messages 2", "Brackwen", true},           {"Info Messages 2", "NormalizeWghtMap", true},
      {"Info Messages 2", "SetWgtByDist", true},       {"LWM: State Query 3", "Brackwen", true},
      {"LWM: State Query 3", "NormalizeWghtMap", true}, {"LWM: State Query 3", "SetWgtByDist", true},
      {"Scene Objects 4", "Brackwen", true},           {"Scene Objects 4", "NormalizeWghtMap", true},
      {"Scene Objects 4", "SetWgtByDist", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " without " + c.service);
    Modeler modeler(selectedTriangle());
    modeler.settings().currentMaps[0] = modeler::CurrentMap{mesh::typeCode("WGHT"), "falloff"};
    modeler.settings().withheldServices = {c.service};
    std::int32_t result = modeler.run(countedModule(), c.server);
    EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
    EXPECT_EQ(modeler.heap().outstanding(), 0u);
    const auto& journal = modeler.journal();
    if (c.needed) {
      EXPECT_EQ(result, 2);
      EXPECT_TRUE(journal.messages.empty());
      EXPECT_TRUE(journal.edits.empty());
      EXPECT_TRUE(journal.commands.empty());
      EXPECT_TRUE(journal.changes.empty());
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(journal.messages.size(), 1u);
      EXPECT_EQ(journal.messages[0].text, "done.");
      EXPECT_EQ(journal.changes.size(), 1u);
    }
  }
}

TEST(ActivationContract, AsksForItsServicesFirstInOrder) {
  struct Case {
    const char* server;
    std::vector<std::string> services;
  } cases[] = {
      {"Brackwen", {"Scene Objects 4", "Scene Objects 9", "Scene Objects 8", "Scene Objects 7", "Scene Objects 6",
                    "Info Messages 2", "Info Messages 4", "Info Messages 3", "LWM: State Query 3",
                    "LWM: State Query 5"}},
      {"NormalizeWghtMap", {"Scene Objects 4", "Scene Objects 9", "Scene Objects 8", "Scene Objects 7",
                            "Scene Objects 6", "Info Messages 2", "Info Messages 4", "Info Messages 3",
                            "LWM: State Query 3", "LWM: State Query 5"}},
      {"SetWgtByDist", {"Info Messages 2", "Info Messages 4", "Info Messages 3", "LWM: State Query 3",
                        "LWM: State Query 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    // With every service missing each is still asked for, by each of its names, before the command gives up.
    Modeler modeler(selectedTriangle());
    modeler.settings().withheldServices = {"Scene Objects 4", "Info Messages 2", "LWM: State Query 3"};
    EXPECT_EQ(modeler.run(countedModule(), c.server), 2);
    const auto& calls = modeler.journal().calls;
    ASSERT_GE(calls.size(), c.services.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(c.services.size())), c.services);
  }
}

}  // namespace
