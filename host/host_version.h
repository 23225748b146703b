// What the module reads of the host's version, and every test it makes on it.
#pragma once

#include <stdint.h>

#include "host/modeling.h"

inline uint32_t productInfo(GlobalFunc* global) { return productInfoValue(global(LWPRODUCTINFO_GLOBAL, 0)); }
inline int hostBuild(uint32_t value) { return static_cast<int>((value >> 4) & 0xfffu); }
inline int hostMajor(uint32_t value) { return static_cast<int>((value & 0xf00000u) >> 20); }

// Builds from 998 on have the fast point scan and pointPos.
inline bool hasFastScans(int build) { return build > 997; }
// The distance command makes the same test on the unshifted value.
inline bool hasFastScansUnshifted(uint32_t value) { return (value & 0xfff0u) > 15952u; }
// "POINT_MODE" from major version 9 on.
inline bool hasPointModeCommand(uint32_t value) { return hostMajor(value) > 8; }
// Button labels in UTF-8 from build 1540 up to each panel's bound, Shift-JIS otherwise.
inline bool transferLabelsInUtf8(int build) { return static_cast<uint32_t>(build - 1540) <= 1182u; }
inline bool normalizeLabelsInUtf8(int build) { return static_cast<uint32_t>(build - 1540) <= 978u; }
