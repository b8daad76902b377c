// Swizzled sets for the tests: built with the set writer and placed in
// console memory, with the host devices connected so that channel 2 reaches
// the GS.
#pragma once

#include <cstring>
#include <vector>

#include "TexTestUtil.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "ktiwriter/SwzWriter.h"
#include "platform/console/devices/Devices.h"

namespace TexTest {

class SwzFixture : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    Host::Console::ConnectDevices();
    SwzHeader::writeBufferIdx = 0;
  }

  // Adds textures to a writer (and keeps them in kw for their texels).
  void Add(KtiTool::KtiWriter& kw, KtiTool::SwzWriter& sw, const char* name, KyrPixelFormat psm, uint32_t w,
           uint32_t h, unsigned maxMip, uint32_t seed) {
    KtiTool::TextureOptions o;
    o.maxMip = maxMip;
    const uint32_t colours = psm == cTexPSMT4 ? 16 : psm == cTexPSMT8 ? 256 : 0;
    std::string err;
    ASSERT_TRUE(kw.AddTexture(name, psm, MakeImage(w, h, colours, seed), o, &err)) << err;
    ASSERT_TRUE(sw.AddTexture(kw.Textures().back(), &err)) << err;
  }

  // A copy of a set image in console memory, 16-byte aligned.
  SwzHeader* PlaceSet(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size()), 4));
    std::memcpy(p, bytes.data(), bytes.size());
    return reinterpret_cast<SwzHeader*>(p);
  }

  static uint32_t TransferBlock(const SwzHeader* swz) {
    return static_cast<uint32_t>(swz->dmaSwizzledData->bitbltbuf >> 32) & 0x3FFF;
  }

  // Counts texels of every level of an encoded texture that differ from GS
  // memory at the entry's blocks (buffer b).
  int WrongTexels(const TextureManager::TextureEntry* e, const KtiTool::EncodedTexture& t, unsigned b = 0) {
    int bad = 0;
    for (size_t j = 0; j < t.levels.size(); ++j) {
      PS2TextureStats s;
      s.BuildStats(int(t.tw - j), int(t.th - j), t.psm);
      for (uint32_t y = 0; y < s.H; ++y)
        for (uint32_t x = 0; x < s.W; ++x)
          if (ReadGs(t.psm, e->dbp[b][j], e->dbw[j], x, y) != t.levels[j][y * s.W + x]) ++bad;
    }
    return bad;
  }
};

}  // namespace TexTest
