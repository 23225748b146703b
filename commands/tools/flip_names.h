// The name of a map's mirror image: a side word at the end of the name, else
// at its start, swapped for the other side's. L/R and l/r count as side words
// only where a '.', '_', '-' or ' ' parts them from the rest (arm.L, L_arm,
// leg-r, Leg R); Left/Right, left/right and LEFT/RIGHT also where the letter
// case changes there (LeftHand, handRight). A name without one is its own
// flip (Spine, Leftover, Lamp).
#pragma once

#include <stddef.h>

// The longest flip of a name of length n is n + 1 bytes long (Left -> Right).
inline size_t flippedNameCapacity(size_t length) { return length + 2; }

// Writes the flip of name into flipped, which holds flippedNameCapacity(strlen(name)) bytes.
void flipSideName(const char* name, char* flipped);
