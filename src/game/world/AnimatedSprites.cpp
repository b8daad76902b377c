/*
 * Stores textured quads in one table, static ones first and dynamically sorted ones after, and
 * turns the visible ones into draw packets for each view. Init must provide the table before
 * AddSprites fills and partitions it, and CalculateKValues needs the textures in place. Each frame
 * Process sets the time that picks the frame and the scroll offset. Display then culls by center,
 * fades by distance, and writes either into the display list or into chains hung on the order
 * table.
 */
#include "game/world/AnimatedSprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/Math/Geometry.h"
#include "platform/mem/Memory.h"

using KyrMath::Matrix44;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

// Floor division and a remainder that is never negative.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Adding b before the second remainder lifts negative results: -1 modulo 4 gives 3, so a negative
// time still lands on a real frame.
int64_t PosMod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

bool IsDynamic(const AnimatedSprite* s) { return (s->flags & HyGobs::AnimatedSpriteInfo::cDynamicSort) != 0; }

// Truncation keeps the sign, so -1.25 gives -0.25 and the result stays strictly between -1 and 1.
float Frac(float x) { return x - std::trunc(x); }

int16_t S16(float x) { return static_cast<int16_t>(static_cast<int32_t>(x)); }

}  // namespace

// The product is taken in 64 bits because frameRate times a tick count can exceed 32. At frameRate
// 10 and t 1200, 12000 / 4800 floors to frame step 2.
int AnimatedSprite::Frame(int t) const {
  if (numFrames < 2) return 0;
  const int64_t n = numFrames;
  const int64_t F = FloorDiv(int64_t{frameRate} * t, 4800);
  if (flags & cLoopRestart) return static_cast<int>(PosMod(F, n));
  if (flags & cLoopPong) {
    // One period is twice the frame count, and its second half is mirrored. With four frames, step
    // 5 gives 8 - 5 - 1 = 2.
    const int64_t p = PosMod(F, 2 * n);
    return static_cast<int>(p < n ? p : 2 * n - p - 1);
  }
  return static_cast<int>(std::clamp<int64_t>(F, 0, n - 1));  // plays once and holds
}

// Squared distances are compared so that the square root is needed only inside a fade band. With a
// near band from 10 to 20, distance 15 gives (15 - 10) / 10 * 128 = 64. A band of zero width is
// never entered, because the tests on either side already catch its distance, so the division by
// its width does not happen.
int AnimatedSprite::Alpha(float d2) const {
  if (d2 <= nearFadeOutDist * nearFadeOutDist) return -1;
  if (d2 < nearFadeInDist * nearFadeInDist)
    return static_cast<int>((std::sqrt(d2) - nearFadeOutDist) / (nearFadeInDist - nearFadeOutDist) * 128.0f);
  if (d2 <= farFadeInDist * farFadeInDist) return 128;
  if (d2 < farFadeOutDist * farFadeOutDist)
    return static_cast<int>((std::sqrt(d2) - farFadeOutDist) / (farFadeInDist - farFadeOutDist) * 128.0f);
  return -1;
}

void AnimatedSpriteManager::Init(int max, KyrCore::ZAllocator* alloc) {
  // Everything is emptied before the first early return, so a failed Init leaves a table that
  // AddSprites and Display treat as having no entries.
  numSprites = numNonDynamicSprites = numDynamicSprites = 0;
  spriteTable = dynamicSpriteTable = nullptr;
  maxSprites = 0;
  if (max <= 0 || !alloc) return;
  void* p = alloc->zmallocAligned(static_cast<unsigned>(max) * sizeof(AnimatedSpriteEntry), 4);
  if (!p) {
    KyrCore::zprintf("!! warning: no room for %d animated sprites; the world holds none\n", max);
    return;
  }
  spriteTable = static_cast<AnimatedSpriteEntry*>(p);
  dynamicSpriteTable = spriteTable;
  maxSprites = max;
}

int AnimatedSpriteManager::AddSprites(HyGobs::AnimatedSpriteParams** params, int n, KyrCore::ZAllocator* alloc) {
  if (!params || n <= 0 || !alloc) return 0;
  int taken = 0, i = 0;
  for (; i < n && numSprites < maxSprites; ++i) {
    const HyGobs::AnimatedSpriteParams* rec = params[i];
    // A null record is passed over without using up a table slot.
    if (!rec) continue;
    void* p = alloc->zmallocAligned(sizeof(AnimatedSprite), 4);
    if (!p) break;
    auto* s = new (p) AnimatedSprite();
    static_cast<HyGobs::AnimatedSpriteInfo&>(*s) = rec->info;
    s->kValue = 0.0f;
    const int frames = std::min<int>(s->numFrames, AnimatedSprite::kMaxFrames);
    for (int f = 0; f < AnimatedSprite::kMaxFrames; ++f)
      s->frameTextureIds[f] =
          f < frames ? static_cast<uint16_t>(rec->frameTextures[f].textureEntryIndex & 0xFFFF) : AnimatedSprite::kNoTexture;
    // The entry is claimed only after the sprite's memory was obtained, so numSprites never counts
    // an entry without a sprite.
    AnimatedSpriteEntry& e = spriteTable[numSprites++];
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (const auto& c : s->v) sum += Vector3(c[0], c[1], c[2]);
    e.center = sum * 0.25f;
    e.sprite = s;
    ++taken;
  }
  if (i < n)
    KyrCore::zprintf("!! warning: %d animated sprites refused, the world holds %d\n", n - i, maxSprites);

  // The whole table is sorted again on each call, so several arrays can be added one after
  // another. The stable sort keeps the order of adding within each part.
  if (numSprites >= 2)
    std::stable_sort(spriteTable, spriteTable + numSprites, [](const AnimatedSpriteEntry& a, const AnimatedSpriteEntry& b) {
      return SortSortableSprites(&a, &b) < 0;
    });
  // Starts from the case of no dynamic sprite, where the dynamic part is empty and begins just
  // past the last entry.
  numNonDynamicSprites = numSprites;
  for (int k = 0; k < numSprites; ++k)
    if (IsDynamic(spriteTable[k].sprite)) {
      numNonDynamicSprites = k;
      break;
    }
  dynamicSpriteTable = spriteTable ? spriteTable + numNonDynamicSprites : nullptr;
  numDynamicSprites = numSprites - numNonDynamicSprites;
  return taken;
}

int AnimatedSpriteManager::SortSortableSprites(const void* a, const void* b) {
  const bool da = IsDynamic(static_cast<const AnimatedSpriteEntry*>(a)->sprite);
  const bool db = IsDynamic(static_cast<const AnimatedSpriteEntry*>(b)->sprite);
  return da == db ? 0 : (da ? 1 : -1);
}

// The bias is log2 of texels per world unit, taken from the triangle of the first three corners. A
// 64 by 64 texture laid once over a 4 by 4 quad has 16 texels per unit, which gives 4. Sprites
// without a usable texture or with a degenerate triangle keep 0.
void AnimatedSpriteManager::CalculateKValues(KyrEngine::TextureManager* txMan) {
  for (int i = 0; i < numSprites; ++i) {
    AnimatedSprite& s = *spriteTable[i].sprite;
    s.kValue = 0.0f;
    if (s.numFrames == 0 || s.frameTextureIds[0] == AnimatedSprite::kNoTexture || !txMan) continue;
    const auto* tex = txMan->Entry(s.frameTextureIds[0]);
    if (!tex) continue;
    const float W = std::ldexp(1.0f, static_cast<int>(tex->tw));
    const float H = std::ldexp(1.0f, static_cast<int>(tex->th));
    const float A = KyrMath::CalculateFaceArea(Vector3(s.v[0][0], s.v[0][1], s.v[0][2]),
                                               Vector3(s.v[1][0], s.v[1][1], s.v[1][2]),
                                               Vector3(s.v[2][0], s.v[2][1], s.v[2][2]), 1e-5f);
    const float T = KyrMath::CalculateFaceAreaUV(KyrMath::Vector2(s.uv[0][0], s.uv[0][1]),
                                                 KyrMath::Vector2(s.uv[1][0], s.uv[1][1]),
                                                 KyrMath::Vector2(s.uv[2][0], s.uv[2][1]), W, H, 1e-5f);
    if (A > 0.0f && T > 0.0f) s.kValue = std::log2(std::sqrt(T / A));
  }
}

Matrix44 AnimatedSpriteManager::ModelMatrix(const AnimatedSprite& s, const Vector3& center, const Vector3& cameraPos) {
  Matrix44 M;
  M.m[3][0] = center.x;
  M.m[3][1] = center.y;
  M.m[3][2] = center.z;
  if (!(s.flags & HyGobs::AnimatedSpriteInfo::cFaceCamera)) return M;
  Vector3 D = cameraPos - center;
  // Dropping one component of the view direction restricts the turn. Only one limit applies: Z is
  // tested first, then X, then Y.
  if (s.flags & HyGobs::AnimatedSpriteInfo::cLimitAxisZ)
    D.z = 0.0f;
  else if (s.flags & HyGobs::AnimatedSpriteInfo::cLimitAxisX)
    D.y = 0.0f;
  else if (s.flags & HyGobs::AnimatedSpriteInfo::cLimitAxisY)
    D.x = 0.0f;
  D.Normalize();
  // R is perpendicular to D in the horizontal plane. When D.z is 0 it already has the unit length
  // of D and the upright U fits; otherwise R must be rescaled and U rebuilt to keep the three axes
  // at right angles.
  Vector3 R(D.y, -D.x, 0.0f);
  Vector3 U(0.0f, 0.0f, 1.0f);
  if (D.z != 0.0f) {
    R.Normalize();
    U = R % D;
  }
  return Matrix44(R, D, U, center);
}

int AnimatedSpriteManager::Bucket(const KyrEngine::OrderTable& ot, const Vector3& c) {
  const Matrix44& M = ot.cache_OT_CameraMTX;
  const float depth = c.x * M.m[0][2] + c.y * M.m[1][2] + c.z * M.m[2][2] + M.m[3][2];
  // Clamped on the float, so a depth beyond the int range still lands.
  if (!(depth >= 1.0f)) return 1;
  // A depth of 5000 with 1024 tags lands in 1023, and 37.8 in 37. The negated test above also
  // sends a NaN depth to bucket 1.
  if (depth >= static_cast<float>(ot.nTags)) return ot.nTags - 1;
  return std::max(1, static_cast<int>(depth));
}

void AnimatedSpriteManager::Display(const Matrix44& clipMatrix, const Vector3& cameraPos, KyrEngine::RenderContext* rc,
                                    KyrEngine::VifDmaConstructor* vdc, KyrEngine::TextureManager* txMan,
                                    KyrEngine::OrderTable* ot) {
  // The static part goes first and passes no order table, which selects direct drawing.
  Display(clipMatrix, cameraPos, rc, vdc, txMan, spriteTable, numNonDynamicSprites, nullptr);
  if (ot) Display(clipMatrix, cameraPos, rc, vdc, txMan, dynamicSpriteTable, numDynamicSprites, ot);
}

int AnimatedSpriteManager::Display(const Matrix44& clipMatrix, const Vector3& cameraPos, KyrEngine::RenderContext* rc,
                                   KyrEngine::VifDmaConstructor* vdc, KyrEngine::TextureManager* txMan,
                                   AnimatedSpriteEntry* entries, int n, KyrEngine::OrderTable* ot) {
  namespace KE = KyrEngine;
  namespace P = KyrEngine::Packets;
  if (!rc || !vdc || (ot && !ot->tags)) return 0;
  KE::VifDmaConstructor* list = rc->GetConstructionVDC();

  struct Visible {
    const AnimatedSpriteEntry* e;
    float d2;
  };
  // Entries past the limit are left out in table order, not by distance, since the scan stops once
  // the array is full.
  Visible visible[kMaxVisible];
  int nVisible = 0;
  for (int i = 0; i < n && nVisible < kMaxVisible; ++i) {
    const Vector4 c = clipMatrix * Vector4(entries[i].center.x, entries[i].center.y, entries[i].center.z, 1.0f);
    if (c.x < -c.w || c.x > c.w || c.y < -c.w || c.y > c.w || c.z < -c.w || c.z > c.w) continue;
    visible[nVisible++] = {&entries[i], (entries[i].center - cameraPos).Mag2()};
  }

  // Undoes the factor of 32 applied to the corner positions below; the two must change together.
  const Vector4 scale(1.0f / 32, 1.0f / 32, 1.0f / 32, 1.0f);
  const Vector4 offset(0.0f, 0.0f, 0.0f, 1.0f);
  // Direct sprites follow each other in one list, so these settings are sent once. Order-table
  // chains carry their own scale and offset instead.
  if (!ot) {
    P::AddRef(list, KE::zref_AlphaContext, &KE::comPck_NormalAlpha, sizeof(KE::comPck_NormalAlpha) / 16);
    P::AddRef(list, KE::zref_TestContext, &KE::comPck_ZTE_ON, sizeof(KE::comPck_ZTE_ON) / 16);
    P::AddRef(list, KE::zref_FrameBufferContext, &KE::comPck_ZWrite_ON, sizeof(KE::comPck_ZWrite_ON) / 16);
    P::AddDrawContextScaleOffsetUpload(list, scale, offset);
  }

  const float t = static_cast<float>(time4800) / 4800.0f;
  int drawn = 0;
  for (int k = 0; k < nVisible; ++k) {
    const AnimatedSpriteEntry& e = *visible[k].e;
    const AnimatedSprite& s = *e.sprite;
    if (s.numFrames == 0) continue;  // nothing to show
    const int alpha = s.Alpha(visible[k].d2);
    if (alpha < 0) continue;
    const uint16_t texId = s.frameTextureIds[s.Frame(time4800)];
    const Matrix44 M = ModelMatrix(s, e.center, cameraPos);

    // Every packet of the sprite must fit before any is written.
    const uint32_t stripBytes = KE::Z3DGT::AllocSize(4);
    const uint32_t need = sizeof(KE::TextureContext) + stripBytes + 16 * 4 + 80 * 2 + 64 + 16;
    // Stopping here keeps a sprite from being half written; the sprites after it are not drawn in
    // this call either.
    if (!vdc->HasRoom(need) || !list->HasRoom(16 * 4 + 80)) break;

    KE::TextureContext* tc = nullptr;
    if (texId != AnimatedSprite::kNoTexture) {
      tc = reinterpret_cast<KE::TextureContext*>(vdc->AddData(&KE::TextureContext::tmplt, sizeof(KE::TextureContext)));
      if (txMan) txMan->WriteFullTextureContext(&tc->tex01, &tc->tex11, &tc->miptbp1, &tc->miptbp2, texId, 0.0f);
      // K is a signed fixed-point field with 4 fraction bits, masked to its 12 bits: a kValue of 4
      // gives -80, stored as 0xFB0. It is set after WriteFullTextureContext, which is handed the
      // same register to fill.
      tc->tex11.K = static_cast<uint64_t>(static_cast<int32_t>((s.kValue - 9.0f) * 16.0f)) & 0xFFF;
      // Zero selects repeat wrapping, which scrolled coordinates outside 0 to 1 rely on.
      tc->clamp1.WMS = 0;
      tc->clamp1.WMT = 0;
    }

    uint8_t* chain = nullptr;
    if (!ot) {
      if (tc) P::AddRef(list, KE::zref_TextureContext, tc, sizeof(KE::TextureContext) / 16);
      P::AddDrawContextModelMatrixUpload(list, M);
    } else {
      // The chain starts after the texture context, which is plain data reached by reference and
      // must not be walked as tags.
      chain = vdc->dmaTop;
      if (tc) P::AddRef(vdc, KE::zref_TextureContext, tc, sizeof(KE::TextureContext) / 16);
      P::AddDrawContextModelMatrixUpload(vdc, M);
      P::AddDrawContextScaleOffsetUpload(vdc, scale, offset);
      // The strip's packet comes next in the writer with its reference
      // after it: step over the packet to the reference.
      KE::KyrDmaTag skip;
      skip.ID = KE::cTagNEXT;
      // The 16 is the size of this tag itself. The address has to be taken before AddData moves
      // dmaTop: a tag at 0x1000 with a 0x60-byte strip points to 0x1070.
      skip.ADDR = Host::Mem::ToAddr(vdc->dmaTop) + 16 + stripBytes;
      vdc->AddData(&skip, sizeof(skip));
    }
    KE::Z3DGT* strip = P::AddZ3DGT(vdc, ot ? vdc : list, 4);
    if (!strip) break;
    KyrMath::SVector3* pos = strip->V();
    KE::RGBA8* col = strip->C();
    KyrMath::SVector2* uv = strip->UV();
    float du = 0.0f, dv = 0.0f;
    if (s.uVel != 0.0f || s.vVel != 0.0f) {
      // Whole turns are dropped, which repeat wrapping makes invisible, so the scaled coordinates
      // do not outgrow 16 bits as time passes. A speed of 0.25 after 10 seconds gives 0.5.
      du = Frac(s.uVel * t);
      dv = Frac(s.vVel * t);
    }
    for (int c = 0; c < 4; ++c) {
      // Corners are stored relative to the center, which the model matrix adds back. At 32 steps
      // per unit, 16 bits reach just under 1024 units from the center.
      pos[c] = KyrMath::SVector3(S16((s.v[c][0] - e.center.x) * 32.0f), S16((s.v[c][1] - e.center.y) * 32.0f),
                                 S16((s.v[c][2] - e.center.z) * 32.0f));
      col[c] = KE::RGBA8{128, 128, 128, static_cast<uint8_t>(alpha)};
      uv[c] = KyrMath::SVector2(S16((s.uv[c][0] + du) * 4096.0f), S16((s.uv[c][1] + dv) * 4096.0f));
    }
    if (ot) {
      // Puts a default model matrix back, so that whatever the bucket holds next does not inherit
      // this sprite's placement.
      P::AddDrawContextModelMatrixUpload(vdc, Matrix44());
      const int b = Bucket(*ot, e.center);
      KE::KyrDmaTag next;
      next.ID = KE::cTagNEXT;
      // The old head must be read before the bucket is pointed at this chain, or the chain would
      // link to itself. Adding A and then B to a bucket holding X gives B, A, X.
      next.ADDR = ot->tags[b].ADDR;
      vdc->AddData(&next, sizeof(next));
      ot->tags[b].ADDR = Host::Mem::ToAddr(chain);
    }
    ++drawn;
  }
  return drawn;
}
