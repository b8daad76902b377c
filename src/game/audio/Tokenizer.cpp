/*
 * Reads text buffers by position: callers hold an index, pass it with the exclusive end `max`, and
 * the reading calls move it past what they took. The scanning helpers return positions and change
 * nothing, and the token, line and number readers are built on them. The buffer needs no
 * terminator, since reads stop at `max`; results are copied out and terminated.
 */
#include "game/audio/Tokenizer.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/KyrCore/ZLog.h"

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Leaves out line ends, so getNextLine cannot skip over an empty line into the next one.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies the next token (up to kMaxToken characters) into out; false for a
// missing or over-long one. Sets *end to the index past it.
bool NumberToken(const char* buf, int index, int max, char* out, int* end) {
  const int start = SkipWhitespace(buf, index, max);
  const int stop = FindWhitespace(buf, start, max);
  const int n = stop - start;
  // The callers' buffers hold kMaxToken characters plus the terminator, so this limit keeps the
  // copy inside them.
  if (n < 1 || n > Tokenizer::kMaxToken) return false;
  std::memcpy(out, buf + start, size_t(n));
  out[n] = '\0';
  *end = stop;
  return true;
}

}  // namespace

int SkipWhitespace(const char* buf, int index, int max) {
  while (index < max && IsWhite(buf[index])) ++index;
  return index;
}

int FindWhitespace(const char* buf, int index, int max) {
  while (index < max && !IsWhite(buf[index])) ++index;
  return index;
}

int FindNewline(const char* buf, int index, int max) {
  while (index < max && buf[index] != '\n') ++index;
  return index;
}

int TrimWhitespace(const char* buf, int start, int end) {
  while (end > start && IsWhite(buf[end - 1])) --end;
  return end;
}

int TokenLength(const char* buf, int index, int max) {
  const int start = SkipWhitespace(buf, index, max);
  return FindWhitespace(buf, start, max) - start;
}

// Returns 0 for a missing or over-long token as well as for a real zero. An over-long token is not
// consumed: index stops at its first character. Text after the digits is ignored but consumed, so
// "12ab" gives 12.
int GetNextInt(const char* buf, int& index, int max) {
  char token[Tokenizer::kMaxToken + 1];
  int end = 0;
  if (!NumberToken(buf, index, max, token, &end)) {
    index = SkipWhitespace(buf, index, max);
    return 0;
  }
  index = end;
  return std::atoi(token);
}

float GetNextFloat(const char* buf, int& index, int max) {
  char token[Tokenizer::kMaxToken + 1];
  int end = 0;
  if (!NumberToken(buf, index, max, token, &end)) {
    index = SkipWhitespace(buf, index, max);
    return 0.0f;
  }
  index = end;
  return static_cast<float>(std::atof(token));
}

int getNextToken(const char* buf, int& index, int max, char* retBuf, int retBufSize) {
  if (retBufSize > 0) retBuf[0] = '\0';
  const int start = SkipWhitespace(buf, index, max);
  const int stop = FindWhitespace(buf, start, max);
  const int n = stop - start;
  // The terminator needs a place too: a buffer of 4 takes "abc" but refuses "abcd". On failure
  // index does not move.
  if (n < 1 || n >= retBufSize) return 0;
  std::memcpy(retBuf, buf + start, size_t(n));
  retBuf[n] = '\0';
  index = stop;
  return 1;
}

// For "  foo \r\nbar" from 0 the text starts at 2, the newline is at 7 and trimming ends the text
// at 5, so "foo" is returned and index becomes 8.
void getNextLine(const char* buf, int& index, int max, char* retBuf, int retBufSize) {
  if (retBufSize > 0) retBuf[0] = '\0';
  int start = index;
  while (start < max && IsBlank(buf[start])) ++start;
  const int newline = FindNewline(buf, start, max);
  const int end = TrimWhitespace(buf, start, newline);
  int n = end - start;
  if (retBufSize > 0) {
    // A long line is cut to fit, yet index still moves past the whole line.
    if (n > retBufSize - 1) n = retBufSize - 1;
    std::memcpy(retBuf, buf + start, size_t(n));
    retBuf[n] = '\0';
  }
  index = newline < max ? newline + 1 : max;
}

// The line is consumed whether or not it matches.
bool nextLineEquals(const char* buf, int& index, int max, const char* text) {
  char line[256];
  getNextLine(buf, index, max, line, sizeof line);
  return TokenEquals(line, text);
}

bool nextTokenEquals(const char* buf, int& index, int max, const char* text) {
  char token[256];
  getNextToken(buf, index, max, token, sizeof token);
  return TokenEquals(token, text);
}

// A token that matches or differs is consumed; a missing one, or one of 256 characters or more,
// leaves index in place and is logged as empty.
bool expectNextToken(const char* buf, int& index, int max, const char* text) {
  char token[256];
  getNextToken(buf, index, max, token, sizeof token);
  if (TokenEquals(token, text)) return true;
  KyrCore::zprintf("expecting: %s , found: %s\n", text, token);
  return false;
}

bool expectNextLine(const char* buf, int& index, int max, const char* text) {
  char line[256];
  getNextLine(buf, index, max, line, sizeof line);
  if (TokenEquals(line, text)) return true;
  KyrCore::zprintf("expecting: %s , found: %s\n", text, line);
  return false;
}

// Ignores case, and a null on either side is never equal.
bool TokenEquals(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

void SetFilenameFromPath(char* path, int size) {
  if (!path || size <= 0) return;
  const int len = static_cast<int>(strnlen(path, size_t(size)));
  int start = 0;
  for (int i = 0; i < len; ++i)
    if (path[i] == '\\') start = i + 1;
  // Drops the last four characters whatever they are, as a dot and three-letter extension.
  // "DATA\LAKE.TXT" has length 13 and start 5, so 4 characters remain: "LAKE".
  const int keep = len - start - 4;
  if (keep <= 0) {
    path[0] = '\0';
    return;
  }
  // Source and target overlap in the same buffer, which memcpy does not allow.
  std::memmove(path, path + start, size_t(keep));
  path[keep] = '\0';
}

// Searches forward from index and moves it only on success. In "speed 10 mass 5" the key "mass"
// gives "5" and index 15. Values are compared like keys, so a value equal to the key also matches.
int GetKeyValue(const char* token, const char* buf, int& index, int max, char* retBuf, int retBufSize) {
  if (retBufSize > 0) retBuf[0] = '\0';
  char word[256];
  int at = index;
  while (SkipWhitespace(buf, at, max) < max) {
    if (!getNextToken(buf, at, max, word, sizeof word)) {
      // getNextToken left `at` in place, so without this step the loop would never end.
      at = FindWhitespace(buf, SkipWhitespace(buf, at, max), max);  // too long to be the key
      continue;
    }
    if (TokenEquals(word, token)) {
      // A missing or too long value ends the search; later occurrences of the key are not tried.
      if (!getNextToken(buf, at, max, retBuf, retBufSize)) return 0;
      index = at;
      return 1;
    }
  }
  return 0;
}
