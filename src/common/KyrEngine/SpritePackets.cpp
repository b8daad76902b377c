#include "common/KyrEngine/SpritePackets.h"

#include "common/KyrEngine/Microcode/KyrMicrocode.h"

namespace KyrEngine {

using namespace PacketLayout;

alignas(16) ZSprites1Color1Size ZSprites1Color1Size::tmplt;
alignas(16) ZSprites1Tex1Color1Size ZSprites1Tex1Color1Size::tmplt;
alignas(16) ZColorSprites ZColorSprites::tmplt;
alignas(16) ZTextureSprites ZTextureSprites::tmplt;

alignas(16) ZRefPacket zref_ZSprites1Color1Size;
alignas(16) ZRefPacket zref_ZSprites1Tex1Color1Size;
alignas(16) ZRefPacket zref_ZColorSprites;
alignas(16) ZRefPacket zref_ZTextureSprites;

namespace {

// Entries of the main program that take the sprite kinds.
enum : uint8_t { cEntryColorSprites = 12, cEntryTextureSprites = 14, cEntrySprites = cMpgPipe_Sprite_XYZ,
                 cEntryTexSprites = 56 };

constexpr uint32_t Down16(uint32_t n) { return n & ~15u; }

constexpr Stream Centres() { return {cVifUNPACK_MSK_V3_32, false, 12, 1, false, false, {}, 0}; }
constexpr Stream Colors() { return {cVifUNPACK_V4_8, true, 4, 1, false, false, {}, 0}; }
constexpr Stream CornerUVs() {
  return {cVifUNPACK_MSK_V2_16, false, 4, 2, false, true, {0, 0, cFloatOne, 0}, cMaskXYDataZWRow};
}

uint32_t Size1Color1Size(uint32_t n) { return Down16(12 * n + 187); }
uint32_t Size1Tex1Color1Size(uint32_t n) { return Down16(12 * n + 247); }
uint32_t SizeColorSprites(uint32_t n) { return 16 * n + 80; }
uint32_t SizeTextureSprites(uint32_t n) { return Down16(20 * n + 267); }

const KyrMath::Matrix44 kIdentity;

template <class K>
void Begin(VifDmaConstructor& w, K& t, uint32_t qwords) {
  w.SetDMA_NonAligned(&t, sizeof(K));
  w.AddSTCYCL(4, 4);
  w.AddUnpack(cVifUNPACK_V4_32, 0, qwords, true, false);
}

// The screen matrix, the sprite size and its pad (zero).
void MatrixAndSizes(VifDmaConstructor& w) {
  w.AddMatrix44(kIdentity);
  w.AddVector2(KyrMath::Vector2(0.0f, 0.0f));
  w.AddVector2(KyrMath::Vector2(0.0f, 0.0f));
}

void CentreRowAndMask(VifDmaConstructor& w) {
  w.AddSTROW(0, 0, 0, cFloatOne);
  w.AddSTMASK(cMaskXYZDataWRow);
}

template <class K>
K* BuildKind(VifDmaConstructor* data, VifDmaConstructor* list, const ZRefPacket& ref, unsigned n) {
  return reinterpret_cast<K*>(Build(data, list, K::kind, &K::tmplt, ref, n));
}

}  // namespace

const Kind ZSprites1Color1Size::kind = {"ZSprites1Color1Size", 168, 40, 8, 1, cEntrySprites, 1, {Centres()},
                                        Size1Color1Size};
const Kind ZSprites1Tex1Color1Size::kind = {"ZSprites1Tex1Color1Size", 228, 88, 13, 1, cEntryTexSprites, 1,
                                            {Centres()}, Size1Tex1Color1Size};
const Kind ZColorSprites::kind = {"ZColorSprites", 68, 8, 2, 1, cEntryColorSprites, 2, {Centres(), Colors()},
                                  SizeColorSprites};
const Kind ZTextureSprites::kind = {"ZTextureSprites", 216, 88, 11, 1, cEntryTextureSprites, 2,
                                    {Centres(), CornerUVs()}, SizeTextureSprites};

void ZSprites1Color1Size::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 8);
  w.AddGifTag(ContextTag(1));
  KyrGsRgbaq c;
  c.Q = 1.0f;
  w.AddAD(&c, GifRegAddr::RGBAQ);
  w.AddGifTag(PrimitiveTag(cPrimSprite, cABE | cFST, {cRegXYZF2, cRegXYZF2}));
  MatrixAndSizes(w);
  CentreRowAndMask(w);
  WriteBody(w, kind, sizeof tmplt);
}

void ZSprites1Tex1Color1Size::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 11);
  PacketLayout::AddTextureContext(w, true);
  w.AddGifTag(PrimitiveTag(cPrimSprite, cTME | cABE | cFST, {cRegUV, cRegXYZF2, cRegUV, cRegXYZF2}));
  MatrixAndSizes(w);
  w.AddUnpack(cVifUNPACK_V2_16, 11, 2, true, false);
  w.AddSVector2(KyrMath::SVector2(0, 0));
  w.AddSVector2(KyrMath::SVector2(0, 0));
  CentreRowAndMask(w);
  WriteBody(w, kind, sizeof tmplt);
}

void ZColorSprites::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 1);
  w.AddGifTag(PrimitiveTag(cPrimSprite, cABE | cFST, {cRegRGBAQ, cRegXYZF2, cRegXYZF2}));
  w.AddUnpack(cVifUNPACK_V2_32, 1, 1, true, false);
  w.AddVector2(KyrMath::Vector2(0.0f, 0.0f));
  CentreRowAndMask(w);
  WriteBody(w, kind, sizeof tmplt);
}

void ZTextureSprites::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 11);
  PacketLayout::AddTextureContext(w, true);
  w.AddGifTag(PrimitiveTag(cPrimSprite, cTME | cABE | cFST, {cRegUV, cRegXYZF2, cRegUV, cRegXYZF2}));
  MatrixAndSizes(w);
  CentreRowAndMask(w);
  WriteBody(w, kind, sizeof tmplt);
}

void ZSprites1Color1Size::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZSprites1Color1Size, cPacketDoubleBuffered); }
void ZSprites1Tex1Color1Size::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpZSprites1Tex1Color1Size, cPacketDoubleBuffered);
}
void ZColorSprites::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZColorSprites, cPacketDoubleBuffered); }
void ZTextureSprites::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpZTextureSprites, cPacketDoubleBuffered); }

void SetSpriteCoords(sprite_tag* sprite, float u0, float v0, float u1, float v1, int x, int y, int w, int h,
                     short center) {
  sprite->u0 = static_cast<int32_t>(u0 * 16.0f);
  sprite->v0 = static_cast<int32_t>(v0 * 16.0f);
  sprite->u1 = static_cast<int32_t>(u1 * 16.0f);
  sprite->v1 = static_cast<int32_t>(v1 * 16.0f);
  if (center) {
    sprite->u0 += 8;
    sprite->v0 += 8;
    sprite->u1 += 8;
    sprite->v1 += 8;
    sprite->center = 1;
  }
  // The top-left of a 640 x 448 screen centred in the GS window: (1728, 1824).
  sprite->x0 = 16 * x + 27648;
  sprite->y0 = 16 * y + 29184;
  sprite->x1 = sprite->x0 + 16 * w;
  sprite->y1 = sprite->y0 + 16 * h;
  sprite->w = 16 * w;
  sprite->h = 16 * h;
  sprite->x = 16 * x;
  sprite->y = 16 * y;
  sprite->r = sprite->g = sprite->b = sprite->a = 128;
}

namespace Packets {

ZSprites1Color1Size* AddZSprites1Color1Size(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n) {
  return BuildKind<ZSprites1Color1Size>(data, list, zref_ZSprites1Color1Size, n);
}
ZSprites1Tex1Color1Size* AddZSprites1Tex1Color1Size(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n) {
  return BuildKind<ZSprites1Tex1Color1Size>(data, list, zref_ZSprites1Tex1Color1Size, n);
}
ZColorSprites* AddZColorSprites(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n) {
  return BuildKind<ZColorSprites>(data, list, zref_ZColorSprites, n);
}
ZTextureSprites* AddZTextureSprites(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n) {
  return BuildKind<ZTextureSprites>(data, list, zref_ZTextureSprites, n);
}

}  // namespace Packets

}  // namespace KyrEngine
