#include "module/module_entries.h"
#include "module/tools_activations.h"

namespace {

const ServerRecord servers[] = {
    {"CommandSequence", "BrackwenMirror", BrackwenMirror, serverTags},
    {"CommandSequence", "BrackwenLimitWeights", BrackwenLimitWeights, serverTags},
    {"CommandSequence", "BrackwenPruneWeights", BrackwenPruneWeights, serverTags},
    {"CommandSequence", "BrackwenSmoothWeights", BrackwenSmoothWeights, serverTags},
    {"CommandSequence", "BrackwenQuantizeWeights", BrackwenQuantizeWeights, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

BRACKWEN_MODULE_DESCRIPTOR(servers)
