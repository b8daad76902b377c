// Test kit of the collision code: a heap in console main memory and loading
// writer-made region and terrain images there (checked, then relocated), as
// the world loader does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "platform/mem/Memory.h"

namespace CollisionTest {

// A stack heap over 16 MiB of main memory from 32 MiB up, emptied when
// constructed.
struct MainArena {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  MainArena() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x02000000u, 0x01000000);
    heap.SetName("collision test heap");
    alloc.Init(&heap);
  }
  // A copy of the bytes in the arena, 64-byte aligned.
  void* Copy(const std::vector<uint8_t>& bytes) {
    void* mem = alloc.zmallocAligned(uint32_t(bytes.size() + 4), 6);
    std::memcpy(mem, bytes.data(), bytes.size());
    return mem;
  }
};

// The regions of a region image, loaded in the arena; false with the
// loader's diagnostic in *why.
inline bool LoadRegions(MainArena& arena, const std::vector<uint8_t>& image, CollisionRegionList& out,
                        std::string* why = nullptr) {
  char diag[256] = {};
  const bool ok =
      CollisionRegionFile::Load(arena.Copy(image), image.size(), "test.crg", &arena.alloc, out, diag, sizeof diag);
  if (why) *why = diag;
  return ok;
}

// A terrain image checked and relocated in the arena; null when refused.
inline const AACollisionGridSet* LoadTerrain(MainArena& arena, const std::vector<uint8_t>& image,
                                             std::string* why = nullptr) {
  void* mem = arena.Copy(image);
  char diag[256] = {};
  if (!AACollisionGridSet::Validate(mem, image.size(), "test.cot", diag, sizeof diag)) {
    if (why) *why = diag;
    return nullptr;
  }
  auto* set = static_cast<AACollisionGridSet*>(mem);
  set->Inflate();
  return set;
}

}  // namespace CollisionTest
