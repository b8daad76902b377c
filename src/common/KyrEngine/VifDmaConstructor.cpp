#include "common/KyrEngine/VifDmaConstructor.h"

#include <cstring>
#include <type_traits>

#include "common/KyrCore/ZLog.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

namespace {

inline uintptr_t U(const void* p) { return reinterpret_cast<uintptr_t>(p); }
template <class T> inline T* P(uintptr_t a) { return reinterpret_cast<T*>(a); }

template <class R> inline uint32_t Word(const R& r) {
  static_assert(sizeof(R) == 4);
  uint32_t w;
  std::memcpy(&w, &r, 4);
  return w;
}

inline KyrVifCodeGeneric Code(uint32_t cmd, uint32_t immediate = 0, uint32_t num = 0) {
  KyrVifCodeGeneric c;
  c.IMMEDIATE = immediate;
  c.NUM = num;
  c.CMD = cmd;
  return c;
}

inline KyrVifCodeSpecial Nop(uint32_t immediate, bool irq = false) {
  KyrVifCodeSpecial c;
  c.IMMEDIATE = immediate;
  c.CMD = cVifNOP;
  c.IRQ = irq ? 1u : 0u;
  return c;
}

// Bytes per element of an UNPACK format (the low four bits of its CMD);
// 0 marks the codes that are not formats.
constexpr uint32_t kUnpackElementSize[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};

}  // namespace

VifDmaConstructor::VifDmaConstructor()
    : dmaBase(nullptr),
      dmaTop(nullptr),
      dmaTag(nullptr),
      unpack(nullptr),
      dmaSizeInBytes(0),
      dmaEnd(nullptr),
      dmaSanity16(nullptr),
      dmaSanity8(nullptr),
      dmaSanity4(nullptr),
      allocatedDmaBuffer(nullptr),
      cacheMode(cCmCached),
      allocatedFrom(nullptr),
      overflowed(false) {}

VifDmaConstructor::~VifDmaConstructor() { FreeOwnBuffer(); }

// ---------------------------------------------------------------------------
// Buffer management.

void VifDmaConstructor::SetDMA(void* buffer, uint32_t sizeInBytes) {
  dmaBase = static_cast<uint8_t*>(buffer);
  dmaSizeInBytes = sizeInBytes;
  dmaEnd = P<uint8_t>(U(buffer) + sizeInBytes);
  dmaSanity16 = P<uint8_t>(U(dmaEnd) - 16);
  dmaSanity8 = P<uint8_t>(U(dmaEnd) - 8);
  dmaSanity4 = P<uint8_t>(U(dmaEnd) - 4);
  Reset();
}

void VifDmaConstructor::SetDMA_NonAligned(void* buffer, uint32_t sizeInBytes) { SetDMA(buffer, sizeInBytes); }

void VifDmaConstructor::Reset() {
  dmaTop = dmaBase;
  dmaTag = nullptr;
  unpack = nullptr;
  overflowed = false;
}

void VifDmaConstructor::FreeOwnBuffer() {
  if (!allocatedDmaBuffer) return;
  if (allocatedFrom)
    allocatedFrom->zfree(allocatedDmaBuffer);
  else
    delete[] allocatedDmaBuffer;
  allocatedDmaBuffer = nullptr;
  allocatedFrom = nullptr;
}

void VifDmaConstructor::AllocateDMA(uint32_t size) {
  FreeOwnBuffer();
  allocatedDmaBuffer = new uint8_t[size]();
  uint32_t gap = static_cast<uint32_t>((16 - (U(allocatedDmaBuffer) & 15)) & 15);
  SetDMA(allocatedDmaBuffer + (gap < size ? gap : size), size > gap ? size - gap : 0);
}

void VifDmaConstructor::AllocateDMA(KyrCore::ZAllocator* allocator, uint32_t size) {
  FreeOwnBuffer();
  void* block = allocator->zmallocAligned(size + 16, 4);
  if (!block) {
    KyrCore::zprintf("VifDmaConstructor: no memory for a %u-byte packet buffer\n", size);
    SetDMA(nullptr, 0);
    return;
  }
  allocatedDmaBuffer = static_cast<uint8_t*>(block);
  allocatedFrom = allocator;
  std::memset(block, 0, size + 16);
  uint32_t gap = static_cast<uint32_t>((16 - (U(block) & 15)) & 15);
  SetDMA(allocatedDmaBuffer + gap, size + 16 - gap);
}

void VifDmaConstructor::SetMipsCacheMode(MipsCacheMode mode) {
  cacheMode = mode;
  // Only main memory has the uncached aliases; on the host a buffer elsewhere
  // (static data, the scratchpad) has no cache to bypass and keeps its
  // addresses.
  uintptr_t base = U(dmaBase);
  if (!dmaBase || base > 0xFFFFFFFFu) return;
  Host::Mem::Region region = Host::Mem::Classify(static_cast<uint32_t>(base), dmaSizeInBytes ? dmaSizeInBytes : 1);
  if (region != Host::Mem::Region::Main && region != Host::Mem::Region::MainUncached &&
      region != Host::Mem::Region::MainUncachedAccel)
    return;
  auto realias = [mode](auto*& p) {
    if (!p) return;
    uintptr_t a = U(p);
    switch (mode) {
      case cCmCached: a &= ~uintptr_t{Host::Mem::kUncachedAccelBits}; break;
      case cCmUnCached: a |= Host::Mem::kUncachedBit; break;
      case cCmUnCachedAccelerated: a |= Host::Mem::kUncachedAccelBits; break;
    }
    p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(a);
  };
  realias(dmaBase);
  realias(dmaTop);
  realias(dmaTag);
  realias(unpack);
  realias(dmaEnd);
  realias(dmaSanity16);
  realias(dmaSanity8);
  realias(dmaSanity4);
}

void VifDmaConstructor::Advance(uint32_t n) { Reserve(n); }

bool VifDmaConstructor::HasRoom(uint32_t n) {
  if (dmaTop && U(dmaTop) <= U(dmaEnd) && n <= U(dmaEnd) - U(dmaTop)) return true;
  if (n == 0 && dmaTop == dmaEnd) return true;
  ReportOverflow(n);
  return false;
}

void VifDmaConstructor::ReportOverflow(uint32_t n) {
  if (!overflowed) {
    KyrCore::zprintf("VifDmaConstructor: %u bytes do not fit at offset %ld of a %u-byte buffer; append dropped\n", n,
                     static_cast<long>(U(dmaTop) - U(dmaBase)), dmaSizeInBytes);
  }
  overflowed = true;
}

uint8_t* VifDmaConstructor::Reserve(uint32_t n) {
  if (!HasRoom(n)) return nullptr;
  uint8_t* p = dmaTop;
  dmaTop = P<uint8_t>(U(dmaTop) + n);
  return p;
}

uint32_t* VifDmaConstructor::AddWord(uint32_t word) {
  uint8_t* p = Reserve(4);
  if (p) std::memcpy(p, &word, 4);
  return reinterpret_cast<uint32_t*>(p);
}

// ---------------------------------------------------------------------------
// Data.

uint8_t* VifDmaConstructor::AddData(const void* data, uint32_t n) {
  uint8_t* p = Reserve(n);
  if (p && n) std::memcpy(p, data, n);
  return p;
}

void VifDmaConstructor::AddS8(int value) {
  uint8_t b = static_cast<uint8_t>(value);
  AddData(&b, 1);
}

void VifDmaConstructor::AddColorA(RGBA8 c) { AddData(&c.a, 1); }

void VifDmaConstructor::AddColorRGB(RGBA8 c) {
  uint8_t rgb[3] = {c.r, c.g, c.b};
  AddData(rgb, 3);
}

void VifDmaConstructor::AddColor(RGBA8 c) {
  uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
  AddData(rgba, 4);
}

void VifDmaConstructor::AddSVector2(const KyrMath::SVector2& v) {
  int16_t s[2] = {v.x, v.y};
  AddData(s, 4);
}

void VifDmaConstructor::AddSVector3(const KyrMath::SVector3& v) {
  int16_t s[3] = {v.x, v.y, v.z};
  AddData(s, 6);
}

float* VifDmaConstructor::AddVector2(const KyrMath::Vector2& v) {
  float f[2] = {v.x, v.y};
  return reinterpret_cast<float*>(AddData(f, 8));
}

float* VifDmaConstructor::AddVector3(const KyrMath::Vector3& v) {
  float f[3] = {v.x, v.y, v.z};
  return reinterpret_cast<float*>(AddData(f, 12));
}

float* VifDmaConstructor::AddVector4(const KyrMath::Vector4& v) {
  float f[4] = {v.x, v.y, v.z, v.w};
  return reinterpret_cast<float*>(AddData(f, 16));
}

void VifDmaConstructor::AddIVector4(const KyrMath::IVector4& v) {
  int32_t i[4] = {v.x, v.y, v.z, v.w};
  AddData(i, 16);
}

float* VifDmaConstructor::AddMatrix44(const KyrMath::Matrix44& m) {
  return reinterpret_cast<float*>(AddData(&m.m[0][0], 64));
}

void VifDmaConstructor::AddGifTag(const KyrGifTag& tag) { AddData(&tag, 16); }

void VifDmaConstructor::AddAD(const void* value, GifRegAddr reg) {
  uint8_t* p = Reserve(16);
  if (!p) return;
  KyrGifRegisterAddress a;
  a.ADDR = static_cast<uint32_t>(reg);
  std::memcpy(p, value, 8);
  std::memcpy(p + 8, &a, 8);
}

void VifDmaConstructor::AddTags(const ZRefPacket* packets, uint32_t n) { AddData(packets, 16 * n); }

void VifDmaConstructor::AddDmaCNT(const KyrDmaTag& tag) { AddData(&tag, 16 * (tag.QWC + 1u)); }

// ---------------------------------------------------------------------------
// VIF codes.

KyrVifCodeSpecial* VifDmaConstructor::AddNOP(uint32_t immediate, bool irq) {
  return reinterpret_cast<KyrVifCodeSpecial*>(AddWord(Word(Nop(immediate, irq))));
}

KyrVifCodeSTCYCL* VifDmaConstructor::AddSTCYCL(uint32_t cl, uint32_t wl) {
  KyrVifCodeSTCYCL c;
  c.CL = cl;
  c.WL = wl;
  c.CMD = cVifSTCYCL;
  return reinterpret_cast<KyrVifCodeSTCYCL*>(AddWord(Word(c)));
}

KyrVifCodeGeneric* VifDmaConstructor::AddOFFSET(uint32_t n) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifOFFSET, n))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddBASE(uint32_t n) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifBASE, n))));
}

KyrVifCodeSTMOD* VifDmaConstructor::AddSTMOD(uint32_t mode) {
  KyrVifCodeSTMOD c;
  c.MODE = mode & 3;
  c.CMD = cVifSTMOD;
  return reinterpret_cast<KyrVifCodeSTMOD*>(AddWord(Word(c)));
}

KyrVifCodeGeneric* VifDmaConstructor::AddMARK(uint32_t value) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifMARK, value))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddFLUSHE() {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifFLUSHE))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddFLUSH() {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifFLUSH))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddFLUSHA() {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifFLUSHA))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddMSCAL(uint32_t address) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifMSCAL, address))));
}

KyrVifCodeGeneric* VifDmaConstructor::AddMSCALF(uint32_t address) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifMSCALF, address))));
}

KyrVifCodeSTMASK* VifDmaConstructor::AddSTMASK(uint32_t mask) {
  KyrVifCodeSTMASK c;
  c.code = Code(cVifSTMASK);
  c.MASK = mask;
  return reinterpret_cast<KyrVifCodeSTMASK*>(AddData(&c, 8));
}

KyrVifCodeSTMASK* VifDmaConstructor::AddSTMASK_AllCycles(WriteDataMask x, WriteDataMask y, WriteDataMask z,
                                                          WriteDataMask w) {
  uint32_t m = (x & 3) + 4 * (y & 3) + 16 * (z & 3) + 64 * (w & 3);
  return AddSTMASK(m | m << 8 | m << 16 | m << 24);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddRowOrCol(uint32_t cmd, const uint32_t values[4]) {
  KyrVifCodeSTROWorSTCOL c;
  c.code = Code(cmd);
  std::memcpy(c.R, values, 16);
  return reinterpret_cast<KyrVifCodeSTROWorSTCOL*>(AddData(&c, 20));
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTROW(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3) {
  const uint32_t r[4] = {r0, r1, r2, r3};
  return AddRowOrCol(cVifSTROW, r);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTROW_Vector4(const KyrMath::Vector4& v) {
  uint32_t r[4];
  std::memcpy(r, &v.x, 16);
  return AddRowOrCol(cVifSTROW, r);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTROW_IVector4(const KyrMath::IVector4& v) {
  uint32_t r[4];
  std::memcpy(r, &v.x, 16);
  return AddRowOrCol(cVifSTROW, r);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTCOL(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  const uint32_t c[4] = {c0, c1, c2, c3};
  return AddRowOrCol(cVifSTCOL, c);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTCOL_Vector4(const KyrMath::Vector4& v) {
  uint32_t c[4];
  std::memcpy(c, &v.x, 16);
  return AddRowOrCol(cVifSTCOL, c);
}

KyrVifCodeSTROWorSTCOL* VifDmaConstructor::AddSTCOL_IVector4(const KyrMath::IVector4& v) {
  uint32_t c[4];
  std::memcpy(c, &v.x, 16);
  return AddRowOrCol(cVifSTCOL, c);
}

KyrVifCodeGeneric* VifDmaConstructor::AddDIRECT(uint32_t qwords) {
  return reinterpret_cast<KyrVifCodeGeneric*>(AddWord(Word(Code(cVifDIRECT, qwords))));
}

KyrVifCodeUNPACK* VifDmaConstructor::AddUnpack(VifCodeCMD cmd, uint32_t vuAddress, uint32_t num, bool flg,
                                               bool usn) {
  KyrVifCodeUNPACK c;
  c.ADDR = vuAddress;
  c.USN = usn ? 1u : 0u;
  c.FLG = flg ? 1u : 0u;
  c.NUM = num;
  c.CMD = cmd;
  KyrVifCodeUNPACK* p = reinterpret_cast<KyrVifCodeUNPACK*>(AddWord(Word(c)));
  if (p) unpack = p;
  return p;
}

// ---------------------------------------------------------------------------
// GS image-transfer registers.

void VifDmaConstructor::AddBITBLTBUF_128(uint32_t dbp, uint32_t dbw) {
  KyrGsBitbltbuf r;
  r.DBP = dbp;
  r.DBW = dbw;
  AddAD(&r, GifRegAddr::BITBLTBUF);
}

void VifDmaConstructor::AddTRXPOS_128(uint32_t x, uint32_t y) {
  KyrGsTrxpos r;
  r.DSAX = x;
  r.DSAY = y;
  AddAD(&r, GifRegAddr::TRXPOS);
}

void VifDmaConstructor::AddTRXREG_128(uint32_t w, uint32_t h) {
  KyrGsTrxreg r;
  r.RRW = w;
  r.RRH = h;
  AddAD(&r, GifRegAddr::TRXREG);
}

void VifDmaConstructor::AddTRXDIR_128() {
  KyrGsTrxdir r;
  AddAD(&r, GifRegAddr::TRXDIR);
}

// ---------------------------------------------------------------------------
// DMA tags.

void VifDmaConstructor::AddTag(uint32_t id, const void* address, uint32_t a, uint32_t b, bool open) {
  uint8_t* p = Reserve(16);
  if (!p) return;
  KyrDmaShortTag t;
  t.ID = id;
  t.ADDR = Host::Mem::ToAddr(address);
  uint32_t words[2] = {Word(Nop(a)), Word(Nop(b))};
  std::memcpy(p, &t, 8);
  std::memcpy(p + 8, words, 8);
  if (open) dmaTag = reinterpret_cast<KyrDmaShortTag*>(p);
}

void VifDmaConstructor::OpenDmaREF(const void* address, uint32_t a, uint32_t b) {
  AddTag(cTagREF, address, a, b, true);
}

void VifDmaConstructor::OpenDmaREFE(const void* address, uint32_t a, uint32_t b) {
  AddTag(cTagREFE, address, a, b, true);
}

void VifDmaConstructor::AddDmaCALL(const void* address, uint32_t a, uint32_t b) {
  AddTag(cTagCALL, address, a, b, true);
}

void VifDmaConstructor::AddDmaRET(uint32_t a, uint32_t b) { AddTag(cTagRET, nullptr, a, b, false); }

void VifDmaConstructor::AddDmaREFE(uint32_t /*a*/, uint32_t b) {
  uint8_t* p = Reserve(16);
  if (!p) return;
  KyrDmaShortTag t;
  t.ID = cTagREFE;
  uint32_t words[2] = {Word(Code(cVifMARK, 0xBABE)), Word(Nop(b))};
  std::memcpy(p, &t, 8);
  std::memcpy(p + 8, words, 8);
}

void VifDmaConstructor::AddDmaEND() {
  uint8_t* p = Reserve(16);
  if (!p) return;
  KyrDmaShortTag t;
  t.ID = cTagEND;
  std::memcpy(p, &t, 8);
  std::memset(p + 8, 0, 8);
}

void VifDmaConstructor::OpenShortDmaCNT() {
  uint8_t* p = Reserve(8);
  if (!p) return;
  KyrDmaShortTag t;
  t.ID = cTagCNT;
  std::memcpy(p, &t, 8);
  dmaTag = reinterpret_cast<KyrDmaShortTag*>(p);
}

void VifDmaConstructor::CloseDmaREF(uint32_t qwc) {
  if (!dmaTag) {
    KyrCore::zprintf("VifDmaConstructor: CloseDmaREF without an open tag\n");
    return;
  }
  KyrDmaShortTag t;
  std::memcpy(&t, dmaTag, 8);
  t.QWC = qwc;
  std::memcpy(dmaTag, &t, 8);
}

void VifDmaConstructor::CloseDma() {
  if (!dmaTag) {
    KyrCore::zprintf("VifDmaConstructor: CloseDma without an open tag\n");
    return;
  }
  uint32_t pad = static_cast<uint32_t>((16 - (U(dmaTop) & 15)) & 15);
  if (uint8_t* p = Reserve(pad)) std::memset(p, 0, pad);
  CloseDmaREF(static_cast<uint32_t>((U(dmaTop) - U(dmaTag)) / 16 - 1));
}

void VifDmaConstructor::CloseUnpack() {
  if (!unpack) {
    KyrCore::zprintf("VifDmaConstructor: CloseUnpack without an open UNPACK\n");
    return;
  }
  uint32_t pad = static_cast<uint32_t>((4 - (U(dmaTop) & 3)) & 3);
  if (uint8_t* p = Reserve(pad)) std::memset(p, 0, pad);
  KyrVifCodeUNPACK c;
  std::memcpy(&c, unpack, 4);
  uint32_t size = kUnpackElementSize[c.CMD & 0xF];
  if (size == 0) {
    KyrCore::zprintf("VifDmaConstructor: open code 0x%08X is not an UNPACK\n", Word(c));
    return;
  }
  // NUM is 8 bits: 256 elements are written as 0, as the hardware counts them.
  c.NUM = static_cast<uint32_t>((U(dmaTop) - U(unpack) - 4) / size);
  std::memcpy(unpack, &c, 4);
}

void VifDmaConstructor::AddDoubleBufferedVIFSetup(uint32_t base, uint32_t offset) {
  uint8_t* p = Reserve(32);
  if (!p) return;
  KyrDmaShortTag t;
  t.QWC = 1;
  t.ID = cTagCNT;
  uint32_t words[6] = {Word(Code(cVifFLUSHA)), Word(Code(cVifBASE, base)), Word(Code(cVifOFFSET, offset)), 0, 0, 0};
  std::memcpy(p, &t, 8);
  std::memcpy(p + 8, words, 24);
}

void VifDmaConstructor::AddDoubleBufferedVIFSetup(uint32_t base) { AddDoubleBufferedVIFSetup(base, (1024u - base) / 2); }

}  // namespace KyrEngine
