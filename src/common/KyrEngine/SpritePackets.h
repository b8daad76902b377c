// Sprite packet kinds: camera-facing rectangles from 3-D centre points, with
// the screen matrix and the sprite size carried in the packet. Input buffer
// (qwords, TOPS-relative):
//
//   ZSprites1Color1Size      colour pair 0-1; tag 2; screenMTX 3-6; sizes 7;
//                            n centres from 8                         entry 54
//   ZSprites1Tex1Color1Size  texture context 0-4; tag 5; screenMTX 6-9;
//                            sizes 10; corner UVs 11-12; n centres from 13   56
//   ZColorSprites            tag 0; size 1; n centres from 2; n colours      12
//   ZTextureSprites          texture context 0-4; tag 5; screenMTX 6-9;
//                            sizes 10; n centres from 11; 2n UVs (two
//                            corners a sprite) after them                   14
//
// The main VU1 program's entries 12, 14, 54 and 56 end at once: these kinds
// pass through VIF1 and VU1 without drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/PrimitivePackets.h"

namespace KyrEngine {

struct ZSprites1Color1Size {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTagContext;
  KyrGsRgbaq color;
  KyrGifRegisterAddress colorADDR;
  KyrGifTag gifTag;
  float screenMTX[16];
  KyrMath::Vector2 spriteSize;
  KyrMath::Vector2 padSize;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[24];

  KYR_PACKET_KIND(ZSprites1Color1Size)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
};

struct ZSprites1Tex1Color1Size {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTagContext;
  KyrGsTex1 tex11;
  KyrGifRegisterAddress tex11ADDR;
  KyrGsTex0 tex01;
  KyrGifRegisterAddress tex01ADDR;
  KyrGsClamp clamp1;
  KyrGifRegisterAddress clamp1ADDR;
  KyrGsRgbaq color;
  KyrGifRegisterAddress colorADDR;
  KyrGifTag gifTag;
  float screenMTX[16];
  KyrMath::Vector2 spriteSize;
  KyrMath::Vector2 padSize;
  KyrVifCodeUNPACK unpackUVs;
  KyrMath::SVector2 uv[2];
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[28];

  KYR_PACKET_KIND(ZSprites1Tex1Color1Size)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  KyrMath::SVector2* UV() { return uv; }
};

struct ZColorSprites {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpackGiftag;
  KyrGifTag gifTag;
  KyrVifCodeUNPACK unpackSpriteSize;
  KyrMath::Vector2 spriteSize;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[28];

  KYR_PACKET_KIND(ZColorSprites)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  RGBA8* C() { return StreamData<RGBA8>(1); }
  KyrVifCodeUNPACK* UnpackColors() { return StreamUnpack(1); }
};

struct ZTextureSprites {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag gifTagContext;
  KyrGsTex1 tex11;
  KyrGifRegisterAddress tex11ADDR;
  KyrGsTex0 tex01;
  KyrGifRegisterAddress tex01ADDR;
  KyrGsClamp clamp1;
  KyrGifRegisterAddress clamp1ADDR;
  KyrGsRgbaq color;
  KyrGifRegisterAddress colorADDR;
  KyrGifTag gifTag;
  float screenMTX[16];
  KyrMath::Vector2 spriteSize;
  KyrMath::Vector2 padSize;
  KyrVifCodeSTROWorSTCOL strow;
  KyrVifCodeSTMASK stmask;
  KyrVifCodeUNPACK unpackVectors;
  uint8_t body[56];

  KYR_PACKET_KIND(ZTextureSprites)
  KyrMath::Vector3* V() { return StreamData<KyrMath::Vector3>(0); }
  // Two UVs a sprite: its top-left and bottom-right corners.
  KyrMath::SVector2* UV() { return StreamData<KyrMath::SVector2>(1); }
  KyrVifCodeUNPACK* UnpackUVs() { return StreamUnpack(1); }
};

static_assert(sizeof(ZSprites1Color1Size) == 192 && sizeof(ZSprites1Tex1Color1Size) == 256 &&
              sizeof(ZColorSprites) == 96 && sizeof(ZTextureSprites) == 272);
static_assert(offsetof(ZSprites1Color1Size, gifTag) == 40 && offsetof(ZSprites1Color1Size, unpackVectors) == 164 &&
              offsetof(ZSprites1Tex1Color1Size, gifTag) == 88 &&
              offsetof(ZSprites1Tex1Color1Size, unpackVectors) == 224 && offsetof(ZColorSprites, gifTag) == 8 &&
              offsetof(ZColorSprites, unpackVectors) == 64 && offsetof(ZTextureSprites, unpackVectors) == 212);

extern ZRefPacket zref_ZSprites1Color1Size;
extern ZRefPacket zref_ZSprites1Tex1Color1Size;
extern ZRefPacket zref_ZColorSprites;
extern ZRefPacket zref_ZTextureSprites;

// A sprite in GS units: coordinates in 1/16 (4 fraction bits), positions in
// the GS window.
struct sprite_tag {
  int32_t center;
  int32_t r, g, b, a;
  int32_t x0, y0, x1, y1;
  int32_t u0, v0, u1, v1;
  int32_t w, h;
  int32_t x, y;
};

// Fills a sprite for the rectangle (x, y, w, h) of the 640 x 448 screen and
// the texture rectangle (u0, v0)-(u1, v1) in texels; a non-zero `center`
// moves the texture coordinates to the texel centres.
void SetSpriteCoords(sprite_tag* sprite, float u0, float v0, float u1, float v1, int x, int y, int w, int h,
                     short center);

namespace Packets {

ZSprites1Color1Size* AddZSprites1Color1Size(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZSprites1Tex1Color1Size* AddZSprites1Tex1Color1Size(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZColorSprites* AddZColorSprites(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);
ZTextureSprites* AddZTextureSprites(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);

}  // namespace Packets

}  // namespace KyrEngine
