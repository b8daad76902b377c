// Internal to the host GS: the decoded drawing state of one primitive, the
// decoded-texture cache and the rasterizer entry points.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"

namespace Host {

// A texture level decoded to RGBA bytes (r in the low byte), row-major.
// Texels a level's array keeps readable past its last one (the vector spans
// load eight at a time near it; their values are never used).
constexpr uint32_t kGsTexelPad = 8;

struct GsTexLevel {
  const uint32_t* texels = nullptr;  // w * h texels, then kGsTexelPad more
  int w = 1, h = 1;     // 2^TW, 2^TH
  int wShift = 0;
};

struct GsTexKey {
  uint32_t tbp, tbw, psm, tw, th, texa, cpsm, csa, clutId;
  bool operator==(const GsTexKey& o) const {
    return tbp == o.tbp && tbw == o.tbw && psm == o.psm && tw == o.tw && th == o.th && texa == o.texa &&
           cpsm == o.cpsm && csa == o.csa && clutId == o.clutId;
  }
};

struct GsTexKeyHash {
  size_t operator()(const GsTexKey& k) const {
    uint64_t h = k.tbp;
    h = h * 1000003u ^ k.tbw;
    h = h * 1000003u ^ k.psm;
    h = h * 1000003u ^ (k.tw | k.th << 8);
    h = h * 1000003u ^ k.texa;
    h = h * 1000003u ^ (k.cpsm | k.csa << 8);
    h = h * 1000003u ^ k.clutId;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Textures decoded from local memory, kept until the pages they were read
// from are written again.
class GsTextureCache {
 public:
  // clut: the CLUT buffer; clutId: ClutId() of its contents; texa: the TEXA
  // register value.
  GsTexLevel Get(const GsMemory& mem, const uint16_t* clut, uint32_t clutId, uint32_t tbp, uint32_t tbw,
                 uint32_t psm, uint32_t tw, uint32_t th, uint64_t texa, uint32_t cpsm, uint32_t csa);
  // A number that names the CLUT buffer's contents: equal contents get the
  // same number, so a CLUT loaded again finds the textures decoded with it.
  uint32_t ClutId(const uint16_t* clut);
  void Clear();
  size_t Entries() const { return map_.size(); }
  // Textures decoded since construction (new entries and re-decodes).
  uint64_t Decodes() const { return decodes_; }

 private:
  struct Entry {
    GsTexKey key;
    std::vector<uint32_t> texels;
    std::vector<uint16_t> pages;
    uint32_t gen = 0;
    std::list<GsTexKey>::iterator lru;
  };
  void Decode(const GsMemory& mem, const uint16_t* clut, Entry& e, uint64_t texa);
  bool Valid(const GsMemory& mem, const Entry& e) const;

  struct Clut {
    uint16_t halves[512];
    uint32_t id;
  };

  std::unordered_map<GsTexKey, Entry, GsTexKeyHash> map_;
  std::list<GsTexKey> lru_;
  size_t bytes_ = 0;
  uint64_t decodes_ = 0;
  // CLUT contents seen so far, by a hash of their bytes.
  std::unordered_multimap<uint64_t, Clut> cluts_;
  uint32_t nextClutId_ = 1;
};

enum GsPrimType { kPoint = 0, kLine = 1, kLineStrip = 2, kTriangle = 3, kTriStrip = 4, kTriFan = 5, kSprite = 6 };

struct GsDraw;

// Attributes of a span's first pixel and their per-pixel steps: colours and
// fog in 16.16, depth in 48.16, UV texel coordinates in 16.16, STQ in floats.
struct GsSpanAttr {
  int32_t r, g, b, a, f;
  int64_t z;
  float s, t, q;
  int32_t u, v;
};

// Draws the pixels x0 <= x < x1 of row y.
using GsSpanFn = void (*)(const GsDraw&, int y, int x0, int x1, GsSpanAttr a, const GsSpanAttr& dx);
// One row of a primitive for a GsRowsFn.
struct GsSpanRow {
  int y, x0, x1;
  GsSpanAttr a;
};
// Draws count rows in order, each as its GsSpanFn would, with the same steps.
using GsRowsFn = void (*)(const GsDraw&, const GsSpanRow* rows, int count, const GsSpanAttr& dx);

struct GsDraw {
  GsMemory* mem = nullptr;
  Gs::Stats* stats = nullptr;

  // PRIM attributes.
  uint32_t prim = 0;
  bool iip = false, tme = false, fge = false, abe = false, aa1 = false, fst = false;
  int ctxt = 0;

  // Frame and depth buffers.
  uint32_t fbp = 0, fbw = 1, fpsm = PSMCT32, fbmsk = 0;
  uint32_t zbp = 0, zpsm = PSMZ32;
  bool zmsk = false;
  uint32_t zmax = 0xFFFFFFFFu;

  // Tests.
  bool ate = false, date = false, datm = false, zte = false;
  uint32_t atst = 1, aref = 0, afail = 0, ztst = 1;

  // Blending and output.
  uint32_t blendA = 0, blendB = 0, blendC = 0, blendD = 0, fix = 0;
  bool pabe = false, fba = false, colclamp = true, dthe = false;
  int8_t dimx[4][4] = {};
  uint32_t scanmsk = 0;
  uint32_t fogcol = 0;  // r | g << 8 | b << 16

  int scx0 = 0, scx1 = 0, scy0 = 0, scy1 = 0;

  // Texture.
  uint32_t tfx = 0;
  bool tcc = false;
  uint32_t wms = 0, wmt = 0, minu = 0, maxu = 0, minv = 0, maxv = 0;
  bool lcm = false;
  uint32_t mxl = 0, mmag = 0, mmin = 0, lshift = 0;
  float k = 0.0f;
  GsTexLevel levels[7];
  int levelCount = 0;
  // Filter chosen once per primitive when the level cannot change per pixel
  // (no mipmaps, or LCM = 1): -1 when the LOD has to be computed per pixel.
  int fixedLevel = 0;
  bool fixedBilinear = false;
  bool perPixelLod = false;
  // The vectorised pixel pipeline can draw this state (see GsPrepareFast);
  // fastState: it could if the level of detail were not chosen per pixel.
  bool fastSpans = false;
  bool fastState = false;
  // Rows never share memory words: they may be drawn by different threads.
  bool rowsApart = false;
  // The span each texture mode (0 none, 1 UV, 2 STQ) takes with the state as
  // prepared, picked by the first primitive that needs it (GsPrepareFast
  // forgets them), and the choice of spans (reference, width) it was
  // picked under. A primitive whose level of detail alters the state picks
  // its own.
  GsSpanFn spans[3] = {};
  // The same spans drawing several rows a call, where there is such a form
  // (picked with spans[], null otherwise).
  GsRowsFn rows[3] = {};
  int spanChoice = -1;
};

// Decides once per drawing state whether the vectorised spans apply.
void GsPrepareFast(GsDraw& d);
// The vectorised span for the state (tex: 0 none, 1 UV, 2 STQ), or nullptr.
GsSpanFn GsPickFastSpan(const GsDraw& d, int tex);
// Forces the plain per-pixel spans (the reference the vectorised ones must
// match bit for bit); for tests.
void GsUseReferenceSpans(bool on);
bool GsReferenceSpans();
// The vectorised spans come in two widths: eight pixels at a time where the
// CPU has AVX2 (the default there), else four (SSE4.1). GsUseWideSpans(false)
// forces the four-wide form, true goes back to the default; for tests and
// benchmarks. GsWideSpans: whether the eight-wide form is in use.
void GsUseWideSpans(bool on);
bool GsWideSpans();
// The eight-wide span for the state (common: the engine's usual state, see
// GsSpanFast.cpp), or nullptr where AVX2 code is not built.
GsSpanFn GsPickFastSpan8(const GsDraw& d, int tex, bool common);
// The form of GsPickFastSpan's span that draws several rows a call (the
// eight-wide spans have one), or nullptr.
GsRowsFn GsPickFastRows(const GsDraw& d, int tex);
GsRowsFn GsPickFastRows8(const GsDraw& d, int tex, bool common);

// Worker threads for large primitives. The count is 1 (no workers)
// unless the environment variable KYR_GS_THREADS sets it (1: no threads);
// GsSetThreads overrides both (0: back to the default). Primitives that cover
// fewer than minPixels pixels are drawn on one thread.
constexpr int kGsMaxThreads = 16;
constexpr int64_t kGsParallelMinPixels = 16384;
int GsThreadCount();
int64_t GsParallelMinPixels();
void GsSetThreads(int n, int64_t minPixels = kGsParallelMinPixels);
// Calls fn(ctx, part, parts) for parts in [0, parts), part 0 on the calling
// thread, the others on workers, and returns when all are done. Fewer parts
// run when no more threads can be started, so the parts must share their work
// dynamically.
void GsRunParallel(int parts, void (*fn)(void*, int part, int parts), void* ctx);

// The level and filter (bilinear or nearest) the sampling takes at a level
// of detail, for the state's MMAG, MMIN and level count; false where a
// trilinear filter (MMIN 3 or 5) blends two levels.
bool GsLodChoice(const GsDraw& d, float lod, int* level, bool* bilinear);

void GsDrawPoint(GsDraw& d, const GsVertex& v);
void GsDrawLine(GsDraw& d, const GsVertex& a, const GsVertex& b);
void GsDrawTriangle(GsDraw& d, const GsVertex& a, const GsVertex& b, const GsVertex& c);
void GsDrawSprite(GsDraw& d, const GsVertex& a, const GsVertex& b);

// Colour conversions of the frame formats.
inline uint32_t GsExpand16(uint32_t p) {
  return ((p & 0x1F) << 3) | (((p >> 5) & 0x1F) << 11) | (((p >> 10) & 0x1F) << 19) | ((p & 0x8000) ? 0x80000000u : 0);
}
inline uint32_t GsPack16(uint32_t c) {
  return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) | ((c >> 16) & 0x8000);
}

}  // namespace Host
