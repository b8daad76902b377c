// A booted render context with a data writer in console memory, for the
// immediate-mode context and font tests, and readers of the display list
// under construction.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/ZGC.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"

namespace ImmTest {

using namespace KyrEngine;

// Metrics of a small test font: 'a' 8 wide, 'b' 9, everything else 10;
// cells 20 high, 4 below the baseline, blanks 5.
class TestMetrics : public ZFontMetrics {
 public:
  unsigned CellHeight() const override { return 20; }
  unsigned NumChars() const override { return 3; }
  unsigned FirstChar() const override { return 'a'; }
  unsigned SpaceWidth() const override { return 5; }
  unsigned Descent() const override { return 4; }
  const char* TextureName() const override { return "test"; }
  const char* KtiFileName() const override { return "test.kti"; }
  const FontMetricsRect* GetMetrics(unsigned c) const override {
    static const FontMetricsRect r[3] = {{8.0f, 8, 8, 152, 344}, {9.0f, 152, 8, 312, 344}, {10.0f, 312, 8, 488, 344}};
    return &r[c == 'a' ? 0 : c == 'b' ? 1 : 2];
  }
};

// One element of the display list under construction.
struct Entry {
  uint32_t type;  // KmiPacketType
  uint32_t qwc;
  uint8_t* packet;
};

class Booted : public ::testing::Test {
 protected:
  static constexpr uint32_t kPoolSize = 0x2D000;

  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    Host::Intc::Reset();
    Host::Console::ConnectDevices();
    uint8_t* mem = Host::Mem::MainMemory() + 0x400000;
    rc = new (mem) RenderContext();
    uint8_t* pool = mem + ((sizeof(RenderContext) + 63) & ~size_t{63});
    rc->SetDisplayListPool(pool, kPoolSize);
    data = new (pool + kPoolSize + 64) VifDmaConstructor();
    data->SetDMA(pool + kPoolSize + 1024, 0x40000);
    objects = pool + kPoolSize + 1024 + 0x40000;
    rc->InitEngine(RenderContext::c640x224, true, true, false, false);
    rc->SkipFirstFrame();
    rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, RGBA8{0, 0, 0, 0});
    listStart = rc->GetConstructionVDC()->dmaTop;
  }
  void TearDown() override {
    rc->ShutdownEngine();
    Host::Clock::SetMode(Host::Clock::Mode::Real);
  }

  // An object in console memory (the display list refers to its parts).
  template <class T, class... A>
  T* Make(A&&... args) {
    objects = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(objects) + 15) & ~uintptr_t{15});
    T* t = new (objects) T(std::forward<A>(args)...);
    objects += sizeof(T);
    return t;
  }

  // The elements added to the list since SetUp (or the last Mark).
  std::vector<Entry> Added() const {
    std::vector<Entry> out;
    for (uint8_t* p = listStart; p < rc->GetConstructionVDC()->dmaTop; p += sizeof(ZRefPacket)) {
      ZRefPacket ref;
      std::memcpy(&ref, p, sizeof ref);
      out.push_back({ref.op.IMMEDIATE, ref.dmaTag.QWC, static_cast<uint8_t*>(Host::Mem::FromAddr(ref.dmaTag.ADDR))});
    }
    return out;
  }
  std::vector<Entry> Added(uint32_t type) const {
    std::vector<Entry> out;
    for (const Entry& e : Added())
      if (e.type == type) out.push_back(e);
    return out;
  }
  void Mark() { listStart = rc->GetConstructionVDC()->dmaTop; }

  RenderContext* rc = nullptr;
  VifDmaConstructor* data = nullptr;
  uint8_t* objects = nullptr;
  uint8_t* listStart = nullptr;
};

}  // namespace ImmTest
