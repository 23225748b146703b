#include "host/module_descriptor.h"
#include "module/tools_activations.h"

namespace {

void* moduleStartup() { return reinterpret_cast<void*>(static_cast<uintptr_t>(4)); }

void moduleShutdown(void*) {}

const ServerTagInfo serverTags[] = {
    {"pnt", 0x50000u, 0},
    {"Orbikit", 0x20000u, 0},
    {nullptr, 0, 0},
};

const ServerRecord servers[] = {
    {"CommandSequence", "BrackwenMirror", BrackwenMirror, serverTags},
    {"CommandSequence", "BrackwenLimitWeights", BrackwenLimitWeights, serverTags},
    {"CommandSequence", "BrackwenPruneWeights", BrackwenPruneWeights, serverTags},
    {"CommandSequence", "BrackwenSmoothWeights", BrackwenSmoothWeights, serverTags},
    {"CommandSequence", "BrackwenQuantizeWeights", BrackwenQuantizeWeights, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" {
MODULE_EXPORT extern const ModuleDescriptor _mod_descrip;
const ModuleDescriptor _mod_descrip = {
    MODULE_SYNC_WORD, MODULE_INTERFACE_VERSION, MODULE_MACHINE_WORD, 0, moduleStartup, moduleShutdown, servers,
};
}
