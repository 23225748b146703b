// The weight tools' settings, read from the command's argument text, so that
// a CommandSequence script or the Modeler's history can give them. No text,
// or only blanks, gives the defaults; words are separated by blanks.
#pragma once

#include <stdint.h>

struct MirrorSettings {
  int32_t axis;  // 0 x, 1 y, 2 z
  int32_t sign;  // 1: the positive side is the source, -1 the negative
};

struct LimitSettings {
  int32_t count;  // the largest values kept per point, 1 .. 64
  bool raw;       // kept as they are instead of normalized
};

struct PruneSettings {
  double threshold;  // values at or below it are removed
};

struct SmoothSettings {
  int32_t iterations;  // 1 .. 1000
  double factor;       // 0 .. 1
};

struct QuantizeSettings {
  int32_t steps;  // 1 .. 65535
};

// Each answers false for a text it cannot read, leaving the settings unset.
// "+X" (the default), "-X", "+Y", "-Y", "+Z", "-Z", in either case.
bool readMirrorArgument(const char* text, MirrorSettings* settings);
// "N" (default 4), optionally followed by "raw".
bool readLimitArgument(const char* text, LimitSettings* settings);
// "T", a finite number (default 0).
bool readPruneArgument(const char* text, PruneSettings* settings);
// "K F" or "K" (defaults 1 and 0.5).
bool readSmoothArgument(const char* text, SmoothSettings* settings);
// "S" (default 255).
bool readQuantizeArgument(const char* text, QuantizeSettings* settings);
