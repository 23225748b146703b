#include "module/activations.h"
#include "module/module_entries.h"

namespace {

const ServerRecord servers[] = {
    {"CommandSequence", "Brackwen", transferActivate, serverTags},
    {"CommandSequence", "NormalizeWghtMap", NormalizeWghtMap, serverTags},
    {"CommandSequence", "SetWgtByDist", SetWgtByDist, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

BRACKWEN_MODULE_DESCRIPTOR(servers)
