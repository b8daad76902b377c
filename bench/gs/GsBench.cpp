// Fill rate and triangle set-up of the host GS at 640 x 448.
//
// Fill-rate cases draw full-screen work (Mpixels/s in the "pixels" rate):
// flat and Gouraud triangles, bilinear textured and blended triangles (the
// engine's model state: CT24 frame, Z16S depth test GEQUAL), and sprites.
// The set-up case draws many small triangles (triangles/s), its GIF form the
// same triangles sent as PACKED GIF data, as the engine sends them. The cases run
// on the GS's thread count: one, or KYR_GS_THREADS (e.g. KYR_GS_THREADS=4
// gs_bench); the cases named ...Threads/N share each primitive's rows among N
// threads whatever it says. Fill cases report wall time. MemoryCopyScreen
// copies a 640 x 448 32-bit screen with memcpy: the speed of plain memory
// traffic on the same bytes, for reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsRaster.h"
#include "platform/gs/GsRegs.h"

using namespace Host;
namespace R = Host::GsReg;

namespace {

uint64_t Xyz(double x, double y, uint32_t z) {
  return static_cast<uint32_t>((x + 1728) * 16) | (static_cast<uint64_t>((y + 1824) * 16) << 16) |
         (static_cast<uint64_t>(z) << 32);
}
uint64_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f) {
  uint32_t qb;
  std::memcpy(&qb, &q, 4);
  return r | (g << 8) | (b << 16) | (uint64_t{a} << 24) | (uint64_t{qb} << 32);
}
uint64_t St(float s, float t) {
  uint32_t a, b;
  std::memcpy(&a, &s, 4);
  std::memcpy(&b, &t, 4);
  return a | (uint64_t{b} << 32);
}

// The engine's draw environment: CT24 frame at page 0, Z16S at page 280.
void Env(Gs& gs) {
  gs.WriteRegister(R::FRAME_1, 0 | (10 << 16) | (uint64_t{PSMCT24} << 24));
  gs.WriteRegister(R::ZBUF_1, 280 | (uint64_t{PSMZ16S & 15} << 24));
  gs.WriteRegister(R::XYOFFSET_1, (uint64_t{1728 * 16}) | (uint64_t{1824 * 16} << 32));
  gs.WriteRegister(R::SCISSOR_1, 0 | (uint64_t{639} << 16) | (uint64_t{0} << 32) | (uint64_t{447} << 48));
  gs.WriteRegister(R::PRMODECONT, 1);
  gs.WriteRegister(R::COLCLAMP, 1);
  gs.WriteRegister(R::TEST_1, (1 << 16) | (2 << 17));  // depth GEQUAL
  gs.WriteRegister(R::ALPHA_1, 0 | (1 << 2) | (0 << 4) | (1 << 6));
  // A 256 x 256 CT32 texture at block 11200.
  std::vector<uint32_t> tex(256 * 256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) tex[y * 256 + x] = 0x60000000u | ((x * 0x010101u) ^ (y << 8));
  gs.WriteRegister(R::BITBLTBUF, (uint64_t{11200} << 32) | (uint64_t{4} << 48));
  gs.WriteRegister(R::TRXPOS, 0);
  gs.WriteRegister(R::TRXREG, 256 | (uint64_t{256} << 32));
  gs.WriteRegister(R::TRXDIR, 0);
  gs.WriteImage(tex.data(), tex.size() * 4);
  gs.WriteRegister(R::TEX0_1, 11200 | (4 << 14) | (uint64_t{PSMCT32} << 20) | (uint64_t{8} << 26) |
                                  (uint64_t{8} << 30) | (uint64_t{1} << 34));
  gs.WriteRegister(R::TEX1_1, (1 << 5) | (4 << 6) | (uint64_t{0xF74} << 32));  // the engine's TEX1
  gs.WriteRegister(R::CLAMP_1, 0);
}

enum Kind { kFlat, kGouraud, kTexBlend, kSprite, kTexSprite };

// threads: 0 for the GS's own count (KYR_GS_THREADS or one). narrow: the
// four-wide spans even where the eight-wide ones could run.
void Fill(benchmark::State& state, Kind kind, int threads = 0, bool narrow = false) {
  GsSetThreads(threads);
  GsUseWideSpans(!narrow);
  Gs gs;
  Env(gs);
  const uint64_t prim = kind == kSprite || kind == kTexSprite ? 6 : 4;
  const bool iip = kind != kFlat;
  const bool tex = kind == kTexBlend || kind == kTexSprite;
  const uint64_t primValue = prim | (iip << 3) | (tex << 4) | (uint64_t{tex} << 6) | (uint64_t{kind == kTexSprite} << 8);
  gs.WriteRegister(R::PRIM, primValue);
  uint32_t z = 1;
  const uint64_t pixelsBefore = gs.GetStats().pixels;
  for (auto _ : state) {
    ++z;
    gs.WriteRegister(R::PRIM, primValue);  // a new strip: one screen per iteration
    if (prim == 6) {
      gs.WriteRegister(R::RGBAQ, Rgba(128, 100, 90, 100));
      gs.WriteRegister(R::UV, 0);
      gs.WriteRegister(R::XYZ2, Xyz(0, 0, z));
      gs.WriteRegister(R::UV, (320 * 16) | (uint64_t{224 * 16} << 16));
      gs.WriteRegister(R::XYZ2, Xyz(640, 448, z));
    } else {
      const double pts[4][2] = {{0, 0}, {640, 0}, {0, 448}, {640, 448}};
      for (int i = 0; i < 4; ++i) {
        gs.WriteRegister(R::ST, St(static_cast<float>(pts[i][0] / 256), static_cast<float>(pts[i][1] / 256)));
        gs.WriteRegister(R::RGBAQ, Rgba(60 + i * 40, 200 - i * 30, 90, 100));
        gs.WriteRegister(R::XYZ2, Xyz(pts[i][0], pts[i][1], z));
      }
    }
  }
  // Pixels that reached the pixel pipeline (one screen per iteration).
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(gs.GetStats().pixels - pixelsBefore),
                                                benchmark::Counter::kIsRate);
  GsSetThreads(0);
  GsUseWideSpans(true);
}

void BM_FillFlatTriangles(benchmark::State& s) { Fill(s, kFlat); }
void BM_FillGouraudTriangles(benchmark::State& s) { Fill(s, kGouraud); }
void BM_FillTexturedBilinearBlendedTriangles(benchmark::State& s) { Fill(s, kTexBlend); }
void BM_FillFlatSprites(benchmark::State& s) { Fill(s, kSprite); }
void BM_FillTexturedBlendedSprites(benchmark::State& s) { Fill(s, kTexSprite); }
BENCHMARK(BM_FillFlatTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillGouraudTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillTexturedBilinearBlendedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillFlatSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillTexturedBlendedSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the four-wide (SSE4.1) spans, where AVX2 would be chosen.
void BM_FillFlatTriangles4Wide(benchmark::State& s) { Fill(s, kFlat, 0, true); }
void BM_FillTexturedBilinearBlendedTriangles4Wide(benchmark::State& s) { Fill(s, kTexBlend, 0, true); }
void BM_FillTexturedBlendedSprites4Wide(benchmark::State& s) { Fill(s, kTexSprite, 0, true); }
BENCHMARK(BM_FillFlatTriangles4Wide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillTexturedBilinearBlendedTriangles4Wide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillTexturedBlendedSprites4Wide)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillTexturedBilinearBlendedTrianglesThreads(benchmark::State& s) {
  Fill(s, kTexBlend, static_cast<int>(s.range(0)));
}
BENCHMARK(BM_FillTexturedBilinearBlendedTrianglesThreads)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A full 32-bit screen copied with memcpy ("pixels": screens x 640 x 448).
void BM_MemoryCopyScreen(benchmark::State& state) {
  const size_t bytes = size_t{640} * 448 * 4;
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 448,
                                                benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemoryCopyScreen)->Unit(benchmark::kMillisecond);

// Small textured Gouraud triangles in strips (about 32 pixels each).
void BM_TriangleSetup(benchmark::State& state) {
  GsSetThreads(0);
  Gs gs;
  Env(gs);
  gs.WriteRegister(R::PRIM, 4 | (1 << 3) | (1 << 4) | (1 << 6));
  uint64_t tris = 0;
  uint32_t z = 1;
  for (auto _ : state) {
    ++z;
    for (int row = 0; row < 50; ++row) {
      gs.WriteRegister(R::PRIM, 4 | (1 << 3) | (1 << 4) | (1 << 6));
      for (int i = 0; i < 82; ++i) {
        const double x = (i / 2) * 8.0 + (row & 1) * 3, y = row * 8.0 + (i & 1) * 8.0;
        gs.WriteRegister(R::ST, St(static_cast<float>(x / 256), static_cast<float>(y / 256)));
        gs.WriteRegister(R::RGBAQ, Rgba(128, 128, 128, 128));
        gs.WriteRegister(R::XYZ2, Xyz(x, y, z));
      }
      tris += 80;
    }
  }
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(tris), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriangleSetup)->Unit(benchmark::kMillisecond);

// The same strips as one GIF packet a strip (PRIM in the tag, then ST,
// RGBAQ, XYZ2 a vertex in PACKED form), sent on PATH2.
void BM_TriangleSetupGif(benchmark::State& state) {
  GsSetThreads(0);
  Gs gs;
  Env(gs);
  Gif::Reset();
  Gif::SetGs(&gs);
  std::vector<uint32_t> packet;
  auto qword = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { packet.insert(packet.end(), {a, b, c, d}); };
  uint64_t tris = 0;
  uint32_t z = 1;
  for (auto _ : state) {
    ++z;
    for (int row = 0; row < 50; ++row) {
      packet.clear();
      const uint64_t prim = 4 | (1 << 3) | (1 << 4) | (1 << 6);
      const uint64_t tag = 82 | (uint64_t{1} << 15) | (uint64_t{1} << 46) | (prim << 47) | (uint64_t{3} << 60);
      qword(static_cast<uint32_t>(tag), static_cast<uint32_t>(tag >> 32), 0x512, 0);  // ST, RGBAQ, XYZ2
      for (int i = 0; i < 82; ++i) {
        const double x = (i / 2) * 8.0 + (row & 1) * 3, y = row * 8.0 + (i & 1) * 8.0;
        const uint64_t st = St(static_cast<float>(x / 256), static_cast<float>(y / 256));
        const uint64_t xyz = Xyz(x, y, z);
        qword(static_cast<uint32_t>(st), static_cast<uint32_t>(st >> 32), 0x3F800000u, 0);
        qword(128, 128, 128, 128);
        qword(static_cast<uint32_t>(xyz & 0xFFFF), static_cast<uint32_t>((xyz >> 16) & 0xFFFF),
              static_cast<uint32_t>(xyz >> 32), 0);
      }
      Gif::Send(Gif::kPath2, packet.data(), packet.size() / 4);
      tris += 80;
    }
  }
  Gif::SetGs(nullptr);
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(tris), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriangleSetupGif)->Unit(benchmark::kMillisecond);

void BM_DisplayPicture(benchmark::State& state) {
  Gs gs;
  gs.WritePriv(R::PMODE, 3 | (1 << 2) | (1 << 5) | (1 << 6) | (0x80 << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB1, 0 | (10 << 9) | (uint64_t{PSMCT24} << 15));
  gs.WritePriv(R::DISPFB2, 0 | (10 << 9) | (uint64_t{PSMCT24} << 15) | (uint64_t{1} << 43));
  gs.WritePriv(R::DISPLAY1, 636 | (50 << 12) | (3 << 23) | (uint64_t{2559} << 32) | (uint64_t{447} << 44));
  gs.WritePriv(R::DISPLAY2, 640 | (50 << 12) | (3 << 23) | (uint64_t{2559} << 32) | (uint64_t{446} << 44));
  std::vector<uint8_t> pic(640 * 448 * 4);
  for (auto _ : state) {
    gs.RenderPicture(pic.data());
    benchmark::DoNotOptimize(pic.data());
  }
}
BENCHMARK(BM_DisplayPicture)->Unit(benchmark::kMillisecond);

}  // namespace
