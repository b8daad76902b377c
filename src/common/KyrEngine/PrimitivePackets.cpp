#include "common/KyrEngine/PrimitivePackets.h"

#include "common/KyrEngine/Microcode/KyrMicrocode.h"

namespace KyrEngine {

using namespace PacketLayout;

alignas(16) ZG2 ZG2::tmplt;
alignas(16) ZG3 ZG3::tmplt;
alignas(16) ZG4 ZG4::tmplt;
alignas(16) ZGT3 ZGT3::tmplt;
alignas(16) ZGT4 ZGT4::tmplt;
alignas(16) ZFTS ZFTS::tmplt;
alignas(16) Z3DG Z3DG::tmplt;
alignas(16) Z3DGT Z3DGT::tmplt;
alignas(16) ZNC3DGT ZNC3DGT::tmplt;
alignas(16) ZS3DGT ZS3DGT::tmplt;
alignas(16) Z3DGTV Z3DGTV::tmplt;
alignas(16) Z3DQuad Z3DQuad::tmplt;
unsigned ZFTS::maxSprites = 0;

alignas(16) ZRefPacket zref_ZG2;
alignas(16) ZRefPacket zref_ZG3;
alignas(16) ZRefPacket zref_ZG4;
alignas(16) ZRefPacket zref_ZGT3;
alignas(16) ZRefPacket zref_ZGT4;
alignas(16) ZRefPacket zref_ZFTS;
alignas(16) ZRefPacket zref_Z3DG;
alignas(16) ZRefPacket zref_Z3DGT;
alignas(16) ZRefPacket zref_ZNC3DGT;
alignas(16) ZRefPacket zref_ZS3DGT;
alignas(16) ZRefPacket zref_Z3DGTV;
alignas(16) ZRefPacket zref_Z3DQuad;

namespace {

constexpr uint32_t Down16(uint32_t n) { return n & ~15u; }
constexpr uint32_t Up16(uint32_t n) { return (n + 15u) & ~15u; }

// The per-element streams.
constexpr Stream Positions2D(uint8_t perUnit) {  // Vector2, x y from the data, z 0, w 1.0
  return {cVifUNPACK_MSK_V2_32, false, 8, perUnit, false, false, {}, 0};
}
constexpr Stream Positions3D() {  // Vector3, w 1.0
  return {cVifUNPACK_MSK_V3_32, false, 12, 1, false, false, {}, 0};
}
constexpr Stream Positions16(uint8_t perUnit) {  // SVector3, w 1.0
  return {cVifUNPACK_MSK_V3_16, false, 6, perUnit, false, false, {}, 0};
}
constexpr Stream Colors(uint8_t perUnit) { return {cVifUNPACK_V4_8, true, 4, perUnit, false, false, {}, 0}; }
constexpr Stream UVs2D(uint8_t perUnit) { return {cVifUNPACK_V2_16, false, 4, perUnit, false, false, {}, 0}; }
constexpr Stream Flags() { return {cVifUNPACK_S_8, false, 1, 1, true, false, {}, 0}; }
// 3-D UVs: x y from the data, z 1.0; w 0 from the row, or kept when a flag
// byte was unpacked there first.
constexpr Stream UVs3D(uint8_t cmd, uint16_t bytes, bool overFlags) {
  return {cmd, false, bytes, 1, false, true, {0, 0, cFloatOne, 0},
          overFlags ? cMaskXYDataZRowWProtect : cMaskXYDataZWRow};
}

uint32_t SizeZG(uint32_t n) { return Down16(12 * n + 79); }
uint32_t SizeZG4(uint32_t n) { return 48 * n + 64; }
uint32_t SizeZGT3(uint32_t n) { return 16 * n + 144; }
uint32_t SizeZGT4(uint32_t n) { return 64 * n + 144; }
uint32_t SizeZFTS(uint32_t n) { return Down16(24 * n + 159); }
uint32_t SizeZ3DG(uint32_t n) { return 16 * n + 64; }
uint32_t SizeZ3DGT(uint32_t n) { return Up16(14 * (n - 1) + ((n & 1) ? 112 : 110)); }
uint32_t SizeZNC3DGT(uint32_t n) { return Down16(24 * n + 111); }
// This formula gives up to one qword more than the packet lays out; the
// builder zeroes it (VIF NOPs).
uint32_t SizeZS3DGT(uint32_t n) { return Down16(25 * n + 118); }
uint32_t SizeZ3DGTV(uint32_t n) {
  return Down16(((n + 3) & ~3u) + 116 + 14 * (n - 1) - ((n & 1) ? 0 : 2) + 15);
}
uint32_t SizeZ3DQuad(uint32_t n) { return Down16(28 * n + 127); }

// A temporary writer over a template.
template <class K>
void Begin(VifDmaConstructor& w, K& t) {
  w.SetDMA_NonAligned(&t, sizeof(K));
  w.AddSTCYCL(4, 4);
}

// 2-D head: tag, then the row and mask of the positions.
template <class K>
void Head2D(VifDmaConstructor& w, K& t, const KyrGifTag& tag) {
  Begin(w, t);
  w.AddUnpack(cVifUNPACK_V4_32, 0, 1, true, false);
  w.AddGifTag(tag);
  w.AddSTROW(0, 0, 0, cFloatOne);
  w.AddSTMASK(cMaskXYDataZWRow);
}

// Textured 2-D head: the texture context (with the colour for ZFTS), the tag,
// the row and mask of the positions (and NOPs to the qword in ZGT3, ZGT4).
template <class K>
void HeadTextured(VifDmaConstructor& w, K& t, const KyrGifTag& tag, bool withColor) {
  Begin(w, t);
  w.AddUnpack(cVifUNPACK_V4_32, 0, withColor ? 6 : 5, true, false);
  PacketLayout::AddTextureContext(w, withColor);
  w.AddGifTag(tag);
  w.AddSTROW(0, 0, 0, cFloatOne);
  w.AddSTMASK(cMaskXYDataZWRow);
  if (!withColor) {
    w.AddNOP();
    w.AddNOP();
    w.AddNOP();
  }
}

// 3-D head: tag, then the row and mask of the positions (w 1.0).
template <class K>
void Head3D(VifDmaConstructor& w, K& t, const KyrGifTag& tag) {
  Begin(w, t);
  w.AddUnpack(cVifUNPACK_V4_32, 0, 1, true, false);
  w.AddGifTag(tag);
  w.AddSTROW(0, 0, 0, cFloatOne);
  w.AddSTMASK(cMaskXYZDataWRow);
}

template <class K>
void Finish(VifDmaConstructor& w, K& t) {
  WriteBody(w, K::kind, sizeof t);
}

template <class K>
K* BuildKind(VifDmaConstructor* data, VifDmaConstructor* list, const ZRefPacket& ref, unsigned n) {
  return reinterpret_cast<K*>(Build(data, list, K::kind, &K::tmplt, ref, n));
}

}  // namespace

// ---------------------------------------------------------------------------
// Layouts: name, head bytes, tag offset, first stream qword, template count,
// entry, streams, size.

const Kind ZG2::kind = {"ZG2", 56, 8, 1, 2, cMpgPipeBasicG, 2, {Positions2D(1), Colors(1)}, SizeZG};
const Kind ZG3::kind = {"ZG3", 56, 8, 1, 3, cMpgPipeBasicG, 2, {Positions2D(1), Colors(1)}, SizeZG};
const Kind ZG4::kind = {"ZG4", 56, 8, 1, 1, cMpgPipeG4, 2, {Positions2D(4), Colors(4)}, SizeZG4};
const Kind ZGT3::kind = {"ZGT3", 132, 72, 5, 3, cMpgPipeGT3, 3, {Positions2D(1), UVs2D(1), Colors(1)}, SizeZGT3};
const Kind ZGT4::kind = {"ZGT4", 132, 72, 5, 1, cMpgPipeGT4, 3, {Positions2D(4), UVs2D(4), Colors(4)}, SizeZGT4};
const Kind ZFTS::kind = {"ZFTS", 136, 88, 6, 1, cMpgPipeFTS, 2, {Positions2D(2), UVs2D(2)}, SizeZFTS};
const Kind Z3DG::kind = {"Z3DG", 56, 8, 1, 1, cMpgPipe_XYZ_C, 2, {Positions3D(), Colors(1)}, SizeZ3DG};
const Kind Z3DGT::kind = {"Z3DGT", 56, 8, 1, 3, cMpgPipe_1_XYZ_RGBA_UV_CULL, 3,
                          {Positions16(1), Colors(1), UVs3D(cVifUNPACK_MSK_V2_16, 4, false)}, SizeZ3DGT};
const Kind ZNC3DGT::kind = {"ZNC3DGT", 56, 8, 1, 3, cMpgPipe_1_NC_XYZ_RGBA_UV_CULL, 3,
                            {Positions3D(), Colors(1), UVs3D(cVifUNPACK_MSK_V2_32, 8, false)}, SizeZNC3DGT};
const Kind ZS3DGT::kind = {"ZS3DGT", 56, 8, 1, 1, cMpgPipe_1_NC_XYZ_RGBA_UV_CULL, 4,
                           {Positions3D(), Colors(1), Flags(), UVs3D(cVifUNPACK_MSK_V2_32, 8, true)}, SizeZS3DGT};
const Kind Z3DGTV::kind = {"Z3DGTV", 56, 8, 1, 1, cMpgPipe_1_XYZ_RGBA_UV_CULL, 4,
                           {Positions16(1), Colors(1), Flags(), UVs3D(cVifUNPACK_MSK_V2_16, 4, true)}, SizeZ3DGTV};
const Kind Z3DQuad::kind = {"Z3DQuad", 104, 8, 5, 1, cMpgPipe_1_QUAD_CULL, 2, {Positions16(4), Colors(1)},
                            SizeZ3DQuad};

// ---------------------------------------------------------------------------
// Templates.

void ZG2::SetupTemplate() {
  VifDmaConstructor w;
  Head2D(w, tmplt, PrimitiveTag(cPrimLine, cIIP | cABE | cFST, {cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void ZG3::SetupTemplate() {
  VifDmaConstructor w;
  Head2D(w, tmplt, PrimitiveTag(cPrimTriangle, cIIP | cABE | cFST, {cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void ZG4::SetupTemplate() {
  VifDmaConstructor w;
  Head2D(w, tmplt,
         PrimitiveTag(cPrimTriangleStrip, cIIP | cABE | cFST,
                      {cRegRGBAQ, cRegXYZF2, cRegRGBAQ, cRegXYZF2, cRegRGBAQ, cRegXYZF2, cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void ZGT3::SetupTemplate() {
  VifDmaConstructor w;
  HeadTextured(w, tmplt, PrimitiveTag(cPrimTriangle, cIIP | cTME | cABE | cFST, {cRegUV, cRegRGBAQ, cRegXYZF2}),
               false);
  Finish(w, tmplt);
}

void ZGT4::SetupTemplate() {
  VifDmaConstructor w;
  HeadTextured(w, tmplt,
               PrimitiveTag(cPrimTriangleStrip, cIIP | cTME | cABE | cFST,
                            {cRegUV, cRegRGBAQ, cRegXYZF2, cRegUV, cRegRGBAQ, cRegXYZF2, cRegUV, cRegRGBAQ,
                             cRegXYZF2, cRegUV, cRegRGBAQ, cRegXYZF2}),
               false);
  Finish(w, tmplt);
}

void ZFTS::SetupTemplate() {
  VifDmaConstructor w;
  HeadTextured(w, tmplt, PrimitiveTag(cPrimSprite, cTME | cABE | cFST, {cRegUV, cRegXYZF2, cRegUV, cRegXYZF2}),
               true);
  Finish(w, tmplt);
  maxSprites = 241 / 4;
}

void Z3DG::SetupTemplate() {
  VifDmaConstructor w;
  Head3D(w, tmplt, PrimitiveTag(cPrimPoint, cIIP | cABE | cFST, {cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void Z3DGT::SetupTemplate() {
  VifDmaConstructor w;
  Head3D(w, tmplt, PrimitiveTag(cPrimTriangle, cIIP | cTME | cABE, {cRegST, cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void ZNC3DGT::SetupTemplate() {
  VifDmaConstructor w;
  Head3D(w, tmplt, PrimitiveTag(cPrimTriangle, cIIP | cTME | cABE, {cRegST, cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void ZS3DGT::SetupTemplate() {
  VifDmaConstructor w;
  Head3D(w, tmplt, PrimitiveTag(cPrimTriangleStrip, cIIP | cTME | cABE, {cRegST, cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void Z3DGTV::SetupTemplate() {
  VifDmaConstructor w;
  Head3D(w, tmplt, PrimitiveTag(cPrimTriangleStrip, cIIP | cTME | cABE, {cRegST, cRegRGBAQ, cRegXYZF2}));
  Finish(w, tmplt);
}

void Z3DQuad::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt);
  w.AddUnpack(cVifUNPACK_V4_32, 0, 1, true, false);
  w.AddGifTag(PrimitiveTag(cPrimTriangleStrip, cTME | cABE,
                           {cRegRGBAQ, cRegST, cRegXYZF2, cRegST, cRegXYZF2, cRegST, cRegXYZF2, cRegST, cRegXYZF2}));
  // The four UVs every quad shares, at qwords 1-4.
  w.AddSTROW(0, 0, cFloatOne, 0);
  w.AddSTMASK(cMaskXYDataZWRow);
  w.AddUnpack(cVifUNPACK_MSK_V2_16, 1, 4, true, false);
  for (int k = 0; k < 4; ++k) w.AddSVector2(KyrMath::SVector2(0, 0));
  w.AddSTROW(0, 0, 0, cFloatOne);
  w.AddSTMASK(cMaskXYZDataWRow);
  Finish(w, tmplt);
}

void ZG2::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZG2, cPacketDoubleBuffered); }
void ZG3::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZG3, cPacketDoubleBuffered); }
void ZG4::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZG4, cPacketDoubleBuffered); }
void ZGT3::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZGT3, cPacketDoubleBuffered); }
void ZGT4::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZGT4, cPacketDoubleBuffered); }
void ZFTS::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZFTS, cPacketDoubleBuffered); }
void Z3DG::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZ3DG, cPacketDoubleBuffered); }
void Z3DGT::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpSoup_RGBAQST, cPacketDoubleBuffered); }
void ZNC3DGT::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpSoup_RGBAQST, cPacketDoubleBuffered); }
void ZS3DGT::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpSoup_RGBAQST, cPacketDoubleBuffered); }
void Z3DGTV::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpSoup_RGBAQST, cPacketDoubleBuffered); }
void Z3DQuad::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpSoup_RGBAQST, cPacketDoubleBuffered); }

// ---------------------------------------------------------------------------
// Builders.

namespace Packets {

ZG2* AddZG2(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) { return BuildKind<ZG2>(d, l, zref_ZG2, n); }
ZG3* AddZG3(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) { return BuildKind<ZG3>(d, l, zref_ZG3, n); }
ZG4* AddZG4(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) { return BuildKind<ZG4>(d, l, zref_ZG4, n); }
ZGT3* AddZGT3(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<ZGT3>(d, l, zref_ZGT3, n);
}
ZGT4* AddZGT4(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<ZGT4>(d, l, zref_ZGT4, n);
}
ZFTS* AddZFTS(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<ZFTS>(d, l, zref_ZFTS, n);
}
Z3DG* AddZ3DG(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<Z3DG>(d, l, zref_Z3DG, n);
}
Z3DGT* AddZ3DGT(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<Z3DGT>(d, l, zref_Z3DGT, n);
}
ZNC3DGT* AddZNC3DGT(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<ZNC3DGT>(d, l, zref_ZNC3DGT, n);
}
ZS3DGT* AddZS3DGT(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<ZS3DGT>(d, l, zref_ZS3DGT, n);
}
Z3DGTV* AddZ3DGTV(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<Z3DGTV>(d, l, zref_Z3DGTV, n);
}
Z3DQuad* AddZ3DQuad(VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) {
  return BuildKind<Z3DQuad>(d, l, zref_Z3DQuad, n);
}

}  // namespace Packets

}  // namespace KyrEngine
