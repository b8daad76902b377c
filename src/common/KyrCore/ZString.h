// Debug text of fixed size: at most 255 characters, always terminated.
#pragma once

#include <cstddef>

namespace KyrCore {

class zstring {
 public:
  static constexpr size_t kCapacity = 256;

  zstring() { buffer[0] = '\0'; }
  zstring(const char* text) { Assign(text); }  // NOLINT: implicit like a string
  zstring(const zstring& other) = default;
  zstring& operator=(const zstring& other) = default;
  zstring& operator=(const char* text) { Assign(text); return *this; }

  size_t length() const;
  const char* c_str() const { return buffer; }

  zstring operator+(const char* text) const { zstring r(*this); r += text; return r; }
  zstring operator+(const zstring& other) const { return *this + other.buffer; }
  zstring& operator+=(const char* text);
  zstring& operator+=(const zstring& other) { return *this += other.buffer; }

  // Formats into 256 bytes; longer results are cut.
  static zstring Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

 private:
  void Assign(const char* text);
  char buffer[kCapacity];
};

}  // namespace KyrCore
