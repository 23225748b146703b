// The host's service records and every name each goes by. Later Modelers
// define newer names for the same records; each newer record keeps every
// member the module uses at the same offset and only appends members, so the
// record of any of its names serves. Hosts of the 9.x series answer the
// module's own names; nothing promises that later hosts still do.
#pragma once

#include "host/modeling.h"
#include "host/panels.h"

// One record's names: the module's own first, then the newer ones, newest
// first. Record ties the names to the record they answer with.
template <typename Record>
struct ServiceNames {
  const char* const* names;  // null-terminated
};

inline constexpr const char* messageFuncsNames[] = {LWMESSAGEFUNCS_GLOBAL, "Info Messages 4", "Info Messages 3",
                                                    nullptr};
inline constexpr const char* stateQueryFuncsNames[] = {LWSTATEQUERYFUNCS_GLOBAL, "LWM: State Query 5", nullptr};
inline constexpr const char* objectFuncsNames[] = {LWOBJECTFUNCS_GLOBAL, "Scene Objects 9", "Scene Objects 8",
                                                   "Scene Objects 7", "Scene Objects 6", nullptr};
inline constexpr const char* panelFuncsNames[] = {LWPANELFUNCS_GLOBAL, "LWPanelServices 3", "LWPanelServices 2",
                                                  nullptr};

inline constexpr ServiceNames<LWMessageFuncs> messageService = {messageFuncsNames};
inline constexpr ServiceNames<LWStateQueryFuncs> stateQueryService = {stateQueryFuncsNames};
inline constexpr ServiceNames<LWObjectFuncs> objectService = {objectFuncsNames};
inline constexpr ServiceNames<LWPanelFuncs> panelService = {panelFuncsNames};

// Asks for the names in order and stops at the first the host answers: a host
// that answers the module's own name is asked nothing more. Null when the
// host answers none of them.
template <typename Record>
Record* findService(GlobalFunc* global, ServiceNames<Record> service) {
  for (const char* const* name = service.names; *name != nullptr; ++name)
    if (void* record = global(*name, 0)) return static_cast<Record*>(record);
  return nullptr;
}
