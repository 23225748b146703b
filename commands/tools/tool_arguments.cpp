/*
 * Turns a weight tool's argument text into its settings struct. The text is first cut at spaces
 * and tabs into a small fixed array of words that point into the caller's text, then each word is
 * compared with a keyword or parsed as a number. The readers that take numbers start from a local
 * struct of defaults and copy it out after every word has passed, so a refused text leaves the
 * caller's struct untouched. A word too many is refused like an unreadable one.
 */
#include "commands/tools/tool_arguments.h"

#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// One word of the text, not terminated.
struct Word {
  const char* start;
  size_t length;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits the text into at most capacity words; false when it holds more.
bool splitWords(const char* text, Word* words, int32_t capacity, int32_t* count) {
  *count = 0;
  if (text == nullptr) return true;
  const char* at = text;
  while (true) {
    while (isBlank(*at)) ++at;
    if (*at == '\0') return true;
    const char* start = at;
    while (*at != '\0' && !isBlank(*at)) ++at;
    // Tested only once a further word is found, so trailing blanks after the last allowed word do
    // no harm: with capacity 2, "4 raw " passes and "4 raw x" fails.
    if (*count == capacity) return false;
    words[*count] = {start, static_cast<size_t>(at - start)};
    ++*count;
  }
}

bool wordIs(const Word& word, const char* expected) {
  const size_t length = strlen(expected);
  if (word.length != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (lowerCase(word.start[i]) != lowerCase(expected[i])) return false;
  return true;
}

// Digits alone, an optional + before them, within [low, high].
bool readInteger(const Word& word, int32_t low, int32_t high, int32_t* value) {
  size_t i = word.length > 0 && word.start[0] == '+' ? 1 : 0;
  // Refuses a lone "+" as well as an empty word; a minus sign fails the digit test below.
  if (i == word.length) return false;
  int64_t number = 0;
  for (; i < word.length; ++i) {
    if (!isDigit(word.start[i])) return false;
    number = number * 10 + (word.start[i] - '0');
    // Stopping at the first excess keeps number at or below high * 10 + 9, so a word of any length
    // cannot overflow the 64 bits. With high 64, "650" is refused at its second digit.
    if (number > high) return false;
  }
  if (number < low) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

// A decimal number written with a point, whatever the host's locale writes:
// [+-] digits [. digits] [e [+-] digits], one digit at least before the exponent.
bool readNumber(const Word& word, double* value) {
  size_t i = 0, digits = 0;
  const char* s = word.start;
  const size_t n = word.length;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < n && isDigit(s[i])) ++i, ++digits;
  // n stands for no point found, which the replacement further down tests.
  size_t point = n;
  if (i < n && s[i] == '.') {
    point = i++;
    while (i < n && isDigit(s[i])) ++i, ++digits;
  }
  // ".5" and "5." pass, while "." and "-." have no digit and fail.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && isDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // The whole word must fit the grammar, which keeps out forms strtod itself would take, such as
  // "inf", "nan" or "0x10".
  if (i != n) return false;

  char buffer[64];
  // Leaves room for the terminator, so a word of 64 characters or more is refused rather than cut
  // short.
  if (n >= sizeof buffer) return false;
  memcpy(buffer, s, n);
  buffer[n] = '\0';
  // strtod expects the current locale's decimal mark, so under a locale with a comma "0.5" is
  // handed over as "0,5".
  if (point < n) buffer[point] = *localeconv()->decimal_point;
  char* end = nullptr;
  const double number = strtod(buffer, &end);
  // A value too large for a double, such as "1e999", comes back infinite and is refused here.
  if (end != buffer + n || !isfinite(number)) return false;
  *value = number;
  return true;
}

}  // namespace

bool readMirrorArgument(const char* text, MirrorSettings* settings) {
  Word words[1] = {};
  int32_t count = 0;
  if (!splitWords(text, words, 1, &count)) return false;
  if (count == 0) {
    *settings = {0, 1};
    return true;
  }
  // The order carries the meaning: index / 2 is the axis and an even index the positive side. "-Y"
  // is index 3, giving axis 1 and sign -1.
  static constexpr const char* sides[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
  for (int32_t i = 0; i < 6; ++i) {
    if (!wordIs(words[0], sides[i])) continue;
    *settings = {i / 2, i % 2 == 0 ? 1 : -1};
    return true;
  }
  return false;
}

bool readLimitArgument(const char* text, LimitSettings* settings) {
  Word words[2] = {};
  int32_t count = 0;
  if (!splitWords(text, words, 2, &count)) return false;
  LimitSettings read = {4, false};
  // The number must come first, so "raw" alone is refused here.
  if (count >= 1 && !readInteger(words[0], 1, 64, &read.count)) return false;
  if (count == 2) {
    if (!wordIs(words[1], "raw")) return false;
    read.raw = true;
  }
  *settings = read;
  return true;
}

bool readPruneArgument(const char* text, PruneSettings* settings) {
  Word words[1] = {};
  int32_t count = 0;
  if (!splitWords(text, words, 1, &count)) return false;
  PruneSettings read = {0.0};
  if (count == 1 && !readNumber(words[0], &read.threshold)) return false;
  *settings = read;
  return true;
}

bool readSmoothArgument(const char* text, SmoothSettings* settings) {
  Word words[2] = {};
  int32_t count = 0;
  if (!splitWords(text, words, 2, &count)) return false;
  SmoothSettings read = {1, 0.5};
  if (count >= 1 && !readInteger(words[0], 1, 1000, &read.iterations)) return false;
  // The range is tested only after a successful read, and both ends belong to it: "10 1" passes,
  // "10 1.5" does not.
  if (count == 2 && (!readNumber(words[1], &read.factor) || !(read.factor >= 0.0 && read.factor <= 1.0))) return false;
  *settings = read;
  return true;
}

bool readQuantizeArgument(const char* text, QuantizeSettings* settings) {
  Word words[1] = {};
  int32_t count = 0;
  if (!splitWords(text, words, 1, &count)) return false;
  QuantizeSettings read = {255};
  if (count == 1 && !readInteger(words[0], 1, 65535, &read.steps)) return false;
  *settings = read;
  return true;
}
