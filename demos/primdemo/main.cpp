// primdemo: boots the render context on the host console and draws, every
// frame, flat, Gouraud and textured 2-D quads and triangles, a fan of
// Gouraud lines and a screen of textured sprites, all through the engine's
// primitive packets and the main VU1 program. The texture (a 32 x 32
// checkerboard) is put into GS memory once, with the graphics library.
// Takes the program's host options (--headless, --frames, --screenshot ...).
//
// Picture (640 x 448, dark blue-grey background):
//   top row     flat red quad, Gouraud quad (red, green, blue, white
//               corners), textured quad, textured quad shaded dark to light
//   middle row  flat green triangle, Gouraud triangle, textured triangle,
//               a fan of lines from white to orange
//   bottom      240 checkerboard sprites in four packets of 60, one tint each

#include "common/KyrEngine/RenderContext.h"
#include "demokit/DemoKit.h"
#include "platform/gs/libgraph.h"

using namespace KyrEngine;
using KyrMath::SVector2;
using KyrMath::Vector2;

namespace {

constexpr int kTexSize = 32;  // texels; 2^5

// A checkerboard of 8-texel yellow and blue cells, opaque (alpha 0x80), into
// GS memory at `block`; returns its TEX0.
KyrGsTex0 UploadTexture(uint8_t* mem, uint32_t block) {
  auto* texels = reinterpret_cast<uint32_t*>(mem);
  for (int y = 0; y < kTexSize; ++y)
    for (int x = 0; x < kTexSize; ++x)
      texels[y * kTexSize + x] = ((x / 8 + y / 8) & 1) ? 0x80C04020u : 0x8020E0F0u;  // ABGR
  alignas(16) static sceGsLoadImage load;
  sceGsSetDefLoadImage(&load, static_cast<short>(block), 1, cTexPSMCT32, 0, 0, kTexSize, kTexSize);
  sceGsExecLoadImage(&load, reinterpret_cast<const u_long128*>(texels));
  KyrGsTex0 tex0;
  tex0.TBP0 = block;
  tex0.TBW = 1;
  tex0.PSM = cTexPSMCT32;
  tex0.TW = 5;
  tex0.TH = 5;
  tex0.TCC = 1;
  return tex0;
}

// The four corners of a rectangle in the order the quad kinds take them.
void Corners(Vector2* v, float x, float y, float w, float h) {
  v[0] = Vector2(x, y);
  v[1] = Vector2(x + w, y);
  v[2] = Vector2(x, y + h);
  v[3] = Vector2(x + w, y + h);
}

void WholeTexture(SVector2* uv) {
  const int s = 16 * kTexSize;
  uv[0] = SVector2(0, 0);
  uv[1] = SVector2(s, 0);
  uv[2] = SVector2(0, s);
  uv[3] = SVector2(s, s);
}

void DrawScene(RenderContext* rc, VifDmaConstructor* d, const KyrGsTex0& tex0) {
  DrawMatrixUpload* m = rc->AddDrawMatrixUpload(d);
  m->SetMtx(rc->Calculate2dDrawMatrix(Vector2(0.0f, 0.0f), Vector2(640.0f, 448.0f)));

  // Quads: flat, Gouraud.
  if (ZG4* q = rc->AddZG4(d, 2)) {
    Corners(q->V(), 20, 20, 130, 100);
    Corners(q->V() + 4, 170, 20, 130, 100);
    const RGBA8 flat = {230, 40, 40, 128};
    const RGBA8 gouraud[4] = {{255, 0, 0, 128}, {0, 255, 0, 128}, {0, 0, 255, 128}, {255, 255, 255, 128}};
    for (int k = 0; k < 4; ++k) {
      q->C()[k] = flat;
      q->C()[4 + k] = gouraud[k];
    }
  }
  // Textured quads: plain, and shaded from dark (left) to full (right).
  if (ZGT4* q = rc->AddZGT4(d, 2)) {
    q->tex01 = tex0;
    Corners(q->V(), 320, 20, 130, 100);
    Corners(q->V() + 4, 470, 20, 130, 100);
    WholeTexture(q->UV());
    WholeTexture(q->UV() + 4);
    const RGBA8 full = {128, 128, 128, 128}, dark = {24, 24, 24, 128};
    for (int k = 0; k < 4; ++k) q->C()[k] = full;
    q->C()[4] = q->C()[6] = dark;
    q->C()[5] = q->C()[7] = full;
  }
  // Triangles: flat and Gouraud.
  if (ZG3* t = rc->AddZG3(d, 6)) {
    const Vector2 a[3] = {{20, 240}, {85, 140}, {150, 240}};
    const RGBA8 flat = {40, 200, 60, 128};
    const RGBA8 gouraud[3] = {{255, 255, 0, 128}, {0, 255, 255, 128}, {255, 0, 255, 128}};
    for (int k = 0; k < 3; ++k) {
      t->V()[k] = a[k];
      t->C()[k] = flat;
      t->V()[3 + k] = Vector2(a[k].x + 150, a[k].y);
      t->C()[3 + k] = gouraud[k];
    }
  }
  // A textured triangle.
  if (ZGT3* t = rc->AddZGT3(d, 3)) {
    t->tex01 = tex0;
    const Vector2 a[3] = {{320, 240}, {385, 140}, {450, 240}};
    const SVector2 uv[3] = {{0, 512}, {256, 0}, {512, 512}};
    for (int k = 0; k < 3; ++k) {
      t->V()[k] = a[k];
      t->UV()[k] = uv[k];
      t->C()[k] = RGBA8{128, 128, 128, 128};
    }
  }
  // A fan of lines.
  constexpr int kLines = 12;
  if (ZG2* l = rc->AddZG2(d, 2 * kLines)) {
    for (int k = 0; k < kLines; ++k) {
      l->V()[2 * k] = Vector2(480, 240);
      l->V()[2 * k + 1] = Vector2(470 + 14.0f * k, 140);
      l->C()[2 * k] = RGBA8{255, 255, 255, 128};
      l->C()[2 * k + 1] = RGBA8{255, uint8_t(120 + 10 * k), 0, 128};
    }
  }
  // A screen of sprites: 30 x 8 checkerboard squares in chunks of the most
  // sprites a font packet takes.
  constexpr int kCols = 30, kRows = 8, kSprites = kCols * kRows;
  const RGBA8 tints[4] = {{128, 128, 128, 128}, {128, 64, 64, 128}, {64, 128, 64, 128}, {64, 64, 128, 128}};
  int chunk = 0;
  for (int first = 0; first < kSprites; first += ZFTS::maxSprites, ++chunk) {
    const int n = kSprites - first < static_cast<int>(ZFTS::maxSprites) ? kSprites - first : ZFTS::maxSprites;
    ZFTS* f = rc->AddZFTS(d, n);
    if (!f) break;
    f->tex01 = tex0;
    f->SetColor(tints[chunk % 4]);
    for (int k = 0; k < n; ++k) {
      const int s = first + k;
      const float x = 20.0f + 20.0f * (s % kCols), y = 262.0f + 22.0f * (s / kCols);
      f->V()[2 * k] = Vector2(x, y);
      f->V()[2 * k + 1] = Vector2(x + 16, y + 16);
      f->UV()[2 * k] = SVector2(0, 0);
      f->UV()[2 * k + 1] = SVector2(16 * 16, 16 * 16);  // one 2 x 2 block of cells
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"primdemo", {24, 28, 44, 0}}, &demo); status >= 0) return status;
  RenderContext* rc = demo.rc;
  auto* texels = static_cast<uint8_t*>(demo.heap->zmallocAligned(kTexSize * kTexSize * 4, 6));
  const KyrGsTex0 tex0 = UploadTexture(texels, rc->GetFreeBlock());
  for (;;) {
    VifDmaConstructor* d = DemoKit::BeginFrame(demo);
    DrawScene(rc, d, tex0);
    DemoKit::EndFrame(demo);
  }
}
