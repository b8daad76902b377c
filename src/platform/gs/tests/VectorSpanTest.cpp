// The vectorised spans against the per-pixel reference: random drawing states
// and primitives drawn both ways must leave identical local memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "GsTestUtil.h"
#include "platform/gs/GsRaster.h"

using namespace GsTest;

namespace {

struct ReferenceSpans {
  explicit ReferenceSpans(bool on) { GsUseReferenceSpans(on); }
  ~ReferenceSpans() { GsUseReferenceSpans(false); }
};

// Register writes that set up one random state and draw a few primitives.
std::vector<std::pair<uint32_t, uint64_t>> RandomScene(std::mt19937& rng) {
  auto r = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto coin = [&](uint32_t percent) { return r(100) < percent; };
  std::vector<std::pair<uint32_t, uint64_t>> w;
  static constexpr uint32_t kFrames[] = {PSMCT32, PSMCT24, PSMCT32, PSMCT24, PSMCT16};
  static constexpr uint32_t kDepths[] = {PSMZ32, PSMZ24, PSMZ16, PSMZ16S};
  const uint32_t fbw = 1 + r(2);
  w.push_back({R::FRAME_1, FrameV(0, fbw, kFrames[r(5)], coin(20) ? static_cast<uint32_t>(rng()) : 0)});
  // Depth on its own pages, or (rarely) sharing the frame's.
  w.push_back({R::ZBUF_1, ZbufV(coin(5) ? 0 : 8, kDepths[r(4)], coin(20))});
  w.push_back({R::TEST_1, TestV(coin(30), r(8), r(256), r(4), coin(20), coin(50), coin(85), r(4))});
  w.push_back({R::ALPHA_1, AlphaV(r(4), r(4), r(4), r(4), r(256))});
  if (coin(50)) w.push_back({R::ALPHA_1, AlphaV(0, 1, 0, 1)});
  w.push_back({R::PABE, coin(20)});
  w.push_back({R::FBA_1, coin(20)});
  w.push_back({R::COLCLAMP, !coin(20)});
  w.push_back({R::DTHE, coin(20)});
  w.push_back({R::SCANMSK, coin(15) ? 2 + r(2) : 0});
  w.push_back({R::FOGCOL, rng() & 0xFFFFFF});
  const uint32_t sx0 = r(20), sy0 = r(20);
  w.push_back({R::SCISSOR_1, sx0 | (uint64_t{sx0 + 20 + r(64 * fbw - sx0 - 20)} << 16) | (uint64_t{sy0} << 32) |
                                 (uint64_t{sy0 + 20 + r(44 - sy0)} << 48)});
  // A 32 x 16 (or 16 x 32) CT32 texture at block 1024 in random data.
  const bool wide = coin(50);
  w.push_back({R::TEX0_1, Tex0V(1024, 1, PSMCT32, wide ? 5 : 4, wide ? 4 : 5, coin(70), r(4))});
  // Up to two further levels (inside the random texture area), fixed or
  // chosen per pixel.
  w.push_back({R::MIPTBP1_1, 1040 | (uint64_t{1} << 14) | (uint64_t{1056} << 20) | (uint64_t{1} << 34)});
  w.push_back({R::TEX1_1, (coin(40) ? 1 : 0) | (uint64_t{coin(30) ? r(3) : 0} << 2) | (uint64_t{r(2)} << 5) |
                              (uint64_t{r(6)} << 6) | (uint64_t{r(4096)} << 32)});
  w.push_back({R::CLAMP_1, r(4) | (r(4) << 2) | (uint64_t{r(40)} << 4) | (uint64_t{r(40)} << 14) |
                               (uint64_t{r(40)} << 24) | (uint64_t{r(40)} << 34)});
  // Often the engine's usual state: no alpha or destination alpha test, no
  // fog, PABE or FBA, colours clamped, the usual transparency, repeating
  // textures.
  const bool usual = coin(35);
  if (usual) {
    w.push_back({R::TEST_1, TestV(false, 1, 0, 0, false, false, coin(85), r(4))});
    w.push_back({R::ALPHA_1, AlphaV(0, 1, 0, 1)});
    w.push_back({R::PABE, 0});
    w.push_back({R::FBA_1, 0});
    w.push_back({R::COLCLAMP, 1});
    w.push_back({R::CLAMP_1, 0});
    // Half of them with the engine's depth and texture function too: 16-bit
    // depth tested GEQUAL and written, modulated texels with their alpha.
    if (coin(50)) {
      w.push_back({R::ZBUF_1, ZbufV(8, coin(50) ? PSMZ16S : PSMZ16, false)});
      w.push_back({R::TEST_1, TestV(false, 1, 0, 0, false, false, true, 2)});
      w.push_back({R::TEX0_1, Tex0V(1024, 1, PSMCT32, wide ? 5 : 4, wide ? 4 : 5, true, 0)});
    }
  }
  const uint32_t type = coin(40) ? 6 : 3 + r(3);
  w.push_back({R::PRIM, PrimV(type, coin(60), coin(70), !usual && coin(20), coin(60), coin(40))});
  const int verts = type == 6 ? 2 * (1 + r(3)) : 3 + r(4);
  const uint32_t zBase = rng();
  for (int i = 0; i < verts; ++i) {
    const float q = coin(10) ? -0.5f + 0.01f * r(100) : 0.25f + 0.02f * r(100);
    const float s = (0.05f * r(60) - 1.0f) * q, t = (0.05f * r(60) - 1.0f) * q;
    w.push_back({R::ST, StV(s, t)});
    w.push_back({R::RGBAQ, RgbaV(r(256), r(256), r(256), r(256), q)});
    w.push_back({R::UV, UvV(r(1200) * 0.05 - 10, r(1200) * 0.05 - 10)});
    w.push_back({R::FOG, uint64_t{r(256)} << 56});
    // Depth near a common base so that tests pass and fail, sometimes clamped.
    const uint32_t z = coin(10) ? static_cast<uint32_t>(rng()) : zBase % 0x30000 + r(0x800);
    w.push_back({R::XYZ2, XyzV16(static_cast<int>(r(80 * 16 * fbw)) - 100, static_cast<int>(r(80 * 16)) - 100, z)});
  }
  return w;
}

struct Threads {
  Threads(int n, int64_t minPixels) { GsSetThreads(n, minPixels); }
  ~Threads() { GsSetThreads(0); }
};

struct Wide {
  explicit Wide(bool on) { GsUseWideSpans(on); }
  ~Wide() { GsUseWideSpans(true); }
};

// One thread, and three threads sharing every primitive's rows; the
// four-wide spans and the eight-wide ones (where the CPU has them).
class GsVectorSpans : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(GsVectorSpans, RandomStatesMatchThePerPixelReferenceBitForBit) {
  const auto [threads, wide] = GetParam();
  Wide width(wide);
  if (wide && !GsWideSpans()) GTEST_SKIP() << "no AVX2 on this CPU";
  std::mt19937 rng(20240611 + threads);
  std::vector<uint32_t> tex(64 * 64), fill(64 * 64 * 2);
  for (int scene = 0; scene < 400; ++scene) {
    Gs ref, fast;
    for (Gs* gs : {&ref, &fast}) SetupGs(*gs);
    for (auto& t : tex) t = rng();
    for (auto& f : fill) f = rng();
    for (Gs* gs : {&ref, &fast}) {
      Upload(*gs, 1024, 1, PSMCT32, 0, 0, 64, 64, tex.data(), tex.size() * 4);
      Upload(*gs, 0, 2, PSMCT32, 0, 0, 128, 32, fill.data(), fill.size() * 4);
      Upload(*gs, 64, 2, PSMCT32, 0, 0, 128, 32, fill.data(), fill.size() * 4);
      Upload(*gs, 256, 2, PSMCT32, 0, 0, 128, 32, fill.data(), fill.size() * 4);  // depth
      Upload(*gs, 320, 2, PSMCT32, 0, 0, 128, 32, fill.data() + 4096, 4096 * 4);
    }
    const auto writes = RandomScene(rng);
    {
      ReferenceSpans on(true);
      Threads one(1, 0);
      for (const auto& [reg, v] : writes) ref.WriteRegister(reg, v);
    }
    {
      Threads split(threads, 0);
      for (const auto& [reg, v] : writes) fast.WriteRegister(reg, v);
    }
    ASSERT_EQ(ref.GetStats().pixels, fast.GetStats().pixels) << "scene " << scene;
    ASSERT_EQ(0, std::memcmp(ref.Memory().Words(), fast.Memory().Words(), GsMemory::kBytes)) << "scene " << scene;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndWidths, GsVectorSpans,
                         ::testing::Combine(::testing::Values(1, 3), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& p) {
                           return std::to_string(std::get<0>(p.param)) + (std::get<1>(p.param) ? "Wide" : "Narrow");
                         });

// Triangles whose edges cross a scissor near x = 2000 from vertices at the
// window's far ends, so that the edge arithmetic of their rows leaves 32
// bits: on one thread the edges are stepped from row to row, on three each
// row's ends are divided out; both must cover the same pixels with the same
// colours.
TEST(GsVectorSpans, FarReachingTrianglesStepTheirEdgesLikeTheDivision) {
  // Each crosses rows 0-63 between x = 2003 and 2016 with one edge.
  const double tris[][3][2] = {
      {{2356, -1700}, {-1700, 30}, {1544, 2360}},           // the edge on the right, the long one
      {{2356, -1700}, {2367, 30}, {1544, 2360}},            // on the left
      {{2356.3, -1727}, {1544.6, 2360.9}, {2200.1, 2367}},  // a short edge, on the left
      {{2356.3, -1727}, {1544.6, 2360.9}, {-1000.4, 2367}},  // a short edge, on the right
  };
  for (const auto& t : tris) {
    Gs one, three;
    for (Gs* gs : {&one, &three}) {
      SetupGs(*gs);
      gs->WriteRegister(R::FRAME_1, FrameV(0, 32, PSMCT32));
      gs->WriteRegister(R::SCISSOR_1, 1980 | (uint64_t{2047} << 16) | (uint64_t{0} << 32) | (uint64_t{63} << 48));
    }
    std::vector<std::pair<uint32_t, uint64_t>> w = {{R::PRIM, PrimV(3, true)}};
    for (int i = 0; i < 3; ++i) {
      w.push_back({R::RGBAQ, RgbaV(40 + 100 * i, 200 - 90 * i, 30 * i, 128)});
      w.push_back({R::XYZ2, XyzV(t[i][0], t[i][1])});
    }
    ReferenceSpans on(true);
    {
      Threads single(1, 0);
      for (const auto& [reg, v] : w) one.WriteRegister(reg, v);
    }
    {
      Threads split(3, 0);
      for (const auto& [reg, v] : w) three.WriteRegister(reg, v);
    }
    const std::string name = "triangle from (" + std::to_string(t[0][0]) + ", " + std::to_string(t[0][1]) + ")";
    ASSERT_GT(one.GetStats().pixels, 64u * 4) << name;
    ASSERT_LT(one.GetStats().pixels, 64u * 60) << name;
    EXPECT_EQ(one.GetStats().pixels, three.GetStats().pixels) << name;
    EXPECT_EQ(0, std::memcmp(one.Memory().Words(), three.Memory().Words(), GsMemory::kBytes)) << name;
  }
}

// With the level of detail chosen per pixel (LCM = 0, three levels), a
// triangle whose pixels all take one filter and level is drawn by the
// vectorised spans; one whose pixels may differ stays on the reference.
// Either way the result is the per-pixel reference's.
TEST(GsVectorSpans, TrianglesOfOneLevelTakeTheVectorisedSpans) {
  struct Case {
    float q0, q1, q2;
    int k16;  // K in sixteenths
    uint32_t mmin;
    bool fast;
  } cases[] = {
      {1.0f, 1.0f, 1.0f, 16, 4, true},     // LOD 1: level 1, bilinear
      {0.9f, 1.1f, 1.0f, 16, 2, true},     // LOD 0.86 - 1.15: level 1
      {0.5f, 2.0f, 1.0f, 16, 4, false},    // LOD 0 - 2: levels 0 to 2
      {0.9f, 1.1f, 1.0f, 8, 4, false},     // LOD 0.36 - 0.65: levels 0 and 1
      {1.0f, 1.2f, 0.8f, -32, 4, true},    // LOD below 0: magnified
      {0.9f, 1.1f, 1.0f, 16, 5, false},    // between levels 1 and 2: blended
      {-0.9f, -1.1f, -1.0f, 48, 5, true},  // LOD 3: the last level
      {0.5f, -0.5f, 1.0f, -32, 4, false},  // q crosses 0
  };
  std::mt19937 rng(5);
  std::vector<uint32_t> tex(64 * 64);
  for (auto& t : tex) t = rng();
  for (const Case& c : cases) {
    Gs ref, fast;
    for (Gs* gs : {&ref, &fast}) {
      SetupGs(*gs);
      Upload(*gs, 1024, 1, PSMCT32, 0, 0, 64, 64, tex.data(), tex.size() * 4);
    }
    std::vector<std::pair<uint32_t, uint64_t>> w = {
        {R::TEX0_1, Tex0V(1024, 1, PSMCT32, 5, 5, true, 1)},
        {R::MIPTBP1_1, 1040 | (uint64_t{1} << 14) | (uint64_t{1056} << 20) | (uint64_t{1} << 34)},
        {R::TEX1_1, (uint64_t{2} << 2) | (uint64_t{1} << 5) | (uint64_t{c.mmin} << 6) |
                        (uint64_t{static_cast<uint32_t>(c.k16) & 0xFFF} << 32)},
        {R::PRIM, PrimV(3, false, true)},
    };
    const float qs[3] = {c.q0, c.q1, c.q2};
    const double xy[3][2] = {{2, 3}, {60, 10}, {20, 58}};
    for (int i = 0; i < 3; ++i) {
      const float st = static_cast<float>(xy[i][0] / 40);
      w.push_back({R::ST, StV(st * qs[i], (st + 0.3f) * qs[i])});
      w.push_back({R::RGBAQ, RgbaV(128, 128, 128, 128, qs[i])});
      w.push_back({R::XYZ2, XyzV(xy[i][0], xy[i][1])});
    }
    {
      ReferenceSpans on(true);
      for (const auto& [reg, v] : w) ref.WriteRegister(reg, v);
    }
    for (const auto& [reg, v] : w) fast.WriteRegister(reg, v);
    const std::string name = "q " + std::to_string(c.q0) + ", K/16 " + std::to_string(c.k16) + ", MMIN " +
                             std::to_string(c.mmin);
    ASSERT_GT(fast.GetStats().pixels, 1000u) << name;
    EXPECT_EQ(fast.GetStats().fastPixels, c.fast ? fast.GetStats().pixels : 0) << name;
    EXPECT_EQ(0, std::memcmp(ref.Memory().Words(), fast.Memory().Words(), GsMemory::kBytes)) << name;
  }
}

}  // namespace
