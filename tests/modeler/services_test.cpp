// The services the emulated Modeler offers by name, and what they answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "host/panels.h"
#include "host/services.h"
#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;
using testing::runAsActivation;

const char* const serviceNames[] = {LWMESSAGEFUNCS_GLOBAL, LWSTATEQUERYFUNCS_GLOBAL, LWOBJECTFUNCS_GLOBAL,
                                    LWPRODUCTINFO_GLOBAL, LWPANELFUNCS_GLOBAL};

TEST(Services, EachIsAnsweredByNameUnlessWithheld) {
  for (const char* withheld : serviceNames) {
    Modeler modeler(testing::smallObject());
    modeler.settings().withheldServices = {withheld};
    runAsActivation(modeler, [&](const Host& host) {
      for (const char* name : serviceNames)
        EXPECT_EQ(host.global(name, 0) == nullptr, std::strcmp(name, withheld) == 0) << name << " / " << withheld;
      EXPECT_EQ(host.global("No Such Service", 0), nullptr);
    });
    EXPECT_EQ(modeler.journal().calls.size(), std::size(serviceNames) + 1);
    EXPECT_EQ(modeler.journal().calls[0], LWMESSAGEFUNCS_GLOBAL);
    EXPECT_FALSE(modeler.misuse());
  }
}

// A host of the 9.x series answers each record by the module's own name; one
// that dropped the old names answers only the newest. "Product Info" is
// answered in both, and a withheld name in either.
TEST(Services, AnsweredByTheOwnNamesOrOnlyByTheNewest) {
  const char* const* const records[] = {messageFuncsNames, stateQueryFuncsNames, objectFuncsNames, panelFuncsNames};
  for (auto [naming, answeredIndex] : {std::pair{ServiceNaming::old, 0}, std::pair{ServiceNaming::newest, 1}}) {
    SCOPED_TRACE(answeredIndex == 0 ? "old names" : "newest names");
    for (bool withholding : {false, true}) {
      Modeler modeler(testing::smallObject());
      modeler.settings().serviceNaming = naming;
      if (withholding)
        for (const char* const* names : records) modeler.settings().withheldServices.insert(names[answeredIndex]);
      runAsActivation(modeler, [&](const Host& host) {
        for (const char* const* names : records)
          for (int i = 0; names[i] != nullptr; ++i)
            EXPECT_EQ(host.global(names[i], 0) != nullptr, i == answeredIndex && !withholding) << names[i];
        EXPECT_NE(host.global(LWPRODUCTINFO_GLOBAL, 0), nullptr);
      });
      EXPECT_FALSE(modeler.misuse());
    }
  }
}

// The newest names serve the same working records as the old ones.
TEST(Services, TheNewestNamesServeWorkingRecords) {
  Modeler modeler(testing::smallObject());
  modeler.settings().serviceNaming = ServiceNaming::newest;
  runAsActivation(modeler, [&](const Host& host) {
    static_cast<const LWMessageFuncs*>(host.global("Info Messages 4", 0))->warning("not select Maps", nullptr);
    const auto* query = static_cast<const LWStateQueryFuncs*>(host.global("LWM: State Query 5", 0));
    EXPECT_STREQ(query->layerList(2, nullptr), "2");
    EXPECT_EQ(static_cast<const LWObjectFuncs*>(host.global("Scene Objects 9", 0))->numVMaps(LWVMAP_WGHT), 1);
    EXPECT_EQ(host.global("LWPanelServices 3", 0), modeler.panels().functions());
  });
  ASSERT_EQ(modeler.journal().messages.size(), 1u);
  EXPECT_EQ(modeler.journal().messages[0].text, "not select Maps");
  EXPECT_FALSE(modeler.misuse());
}

TEST(Services, ProductInfoCarriesBuildAndMajorVersion) {
  Modeler modeler;
  modeler.settings().version = {.build = 997, .major = 8};
  std::uint32_t value = 0;
  runAsActivation(modeler, [&](const Host& host) {
    value = productInfoValue(host.global(LWPRODUCTINFO_GLOBAL, 0));
  });
  EXPECT_EQ((value >> 4) & 0xfff, 997u);
  EXPECT_EQ((value & 0xf00000) >> 20, 8u);
}

TEST(Services, PanelsComeFromTheModelersToolkit) {
  Modeler modeler;
  runAsActivation(modeler, [&](const Host& host) {
    EXPECT_EQ(host.global(LWPANELFUNCS_GLOBAL, 0), modeler.panels().functions());
  });
}

TEST(Services, AUseModeOtherThanZeroIsAMisuse) {
  Modeler modeler;
  runAsActivation(modeler, [](const Host& host) { host.global(LWMESSAGEFUNCS_GLOBAL, 1); });
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "GlobalFunc");
}

TEST(Services, MessagesAreJournaledWithTheirChannel) {
  Modeler modeler;
  runAsActivation(modeler, [](const Host& host) {
    host.messages()->warning("not select WHGT map", nullptr);
    host.messages()->error("err", nullptr);
    host.messages()->info("done.", "second");
  });
  const std::vector<Message>& messages = modeler.journal().messages;
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].channel, Channel::warning);
  EXPECT_EQ(messages[0].text, "not select WHGT map");
  EXPECT_EQ(messages[1].channel, Channel::error);
  EXPECT_EQ(messages[2].channel, Channel::info);
  EXPECT_TRUE(messages[1].secondTextWasNull);
  EXPECT_FALSE(messages[2].secondTextWasNull);
}

TEST(StateQuery, BackgroundLayersInTheModelersNumbering) {
  struct Case {
    std::vector<mesh::LayerRole> roles;  // for file numbers 0, 1, 2, ...
    const char* expected;
  };
  const Case cases[] = {
      {{mesh::LayerRole::foreground}, ""},
      {{mesh::LayerRole::foreground, mesh::LayerRole::background}, "2"},
      {{mesh::LayerRole::foreground, mesh::LayerRole::background, mesh::LayerRole::background}, "2 3"},
      {{mesh::LayerRole::background, mesh::LayerRole::none, mesh::LayerRole::foreground, mesh::LayerRole::background}, "1 4"},
  };
  for (const Case& c : cases) {
    mesh::Object object;
    for (std::size_t i = 0; i < c.roles.size(); ++i) object.layers.push_back(testing::layer(int(i), c.roles[i]));
    Modeler modeler(std::move(object));
    std::string text;
    runAsActivation(modeler, [&](const Host& host) { text = host.stateQuery()->layerList(2, nullptr); });
    EXPECT_EQ(text, c.expected);
  }
}

TEST(StateQuery, SettingsOverrideTheLayerTextAndGiveModeAndCurrentMaps) {
  Modeler modeler(testing::smallObject());
  modeler.settings().backgroundLayerText = "7";
  modeler.settings().selectionMode = 2;
  modeler.settings().currentMaps[0] = CurrentMap{mesh::typeCode("WGHT"), "Weight"};
  modeler.settings().currentMaps[2] = CurrentMap{mesh::typeCode("SPOT"), "Pose"};
  runAsActivation(modeler, [](const Host& host) {
    const LWStateQueryFuncs* query = host.stateQuery();
    EXPECT_STREQ(query->layerList(2, nullptr), "7");
    EXPECT_EQ(query->mode(0), 2);
    LWID type = 1;
    const char* weight = query->vmap(LWSQ_VMAP_WEIGHT, &type);
    EXPECT_STREQ(weight, "Weight");
    EXPECT_EQ(type, LWVMAP_WGHT);
    EXPECT_EQ(query->vmap(LWSQ_VMAP_TEXTURE, &type), nullptr);
    EXPECT_EQ(type, 0u);
    EXPECT_STREQ(query->vmap(LWSQ_VMAP_MORPH, &type), "Pose");
    EXPECT_EQ(type, LWVMAP_SPOT);
    // The name stays valid for the activation, also when the current map changes.
    const LWModCommand* command = host.command;
    DynaValue arguments[2] = {};
    arguments[0].str = {DY_STRING, const_cast<char*>("WGHT"), 0};
    arguments[1].str = {DY_STRING, const_cast<char*>("Other"), 0};
    command->execute(command->data, command->lookup(command->data, "SELECTVMAP"), 2, arguments, 1, nullptr);
    EXPECT_STREQ(query->vmap(LWSQ_VMAP_WEIGHT, &type), "Other");
    EXPECT_STREQ(weight, "Weight");
  });
  EXPECT_FALSE(modeler.misuse());
}

TEST(ObjectFuncs, MapsAreCountedAndNamedByTypeAndIndex) {
  mesh::Object object = testing::smallObject();
  object.addMap(mesh::typeCode("WGHT"), "Second", 1);
  object.addMap(mesh::typeCode("WGHT"), "Third", 1);
  Modeler modeler(std::move(object));
  modeler.settings().unnamedMaps = {{mesh::typeCode("WGHT"), 1}};
  runAsActivation(modeler, [](const Host& host) {
    const LWObjectFuncs* objects = host.objectFuncs();
    EXPECT_EQ(objects->numVMaps(LWVMAP_WGHT), 3);
    EXPECT_EQ(objects->numVMaps(LWVMAP_TXUV), 1);
    EXPECT_EQ(objects->numVMaps(LWVMAP_PICK), 0);
    EXPECT_STREQ(objects->vmapName(LWVMAP_WGHT, 0), "Weight");
    EXPECT_EQ(objects->vmapName(LWVMAP_WGHT, 1), nullptr);
    EXPECT_STREQ(objects->vmapName(LWVMAP_WGHT, 2), "Third");
    EXPECT_EQ(objects->vmapName(LWVMAP_WGHT, 3), nullptr);
    EXPECT_STREQ(objects->vmapName(LWVMAP_MORF, 0), "Morph");
  });
}

}  // namespace
}  // namespace modeler
