/*
 * Swaps the side word in a map name, trying all words at the end before any at the start, so
 * L_arm.R becomes L_arm.L. Each pass stops at the first table entry that fits.
 */
#include "commands/tools/flip_names.h"

#include <string.h>

namespace {

struct SidePair {
  const char* word;
  const char* other;
  bool needsSeparator;  // the one-letter words: a case change does not part them
};

// Lookup compares word alone, so each swap is entered in both directions.
constexpr SidePair sidePairs[] = {
    {"Left", "Right", false}, {"Right", "Left", false}, {"left", "right", false}, {"right", "left", false},
    {"LEFT", "RIGHT", false}, {"RIGHT", "LEFT", false}, {"L", "R", true},          {"R", "L", true},
    {"l", "r", true},         {"r", "l", true},
};

bool isSeparator(char c) { return c == '.' || c == '_' || c == '-' || c == ' '; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// Digits are neither case, so the Left in arm2Left is not parted and that name stays unchanged.
bool caseChanges(char a, char b) { return (isUpper(a) && isLower(b)) || (isLower(a) && isUpper(b)); }

// Whether the word ends the name and is parted from the letter before it.
bool endsWithWord(const char* name, size_t length, const SidePair& pair) {
  const size_t w = strlen(pair.word);
  // A name that is nothing but the word fails here, which also keeps the index below from going
  // under 0.
  if (length <= w || memcmp(name + length - w, pair.word, w) != 0) return false;
  const char before = name[length - w - 1];
  return isSeparator(before) || (!pair.needsSeparator && caseChanges(before, pair.word[0]));
}

bool startsWithWord(const char* name, size_t length, const SidePair& pair) {
  const size_t w = strlen(pair.word);
  if (length <= w || memcmp(name, pair.word, w) != 0) return false;
  const char after = name[w];
  return isSeparator(after) || (!pair.needsSeparator && caseChanges(pair.word[w - 1], after));
}

}  // namespace

void flipSideName(const char* name, char* flipped) {
  const size_t length = strlen(name);
  for (const SidePair& pair : sidePairs) {
    if (!endsWithWord(name, length, pair)) continue;
    // For arm.Left, 8 - 4 keeps "arm."; adding Right and the terminator fills exactly the 10 bytes
    // flippedNameCapacity gives.
    const size_t kept = length - strlen(pair.word);
    memcpy(flipped, name, kept);
    strcpy(flipped + kept, pair.other);
    return;
  }
  for (const SidePair& pair : sidePairs) {
    if (!startsWithWord(name, length, pair)) continue;
    const size_t w = strlen(pair.word);
    strcpy(flipped, pair.other);
    // The tail is read from name after flipped was written, so the two buffers must not overlap.
    strcpy(flipped + strlen(pair.other), name + w);
    return;
  }
  memcpy(flipped, name, length + 1);
}
