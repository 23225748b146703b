// Finding a service record by its names, against a host that answers some of
// them, each with a record of its own.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/services.h"

namespace {

struct NamingHost {
  std::set<std::string> answered;
  std::map<std::string, int> records;  // one per answered name, so that a test can tell them apart
  std::vector<std::string> asked;
  std::vector<int> useModes;
};

// namingGlobal is a free function and has no object of its own, so it reaches the test's host
// through this pointer. It must be set before a look-up, since the function dereferences it
// unchecked.
thread_local NamingHost* currentHost = nullptr;

void* namingGlobal(const char* name, std::int32_t useMode) {
  // Logged before the answer is decided, so refused names appear in the order too.
  currentHost->asked.emplace_back(name);
  currentHost->useModes.push_back(useMode);
  // Null is the refusal that sends the look-up on to the next name in its list.
  if (!currentHost->answered.contains(name)) return nullptr;
  // The first request creates the record. A map's elements do not move when others are added, so
  // the address keeps identifying its name.
  return &currentHost->records[name];
}

TEST(ServiceLookup, AsksTheOwnNameFirstThenTheNewerNewestFirstAndUsesTheFirstAnswer) {
  struct Case {
    const char* label;
    const char* const* names;
    std::set<std::string> answered;
    std::vector<std::string> asked;  // in order
    const char* used;                // the name whose record comes back; null for none
  } cases[] = {
      {"messages, own name answered", messageFuncsNames, {"Info Messages 2", "Info Messages 4", "Info Messages 3"},
       {"Info Messages 2"}, "Info Messages 2"},
      {"messages, a 2020 host", messageFuncsNames, {"Info Messages 4", "Info Messages 3"},
       {"Info Messages 2", "Info Messages 4"}, "Info Messages 4"},
      {"messages, an 11.x host", messageFuncsNames, {"Info Messages 3"},
       {"Info Messages 2", "Info Messages 4", "Info Messages 3"}, "Info Messages 3"},
      {"messages, none", messageFuncsNames, {"Scene Objects 4"},
       {"Info Messages 2", "Info Messages 4", "Info Messages 3"}, nullptr},
      {"state query, own name answered", stateQueryFuncsNames, {"LWM: State Query 3", "LWM: State Query 5"},
       {"LWM: State Query 3"}, "LWM: State Query 3"},
      {"state query, a 2020 host", stateQueryFuncsNames, {"LWM: State Query 5"},
       {"LWM: State Query 3", "LWM: State Query 5"}, "LWM: State Query 5"},
      {"state query, none", stateQueryFuncsNames, {}, {"LWM: State Query 3", "LWM: State Query 5"}, nullptr},
      {"objects, own name answered", objectFuncsNames, {"Scene Objects 4", "Scene Objects 9"}, {"Scene Objects 4"},
       "Scene Objects 4"},
      {"objects, a 2018 host", objectFuncsNames, {"Scene Objects 8", "Scene Objects 7", "Scene Objects 6"},
       {"Scene Objects 4", "Scene Objects 9", "Scene Objects 8"}, "Scene Objects 8"},
      {"objects, only the 9.6 name", objectFuncsNames, {"Scene Objects 6"},
       {"Scene Objects 4", "Scene Objects 9", "Scene Objects 8", "Scene Objects 7", "Scene Objects 6"},
       "Scene Objects 6"},
      {"objects, none", objectFuncsNames, {},
       {"Scene Objects 4", "Scene Objects 9", "Scene Objects 8", "Scene Objects 7", "Scene Objects 6"}, nullptr},
      {"panels, own name answered", panelFuncsNames, {"LWPanelServices"}, {"LWPanelServices"}, "LWPanelServices"},
      {"panels, a 2020 host", panelFuncsNames, {"LWPanelServices 3", "LWPanelServices 2"},
       {"LWPanelServices", "LWPanelServices 3"}, "LWPanelServices 3"},
      {"panels, an 11.x host", panelFuncsNames, {"LWPanelServices 2"},
       {"LWPanelServices", "LWPanelServices 3", "LWPanelServices 2"}, "LWPanelServices 2"},
      {"panels, none", panelFuncsNames, {}, {"LWPanelServices", "LWPanelServices 3", "LWPanelServices 2"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh host for each case, so that names logged by an earlier one cannot count towards this
    // one.
    NamingHost host;
    host.answered = c.answered;
    currentHost = &host;
    // With void as the record type, any of the name lists fits one table and the result compares
    // directly with the address of a record.
    void* record = findService(namingGlobal, ServiceNames<void>{c.names});
    // The host ends with this pass of the loop, so the pointer is cleared before it could dangle.
    currentHost = nullptr;
    EXPECT_EQ(host.asked, c.asked);
    // One use mode was logged for each name asked, and each must be 0.
    EXPECT_EQ(host.useModes, std::vector<int>(c.asked.size(), 0));
    if (c.used == nullptr) {
      EXPECT_EQ(record, nullptr);
    } else {
      // at() throws for a name that was never given a record, where operator[] would quietly add
      // one.
      EXPECT_EQ(record, &host.records.at(c.used)) << "the record of another name came back";
    }
  }
}

// Each record is reached through the names of its own list, typed as that record.
TEST(ServiceLookup, EachServiceCarriesItsOwnRecordsNames) {
  NamingHost host;
  // Each of these stands second in its list, so every look-up below is refused once before it is
  // answered. A service tied to another's list would come back with the wrong record.
  host.answered = {"Info Messages 4", "LWM: State Query 5", "Scene Objects 9", "LWPanelServices 3"};
  currentHost = &host;
  // The typed pointers really hold addresses of the host's ints, so they may be compared but not
  // read through.
  const LWMessageFuncs* messages = findService(namingGlobal, messageService);
  const LWStateQueryFuncs* query = findService(namingGlobal, stateQueryService);
  const LWObjectFuncs* objects = findService(namingGlobal, objectService);
  LWPanelFuncs* panels = findService(namingGlobal, panelService);
  currentHost = nullptr;
  // The cast drops the record type, because a pointer to it and a pointer to int cannot be
  // compared directly.
  EXPECT_EQ(static_cast<const void*>(messages), &host.records.at("Info Messages 4"));
  EXPECT_EQ(static_cast<const void*>(query), &host.records.at("LWM: State Query 5"));
  EXPECT_EQ(static_cast<const void*>(objects), &host.records.at("Scene Objects 9"));
  EXPECT_EQ(static_cast<const void*>(panels), &host.records.at("LWPanelServices 3"));
}

}  // namespace
