/*
 * Formats device messages, prints them to standard error, and keeps a count and the latest text
 * for callers to query until cleared.
 */
#include "platform/diag/Diag.h"

#include <cstdarg>
#include <cstdio>

namespace Host::Diag {
namespace {
uint32_t g_count = 0;
std::string g_last;
}  // namespace

void Report(const char* device, const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 511 characters is cut.
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  g_last = std::string(device) + ": " + text;
  ++g_count;
  std::fprintf(stderr, "%s\n", g_last.c_str());
}

uint32_t Count() { return g_count; }
const std::string& Last() { return g_last; }
void Clear() { g_count = 0; g_last.clear(); }

}  // namespace Host::Diag
