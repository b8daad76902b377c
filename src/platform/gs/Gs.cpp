/*
 * Carries out register writes against a software model of local memory: some only store state,
 * others load palettes, queue vertices or move image data. WriteRegister and WritePacked lead to
 * SetRegister, which stores or acts on the value at once. A position write goes through Kick,
 * which draws once the primitive type has enough vertices. DrawQueued calls PrepareDraw only when
 * drawDirty_ is set, so a change to drawing state that leaves the flag clear would be drawn with
 * the old description. Image data is accepted only after a TRXDIR write has made StartTransfer
 * fill xfer_, and ReadImage drains the bytes that a local-to-host transfer left in readBack_.
 */
#include "platform/gs/Gs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gif/GifPacked.h"
#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

// The memcpy reinterprets the bits without breaking the aliasing rules, so 0x3F800000 becomes
// 1.0f.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Texels in these formats are palette indices. WriteTex0 loads a palette only for them, and
// PrepareDraw passes the palette's name to the texture cache only for them.
bool IsIndexed(uint32_t psm) {
  return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

// ZBUF stores just the low four bits of the format, and the 0x30 puts back the upper ones: a field
// of 0xA gives 0x3A.
uint32_t ZPsm(uint64_t zbuf) { return 0x30 | Bits(zbuf, 24, 4); }

}  // namespace

Gs& Gs::Instance() {
  static Gs gs;
  return gs;
}

// Reset runs in the body because it uses texCache_, which the initialiser list has created by
// then.
Gs::Gs() : mem_(new GsMemory), texCache_(new GsTextureCache), draw_(new GsDraw) { Reset(); }

// Defined here rather than in the header, where GsTextureCache and GsDraw are only declared:
// unique_ptr needs the complete types to delete them.
Gs::~Gs() = default;

void Gs::Reset() {
  std::memset(regs_, 0, sizeof regs_);
  // With bit 0 set, Kick and PrepareDraw take the drawing attributes from PRIM instead of PRMODE.
  regs_[GsReg::PRMODECONT] = 1;
  regs_[GsReg::COLCLAMP] = 1;
  cur_ = GsVertex{};
  cur_.q = 1.0f;
  // Q is the upper half of RGBAQ and these bits are 1.0f, so the stored register agrees with
  // cur_.q.
  regs_[GsReg::RGBAQ] = uint64_t{0x3F800000} << 32;
  // The slot pointers may stay in whatever order strips left them, since a slot is written again
  // before it is drawn.
  queued_ = 0;
  std::memset(clut_, 0, sizeof clut_);
  cbp0_ = cbp1_ = 0;
  xfer_ = Transfer{};
  readBack_.clear();
  readPos_ = 0;
  priv_[GsReg::PMODE / 16] = 0;
  texCache_->Clear();
  // The name has to be renewed whenever clut_ changes, because PrepareDraw identifies the palette
  // to the cache by it.
  clutId_ = texCache_->ClutId(clut_);
  drawDirty_ = true;
}

size_t Gs::TextureCacheEntries() const { return texCache_->Entries(); }
uint64_t Gs::TextureDecodes() const { return texCache_->Decodes(); }

// Unread readback bytes go too, while registers and queued vertices stay. Image data that arrives
// afterwards is ignored until TRXDIR starts a new transfer.
void Gs::ResetPath() {
  xfer_ = Transfer{};
  readBack_.clear();
  readPos_ = 0;
}

void Gs::WritePriv(uint32_t offset, uint64_t value) {
  // Keeps bit 12, which selects the bank, and bits 4-7, which select one of 16 registers in it.
  // Offset 0x1080 becomes index 0x108, and the largest index is 0x10F, the last element of priv_.
  offset &= 0x10F0;
  if (offset == GsReg::CSR) {
    // The written value is never stored in CSR. With both SIGNAL and FINISH pending (3), writing 2
    // leaves 1.
    uint64_t& csr = priv_[0x100];
    // Writing 1 to SIGNAL, FINISH, HSINT, VSINT or EDWINT clears the event.
    csr &= ~(value & 0x1F);
    if (value & 0x200) {  // RESET
      Reset();
    }
    return;
  }
  if (offset >= 0x1000) {
    priv_[0x100 + ((offset - 0x1000) >> 4)] = value;
    return;
  }
  priv_[offset >> 4] = value;
}

uint64_t Gs::ReadPriv(uint32_t offset) const {
  offset &= 0x10F0;
  // The fixed fields are added on reading, so the stored CSR need not hold them and no write can
  // change them.
  if (offset == GsReg::CSR) {
    // Revision and id of the chip in bits 16-31, FIFO empty (bits 14-15 = 01).
    return priv_[0x100] | (uint64_t{1} << 14) | (uint64_t{0x551B} << 16);
  }
  if (offset >= 0x1000) return priv_[0x100 + ((offset - 0x1000) >> 4)];
  return priv_[offset >> 4];
}

// Forced inline so that a caller with a constant register number keeps just one case of the
// switch.
inline __attribute__((always_inline)) void Gs::SetRegister(uint32_t reg, uint64_t v) {
  // Keeps the regs_ accesses below within the array; a register number past the end is dropped.
  if (reg >= GsReg::kCount) return;
  using namespace GsReg;
  switch (reg) {
    // A half-built primitive is abandoned: with two vertices of a triangle queued, the next
    // position write becomes vertex 0 again. Kick relies on this, as it keeps queued_ below the
    // count the current type needs.
    case PRIM:
      regs_[reg] = v;
      queued_ = 0;
      drawDirty_ = true;
      return;
    // Colour, texture coordinates and fog only update cur_, which Kick copies into each vertex.
    // They are not part of the prepared draw state, so drawDirty_ stays as it is.
    case RGBAQ:
      regs_[reg] = v;
      cur_.r = static_cast<uint8_t>(v);
      cur_.g = static_cast<uint8_t>(v >> 8);
      cur_.b = static_cast<uint8_t>(v >> 16);
      cur_.a = static_cast<uint8_t>(v >> 24);
      cur_.q = AsFloat(static_cast<uint32_t>(v >> 32));
      return;
    case ST:
      regs_[reg] = v;
      cur_.s = AsFloat(static_cast<uint32_t>(v));
      cur_.t = AsFloat(static_cast<uint32_t>(v >> 32));
      return;
    case UV:
      regs_[reg] = v;
      cur_.u = Bits(v, 0, 14);
      cur_.v = Bits(v, 16, 14);
      return;
    case FOG:
      regs_[reg] = v;
      cur_.f = static_cast<uint8_t>(v >> 56);
      return;
    // The first flag says that the value carries fog beside a 24-bit Z. The second says whether a
    // completed primitive is drawn; the XYZ3 forms advance the queue without drawing.
    case XYZF2: Kick(v, true, true); return;
    case XYZ2: Kick(v, false, true); return;
    case XYZF3: Kick(v, true, false); return;
    case XYZ3: Kick(v, false, false); return;
    case TEX0_1: WriteTex0(0, v); return;
    case TEX0_2: WriteTex0(1, v); return;
    case TEX2_1:
    case TEX2_2: {
      // TEX2 replaces the format and CLUT fields of TEX0.
      const int ctx = reg - TEX2_1;
      // The mask covers bits 20-25 and 37-63. Base address, width, size and texture function
      // therefore stay from TEX0, and the merged value goes through WriteTex0 so that its load
      // control field still works.
      const uint64_t keep = regs_[TEX0_1 + ctx] & ~((uint64_t{0x3F} << 20) | (~uint64_t{0} << 37));
      const uint64_t take = v & ((uint64_t{0x3F} << 20) | (~uint64_t{0} << 37));
      regs_[reg] = v;
      WriteTex0(ctx, keep | take);
      return;
    }
    // Makes the next draw ask the texture cache for its levels again, even if no other register
    // changed.
    case TEXFLUSH:
      regs_[reg] = v;
      drawDirty_ = true;
      return;
    // These have no effect until TRXDIR is written. StartTransfer copies what it needs into xfer_,
    // so later writes do not disturb a transfer under way.
    case BITBLTBUF: case TRXPOS: case TRXREG:
      regs_[reg] = v;
      return;
    case TRXDIR:
      regs_[reg] = v;
      StartTransfer();
      return;
    case HWREG:
      regs_[reg] = v;
      TransferPixels(reinterpret_cast<const uint8_t*>(&v), 8);
      return;
    case SIGNAL: {
      regs_[reg] = v;
      uint64_t& id = priv_[(GsReg::SIGLBLID - 0x1000) / 16 + 0x100];
      const uint64_t mask = v >> 32;
      // Only the bits chosen by the upper word change, and the LABEL half is kept. With an old id
      // of 0x3456, mask 0xFF and value 0x12, the result is 0x3412.
      id = (id & ~mask) | (v & mask & 0xFFFFFFFFu);
      priv_[0x100] |= 1;
      return;
    }
    case FINISH:
      regs_[reg] = v;
      priv_[0x100] |= 2;
      return;
    case LABEL: {
      regs_[reg] = v;
      uint64_t& id = priv_[(GsReg::SIGLBLID - 0x1000) / 16 + 0x100];
      // LABEL works like SIGNAL but on the upper half of SIGLBLID, so mask and value are both
      // aligned to bits 32-63.
      const uint64_t mask = (v >> 32) << 32;
      id = (id & ~mask) | ((v << 32) & mask);
      return;
    }
    // Registers without a case of their own are all treated as drawing state. At worst this costs
    // one needless PrepareDraw.
    default:
      regs_[reg] = v;
      drawDirty_ = true;
      return;
  }
}

void Gs::WriteRegister(uint32_t reg, uint64_t v) { SetRegister(reg, v); }

// Offers the decoder an inlined register write, an ordinary call with the same effect, and a route
// for image data. All three act at once, so packed data keeps its order relative to other writes.
size_t Gs::WritePacked(GifPackedLoop& loop, const uint8_t* qwords, size_t n) {
  return GifPacked::Loops(
      loop, qwords, n, [this](uint32_t reg, uint64_t v) __attribute__((always_inline)) { SetRegister(reg, v); },
      [this](uint32_t reg, uint64_t v) { WriteRegister(reg, v); },
      [this](const void* data, size_t bytes) { WriteImage(data, bytes); });
}

// The palette is copied when the register is written, not when something is drawn, so a program
// may overwrite the palette's memory afterwards and still draw with the loaded copy.
void Gs::WriteTex0(int ctx, uint64_t v) {
  regs_[GsReg::TEX0_1 + ctx] = v;
  drawDirty_ = true;
  if (!IsIndexed(Bits(v, 20, 6))) return;
  const uint32_t cbp = Bits(v, 37, 14);
  bool load = false;
  // Modes 2 and 3 load and remember the palette address; 4 and 5 load only if it differs from the
  // remembered one. Two writes in mode 4 with the same new address therefore load once. The
  // comparison has to come before the assignment.
  switch (Bits(v, 61, 3)) {
    case 1: load = true; break;
    case 2: load = true; cbp0_ = cbp; break;
    case 3: load = true; cbp1_ = cbp; break;
    case 4: load = cbp != cbp0_; cbp0_ = cbp; break;
    case 5: load = cbp != cbp1_; cbp1_ = cbp; break;
    default: break;
  }
  if (load) ClutLoad(v);
}

void Gs::ClutLoad(uint64_t tex0) {
  const uint32_t psm = Bits(tex0, 20, 6);
  const uint32_t cbp = Bits(tex0, 37, 14);
  const uint32_t cpsm = Bits(tex0, 51, 4);
  const bool csm2 = Bits(tex0, 55, 1) != 0;
  const uint32_t csa = Bits(tex0, 56, 5);
  const bool eight = psm == PSMT8 || psm == PSMT8H;
  const uint32_t n = eight ? 256 : 16;
  const bool c32 = cpsm == PSMCT32 || cpsm == PSMCT24;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t value;
    if (csm2) {
      const uint64_t texclut = regs_[GsReg::TEXCLUT];
      const uint32_t cbw = Bits(texclut, 0, 6), cou = Bits(texclut, 6, 6), cov = Bits(texclut, 12, 10);
      // In this layout the palette is a run of 16-bit pixels on one line, placed by TEXCLUT: entry
      // i lies at x = COU * 16 + i, y = COV.
      value = mem_->ReadPixel(cpsm == PSMCT16S ? PSMCT16S : PSMCT16, cbp, cbw, cou * 16 + i, cov);
    } else {
      uint32_t x, y;
      if (eight) {
        // A 256-entry palette is stored as 16 x 16 pixels with index bits 3 and 4 exchanged. Entry
        // 8 gives j = 16 and is read at (0, 1), while entry 16 gives j = 8 and is read at (8, 0).
        const uint32_t j = (i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1);
        x = j & 15;
        y = j >> 4;
      } else {
        // Sixteen entries form a block of 8 x 2 pixels and need no exchange.
        x = i & 7;
        y = i >> 3;
      }
      value = mem_->ReadPixel(c32 ? PSMCT32 : (cpsm == PSMCT16S ? PSMCT16S : PSMCT16), cbp, 1, x, y);
    }
    if (c32 && !csm2) {
      // A 32-bit entry is split over the two halves of the buffer, so its index wraps at 256. CSA
      // 1 and i 3 use halfwords 19 and 275.
      const uint32_t k = (csa * 16 + i) & 255;
      clut_[k] = static_cast<uint16_t>(value);
      clut_[k + 256] = static_cast<uint16_t>(value >> 16);
    } else {
      // 16-bit entries may fill the whole buffer, so they wrap at 512 instead.
      clut_[(csa * 16 + i) & 511] = static_cast<uint16_t>(value);
    }
  }
  clutId_ = texCache_->ClutId(clut_);
}

void Gs::Kick(uint64_t v, bool xyzf, bool draw) {
  // The type comes from PRIM even when the attributes below come from PRMODE. Type 7 draws nothing
  // and does not enter the queue.
  const uint32_t type = Bits(regs_[GsReg::PRIM], 0, 3);
  if (type == 7) return;
  const uint64_t attr = (regs_[GsReg::PRMODECONT] & 1) ? regs_[GsReg::PRIM] : regs_[GsReg::PRMODE];
  const int ctx = Bits(attr, 9, 1);
  const uint64_t off = regs_[GsReg::XYOFFSET_1 + ctx];
  // At most two vertices are queued on entry, because a completed primitive leaves two or fewer;
  // the index therefore stays within the three slots.
  GsVertex& vert = *slot_[queued_++];
  vert = cur_;
  // The result is signed, since a vertex may lie left of or above the window origin. X 0x8000 with
  // offset 0x7000 gives 0x1000, which is 256 pixels in 12.4 fixed point.
  vert.x = static_cast<int32_t>(Bits(v, 0, 16)) - static_cast<int32_t>(Bits(off, 0, 16));
  vert.y = static_cast<int32_t>(Bits(v, 16, 16)) - static_cast<int32_t>(Bits(off, 32, 16));
  if (xyzf) {
    vert.z = Bits(v, 32, 24);
    vert.f = static_cast<uint8_t>(v >> 56);
  } else {
    // Z takes the full 32 bits here, and the fog value is the one copied from cur_.
    vert.z = static_cast<uint32_t>(v >> 32);
  }
  // Vertices needed by each primitive type, indexed by PRIM's type field.
  static constexpr int kNeed[8] = {1, 2, 2, 3, 3, 3, 2, 1};
  if (queued_ < kNeed[type]) return;
  // Must come before the slots are rearranged, because DrawQueued reads them in drawing order. The
  // rearranging happens even without a draw, so a strip can skip a triangle and go on.
  if (draw) DrawQueued();
  switch (type) {
    case kLineStrip:  // the last vertex starts the next line
      // Swapping, rather than copying one pointer over the other, keeps the three slots on three
      // different vertices.
      std::swap(slot_[0], slot_[1]);
      queued_ = 1;
      break;
    case kTriStrip: {  // the last two start the next triangle
      // Slots A, B, C become B, C, A, and the next vertex overwrites A.
      GsVertex* const oldest = slot_[0];
      slot_[0] = slot_[1];
      slot_[1] = slot_[2];
      slot_[2] = oldest;
      queued_ = 2;
      break;
    }
    case kTriFan:  // the first and the last
      // Slot 0 keeps the centre of the fan: A, B, C become A, C, B, and B is overwritten next.
      std::swap(slot_[1], slot_[2]);
      queued_ = 2;
      break;
    default:
      queued_ = 0;
      break;
  }
}

void Gs::DrawQueued() {
  if (drawDirty_) PrepareDraw();
  GsDraw& d = *draw_;
  ++stats_.primitives;
  // For points, lines and sprites the later slots may hold old vertices, so each case passes on
  // only those its type has filled.
  const GsVertex &v0 = *slot_[0], &v1 = *slot_[1], &v2 = *slot_[2];
  switch (Bits(regs_[GsReg::PRIM], 0, 3)) {
    case kPoint: GsDrawPoint(d, v0); break;
    case kLine: case kLineStrip: GsDrawLine(d, v0, v1); break;
    case kTriangle: case kTriStrip: case kTriFan: GsDrawTriangle(d, v0, v1, v2); break;
    case kSprite: GsDrawSprite(d, v0, v1); break;
    default: break;
  }
}

void Gs::PrepareDraw() {
  using namespace GsReg;
  drawDirty_ = false;
  GsDraw& d = *draw_;
  d.mem = mem_.get();
  d.stats = &stats_;
  const uint64_t prim = regs_[PRIM];
  const uint64_t attr = (regs_[PRMODECONT] & 1) ? prim : regs_[PRMODE];
  d.prim = Bits(prim, 0, 3);
  d.iip = Bits(attr, 3, 1);
  d.tme = Bits(attr, 4, 1);
  d.fge = Bits(attr, 5, 1);
  d.abe = Bits(attr, 6, 1);
  d.aa1 = Bits(attr, 7, 1);
  d.fst = Bits(attr, 8, 1);
  // Registers that exist once per context are adjacent, so adding c to the first one's number
  // selects the right one.
  const int c = d.ctxt = Bits(attr, 9, 1);

  const uint64_t frame = regs_[FRAME_1 + c];
  // The field counts pages of 2048 words, and the factor turns it into blocks of 64 words: 70
  // becomes block 2240.
  d.fbp = Bits(frame, 0, 9) * 32;
  d.fbw = Bits(frame, 16, 6);
  d.fpsm = Bits(frame, 24, 6);
  d.fbmsk = static_cast<uint32_t>(frame >> 32);
  // A value that is not a usable frame format falls back to 32-bit colour.
  switch (d.fpsm) {
    case PSMCT32: case PSMCT24: case PSMCT16: case PSMCT16S:
    case PSMZ32: case PSMZ24: case PSMZ16: case PSMZ16S: break;
    default: d.fpsm = PSMCT32; break;
  }
  const uint64_t zbuf = regs_[ZBUF_1 + c];
  d.zbp = Bits(zbuf, 0, 9) * 32;
  d.zpsm = ZPsm(zbuf);
  if (d.zpsm != PSMZ32 && d.zpsm != PSMZ24 && d.zpsm != PSMZ16 && d.zpsm != PSMZ16S) d.zpsm = PSMZ32;
  d.zmsk = Bits(zbuf, 32, 1);
  // The largest depth the buffer format can hold.
  d.zmax = d.zpsm == PSMZ32 ? 0xFFFFFFFFu : d.zpsm == PSMZ24 ? 0xFFFFFFu : 0xFFFFu;

  const uint64_t test = regs_[TEST_1 + c];
  d.ate = Bits(test, 0, 1);
  d.atst = Bits(test, 1, 3);
  d.aref = Bits(test, 4, 8);
  d.afail = Bits(test, 12, 2);
  d.date = Bits(test, 14, 1);
  d.datm = Bits(test, 15, 1);
  d.zte = Bits(test, 16, 1);
  d.ztst = Bits(test, 17, 2);
  if (!d.zte) d.ztst = 1;  // depth testing off: every pixel passes

  const uint64_t alpha = regs_[ALPHA_1 + c];
  d.blendA = Bits(alpha, 0, 2);
  d.blendB = Bits(alpha, 2, 2);
  d.blendC = Bits(alpha, 4, 2);
  d.blendD = Bits(alpha, 6, 2);
  d.fix = Bits(alpha, 32, 8);
  d.pabe = regs_[PABE] & 1;
  d.fba = regs_[FBA_1 + c] & 1;
  d.colclamp = regs_[COLCLAMP] & 1;
  const bool frame16 = d.fpsm == PSMCT16 || d.fpsm == PSMCT16S || d.fpsm == PSMZ16 || d.fpsm == PSMZ16S;
  // Dithering matters only where colour loses bits, so it is switched off unless the frame is 16
  // bits deep.
  d.dthe = (regs_[DTHE] & 1) && frame16;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Matrix entries are 3-bit two's complement: 0 to 3 stay, and 4 to 7 become -4 to -1.
      int v = static_cast<int>(Bits(regs_[DIMX], y * 16 + x * 4, 3));
      d.dimx[y][x] = static_cast<int8_t>(v >= 4 ? v - 8 : v);
    }
  d.scanmsk = regs_[SCANMSK] & 3;
  d.fogcol = static_cast<uint32_t>(regs_[FOGCOL] & 0xFFFFFF);

  const uint64_t sc = regs_[SCISSOR_1 + c];
  d.scx0 = Bits(sc, 0, 11);
  d.scx1 = Bits(sc, 16, 11);
  d.scy0 = Bits(sc, 32, 11);
  d.scy1 = Bits(sc, 48, 11);

  d.levelCount = 0;
  // Cleared for every draw, so an untextured draw does not keep the last
  // textured draw's per-pixel filter choice (and its reference spans).
  d.perPixelLod = false;
  d.fixedLevel = 0;
  if (d.tme) {
    const uint64_t tex0 = regs_[TEX0_1 + c];
    const uint64_t tex1 = regs_[TEX1_1 + c];
    const uint64_t clamp = regs_[CLAMP_1 + c];
    d.tfx = Bits(tex0, 35, 2);
    d.tcc = Bits(tex0, 34, 1);
    d.wms = Bits(clamp, 0, 2);
    d.wmt = Bits(clamp, 2, 2);
    d.minu = Bits(clamp, 4, 10);
    d.maxu = Bits(clamp, 14, 10);
    d.minv = Bits(clamp, 24, 10);
    d.maxv = Bits(clamp, 34, 10);
    d.lcm = Bits(tex1, 0, 1);
    // The level arrays have seven entries, so the highest level is limited to 6.
    d.mxl = std::min<uint32_t>(Bits(tex1, 2, 3), 6);
    d.mmag = Bits(tex1, 5, 1);
    d.mmin = Bits(tex1, 6, 3);
    d.lshift = Bits(tex1, 19, 2);
    // The shifts sign-extend the 12-bit field, which has four fraction bits: 0xFF0 becomes -16 and
    // K is -1.0.
    const int32_t k12 = static_cast<int32_t>(Bits(tex1, 32, 12) << 20) >> 20;
    d.k = static_cast<float>(k12) / 16.0f;
    const bool mtba = Bits(tex1, 9, 1);

    uint32_t psm = Bits(tex0, 20, 6);
    if (!IsValidPsm(psm)) psm = PSMCT32;
    // Sizes are powers of two, limited to 1024 texels.
    const uint32_t tw = std::min<uint32_t>(Bits(tex0, 26, 4), 10);
    const uint32_t th = std::min<uint32_t>(Bits(tex0, 30, 4), 10);
    const uint32_t cpsm = Bits(tex0, 51, 4);
    const uint32_t csa = Bits(tex0, 56, 5);
    const uint64_t texa = regs_[TEXA];
    // Zero for direct-colour formats, so that loading a palette does not change the key under
    // which their textures are looked up.
    const uint32_t clutId = IsIndexed(psm) ? clutId_ : 0;

    uint32_t tbp[7], tbw[7];
    tbp[0] = Bits(tex0, 0, 14);
    tbw[0] = Bits(tex0, 14, 6);
    // More than one level is needed only if the minification filter uses mipmaps or the level of
    // detail is fixed by K.
    const bool mips = d.mxl > 0 && (d.mmin >= 2 || d.lcm);
    const int levels = mips ? static_cast<int>(d.mxl) + 1 : 1;
    if (mips) {
      if (mtba) {
        // Levels 1-3 follow level 0 in memory, each a quarter of the previous.
        uint32_t bp = tbp[0], bw = tbw[0];
        for (int l = 1; l <= 3; ++l) {
          uint32_t pw, ph;
          GsPageSize(psm, &pw, &ph);
          // This is the size of level l - 1, since a level starts where the previous one ends,
          // rounded up to whole pages. A 256 x 256 PSMCT32 texture covers 4 x 8 pages, so level 1
          // starts 1024 blocks after level 0.
          const uint32_t w = std::max<uint32_t>(1u << (tw - std::min<uint32_t>(tw, l - 1)), 1);
          const uint32_t h = std::max<uint32_t>(1u << (th - std::min<uint32_t>(th, l - 1)), 1);
          const uint32_t pagesW = std::max<uint32_t>((w + pw - 1) / pw, 1);
          const uint32_t pagesH = std::max<uint32_t>((h + ph - 1) / ph, 1);
          bp += pagesW * pagesH * 32;
          bw = std::max<uint32_t>(bw / 2, 1);
          tbp[l] = bp;
          tbw[l] = bw;
        }
      } else {
        const uint64_t m1 = regs_[MIPTBP1_1 + c];
        for (int l = 1; l <= 3; ++l) {
          // Each level takes 20 bits, 14 of address and 6 of width, so level 2 starts at bit 20.
          tbp[l] = Bits(m1, (l - 1) * 20, 14);
          tbw[l] = Bits(m1, (l - 1) * 20 + 14, 6);
        }
      }
      // Levels 4 to 6 come from this register in both cases. Entries beyond the highest level are
      // filled in but not looked up.
      const uint64_t m2 = regs_[MIPTBP2_1 + c];
      for (int l = 4; l <= 6; ++l) {
        tbp[l] = Bits(m2, (l - 4) * 20, 14);
        tbw[l] = Bits(m2, (l - 4) * 20 + 14, 6);
      }
    }
    for (int l = 0; l < levels; ++l) {
      // Sizes are logarithms and stop at 0, which is one texel. With TW 2 the levels are 4, 2, 1
      // and 1 texels wide.
      const uint32_t lw = tw > static_cast<uint32_t>(l) ? tw - l : 0;
      const uint32_t lh = th > static_cast<uint32_t>(l) ? th - l : 0;
      d.levels[l] = texCache_->Get(*mem_, clut_, clutId, tbp[l], tbw[l], psm, lw, lh, texa, cpsm, csa);
    }
    d.levelCount = levels;
    // Choose the filter once when it cannot vary per pixel.
    if (d.lcm) {
      // K is every pixel's level of detail; a trilinear filter below the
      // last level still blends two levels by its fraction, per pixel.
      int level = 0;
      bool bilinear = false;
      if (GsLodChoice(d, d.k, &level, &bilinear)) {
        d.fixedLevel = level;
        d.fixedBilinear = bilinear;
      } else {
        d.perPixelLod = true;
        d.fixedBilinear = d.mmag;
      }
    } else if (levels > 1) {
      d.perPixelLod = true;
      d.fixedBilinear = d.mmag;
    } else {
      // Modes 1, 4 and 5 filter linearly within a level. With one level, the filter varies per
      // pixel only if minification and magnification differ, for example MMIN 0 with MMAG 1.
      const bool minBil = d.mmin == 1 || d.mmin == 4 || d.mmin == 5;
      if (minBil == static_cast<bool>(d.mmag)) {
        d.fixedBilinear = d.mmag;
      } else {
        d.perPixelLod = true;
        d.fixedBilinear = d.mmag;
      }
    }
  }
  // Has to come last, because it works from the finished description.
  GsPrepareFast(d);
}

// ---------------------------------------------------------------------------
// Image transfers.

void Gs::StartTransfer() {
  using namespace GsReg;
  const uint64_t bb = regs_[BITBLTBUF], pos = regs_[TRXPOS], rg = regs_[TRXREG];
  const uint32_t dir = Bits(regs_[TRXDIR], 0, 2);
  // A new TRXDIR write drops whatever the previous transfer had not yet received or handed out.
  xfer_ = Transfer{};
  readBack_.clear();
  readPos_ = 0;
  const uint32_t w = Bits(rg, 0, 12), h = Bits(rg, 32, 12);
  if (dir == 0) {
    xfer_.dir = 0;
    xfer_.bp = Bits(bb, 32, 14);
    xfer_.bw = Bits(bb, 48, 6);
    xfer_.psm = Bits(bb, 56, 6);
    xfer_.x0 = Bits(pos, 32, 11);
    xfer_.y0 = Bits(pos, 48, 11);
    xfer_.w = w;
    xfer_.h = h;
    if (!IsValidPsm(xfer_.psm)) {
      std::fprintf(stderr, "gs: host-to-local transfer with unknown pixel format 0x%x ignored\n", xfer_.psm);
      // active is still false here, so the image data that follows is discarded by TransferPixels.
      return;
    }
    xfer_.active = w > 0 && h > 0;
    if (xfer_.active) {
      // The whole destination is marked before any data arrives. The corners are inclusive, hence
      // the - 1, which the check for an empty rectangle keeps from wrapping.
      mem_->MarkRect(xfer_.psm, xfer_.bp, xfer_.bw, xfer_.x0, xfer_.y0, xfer_.x0 + w - 1, xfer_.y0 + h - 1);
      drawDirty_ = true;
    }
  } else if (dir == 1) {
    // Local to host: the whole rectangle is read at once into a FIFO.
    const uint32_t bp = Bits(bb, 0, 14), bw = Bits(bb, 16, 6), psm = Bits(bb, 24, 6);
    const uint32_t x0 = Bits(pos, 0, 11), y0 = Bits(pos, 16, 11);
    if (!IsValidPsm(psm)) return;
    const unsigned bits = TransferBits(psm);
    // Pixels are packed from the low bits up, so the first of two 4-bit pixels takes the low
    // nibble. Fewer than 8 bits remain between pixels, so a 32-bit pixel always fits.
    uint64_t acc = 0;
    unsigned n = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        acc |= static_cast<uint64_t>(mem_->ReadPixel(psm, bp, bw, x0 + x, y0 + y)) << n;
        n += bits;
        while (n >= 8) {
          readBack_.push_back(static_cast<uint8_t>(acc));
          acc >>= 8;
          n -= 8;
        }
      }
    // An odd number of 4-bit pixels leaves half a byte, which is sent with zeros above it. The
    // FIFO is then filled with zeros to whole 16-byte units.
    if (n) readBack_.push_back(static_cast<uint8_t>(acc));
    while (readBack_.size() % 16) readBack_.push_back(0);
  } else if (dir == 2) {
    LocalToLocal();
  }
}

void Gs::LocalToLocal() {
  using namespace GsReg;
  const uint64_t bb = regs_[BITBLTBUF], pos = regs_[TRXPOS], rg = regs_[TRXREG];
  const uint32_t sbp = Bits(bb, 0, 14), sbw = Bits(bb, 16, 6), spsm = Bits(bb, 24, 6);
  const uint32_t dbp = Bits(bb, 32, 14), dbw = Bits(bb, 48, 6), dpsm = Bits(bb, 56, 6);
  const uint32_t sx = Bits(pos, 0, 11), sy = Bits(pos, 16, 11), dx = Bits(pos, 32, 11), dy = Bits(pos, 48, 11);
  const uint32_t w = Bits(rg, 0, 12), h = Bits(rg, 32, 12);
  // Besides skipping useless work, the test for zero sizes keeps the inclusive corners passed to
  // MarkRect from wrapping.
  if (!IsValidPsm(spsm) || !IsValidPsm(dpsm) || w == 0 || h == 0) return;
  // Read the whole source first: the result is that of a copy in the
  // direction that never reads a pixel already written.
  std::vector<uint32_t> tmp(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) tmp[y * w + x] = mem_->ReadPixel(spsm, sbp, sbw, sx + x, sy + y);
  // Values are written as they were read, without colour conversion between the two formats.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) mem_->WritePixel(dpsm, dbp, dbw, dx + x, dy + y, tmp[y * w + x]);
  mem_->MarkRect(dpsm, dbp, dbw, dx, dy, dx + w - 1, dy + h - 1);
  drawDirty_ = true;
}

void Gs::WriteImage(const void* data, size_t bytes) {
  TransferPixels(static_cast<const uint8_t*>(data), bytes);
}

// Data may come in pieces of varying size, since the position and any leftover bits are kept in
// xfer_ between calls.
void Gs::TransferPixels(const uint8_t* data, size_t bytes) {
  if (!xfer_.active) return;
  // Needed here because the fast path below stores straight into the words of local memory instead
  // of calling WritePixel.
  mem_->NoteWrite();
  Transfer& t = xfer_;
  const unsigned bits = TransferBits(t.psm);
  // Shifting a 32-bit value by 32 is undefined, so that width has its own case.
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  GsMemory& m = *mem_;
  size_t i = 0;
  // Fast path: whole 32-bit pixels with nothing carried.
  if (bits == 32 && t.bitCount == 0) {
    uint32_t* w = m.Words();
    const GsSwizzleTables& tab = GsSwizzleTables::Get();
    const bool z = t.psm == PSMZ32;
    while (i + 4 <= bytes && t.active) {
      const uint32_t x = (t.x0 + t.x) & 2047, y = (t.y0 + t.y) & 2047;
      const uint32_t off = z ? tab.z32[y & 31][x & 63] : tab.ct32[y & 31][x & 63];
      uint32_t v;
      std::memcpy(&v, data + i, 4);
      // bp counts 64-word blocks, and a page is 64 x 32 pixels or 2048 words. With bp 0 and bw 10,
      // pixel (70, 40) lies in page 11, at word 22528 plus the table's offset for (6, 8). The mask
      // wraps addresses at the end of local memory.
      w[(t.bp * 64 + ((y >> 5) * t.bw + (x >> 6)) * 2048 + off) & (GsMemory::kWords - 1)] = v;
      i += 4;
      if (++t.x == t.w) {
        t.x = 0;
        if (++t.y == t.h) t.active = false;
      }
    }
    return;
  }
  while (i < bytes && t.active) {
    // Collects bytes until a pixel is complete or the data runs out. Eight bytes of 24-bit data
    // give two pixels, and the last 16 bits wait for the next call.
    while (t.bitCount < bits && i < bytes) {
      t.bitBuf |= static_cast<uint64_t>(data[i++]) << t.bitCount;
      t.bitCount += 8;
    }
    // A loop, because one byte can hold two 4-bit pixels.
    while (t.bitCount >= bits && t.active) {
      const uint32_t v = static_cast<uint32_t>(t.bitBuf) & mask;
      t.bitBuf >>= bits;
      t.bitCount -= bits;
      m.WritePixel(t.psm, t.bp, t.bw, t.x0 + t.x, t.y0 + t.y, v);
      if (++t.x == t.w) {
        t.x = 0;
        if (++t.y == t.h) t.active = false;
      }
    }
  }
  // Once the rectangle is full, leftover bits are padding and must not reach a later pixel.
  if (!t.active) {
    t.bitBuf = 0;
    t.bitCount = 0;
  }
}

size_t Gs::ReadImage(void* out, size_t bytes) {
  // readPos_ never passes the end of the buffer, so the subtraction cannot wrap. The caller gets
  // fewer bytes than it asked for when the data runs short, and 0 when none is left.
  const size_t n = std::min(bytes, readBack_.size() - readPos_);
  std::memcpy(out, readBack_.data() + readPos_, n);
  readPos_ += n;
  return n;
}

}  // namespace Host
