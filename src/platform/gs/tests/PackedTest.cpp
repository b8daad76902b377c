// The GS decoding the GIF's PACKED data straight into its state against the
// same data delivered register by register through the GsPort interface:
// random packets, split at random places, must leave the same registers,
// local memory and counters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "GsTestUtil.h"
#include "platform/gif/Gif.h"
#include "platform/gif/GsPort.h"

using namespace GsTest;

namespace {

// Hands every write on to a GS one register at a time (the interface's own
// PACKED decode).
class RegisterPort final : public GsPort {
 public:
  explicit RegisterPort(Gs& gs) : gs_(gs) {}
  void WriteRegister(uint32_t reg, uint64_t value) override { gs_.WriteRegister(reg, value); }
  void WriteImage(const void* data, size_t bytes) override { gs_.WriteImage(data, bytes); }

 private:
  Gs& gs_;
};

struct Packets {
  std::vector<uint32_t> words;
  void Tag(uint32_t nloop, bool eop, bool pre, uint32_t prim, const std::vector<unsigned>& descs) {
    uint64_t regs = 0;
    for (size_t i = 0; i < descs.size(); ++i) regs |= uint64_t{descs[i]} << (4 * i);
    const uint64_t lo = nloop | (uint64_t{eop} << 15) | (uint64_t{pre} << 46) | (uint64_t{prim} << 47) |
                        (uint64_t(descs.size() & 15) << 60);
    Q(static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(regs),
      static_cast<uint32_t>(regs >> 32));
  }
  void Q(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { words.insert(words.end(), {a, b, c, d}); }
  void D(uint64_t lo, uint64_t hi) {
    Q(static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(hi),
      static_cast<uint32_t>(hi >> 32));
  }
  size_t Qwords() const { return words.size() / 4; }
};

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// A few drawing states, each followed by primitives whose vertices come in
// PACKED loops (ST, RGBAQ, UV, FOG, XYZ in their PACKED forms, with and
// without ADC).
Packets RandomPackets(std::mt19937& rng) {
  auto r = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto coin = [&](uint32_t percent) { return r(100) < percent; };
  Packets p;
  for (int part = 0; part < 6; ++part) {
    // State through A+D (and TEX0_1, CLAMP_1 through their own descriptors).
    std::vector<std::pair<uint32_t, uint64_t>> ad = {
        {R::ZBUF_1, ZbufV(8, coin(50) ? PSMZ16S : PSMZ32, coin(20))},
        {R::TEST_1, TestV(coin(20), r(8), r(256), r(4), false, false, true, r(4))},
        {R::ALPHA_1, AlphaV(r(3), r(3), r(3), r(3), r(256))},
        {R::TEX1_1, uint64_t{r(2)} << 5},
        {R::PRMODECONT, coin(80) ? 1u : 0u},
        {R::PRMODE, r(1024) << 3},
        {R::COLCLAMP, 1},
        {0x7F, rng()},  // NOP address: writes nothing
    };
    p.Tag(1, false, false, 0, std::vector<unsigned>(ad.size() + 2, 0xE));
    for (const auto& [reg, v] : ad) p.D(v, reg);
    p.D(Tex0V(1024, 1, PSMCT32, 5, 5, coin(70), r(4)), 0x06);
    p.D(r(4) | (r(4) << 2), 0x08);
    for (int prims = 0; prims < 3; ++prims) {
      const uint32_t type = coin(30) ? 6 : 3 + r(3);
      const uint32_t prim = PrimV(type, coin(60), coin(70), coin(20), coin(60), coin(40));
      const bool pre = coin(50);
      std::vector<unsigned> descs = {0x2, 0x1, 0x3, 0xA, coin(50) ? 0x4u : 0x5u};
      if (!pre) {
        p.Tag(1, false, false, 0, {0x0});
        p.Q(prim, rng(), rng(), rng());
      }
      if (coin(20)) descs.insert(descs.begin() + 2, 0xF);  // a NOP descriptor in the loop
      const uint32_t loops = 2 + r(6);
      p.Tag(loops, part == 5 && prims == 2, pre, prim, descs);
      for (uint32_t i = 0; i < loops; ++i) {
        const float q = 0.25f + 0.02f * r(100);
        for (unsigned d : descs) {
          switch (d) {
            case 0x2: p.Q(Bits((0.05f * r(60) - 1.0f) * q), Bits((0.05f * r(60) - 1.0f) * q), Bits(q), rng()); break;
            case 0x1: p.Q(rng(), rng(), rng(), rng()); break;
            case 0x3: p.Q(rng() & 0x7FFF, rng() & 0x7FFF, rng(), rng()); break;
            case 0xA: p.Q(rng(), rng(), rng(), rng()); break;
            case 0xF: p.Q(rng(), rng(), rng(), rng()); break;
            default: {
              // A vertex in the 64 x 64 frame (a little beyond), ADC now and then.
              const uint32_t x = kOff * 16 + r(80 * 16) - 100, y = kOff * 16 + r(80 * 16) - 100;
              const uint32_t adc = coin(15) ? 0x8000u : 0u;
              p.Q(x | (rng() & 0xFFFF0000u), y, rng() & 0x0FFFFF0u, adc | (rng() & 0xFF0u));
              break;
            }
          }
        }
      }
    }
  }
  return p;
}

TEST(GsPacked, DirectDecodeMatchesTheRegisterWritesThroughThePort) {
  std::mt19937 rng(20261218);
  std::vector<uint32_t> tex(64 * 64), fill(64 * 64 * 2);
  uint64_t drawn = 0;
  for (int scene = 0; scene < 60; ++scene) {
    Gs direct, ref;
    for (auto& t : tex) t = rng();
    for (auto& f : fill) f = rng();
    for (Gs* gs : {&direct, &ref}) {
      SetupGs(*gs);
      Upload(*gs, 1024, 1, PSMCT32, 0, 0, 64, 64, tex.data(), tex.size() * 4);
      Upload(*gs, 0, 2, PSMCT32, 0, 0, 128, 32, fill.data(), fill.size() * 4);
      Upload(*gs, 256, 2, PSMCT32, 0, 0, 128, 32, fill.data(), fill.size() * 4);  // depth
    }
    const Packets p = RandomPackets(rng);
    // The same random pieces for both: loops carried from send to send.
    std::vector<size_t> pieces;
    for (size_t at = 0; at < p.Qwords();) {
      const size_t n = std::min<size_t>(1 + rng() % 40, p.Qwords() - at);
      pieces.push_back(n);
      at += n;
    }
    RegisterPort port(ref);
    for (GsPort* sink : {static_cast<GsPort*>(&direct), static_cast<GsPort*>(&port)}) {
      Host::Gif::Reset();
      Host::Gif::SetGs(sink);
      size_t at = 0;
      for (size_t n : pieces) {
        Host::Gif::Send(Host::Gif::kPath2, p.words.data() + 4 * at, n);
        at += n;
      }
      EXPECT_FALSE(Host::Gif::PacketOpen(Host::Gif::kPath2)) << "scene " << scene;
    }
    Host::Gif::SetGs(nullptr);
    for (uint32_t reg = 0; reg < R::kCount; ++reg) {
      ASSERT_EQ(direct.Register(reg), ref.Register(reg)) << "scene " << scene << " register " << reg;
    }
    ASSERT_EQ(direct.GetStats().primitives, ref.GetStats().primitives) << "scene " << scene;
    ASSERT_EQ(direct.GetStats().pixels, ref.GetStats().pixels) << "scene " << scene;
    ASSERT_EQ(0, std::memcmp(direct.Memory().Words(), ref.Memory().Words(), GsMemory::kBytes)) << "scene " << scene;
    drawn += direct.GetStats().pixels;
  }
  Host::Gif::Reset();
  EXPECT_GT(drawn, 10000u);  // the scenes drew, so the comparison says something
}

}  // namespace
