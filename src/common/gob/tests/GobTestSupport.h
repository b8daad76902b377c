// Helpers of the gob tests: archive images in console main memory.
#pragma once

#include "support/TestPaths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mem/Memory.h"

namespace GobTest {

// Copies an image into console main memory (a bump region that starts over
// when full) and returns its address there. 64-byte aligned, like a file
// read from disc.
inline uint8_t* InMain(const std::vector<uint8_t>& image, size_t extra = 0) {
  static size_t next = 0;
  constexpr size_t kRegion = 64u << 20;
  const size_t need = (image.size() + extra + 63) / 64 * 64;
  if (next + need > kRegion) next = 0;
  uint8_t* p = Host::Mem::MainMemory() + (16u << 20) + next;
  next += need;
  std::memset(p, 0, need);
  if (!image.empty()) std::memcpy(p, image.data(), image.size());
  return p;
}

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// The gobdump tool of this build.
inline std::string GobDumpTool() { return (TestPaths::BinaryDir() / "tools/gobdump/gobdump").string(); }

}  // namespace GobTest
