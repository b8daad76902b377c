// View records and databases for the view tests: attribute records built
// from the framework's own record types, written into an asset database
// that is made current in console memory.
#pragma once

#include <cstring>
#include <vector>

#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxViewTypes.h"
#include "dbwriter/AdbWriter.h"
#include "platform/mem/Memory.h"

namespace UxViewTest {

template <class T>
std::vector<uint8_t> Bytes(const T& rec) {
  std::vector<uint8_t> b(sizeof rec);
  std::memcpy(b.data(), &rec, sizeof rec);
  return b;
}

inline UxViewAttr Head(uint16_t type, uint16_t id, uint16_t w = 100, uint16_t h = 20) {
  UxViewAttr a{};
  a.type = type;
  a.id = id;
  a.width = w;
  a.height = h;
  a.enabled = a.visible = 1;
  return a;
}

inline UxViewAttr At(UxViewAttr a, int16_t x, int16_t y) {
  a.startX = a.targetX = x;
  a.startY = a.targetY = y;
  return a;
}

inline std::vector<uint8_t> Flat(uint16_t id, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  UxFlatViewAttr f{};
  f.view = Head(cViewFlat, id);
  f.r = r, f.g = g, f.b = b, f.translucent = a;
  return Bytes(f);
}

// Console memory for databases and pools (each test program is its own
// process, so the region is the test's).
inline uint8_t* Scratch(uint32_t offset) { return Host::Mem::MainMemory() + 0x900000 + offset; }

// Copies the database into console memory and makes it the current one.
inline UxAssetDef* UseDatabase(const std::vector<uint8_t>& bytes) {
  static UxAssetDef* table[4];
  uint8_t* p = Scratch(0);
  std::memcpy(p, bytes.data(), bytes.size());
  table[0] = reinterpret_cast<UxAssetDef*>(p);
  UxAssetMgr_Init(table);
  return table[0];
}

inline UxMemoryPool* MakePool(uint32_t size = 0x10000, uint16_t blocks = 64) {
  return UxMemoryMgr_CreatePool(Scratch(0x200000), blocks, size);
}

}  // namespace UxViewTest
