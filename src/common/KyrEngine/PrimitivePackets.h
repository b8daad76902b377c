// The primitive packet kinds: loose 2-D and 3-D geometry drawn by entries of
// the main VU1 program.
//
// Each kind is a VIF1 packet: STCYCL 4/4, an UNPACK of its GIF tag (after a
// texture context for the textured 2-D kinds) into the VU1 input buffer, one
// UNPACK per per-vertex stream, and an MSCAL of the routine that transforms
// the vertices and sends the primitive. A builder copies the kind's template
// to the frame's data writer sized for n elements, links it from the display
// list and returns it; the caller fills the streams in place. Every UNPACK is
// relative to TOPS, so the input buffer of a packet reads (qwords):
//
//   ZG2, ZG3   tag; n positions from 1; n colours              entry 50
//   ZG4        tag; 4n positions from 1; 4n colours            entry 40
//   ZGT3       context 0-3; tag 4; n positions from 5; n UVs; n colours   48
//   ZGT4       context 0-3; tag 4; 4n positions, 4n UVs, 4n colours       42
//   ZFTS       context 0-4 (with the colour); tag 5; 2n corners; 2n UVs   46
//   Z3DG       tag; n positions; n colours                     entry 36
//   Z3DGT      tag; n positions (16-bit); n colours; n UVs      entry 2
//   ZNC3DGT    tag; n positions (float); n colours; n UVs       entry 24
//   ZS3DGT     tag; n positions (float); n colours; n flag/UV qwords   24
//   Z3DGTV     tag; n positions (16-bit); n colours; n flag/UV qwords   2
//   Z3DQuad    tag; 4 shared UVs at 1-4; 4n positions from 5; n colours 20
//
// 2-D positions are floats in the 2-D drawing space of the draw matrix, 2-D
// UVs texels times 16; 3-D UVs of the 16-bit kinds are 1/4096 units, the
// float kinds' plain floats. A flag byte under a UV is its vertex's strip
// control: 0x80 (ADC) keeps the vertex from completing a triangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/PacketLayout.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/Math/La.h"

namespace KyrEngine {

class TextureManager;

// What every variable-length kind K declares: its layout record, template
// and reference operations, its size for n elements, its count, its size in
// qwords, and where its streams lie.
#define KYR_PACKET_KIND(K)                                                                        \
  static const PacketLayout::Kind kind;                                                           \
  alignas(16) static K tmplt;                                                                     \
  static void SetupTemplate();                                                                    \
  static void ImprintRef(ZRefPacket* ref);                                                        \
  static unsigned AllocSize(unsigned n) { return kind.allocSize(n); }                             \
  /* The largest count a packet of the kind takes. */                                             \
  static unsigned MaxN() { return PacketLayout::MaxN(kind); }                                     \
  unsigned N() const { return PacketLayout::Nloop(this, kind.tagOffset); }                        \
  unsigned QuadSize() const { return AllocSize(N()) / 16; }                                       \
  PacketLayout::Where Layout() const { return PacketLayout::Locate(kind, N()); }                  \
  template <class T>                                                                              \
  T* StreamData(int i) { return PacketLayout::At<T>(this, Layout().data[i]); }                    \
  KyrVifCodeUNPACK* StreamUnpack(int i) { return PacketLayout::At<KyrVifCodeUNPACK>(this, Layout().unpack[i]); } \
  KyrVifCodeGeneric* MsCal() { return PacketLayout::At<KyrVifCodeGeneric>(this, Layout().mscal); }

// The TEX1, TEX0 and CLAMP pairs of the textured 2-D kinds; the texture
// manager writes TEX0 and TEX1 for a texture index.
#define KYR_TEXTURE_CONTEXT                          \
  KyrGifTag gifTagContext;                           \
  KyrGsTex1 tex11;                                   \
  KyrGifRegisterAddress tex11ADDR;                   \
  KyrGsTex0 tex01;                                   \
  KyrGifRegisterAddress tex01ADDR;                   \
  KyrGsClamp clamp1;                                 \
  KyrGifRegisterAddress clamp1ADDR;                  \
  template <class Manager>                           \
  void SetTexture(Manager* txMan, int txManIndex) {  \
    txMan->WriteSimpleTextureContext(&tex01, &tex11, txManIndex); \
  }

// ---------------------------------------------------------------------------
// 2-D kinds.

// Gouraud lines: n vertices, two a line.
struct ZG2 {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[40];

  KYR_PACKET_KIND(ZG2)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
};

// Gouraud triangles: n vertices, three a triangle.
struct ZG3 {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[56];

  KYR_PACKET_KIND(ZG3)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
};

// Gouraud quads: n quads of four vertices (top-left, top-right, bottom-left,
// bottom-right), each drawn as a strip of two triangles.
struct ZG4 {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[56];

  KYR_PACKET_KIND(ZG4)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
};

// Gouraud textured triangles: n vertices.
struct ZGT3 {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KYR_TEXTURE_CONTEXT
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeSpecial pad[3];
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[60];

  KYR_PACKET_KIND(ZGT3)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(1); }
  RGBA8* C() { return StreamData<RGBA8>(2); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(2); }
};

// Gouraud textured quads: n quads.
struct ZGT4 {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KYR_TEXTURE_CONTEXT
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeSpecial pad[3];
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[76];

  KYR_PACKET_KIND(ZGT4)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(1); }
  RGBA8* C() { return StreamData<RGBA8>(2); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(2); }
};

// Font sprites: n textured sprites of one colour (the context's RGBAQ), each
// two corners (top-left, bottom-right) and their two UVs.
struct ZFTS {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KYR_TEXTURE_CONTEXT
  KyrGsRgbaq color;
  KyrGifRegisterAddress colorADDR;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[40];

  // The most sprites the font writer puts into one packet.
  static unsigned maxSprites;

  KYR_PACKET_KIND(ZFTS)
  KyrMath::Vector2* V() { return StreamData<KyrMath::Vector2>(0); }
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(1); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(1); }
  void SetColor(RGBA8 c) {
    color.R = c.r;
    color.G = c.g;
    color.B = c.b;
    color.A = c.a;
  }
};

// ---------------------------------------------------------------------------
// 3-D kinds.

// Gouraud points, lines or triangles (the caller sets PRIM) in 3-D, divided
// by w: n vertices.
struct Z3DG {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[24];

  KYR_PACKET_KIND(Z3DG)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
};

// Gouraud textured triangles of 16-bit positions and UVs (model scale and
// offset of the draw context apply): n vertices, three a triangle.
struct Z3DGT {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[88];

  KYR_PACKET_KIND(Z3DGT)
  KyrMath::SVector3* V() { return StreamData<KyrMath::SVector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(2); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(2); }
};

// Gouraud textured triangles of float positions and UVs, transformed by the
// model matrix alone, culled: n vertices.
struct ZNC3DGT {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[120];

  KYR_PACKET_KIND(ZNC3DGT)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrMath::Vector2* UV() { return StreamData<KyrMath::Vector2>(2); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(2); }
  void EdgeAntialias(bool on) { gifTag.AA1 = on ? 1 : 0; }
};

// A Gouraud textured strip of float positions and UVs with a flag byte per
// vertex: n vertices.
struct ZS3DGT {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[72];

  KYR_PACKET_KIND(ZS3DGT)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  int8_t* S8() { return StreamData<int8_t>(2); }
  KyrMath::Vector2* UV() { return StreamData<KyrMath::Vector2>(3); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackS8() { return StreamUnpack(2); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(3); }
  void SetEdgeAntialias(bool on) { gifTag.AA1 = on ? 1 : 0; }
};

// A Gouraud textured strip of 16-bit positions and UVs with a flag byte per
// vertex: n vertices.
struct Z3DGTV {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[72];

  KYR_PACKET_KIND(Z3DGTV)
  KyrMath::SVector3* V() { return StreamData<KyrMath::SVector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  uint8_t* VBit() { return StreamData<uint8_t>(2); }
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(3); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackVBits() { return StreamUnpack(2); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(3); }
};

// Flat textured quads of 16-bit positions sharing four UVs (affine), culled
// whole: n quads, one colour each.
struct Z3DQuad {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeSTROWorSTCOL strowUVs;
  KyrVifCodeSTMASK stmaskUVs;
  KyrVifCodeUNPACK unpackUVs;
  KyrMath::SVector2 uv[4];
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[40];

  KYR_PACKET_KIND(Z3DQuad)
  KyrMath::SVector3* V() { return StreamData<KyrMath::SVector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrMath::SVector2* UV() { return uv; }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
  KyrVifCodeUNPACK* UnpackUVs() { return &unpackUVs; }
};

#undef KYR_TEXTURE_CONTEXT

static_assert(sizeof(ZG2) == 96 && sizeof(ZG3) == 112 && sizeof(ZG4) == 112 && sizeof(ZGT3) == 192 &&
              sizeof(ZGT4) == 208 && sizeof(ZFTS) == 176);
static_assert(sizeof(Z3DG) == 80 && sizeof(Z3DGT) == 144 && sizeof(ZNC3DGT) == 176 && sizeof(ZS3DGT) == 128 &&
              sizeof(Z3DGTV) == 128 && sizeof(Z3DQuad) == 144);
static_assert(offsetof(ZGT4, gifTag) == 72 && offsetof(ZGT4, unpackVectors) == 128 &&
              offsetof(ZFTS, gifTag) == 88 && offsetof(ZFTS, unpackVectors) == 132 &&
              offsetof(Z3DQuad, unpackVectors) == 100 && offsetof(ZG4, unpackVectors) == 52);

// Static references (REF, QWC 0, ADDR 0, NOP type, NOP cPacketDoubleBuffered).
extern ZRefPacket zref_ZG2;
extern ZRefPacket zref_ZG3;
extern ZRefPacket zref_ZG4;
extern ZRefPacket zref_ZGT3;
extern ZRefPacket zref_ZGT4;
extern ZRefPacket zref_ZFTS;
extern ZRefPacket zref_Z3DG;
extern ZRefPacket zref_Z3DGT;
extern ZRefPacket zref_ZNC3DGT;
extern ZRefPacket zref_ZS3DGT;
extern ZRefPacket zref_Z3DGTV;
extern ZRefPacket zref_Z3DQuad;

namespace Packets {

// Builders: a packet of n elements at the data writer's cursor, linked from
// `list`, returned for the caller to fill. Null when n is 0 or more than the
// kind's MaxN() (diagnosed), or when either writer is full.
ZG2* AddZG2(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZG3* AddZG3(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZG4* AddZG4(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZGT3* AddZGT3(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZGT4* AddZGT4(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZFTS* AddZFTS(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
Z3DG* AddZ3DG(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
Z3DGT* AddZ3DGT(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZNC3DGT* AddZNC3DGT(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZS3DGT* AddZS3DGT(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
Z3DGTV* AddZ3DGTV(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
Z3DQuad* AddZ3DQuad(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);

}  // namespace Packets

}  // namespace KyrEngine
