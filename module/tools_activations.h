// The activation functions of the weight tools' five servers (BrackwenTools.p).
#pragma once

#include "host/module_descriptor.h"

extern "C" {
int32_t BrackwenMirror(int32_t version, GlobalFunc* global, void* local, void* serverData);
int32_t BrackwenLimitWeights(int32_t version, GlobalFunc* global, void* local, void* serverData);
int32_t BrackwenPruneWeights(int32_t version, GlobalFunc* global, void* local, void* serverData);
int32_t BrackwenSmoothWeights(int32_t version, GlobalFunc* global, void* local, void* serverData);
int32_t BrackwenQuantizeWeights(int32_t version, GlobalFunc* global, void* local, void* serverData);
}
