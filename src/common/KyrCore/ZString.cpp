#include "common/KyrCore/ZString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace KyrCore {

size_t zstring::length() const { return std::strlen(buffer); }

void zstring::Assign(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > kCapacity - 1) n = kCapacity - 1;
  std::memmove(buffer, text, n);
  buffer[n] = '\0';
}

zstring& zstring::operator+=(const char* text) {
  if (!text) return *this;
  size_t have = length();
  size_t room = kCapacity - 1 - have;
  size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memmove(buffer + have, text, n);
  buffer[have + n] = '\0';
  return *this;
}

zstring zstring::Format(const char* format, ...) {
  zstring r;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(r.buffer, kCapacity, format, ap);
  va_end(ap);
  return r;
}

}  // namespace KyrCore
