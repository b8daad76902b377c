#include "game/config/Debug.h"

#include <cstdarg>
#include <cstdio>

#include "common/KyrCore/ZLog.h"

using KyrCore::zprintf;

const char* markerLine = "    ###################################################################\n";

namespace {

constexpr int kMessageSize = 512;

// vsnprintf, not vsprintf: a message longer than the buffer is cut instead of
// running over it.
void Format(char (&buf)[kMessageSize], const char* format, va_list ap) { std::vsnprintf(buf, sizeof buf, format, ap); }

// The message between two marker lines, after the prefix.
void Banner(const char* prefix, const char* format, va_list ap) {
  char buf[kMessageSize];
  Format(buf, format, ap);
  zprintf("\n");
  zprintf("%s", markerLine);
  zprintf("    # %s%s\n", prefix, buf);
  zprintf("%s", markerLine);
  zprintf("\n");
}

}  // namespace

void debugBigNotice(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Banner("", format, ap);
  va_end(ap);
}

void debugBigWarning(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Banner("Warning: ", format, ap);
  va_end(ap);
}

void debugAppFlow(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
  zprintf("\n");
  zprintf("    --> %s", buf);
  zprintf("\n");
}

// These levels print nothing.
void debugError(const char*, ...) {}
void debugWarning(const char*, ...) {}
void debugInfo(const char*, ...) {}
