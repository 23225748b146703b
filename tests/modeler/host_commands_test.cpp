// Host commands through lookup and execute: recorded with their decoded
// arguments, and applied to the Modeler's state.
#include <gtest/gtest.h>

#include "modeler/modeler.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;
using testing::runAsActivation;

DynaValue text(const char* value) {
  DynaValue argument{};
  argument.str = {DY_STRING, const_cast<char*>(value), 0};
  return argument;
}

DynaValue vector(double x, double y, double z) {
  DynaValue argument{};
  argument.fvec = {DY_VFLOAT, {x, y, z}, 0};
  return argument;
}

void issue(const Host& host, const char* name, std::vector<DynaValue> arguments) {
  const LWModCommand* command = host.command;
  LWCommandCode code = command->lookup(command->data, name);
  command->execute(command->data, code, int32_t(arguments.size()), arguments.empty() ? nullptr : arguments.data(), 1,
                   nullptr);
}

TEST(HostCommands, AreRecordedWithDecodedArguments) {
  Modeler modeler(testing::smallObject());
  modeler.settings().selectionMode = 1;
  runAsActivation(modeler, [](const Host& host) {
    issue(host, "SEL_POINT", {text("CLEAR"), text("VOLUME"), vector(1e4, 1e4, 1e4), vector(1e4, 1e4, 1e4)});
  });
  ASSERT_EQ(modeler.journal().commands.size(), 1u);
  const HostCommand& command = modeler.journal().commands[0];
  EXPECT_EQ(command.name, "SEL_POINT");
  ASSERT_EQ(command.arguments.size(), 4u);
  EXPECT_EQ(std::get<std::string>(command.arguments[0]), "CLEAR");
  EXPECT_EQ(std::get<std::string>(command.arguments[1]), "VOLUME");
  EXPECT_EQ(std::get<mesh::Vec3>(command.arguments[3]), (mesh::Vec3{1e4, 1e4, 1e4}));
  EXPECT_EQ(command.selectionMode, 1);
  EXPECT_TRUE(command.resultWasNull);
  EXPECT_EQ(modeler.settings().selectionMode, 0);
  EXPECT_TRUE(modeler.object().points[0].selected);  // nothing lies in that volume
  EXPECT_FALSE(modeler.misuse());
}

TEST(HostCommands, SelectVMapMakesTheMapCurrentInItsKind) {
  struct Case {
    const char* type;
    int kind;  // -1: no kind of current map
  };
  for (Case c : {Case{"WGHT", 0}, Case{"TXUV", 1}, Case{"MORF", 2}, Case{"SPOT", 2}, Case{"PICK", -1}}) {
    Modeler modeler(testing::smallObject());
    runAsActivation(modeler, [&](const Host& host) { issue(host, "SELECTVMAP", {text(c.type), text("Chosen")}); });
    for (int kind = 0; kind < 3; ++kind) {
      const std::optional<CurrentMap>& current = modeler.settings().currentMaps[kind];
      EXPECT_EQ(current.has_value(), kind == c.kind) << c.type << " " << kind;
      if (current) {
        EXPECT_EQ(current->name, "Chosen");
        EXPECT_EQ(mesh::typeText(current->type), c.type);
      }
    }
    EXPECT_FALSE(modeler.misuse());
  }
}

TEST(HostCommands, PointModeAndSelectionVolume) {
  Modeler modeler(testing::smallObject());
  modeler.settings().selectionMode = 2;
  runAsActivation(modeler, [](const Host& host) {
    issue(host, "POINT_MODE", {});
    issue(host, "SEL_POINT", {text("SET"), text("VOLUME"), vector(1, 1, 0), vector(0.5, 0, 0)});
  });
  EXPECT_EQ(modeler.settings().selectionMode, 0);
  EXPECT_TRUE(modeler.object().points[1].selected);  // (1, 0, 0)
  EXPECT_FALSE(modeler.object().points[3].selected);
  EXPECT_FALSE(modeler.object().points[5].selected == false);  // background points keep their state
  ASSERT_EQ(modeler.journal().commands.size(), 2u);
  EXPECT_TRUE(modeler.journal().commands[0].arguments.empty());
}

TEST(HostCommands, CodesAreTheSameForTheSameNameAndForeignCodesAreCaught) {
  Modeler modeler;
  runAsActivation(modeler, [](const Host& host) {
    const LWModCommand* command = host.command;
    LWCommandCode a = command->lookup(command->data, "SELECTVMAP");
    LWCommandCode b = command->lookup(command->data, "POINT_MODE");
    EXPECT_NE(a, b);
    EXPECT_EQ(command->lookup(command->data, "SELECTVMAP"), a);
    command->execute(command->data, a + 1, 0, nullptr, 1, nullptr);
  });
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "execute");
  ASSERT_EQ(modeler.journal().commands.size(), 1u);
  EXPECT_EQ(modeler.journal().commands[0].name, "");
}

TEST(HostCommands, AreRefusedWhileAnEditIsOpen) {
  Modeler modeler(testing::smallObject());
  modeler.settings().selectionMode = 2;
  runAsActivation(modeler, [](const Host& host) {
    MeshEditOp* edit = host.begin();
    issue(host, "POINT_MODE", {});
    edit->done(edit->state, EDERR_DISCARD, 0);
  });
  EXPECT_EQ(modeler.settings().selectionMode, 2);
  ASSERT_TRUE(modeler.misuse());
  EXPECT_EQ(modeler.misuse()->operation, "execute");
  EXPECT_EQ(modeler.journal().commands.size(), 1u);  // recorded all the same
}

}  // namespace
}  // namespace modeler
