// Drawing the water: WaterDomain::Display and the packets it writes for the
// water's VU1 program (OndelVU1_Water.cpp).
//
// Per view: the visible gridlets far to near, each layer by layer. A layer's
// first call puts a CALL of its material packet (built once at set-up) into
// the display list; every call writes a block into the frame's water writer
// (texture filter, header, colour interpolation, the rows, RET) and the
// display list CALLs it. Whole gridlets stream their rows straight from the
// grids: the row packets are REFs of the height, foam and plan-position rows,
// copied from templates built in scratchpad each Display, with only their
// addresses and the two carry samples filled in. Areas of gridlets that
// cross the view are written out sample by sample.
//
// Row packet of a whole gridlet, by qwords (XYZ; XYZF inserts the foam rows
// 3-5 before the plan positions):
//   0  REF  heights (nx/4 qwords)        UNPACK S-32 to the slot (all lanes)
//   1  CNT  1                            UNPACK S-32 of the two carry heights
//   2       carry heights, NOP, NOP      (XYZF: STMASK w only)
//   3  REF  plan positions (nx/2)        UNPACK V2-32 masked: x, y
//   4  CNT  1                            UNPACK V2-32 masked: the carry x, y
//   5       carry x, y
//   6  CNT  2 (rows from the second on)  UNPACK V4-32 of the kick at TOPS
//   7       kick record
//   8       MSCAL entry
// With the layer's mask (x, y data, z kept, w the row register 1) a vertex
// ends up (x, y, z, 1); the foam format keeps w from the foam row.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"
#include "common/Ondel/OndelVU1_Water.h"
#include "common/Ondel/WaterDomain.h"
#include "platform/mem/Memory.h"

namespace OndelEngine {

using KyrEngine::VifDmaConstructor;
using KyrMath::Box3;
using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// ---- words ----

constexpr uint32_t Code(uint32_t cmd, uint32_t imm = 0, uint32_t num = 0) { return cmd << 24 | (num & 0xFFu) << 16 | imm; }
constexpr uint32_t kMaskBit = 0x10;  // UNPACK command bit: apply STMASK
constexpr uint32_t kFlgBit = 0x8000;  // UNPACK address relative to TOPS

constexpr uint32_t Unpack(uint32_t cmd, uint32_t addr, uint32_t num, bool masked = false, bool flg = false) {
  return Code(cmd | (masked ? kMaskBit : 0u), addr | (flg ? kFlgBit : 0u), num);
}
constexpr uint32_t kNop = Code(KyrEngine::cVifNOP);
constexpr uint32_t kFlush = Code(KyrEngine::cVifFLUSH);
constexpr uint32_t kStmask = Code(KyrEngine::cVifSTMASK);

// STMASK words, the same in all four cycles: lane k takes 2 bits.
constexpr uint32_t Mask(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  const uint32_t m = x | y << 2 | z << 4 | w << 6;
  return m | m << 8 | m << 16 | m << 24;
}
using KyrEngine::cNOP;
using KyrEngine::cNoWrite;
using KyrEngine::cUseSTROW;
// Plain heights layers: x, y from the data, z kept, w the row register (1).
constexpr uint32_t kMaskXyzRow = Mask(cNOP, cNOP, cNoWrite, cUseSTROW);
// Foam layers: x, y from the data, z and w kept; w alone from the data.
constexpr uint32_t kMaskXyKeepZw = Mask(cNOP, cNOP, cNoWrite, cNoWrite);
constexpr uint32_t kMaskWOnly = Mask(cNoWrite, cNoWrite, cNoWrite, cNOP);

constexpr uint32_t kRowSlots[3] = {kWaterRowSlot0, kWaterRowSlot1, kWaterRowSlot2};
inline uint32_t Slot(int row) { return kRowSlots[row % 3]; }
inline uint32_t OutBuffer(int row) { return (row & 1) ? kWaterOutOdd : kWaterOutEven; }

uint32_t Phys(const void* p) { return Host::Mem::ToAddr(p) & 0x0FFFFFFFu; }

// A DMA tag qword with two raw VIF words.
void PutTag(uint8_t* at, uint32_t id, uint32_t qwc, uint32_t addr, uint32_t vif0, uint32_t vif1) {
  const uint32_t w[4] = {qwc | id << 28, addr, vif0, vif1};
  std::memcpy(at, w, 16);
}
void PutWords(uint8_t* at, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t w[4] = {a, b, c, d};
  std::memcpy(at, w, 16);
}
void PutFloats(uint8_t* at, int word, const float* f, int n) { std::memcpy(at + 4 * word, f, 4 * size_t(n)); }

// Appends qwords prepared in `q` (multiple of 16 bytes); null when full.
uint8_t* Append(VifDmaConstructor* w, const void* q, uint32_t bytes) { return w->AddData(q, bytes); }

// Pads the writer with zeros to a multiple of `align` bytes.
void AlignWriter(VifDmaConstructor* w, uint32_t align) {
  static const uint8_t kZeros[64] = {};
  const uint32_t pad = uint32_t(-reinterpret_cast<uintptr_t>(w->dmaTop)) & (align - 1);
  if (pad) w->AddData(kZeros, pad);
}

// The kick of row `row` (from 1 on) of an area `cols` columns wide: CNT 2
// with the record and the MSCAL.
void PutKick(uint8_t* at, int row, int cols) {
  PutTag(at, KyrEngine::cTagCNT, 2, 0, kNop, Unpack(KyrEngine::cVifUNPACK_V4_32, 0, 1, false, true));
  const uint32_t loop = row == 1 ? 0x8000u : (uint32_t(cols + 1) * 2u) | 0x8000u;
  PutWords(at + 16, loop, Slot(row - 1), Slot(row), OutBuffer(row));
  PutWords(at + 32, Code(KyrEngine::cVifMSCAL, row == 1 ? cWaterPipe_GRID_MUX_ROW_1 : cWaterPipe_GRID_MUX_ROW_N), kNop,
           kNop, kNop);
}
constexpr uint32_t kKickBytes = 48;

// ---- row templates of whole gridlets ----

// Qword offsets of the patched fields.
struct RowLayout {
  int refZ, carryZ, refFoam, carryFoam, refXy, carryXy, qwords;
};
constexpr RowLayout kXyzLayout{0, 2, -1, -1, 3, 5, 6};
constexpr RowLayout kXyzfLayout{0, 2, 3, 5, 6, 8, 9};

// Template of row `row` (0..7: rows 0 and 1, then the six slot/parity cases)
// into `at`; returns its qwords.
int WriteRowTemplate(uint8_t* at, const RowLayout& L, int row, int nx) {
  using namespace KyrEngine;
  const uint32_t slot = Slot(row);
  const bool foam = L.refFoam >= 0;
  const uint32_t n = uint32_t(nx);
  PutTag(at + 16 * L.refZ, cTagREF, n / 4, 0, kNop, Unpack(cVifUNPACK_S_32, slot, n));
  PutTag(at + 16 * (L.carryZ - 1), cTagCNT, 1, 0, kNop, Unpack(cVifUNPACK_S_32, slot + n, 2));
  PutWords(at + 16 * L.carryZ, 0, 0, foam ? kStmask : kNop, foam ? kMaskWOnly : kNop);
  if (foam) {
    PutTag(at + 16 * L.refFoam, cTagREF, n / 4, 0, kNop, Unpack(cVifUNPACK_S_32, slot, n, true));
    PutTag(at + 16 * (L.carryFoam - 1), cTagCNT, 1, 0, kNop, Unpack(cVifUNPACK_S_32, slot + n, 2, true));
    PutWords(at + 16 * L.carryFoam, 0, 0, kStmask, kMaskXyKeepZw);
  }
  PutTag(at + 16 * L.refXy, cTagREF, n / 2, 0, kNop, Unpack(cVifUNPACK_V2_32, slot, n, true));
  PutTag(at + 16 * (L.carryXy - 1), cTagCNT, 1, 0, kNop, Unpack(cVifUNPACK_V2_32, slot + n, 2, true));
  PutWords(at + 16 * L.carryXy, 0, 0, 0, 0);
  if (row == 0) return L.qwords;
  PutKick(at + 16 * L.qwords, row, nx);
  return L.qwords + 3;
}

// Template index of a row: 0, 1, then 2..7 repeating (slot and parity).
inline int TemplateOfRow(int row) { return row < 2 ? row : 2 + (row - 2) % 6; }

// ---- samples ----

// Foam at (row, column) of a gridlet, reaching one row and column beyond it
// as the positions do: the same-LOD neighbour's where there is one, else
// the gridlet's own last row or column.
float FoamAt(const Gridlet* g, int row, int column) {
  if (row >= g->ny) {
    if (g->Topo(Gridlet::cTCS_Up) == Gridlet::cTC_Equal && g->edge[Gridlet::cEdgeUp]) {
      g = g->edge[Gridlet::cEdgeUp];
      row -= g->ny;
    } else {
      row = g->ny - 1;
    }
  }
  if (column >= g->nx) {
    if (g->Topo(Gridlet::cTCS_Right) == Gridlet::cTC_Equal && g->edge[Gridlet::cEdgeRight]) {
      g = g->edge[Gridlet::cEdgeRight];
      column -= g->nx;
    } else {
      column = g->nx - 1;
    }
  }
  return g->foam ? g->foam[row * g->zRowSize + column] : 0.0f;
}

// Where row `row` (0..ny+1) of a whole gridlet comes from.
struct RowSource {
  const float* z;
  const float* foam;
  const Vector2* xy;
};
RowSource SourceOfRow(const Gridlet* g, int par, int row) {
  if (row < g->ny) return {g->ZRow(g->zGrid[par], row), g->foam ? g->ZRow(g->foam, row) : nullptr, g->XyRow(row)};
  const Gridlet* up = g->edge[Gridlet::cEdgeUp];
  if (g->Topo(Gridlet::cTCS_Up) == Gridlet::cTC_Equal && up) {
    const int r = row - g->ny;
    return {up->ZRow(up->zGrid[par], r), up->foam ? up->ZRow(up->foam, r) : nullptr, up->XyRow(r)};
  }
  return {g->ZRow(g->zNominal, row), g->foam ? g->ZRow(g->foam, g->ny - 1) : nullptr, g->XyRow(row)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up.

void WaterDomain::CacheMaterialData(WaterSurfaceLayer* layer, KyrCore::ZAllocator* alloc) {
  using namespace KyrEngine;
  auto* rt = new (alloc->zmallocAligned(sizeof(WaterSurfaceLayerRuntimeData), 4)) WaterSurfaceLayerRuntimeData{};
  auto* packet = static_cast<uint8_t*>(alloc->zmallocAligned(200, 4));
  std::memset(packet, 0, 200);

  int textureIndex = -1;
  if (layer->trin >= 0 && waterFile && layer->trin < waterFile->nTextureRefs)
    textureIndex = waterFile->TextureRef(layer->trin)->textureEntryIndex;
  KyrGsTex0 tex0;
  KyrGsTex1 tex1;
  KyrGsMiptbp1 miptbp1;
  KyrGsMiptbp2 miptbp2;
  if (txMan) txMan->WriteFullTextureContext(&tex0, &tex1, &miptbp1, &miptbp2, textureIndex, 0.0f);
  tex0.TCC = 1;  // RGBA
  KyrGsAlpha alpha;
  alpha.A = 0;  // (source - destination) x source alpha + destination
  alpha.B = 1;
  alpha.C = 0;
  alpha.D = 1;
  KyrGsTexa texa;
  texa.TA0 = 0x80;
  texa.TA1 = 0x81;
  KyrGsClamp clamp;  // repeat

  VifDmaConstructor w;
  w.SetDMA(packet, 200);
  w.OpenShortDmaCNT();
  w.AddFLUSH();
  w.AddSTCYCL(4, 4);
  w.AddBASE(kWaterKickBase);
  w.AddOFFSET(1);
  w.AddNOP();
  w.AddDIRECT(7);
  KyrGifTag tag;
  tag.NLOOP = 6;
  tag.EOP = 1;
  tag.NREG = 1;
  tag.REGS0 = 0xE;  // A+D
  w.AddGifTag(tag);
  w.AddAD(&miptbp1, GifRegAddr::MIPTBP1_1);
  w.AddAD(&miptbp2, GifRegAddr::MIPTBP2_1);
  w.AddAD(&alpha, GifRegAddr::ALPHA_1);
  w.AddAD(&texa, GifRegAddr::TEXA);
  w.AddAD(&tex0, GifRegAddr::TEX0_1);
  w.AddAD(&clamp, GifRegAddr::CLAMP_1);
  w.CloseDma();
  w.AddDmaRET(0, 0);

  rt->dmaMaterialPacketCache = Phys(packet);
  rt->waterpipe_address = layer->type == cTypeEnvmap ? cWaterPipe_GRID_ENVMAP_ROW_1
                          : layer->type == cTypeFoam ? cWaterPipe_GRID_FOAM_ROW_1
                                                     : cWaterPipe_GRID_BASE_ROW_1;
  std::memcpy(&rt->tex1, &tex1, 8);
  layer->runtimeData = rt;
}

// ---------------------------------------------------------------------------
// Per view.

// AnalyzeGridlets (visibility and far-to-near order) lives with the gridlet
// pools and the rebuild in GridletLod.cpp.

void WaterDomain::AddCommonGridletDMA(VifDmaConstructor* list, VifDmaConstructor* water) {
  using namespace KyrEngine;
  if (!water->HasRoom(22 * 16) || !list->HasRoom(16)) return;
  uint8_t* block = water->dmaTop;
  water->OpenShortDmaCNT();
  water->AddFLUSH();
  water->AddSTCYCL(4, 4);
  water->AddBASE(kWaterKickBase);
  water->AddOFFSET(1);
  water->AddNOP();
  water->AddUnpack(cVifUNPACK_V4_32, kWaterScreenMtx, 15, false, false);
  water->AddMatrix44(eCam->GetMatrix());
  water->AddMatrix44(eCam->GetClipMatrix());
  water->AddMatrix44(eCam->GetInverseClipAndScreenMatrix());
  water->AddVector4(KyrMath::Vector4(eCam->position.x, eCam->position.y, eCam->position.z, 1.0f));
  water->AddVector4(KyrMath::Vector4(lightDirection.x, lightDirection.y, lightDirection.z, 0.0f));
  KyrGifTag strip;
  strip.EOP = 1;
  strip.PRE = 1;
  strip.PRIM = 4;  // triangle strip
  strip.IIP = 1;   // Gouraud
  strip.TME = 1;
  strip.ABE = 1;
  strip.NREG = 3;
  strip.REGS0 = uint64_t(GifRegAddr::ST);
  strip.REGS1 = uint64_t(GifRegAddr::RGBAQ);
  strip.REGS2 = uint64_t(GifRegAddr::XYZF2);
  water->AddGifTag(strip);
  water->AddSTROW_Vector4(KyrMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
  water->CloseDma();
  water->AddDmaRET(0, 0);
  list->AddDmaCALL(block, 0, 0);
}

void GridletLodDescriptor::CacheSpadDma(unsigned char*& spad) {
  uint8_t* xyz[8];
  uint8_t* xyzf[8];
  int xyzQw[8] = {}, xyzfQw[8] = {};
  for (int t = 0; t < 8; ++t) {
    xyz[t] = spad;
    xyzQw[t] = WriteRowTemplate(spad, kXyzLayout, t, nx);
    spad += 16 * xyzQw[t];
  }
  for (int t = 0; t < 8; ++t) {
    xyzf[t] = hasWaves ? spad : nullptr;
    if (!hasWaves) continue;
    xyzfQw[t] = WriteRowTemplate(spad, kXyzfLayout, t, nx);
    spad += 16 * xyzfQw[t];
  }
  const int rows = std::min(ny + 2, kGridletRowTemplates);
  for (int r = 0; r < rows; ++r) {
    const int t = TemplateOfRow(r);
    spad_XYZ_RowDMA[r] = xyz[t];
    spad_XYZ_RowDMA_QW[r] = xyzQw[t];
    spad_XYZF_RowDMA[r] = xyzf[t];
    spad_XYZF_RowDMA_QW[r] = xyzfQw[t];
  }
}

void WaterDomain::Display(const KyrEngine::EssentialCamera* camera) {
  using namespace KyrEngine;
  eCam = camera;
  AnalyzeGridlets();
  VifDmaConstructor* list = rc->GetConstructionVDC();
  if (foamAnimSwzFrames && numFoamAnimSwzFrames > 0 && iFoamFrame >= 0 && iFoamFrame < numFoamAnimSwzFrames) {
    Packets::Add_TEXFLUSH(list);
    rc->AddSwizzle(foamAnimSwzFrames[iFoamFrame]);
  }
  Packets::AddRef(list, zref_FrameBufferContext, &comPck_ZWrite_ON, 3);
  Packets::AddRef(list, zref_TestContext, &comPck_ZTE_ON, 3);
  Packets::AddRef(list, zref_AlphaContext, &comPck_NormalAlpha, 6);
  AddMicroProgramRef(rc, GetOndelVu1MicroCode());

  VifDmaConstructor* water = db_frame_vdc[rc->iFrame & 1];
  AlignWriter(water, 64);
  water->SetMipsCacheMode(cCmUnCached);
  AddCommonGridletDMA(list, water);

  unsigned char* spad = Host::Mem::Scratchpad();
  gridletLodDescriptor[0].CacheSpadDma(spad);
  gridletLodDescriptor[1].CacheSpadDma(spad);

  for (int i = 0; i < nVisibleGridlets; ++i) orderedGridlets[i]->Render();

  AlignWriter(water, 64);
  water->SetMipsCacheMode(cCmCached);
  AddMicroProgramRef(rc, GetKyrVu1MicroCode());
  rc->AddDoubleBufferedVIFSetup(28);
}

// ---------------------------------------------------------------------------
// Gridlets.

namespace {
constexpr uint32_t kLayerNotStarted = 1u << 28;
}

void Gridlet::Render() {
  if (!wsp || wsp->nLayers == 0) return;
  for (int k = 0; k < wsp->nLayers; ++k) {
    cache_render_layer = int(uint32_t(k) | kLayerNotStarted);
    if (frameFlags & cFF_CullingPipe) {
      const int hx = nx / 2, hy = ny / 2;
      RenderSubdividedLayer(IBox2(0, 0, hx, hy));
      RenderSubdividedLayer(IBox2(hx, 0, nx, hy));
      RenderSubdividedLayer(IBox2(0, hy, hx, ny));
      RenderSubdividedLayer(IBox2(hx, hy, nx, ny));
    } else {
      RenderLayer(nullptr, 0);
    }
  }
}

void Gridlet::RenderSubdividedLayer(const IBox2& area) {
  const int w = area.mx.x - area.mn.x, h = area.mx.y - area.mn.y;
  if (w <= 0 || h <= 0) return;
  const int par = wd->SimParity();
  const KyrMath::IVector2 mid{(area.mn.x + area.mx.x) / 2, (area.mn.y + area.mx.y) / 2};
  Box3 box(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
  auto add = [&](int row, int column) {
    const Vector3 p = xyzAtCarry(par, row, column);
    box.mn = Vector3(std::min(box.mn.x, p.x), std::min(box.mn.y, p.y), std::min(box.mn.z, p.z));
    box.mx = Vector3(std::max(box.mx.x, p.x), std::max(box.mx.y, p.y), std::max(box.mx.z, p.z));
  };
  add(area.mn.y, area.mn.x);
  add(area.mn.y, area.mx.x);
  add(area.mx.y, area.mn.x);
  add(area.mx.y, area.mx.x);
  if (w > nx / 4 || h > nx / 4) {
    add(area.mn.y, mid.x);
    add(mid.y, area.mn.x);
    add(mid.y, area.mx.x);
    add(area.mx.y, mid.x);
  }
  const bool cell = w == 1 && h == 1;
  if (!cell) {
    const float grow = 0.2f * std::max({box.mx.x - box.mn.x, box.mx.y - box.mn.y, box.mx.z - box.mn.z});
    box.mn = Vector3(box.mn.x - grow, box.mn.y - grow, box.mn.z - grow);
    box.mx = Vector3(box.mx.x + grow, box.mx.y + grow, box.mx.z + grow);
  }
  const int r = wd->eCam->CullTestAABB(box);
  if (r < 0) return;
  if (r == KyrEngine::cCullInsideGsClip) {
    RenderLayer(&area, 0);
  } else if (cell) {
    RenderLayer(&area, 1);
  } else {
    RenderSubdividedLayer(IBox2(area.mn.x, area.mn.y, mid.x, mid.y));
    RenderSubdividedLayer(IBox2(mid.x, area.mn.y, area.mx.x, mid.y));
    RenderSubdividedLayer(IBox2(area.mn.x, mid.y, mid.x, area.mx.y));
    RenderSubdividedLayer(IBox2(mid.x, mid.y, area.mx.x, area.mx.y));
  }
}

void Gridlet::RenderLayer(const IBox2* area, unsigned clipFlag) {
  using namespace KyrEngine;
  const int k = int(uint32_t(cache_render_layer) & ~kLayerNotStarted);
  const WaterLayerReference& ref = wsp->GetLayerRefs()[k];
  const WaterSurfaceLayer* layer = ref.layer.get();
  if (layer->type == cTypeFoam && !gld->hasWaves) return;
  const WaterSurfaceLayerRuntimeData* rt = layer->runtimeData.get();
  if (!rt) return;  // set-up has not cached the layer
  const bool foam = layer->type == cTypeFoam;
  const bool first = (uint32_t(cache_render_layer) & kLayerNotStarted) != 0;
  const int cols = area ? area->mx.x - area->mn.x : nx;
  const int rows = area ? area->mx.y - area->mn.y : ny;

  VifDmaConstructor* water = wd->db_frame_vdc[wd->rc->iFrame & 1];
  VifDmaConstructor* list = wd->rc->GetConstructionVDC();
  const uint32_t rowBytes = area ? 16u * uint32_t(cols + 3) + kKickBytes : 16u * 12u;
  const uint32_t need = 16u * 12u + uint32_t(rows + 2) * rowBytes;  // texture filter, header, colours, RET: 12
  if (!water->HasRoom(need) || !list->HasRoom(32)) return;

  uint8_t q[16 * 4];
  if (first) {
    PutTag(q, cTagCALL, 0, rt->dmaMaterialPacketCache, kNop, kNop);
    list->AddData(q, 16);
  }
  uint8_t* block = water->dmaTop;
  if (first) {
    // TEX1_1 of this patch's layer: the texture's MXL with the patch's filter.
    KyrGsTex1 tex1;
    std::memcpy(static_cast<void*>(&tex1), &rt->tex1, 8);
    KyrGsTex1 t;
    t.MXL = tex1.MXL;
    t.MMAG = 1;
    t.MMIN = ref.MMIN();
    t.L = ref.L();
    t.K = ref.K();
    KyrGifTag tag;
    tag.NLOOP = 1;
    tag.EOP = 1;
    tag.NREG = 1;
    tag.REGS0 = 0xE;
    PutTag(q, cTagCNT, 2, 0, kNop, Code(cVifDIRECT, 2));
    std::memcpy(q + 16, &tag, 16);
    std::memcpy(q + 32, &t, 8);
    PutWords(q + 40, uint32_t(GifRegAddr::TEX1_1), 0, 0, 0);
    Append(water, q, 48);
    cache_render_layer = k;
  }
  // Header and the layer's mask.
  PutTag(q, cTagCNT, 2, 0, first ? kNop : kFlush, Unpack(cVifUNPACK_V4_32, kWaterHeader, 1));
  const float headerW = 64.0f;
  uint32_t hw;
  std::memcpy(&hw, &headerW, 4);
  PutWords(q + 16, rt->waterpipe_address + (clipFlag ? kWaterPipeClipFlag : 0u), 0, uint32_t(cols + 1), hw);
  PutWords(q + 32, kStmask, foam ? kMaskXyKeepZw : kMaskXyzRow, kNop, kNop);
  Append(water, q, 48);

  const Vector2 phase = layer->type == cTypeEnvmap ? Vector2(0.0f, 0.0f) : layer->uvPhase;
  AddUVIA(water, &ref.uvia[0][0], phase, area);
  AddGridletData(foam, area);

  PutTag(q, cTagRET, 0, 0, kNop, kNop);
  Append(water, q, 16);
  list->AddDmaCALL(block, 0, 0);
}

void Gridlet::AddUVIA(VifDmaConstructor* water, const UVIA* corners, const Vector2& uvPhase, const IBox2* area) const {
  float c[4][4];  // [v * 2 + u]
  for (int n = 0; n < 4; ++n) {
    c[n][0] = corners[n].uv.x + uvPhase.x;
    c[n][1] = corners[n].uv.y + uvPhase.y;
    c[n][2] = corners[n].i;
    c[n][3] = corners[n].a;
  }
  const float u0 = float(area ? area->mn.x : 0) * uStep, v0 = float(area ? area->mn.y : 0) * vStep;
  float out[4][4];
  for (int k = 0; k < 4; ++k) {
    const float A = c[1][k] - c[0][k];                    // along u
    const float B = c[2][k] - c[0][k];                    // along v
    const float D = c[0][k] - c[1][k] - c[2][k] + c[3][k];  // the cross term
    out[0][k] = c[0][k] + A * u0 + B * v0 + D * u0 * v0;
    out[1][k] = (A + D * v0) * uStep;
    out[2][k] = (B + D * u0) * vStep;
    out[3][k] = D * uStep * vStep;
  }
  uint8_t q[16 * 5];
  PutTag(q, KyrEngine::cTagCNT, 4, 0, kNop, Unpack(KyrEngine::cVifUNPACK_V4_32, kWaterUvia, 4));
  std::memcpy(q + 16, out, 64);
  Append(water, q, sizeof q);
}

void Gridlet::AddGridletData(bool foam, const IBox2* area) {
  using namespace KyrEngine;
  VifDmaConstructor* water = wd->db_frame_vdc[wd->rc->iFrame & 1];
  const int par = wd->SimParity();
  if (!area) {
    const RowLayout& L = foam ? kXyzfLayout : kXyzLayout;
    uint8_t* const* tpl = foam ? gld->spad_XYZF_RowDMA : gld->spad_XYZ_RowDMA;
    const int* tplQw = foam ? gld->spad_XYZF_RowDMA_QW : gld->spad_XYZ_RowDMA_QW;
    for (int r = 0; r < ny + 2; ++r) {
      uint8_t* at = Append(water, tpl[r], uint32_t(tplQw[r]) * 16);
      if (!at) return;
      const RowSource src = SourceOfRow(this, par, r);
      const Vector3 c0 = xyzAtCarry(par, r, nx), c1 = xyzAtCarry(par, r, nx + 1);
      const uint32_t zAddr = Phys(src.z), xyAddr = Phys(src.xy);
      std::memcpy(at + 16 * L.refZ + 4, &zAddr, 4);
      std::memcpy(at + 16 * L.refXy + 4, &xyAddr, 4);
      const float cz[2] = {c0.z, c1.z};
      const float cxy[4] = {c0.x, c0.y, c1.x, c1.y};
      PutFloats(at + 16 * L.carryZ, 0, cz, 2);
      PutFloats(at + 16 * L.carryXy, 0, cxy, 4);
      if (foam) {
        const uint32_t fAddr = Phys(src.foam);
        std::memcpy(at + 16 * L.refFoam + 4, &fAddr, 4);
        const float cf[2] = {FoamAt(this, r, nx), FoamAt(this, r, nx + 1)};
        PutFloats(at + 16 * L.carryFoam, 0, cf, 2);
      }
    }
    return;
  }
  // An area: its samples written out, one V4-32 row each.
  const int cols = area->mx.x - area->mn.x, rows = area->mx.y - area->mn.y;
  const int n = cols + 2;
  uint8_t q[16 * 3];
  for (int i = 0; i < rows + 2; ++i) {
    const int r = area->mn.y + i;
    PutTag(q, cTagCNT, uint32_t(n), 0, kNop, Unpack(cVifUNPACK_V4_32, Slot(i), uint32_t(n)));
    if (!Append(water, q, 16)) return;
    for (int j = 0; j < n; ++j) {
      const int c = area->mn.x + j;
      const Vector3 p = xyzAtCarry(par, r, c);
      const float v[4] = {p.x, p.y, p.z, foam ? FoamAt(this, r, c) : 1.0f};
      Append(water, v, 16);
    }
    if (i >= 1) {
      PutKick(q, i, cols);
      Append(water, q, kKickBytes);
    }
  }
}

}  // namespace OndelEngine
