// Helpers for comparing packet bytes with words written out in a test.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace KyrEngineTest {

using Bytes = std::vector<uint8_t>;

// Little-endian bytes of 32-bit words.
inline Bytes W(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

inline Bytes Read(const void* p, size_t n) {
  Bytes b(n);
  std::memcpy(b.data(), p, n);
  return b;
}

inline uint32_t F(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

inline uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The sixteen words of an identity matrix.
inline Bytes Identity() {
  const uint32_t one = 0x3F800000u;
  return W({one, 0, 0, 0, 0, one, 0, 0, 0, 0, one, 0, 0, 0, 0, one});
}

// Hex dump for failure messages.
inline std::string Hex(const Bytes& b) {
  std::string s;
  char buf[12];
  for (size_t i = 0; i + 3 < b.size(); i += 4) {
    uint32_t w = b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24;
    std::snprintf(buf, sizeof buf, "%08X ", w);
    s += buf;
  }
  for (size_t i = b.size() & ~size_t{3}; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  return s;
}

}  // namespace KyrEngineTest
