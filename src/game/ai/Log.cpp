/*
 * Writes AI text to an installed output and drops it when there is none, testing for the output
 * before any formatting work.
 */
#include "game/ai/Log.h"

#include <cstdarg>
#include <cstdio>

namespace ZAI {

Log Log::none;
Pause pause;

namespace {

char g_lineBuffer[Log::kLineBufferSize];

// Formats into the shared line buffer; vsnprintf cuts at 999 characters.
const char* Format(const char* format, va_list args) {
  std::vsnprintf(g_lineBuffer, sizeof g_lineBuffer, format, args);
  // The returned text lasts only until the next Format call, so it is written out at once.
  return g_lineBuffer;
}

}  // namespace

void Log::operator()(const char* format, ...) {
  if (!logOut) return;
  indent();
  va_list args;
  va_start(args, format);
  logOut->write(Format(format, args));
  va_end(args);
  // Written as its own piece, so a line cut short in the buffer still ends properly.
  logOut->write("\n");
}

void Log::pr(const char* format, ...) {
  if (!logOut) return;
  va_list args;
  va_start(args, format);
  logOut->write(Format(format, args));
  va_end(args);
}

void Log::newline(int n) {
  if (!logOut) return;
  for (int i = 0; i < n; ++i) logOut->write("\n");
}

void Log::indent() {
  if (!logOut) return;
  for (int i = 0; i < currentIndent; ++i) logOut->write(" ");
}

}  // namespace ZAI
