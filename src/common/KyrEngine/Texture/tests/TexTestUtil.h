// Shared fixture of the texture tests: a heap in console memory, a cleared
// host GS, and images to write as .kti files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/gs/Gs.h"
#include "platform/mem/Memory.h"

namespace TexTest {

using namespace KyrEngine;

// Distinct colours, deterministic: colour i of a set of n.
inline KtiTool::Rgba Colour(uint32_t i) {
  uint32_t h = i * 2654435761u + 12345u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return KtiTool::Rgba{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16),
                       static_cast<uint8_t>((h >> 24) | (i & 1 ? 0x80 : 0))};
}

// A w x h image using at most `colours` colours (0: every texel its own).
inline KtiTool::Image MakeImage(uint32_t w, uint32_t h, uint32_t colours, uint32_t seed = 0) {
  KtiTool::Image img;
  img.width = w;
  img.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t n = (x * 7 + y * 13 + (x * y) + seed) ^ (y << 3);
      img.texels.push_back(Colour(colours ? n % colours : n + seed * 65536));
    }
  return img;
}

class TextureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Gs::Instance().Memory().Clear();
    heap.SetHeap(Host::Mem::MainMemory() + 0x400000, 0x1000000);
    alloc.Init(&heap);
  }

  // Copies a file image into console memory (64-byte aligned).
  KtiHeader* Place(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size()), 6));
    std::memcpy(p, bytes.data(), bytes.size());
    return reinterpret_cast<KtiHeader*>(p);
  }
  KtiHeader* PlaceRelocated(const std::vector<uint8_t>& bytes) {
    KtiHeader* h = Place(bytes);
    EXPECT_TRUE(h->Relocate(static_cast<uint32_t>(bytes.size())));
    return h;
  }

  static uint32_t ReadGs(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
    return Host::Gs::Instance().Memory().ReadPixel(psm, bp, bw, x, y);
  }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
};

// Collects a logger's text.
class StringLog : public KyrCore::ZLog {
 public:
  void WriteBuffer(const char* text) override { text_ += text; }
  std::string text_;
};

}  // namespace TexTest
