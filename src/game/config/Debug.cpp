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

}  // namespace

void debugBigNotice(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
  zprintf("\n");
  zprintf("%s", markerLine);
  zprintf("    # %s\n", buf);
  zprintf("%s", markerLine);
  zprintf("\n");
}

void debugBigWarning(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
  zprintf("\n");
  zprintf("%s", markerLine);
  zprintf("    # Warning: %s\n", buf);
  zprintf("%s", markerLine);
  zprintf("\n");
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

void debugError(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
}

void debugWarning(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
}

void debugInfo(const char* format, ...) {
  char buf[kMessageSize];
  va_list ap;
  va_start(ap, format);
  Format(buf, format, ap);
  va_end(ap);
}
