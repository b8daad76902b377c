// VIF1 UNPACK throughput and whole display-list walks through DMA channel 1.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/dma/Dma.h"
#include "platform/gif/Gif.h"
#include "platform/gif/GsPort.h"
#include "platform/mem/Memory.h"
#include "platform/vif/Vif.h"
#include "platform/vu/Vu.h"

namespace {

uint8_t* Area(uint32_t offset) { return Host::Mem::MainMemory() + 0x01000000u + offset; }

struct Out {
  explicit Out(uint8_t* at) : base(at), cur(at) {}
  Out& W(uint32_t v) { std::memcpy(cur, &v, 4); cur += 4; return *this; }
  Out& D(uint64_t v) { std::memcpy(cur, &v, 8); cur += 8; return *this; }
  Out& Pad() { while ((cur - base) & 15) *cur++ = 0; return *this; }
  uint32_t Addr() const { return Host::Mem::Physical(uint32_t(reinterpret_cast<uintptr_t>(cur))); }
  uint8_t* base;
  uint8_t* cur;
};

uint32_t Unpack(uint32_t fmt, uint32_t num, uint32_t addr, bool flg, bool usn, bool masked) {
  return (0x60u | (masked ? 0x10u : 0u) | fmt) << 24 | (num & 0xFF) << 16 | addr | (usn ? 0x4000u : 0u) |
         (flg ? 0x8000u : 0u);
}
constexpr uint32_t ElemBytes(uint32_t fmt) { return fmt == 15 ? 2 : ((fmt >> 2) + 1) * (4u >> (fmt & 3)); }

class NullGs : public Host::GsPort {
 public:
  void WriteRegister(uint32_t, uint64_t value) override { benchmark::DoNotOptimize(value); }
  void WriteImage(const void* data, size_t) override { benchmark::DoNotOptimize(data); }
};
NullGs g_gs;

// Four UNPACKs of 248 elements each (a VU1 input buffer's worth), fed to VIF1.
void BM_Vif1Unpack(benchmark::State& state) {
  const uint32_t fmt = uint32_t(state.range(0));
  const bool masked = state.range(1) != 0;
  Host::Dma::ResetAll();
  Out o(Area(0));
  o.W(0x01000404u);                                      // STCYCL 4/4
  o.W(0x30000000u).W(0).W(0).W(0).W(0x3F800000u);        // STROW 0, 0, 0, 1.0
  o.W(0x20000000u).W(0xC0C0C0C0u);                       // STMASK: w from the row
  for (int k = 0; k < 4; ++k) {
    o.W(Unpack(fmt, 248, 28 + 248 * (k & 1), false, fmt == 14, masked));
    for (uint32_t b = 0; b < 248 * ElemBytes(fmt); ++b) *o.cur++ = uint8_t(b * 7);
    while ((o.cur - o.base) & 3) *o.cur++ = 0;
  }
  o.Pad();
  const size_t words = size_t(o.cur - o.base) / 4;
  for (auto _ : state) {
    if (!Host::Vif::Vif1().Feed(o.base, words, 0)) state.SkipWithError("stream stopped");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 4 * 248);  // qwords written
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(words) * 4);
}
// S-32, V2-16, V3-32, V4-32, V4-8 (unsigned), plain and masked.
BENCHMARK(BM_Vif1Unpack)->ArgNames({"fmt", "masked"})->Args({12, 0})->Args({8, 1})->Args({5, 0})->Args({14, 0})
    ->Args({0, 1})->Args({9, 1});

void Nothing(Host::Vu::Unit&) {}
void Kick(Host::Vu::Unit& vu) { vu.Xgkick(vu.vi[1]); }

// A frame's display list: the VU1 program upload, the double-buffer set-up,
// then per model a context packet (REF), a matrix upload (CNT inline) and a
// CALL of the model's packet list, whose packets unpack positions, colours
// and UVs and start the VU1 routine; each material packet is kicked to the
// GS. args: models, packets per model.
void BM_DisplayListWalk(benchmark::State& state) {
  const int models = int(state.range(0)), packets = int(state.range(1));
  Host::Dma::ResetAll();
  Host::Vu::ClearPrograms();
  Host::Gif::SetGs(&g_gs);
  Host::Vu::RegisterProgram("bench.vu1", 1806, {{0, Kick}, {2, Nothing}});
  uint8_t* img = Area(0);
  Host::Vu::WriteImage(img, "bench.vu1", 1806);
  uint64_t imgTag;
  std::memcpy(&imgTag, img, 8);
  uint32_t mpg;
  std::memcpy(&mpg, img + 12, 4);
  const uint32_t imgAddr = Host::Mem::Physical(uint32_t(reinterpret_cast<uintptr_t>(img)));

  // Context packet: STCYCL, UNPACK 7 qwords to TOPS (GIF tag + 6 A+D), MSCAL 0.
  Out ctx(Area(0x10000));
  const uint32_t ctxAddr = ctx.Addr();
  ctx.W(0x01000404u).W(Unpack(12, 7, 0, true, false, false));
  ctx.D(6 | 1ull << 15 | 1ull << 60).D(0xE);
  for (int k = 0; k < 6; ++k) ctx.D(k).D(0x40 + k);
  ctx.W(0x14000000u).Pad();
  const uint32_t ctxQwc = uint32_t(ctx.cur - ctx.base) / 16;

  // A model packet list: packets of 30 vertices (V3-16 masked positions, V4-8
  // colours, V2-16 UVs), each ended by MSCAL 2, and a RET.
  Out model(Area(0x20000));
  const uint32_t modelAddr = model.Addr();
  for (int p = 0; p < packets; ++p) {
    uint8_t* tag = model.cur;
    model.D(0).W(0x01000404u).W(Unpack(12, 1, 0, true, false, false));
    model.D(30 | 1ull << 15).D(0x412);
    model.W(0x30000000u).W(0).W(0).W(0).W(0x3F800000u).W(0x20000000u).W(0xC0C0C0C0u);
    model.W(Unpack(9, 30, 1, true, false, true));
    for (int v = 0; v < 90; ++v) model.cur += 2;
    model.W(Unpack(14, 30, 31, true, true, false));
    model.cur += 120;
    model.W(Unpack(5, 30, 61, true, false, false));
    model.cur += 120;
    model.W(0x14000002u).Pad();
    uint64_t cnt = uint64_t((model.cur - tag) / 16 - 1) | 1ull << 28;
    std::memcpy(tag, &cnt, 8);
  }
  model.D(6ull << 28).D(0);

  // The list.
  Out list(Area(0x100000));
  list.D(uint64_t(imgTag & 0xFFFF) | 3ull << 28 | uint64_t(imgAddr + 16) << 32).W(0x10000000u).W(mpg);
  list.D(1ull | 1ull << 28).W(0x13000000u).W(0x0300001Cu).W(0x020001F2u).W(0).W(0).W(0);
  for (int m = 0; m < models; ++m) {
    list.D(ctxQwc | 3ull << 28 | uint64_t(ctxAddr) << 32).D(0);
    list.D(4ull | 1ull << 28).W(0x10000000u).W(Unpack(12, 4, 12, false, false, false));
    list.cur += 64;
    list.D(5ull << 28 | uint64_t(modelAddr) << 32).D(0);
  }
  list.D(0).W(0x0700BABEu).W(0);
  const int tags = 3 + models * (3 + packets + 1);

  sceDmaChan* ch = sceDmaGetChan(1);
  for (auto _ : state) {
    ch->chcr.TTE = 1;
    if (sceDmaSend(ch, list.base) != 0) state.SkipWithError("transfer stopped");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * tags);  // tags walked
  Host::Gif::SetGs(nullptr);
}
BENCHMARK(BM_DisplayListWalk)->ArgNames({"models", "packets"})->Args({300, 4})->Args({1000, 2});

}  // namespace

BENCHMARK_MAIN();
