// The three commands through the loaded module, on a host that answers the
// module's own service names and on one that answers only the newest, and on
// hosts that answer no name of one record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/services.h"
#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"
#include "tests/modeler/host_session.h"

namespace {

using modeler::Modeler;
using modeler::ServiceNaming;
using modeler::UserAction;

const modeler::LoadedModule& countedModule() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(BRACKWEN_COUNTED_MODULE_FILE);
  return module;
}

const auto wght = mesh::typeCode("WGHT");

// Three selected foreground points over three background points at the same
// places; weight maps "A" and "B" on all six, whose foreground values do not
// add up to 1. Each command has work here.
mesh::Object weightedPair() {
  mesh::Object object;
  object.layers.push_back(modeler::testing::layer(0, mesh::LayerRole::foreground));
  object.layers.push_back(modeler::testing::layer(1, mesh::LayerRole::background));
  for (std::uint32_t layer : {0u, 1u})
    for (double x : {0.0, 1.0, 2.0})
      object.points.push_back({.position = {x, 0, 0}, .layer = layer, .selected = layer == 0});
  object.polygons.add(modeler::testing::polygon(0, {0, 1, 2}));
  object.polygons.add(modeler::testing::polygon(1, {3, 4, 5}));
  mesh::VertexMap& a = object.addMap(wght, "A", 1);
  mesh::VertexMap& b = object.addMap(wght, "B", 1);
  for (std::uint32_t p = 0; p < 6; ++p) {
    const float first = 0.5f + 0.125f * float(p), second = 1.5f - 0.125f * float(p);
    a.set(p, &first);
    b.set(p, &second);
  }
  return object;
}

struct Command {
  const char* server;
  std::vector<UserAction> panel;  // the user's choice where the command shows one
};

const Command commands[] = {
    {"Brackwen", {UserAction::button(0), UserAction::confirm()}},  // every weight map
    {"NormalizeWghtMap", {UserAction::key(113), UserAction::confirm()}},  // every map
    {"SetWgtByDist", {}},
};

struct Activation {
  std::int32_t result = 0;
  modeler::Journal journal;
  bool panelShown = false;
};

Activation run(const Command& command, ServiceNaming naming, const char* withheld = nullptr) {
  Modeler modeler(weightedPair());
  modeler.settings().serviceNaming = naming;
  modeler.settings().currentMaps[0] = modeler::CurrentMap{wght, "A"};
  if (withheld != nullptr) modeler.settings().withheldServices = {withheld};
  modeler.panels().enqueue(command.panel);
  Activation outcome;
  outcome.result = modeler.run(countedModule(), command.server);
  outcome.journal = modeler.journal();
  outcome.panelShown = modeler.panels().lastPanel() != nullptr;
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
  EXPECT_EQ(modeler.heap().outstanding(), 0u);
  return outcome;
}

// Every value written, in order, as text: two runs that write the same bytes read the same.
std::vector<std::string> writesOf(const modeler::Journal& journal) {
  std::vector<std::string> texts;
  for (const modeler::ValueWrite& write : journal.writes) {
    std::string text = std::to_string(write.edit) + " " + std::to_string(write.point) + " " + write.name;
    for (float value : write.values) text += " " + std::to_string(value);
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> messagesOf(const modeler::Journal& journal) {
  std::vector<std::string> texts;
  for (const modeler::Message& message : journal.messages) texts.push_back(message.text);
  return texts;
}

const char* const* const serviceRecords[] = {messageFuncsNames, stateQueryFuncsNames, objectFuncsNames,
                                             panelFuncsNames};

// The record whose own name this is, or null.
const char* const* recordOwning(const std::string& call) {
  for (const char* const* names : serviceRecords)
    if (call == names[0]) return names;
  return nullptr;
}

bool isNewerName(const std::string& call) {
  for (const char* const* names : serviceRecords)
    for (int i = 1; names[i] != nullptr; ++i)
      if (call == names[i]) return true;
  return false;
}

// Where the host answers only the newest names, the same calls with each own
// name followed by the newest of its record, and nothing else.
std::vector<std::string> askedOnAHostOfNewestNames(const std::vector<std::string>& calls) {
  std::vector<std::string> expected;
  for (const std::string& call : calls) {
    expected.push_back(call);
    if (const char* const* names = recordOwning(call)) expected.emplace_back(names[1]);
  }
  return expected;
}

TEST(ServiceNames, EveryCommandDoesTheSameWorkOnAHostOfEitherNames) {
  for (const Command& command : commands) {
    SCOPED_TRACE(command.server);
    const Activation old = run(command, ServiceNaming::old);
    const Activation newest = run(command, ServiceNaming::newest);
    EXPECT_EQ(old.result, 0);
    EXPECT_EQ(newest.result, 0);
    ASSERT_FALSE(old.journal.writes.empty());
    EXPECT_EQ(writesOf(newest.journal), writesOf(old.journal));
    EXPECT_EQ(messagesOf(newest.journal), messagesOf(old.journal));
    EXPECT_EQ(newest.journal.commands.size(), old.journal.commands.size());
    EXPECT_EQ(newest.panelShown, old.panelShown);
    EXPECT_TRUE(std::none_of(old.journal.calls.begin(), old.journal.calls.end(), isNewerName))
        << "a newer name asked of a host that answered the own one";
    EXPECT_EQ(newest.journal.calls, askedOnAHostOfNewestNames(old.journal.calls));
  }
}

// A host that answers no name of a record: the commands that need the record
// end with 2 and show nothing; without panels the choosing commands stop
// before their panel with 0; a record a command never asks for changes nothing.
TEST(ServiceNames, AHostThatAnswersNoNameOfARecord) {
  enum class Outcome { ends, noPanel, unchanged };
  struct Case {
    const char* server;
    const char* const* record;
    Outcome outcome;
  } cases[] = {
      {"Brackwen", messageFuncsNames, Outcome::ends},
      {"Brackwen", stateQueryFuncsNames, Outcome::ends},
      {"Brackwen", objectFuncsNames, Outcome::ends},
      {"Brackwen", panelFuncsNames, Outcome::noPanel},
      {"NormalizeWghtMap", messageFuncsNames, Outcome::ends},
      {"NormalizeWghtMap", stateQueryFuncsNames, Outcome::ends},
      {"NormalizeWghtMap", objectFuncsNames, Outcome::ends},
      {"NormalizeWghtMap", panelFuncsNames, Outcome::noPanel},
      {"SetWgtByDist", messageFuncsNames, Outcome::ends},
      {"SetWgtByDist", stateQueryFuncsNames, Outcome::ends},
      {"SetWgtByDist", objectFuncsNames, Outcome::unchanged},
      {"SetWgtByDist", panelFuncsNames, Outcome::unchanged},
  };
  for (auto [naming, answeredIndex] : {std::pair{ServiceNaming::old, 0}, std::pair{ServiceNaming::newest, 1}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.server) + " without " + c.record[0] + (answeredIndex == 0 ? ", old" : ", newest"));
      const Command& command = *std::find_if(std::begin(commands), std::end(commands),
                                             [&](const Command& k) { return std::string(k.server) == c.server; });
      const Activation full = run(command, naming);
      const Activation missing = run(command, naming, c.record[answeredIndex]);
      const modeler::Journal& journal = missing.journal;

      std::vector<std::string> names;
      for (int i = 0; c.record[i] != nullptr; ++i) names.emplace_back(c.record[i]);
      auto asked = std::search(journal.calls.begin(), journal.calls.end(), names.begin(), names.end());
      if (c.outcome == Outcome::unchanged) {
        EXPECT_EQ(std::find(journal.calls.begin(), journal.calls.end(), names[0]), journal.calls.end());
      } else {
        EXPECT_NE(asked, journal.calls.end()) << "every name of the record, in order";
      }

      switch (c.outcome) {
        case Outcome::ends:
          EXPECT_EQ(missing.result, 2);
          EXPECT_TRUE(journal.messages.empty());
          EXPECT_TRUE(journal.edits.empty());
          EXPECT_TRUE(journal.commands.empty());
          EXPECT_TRUE(journal.writes.empty());
          EXPECT_FALSE(missing.panelShown);
          break;
        case Outcome::noPanel:
          EXPECT_EQ(missing.result, 0);
          EXPECT_TRUE(journal.messages.empty());
          EXPECT_FALSE(missing.panelShown);
          ASSERT_EQ(journal.edits.size(), 1u);
          EXPECT_EQ(journal.edits[0].doneCode, 4);
          EXPECT_TRUE(journal.commands.empty());
          EXPECT_TRUE(journal.writes.empty());
          break;
        case Outcome::unchanged:
          EXPECT_EQ(missing.result, full.result);
          EXPECT_EQ(journal.calls, full.journal.calls);
          EXPECT_EQ(messagesOf(journal), messagesOf(full.journal));
          EXPECT_EQ(writesOf(journal), writesOf(full.journal));
          break;
      }
    }
  }
}

}  // namespace
