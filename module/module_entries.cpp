#include "module/module_entries.h"

void* moduleStartup() { return reinterpret_cast<void*>(static_cast<uintptr_t>(4)); }

void moduleShutdown(void*) {}

const ServerTagInfo serverTags[3] = {
    {"pnt", 0x50000u, 0},
    {"Orbikit", 0x20000u, 0},
    {nullptr, 0, 0},
};
