// The world's animated sprites: flat textured quads placed in the course
// (waterfalls, flames, signs, glows), each with up to 20 frame textures,
// optional texture scrolling, fading in and out over distance bands and
// optional turning towards the camera.
//
// Who calls it: the world (Init when it is initialised, AddSprites for each
// sprite array of the course, CalculateKValues once the textures are loaded,
// Process every frame with the game clock, Display for each camera view).
// Owns: nothing it frees: the entry table comes from Init's allocator, the
// sprites from AddSprites' allocator, both cleared with the game heap.
// Fails: records past the capacity are dropped with a "!! warning: "
// message; a frame texture missing at load draws the quad with whatever
// texture is current; a sprite without frames is not drawn; a table that
// could not be allocated holds nothing.
//
// Sprites without cDynamicSort (the static part) are drawn straight into the
// display list with one shared set of draw contexts; those with it (the
// dynamic part) are linked into the camera's order table.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "game/world/HyGobs.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class OrderTable;
class RenderContext;
class TextureManager;
class VifDmaConstructor;
}  // namespace KyrEngine

struct AnimatedSprite : HyGobs::AnimatedSpriteInfo {
  static constexpr int kMaxFrames = HyGobs::AnimatedSpriteParams::kMaxFrames;
  static constexpr uint16_t kNoTexture = 65535;

  float kValue;                          // texture level-of-detail bias
  uint16_t frameTextureIds[kMaxFrames];  // texture manager indices, one a frame

  // The frame shown at `time4800` (ticks of 1/4800 s): 0 for fewer than two
  // frames; with cLoopRestart the frames cycle; with cLoopPong they run
  // forth and back (0 1 2 3 3 2 1 0 for four); with neither the sprite plays
  // once and holds its last frame.
  int Frame(int time4800) const;
  // The alpha (of 128) at squared distance d2 from the camera, -1 when the
  // sprite is not drawn there.
  int Alpha(float d2) const;
};

class AnimatedSpriteManager {
 public:
  static constexpr int kMaxVisible = 400;  // considered per part and view

  struct AnimatedSpriteEntry {
    KyrMath::Vector3 center;  // the mean of the four corners
    AnimatedSprite* sprite;
  };

  // Room for maxSprites entries, taken 16-byte aligned from alloc; no sprites.
  void Init(int maxSprites, KyrCore::ZAllocator* alloc);
  // Adds the sprites of one inflated array while the table has room (the
  // surplus is dropped with a warning), then puts the static part first;
  // answers how many were taken.
  int AddSprites(HyGobs::AnimatedSpriteParams** params, int n, KyrCore::ZAllocator* alloc);
  // Every sprite's level-of-detail bias from its frame-0 texture.
  void CalculateKValues(KyrEngine::TextureManager* txMan);
  void Process(int t) { time4800 = t; }
  // Draws the static part straight into the display list, then links the
  // dynamic part into ot (when there is one).
  void Display(const KyrMath::Matrix44& clipMatrix, const KyrMath::Vector3& cameraPos, KyrEngine::RenderContext* rc,
               KyrEngine::VifDmaConstructor* vdc, KyrEngine::TextureManager* txMan, KyrEngine::OrderTable* ot);
  // Draws n entries: straight into the display list when ot is null, else
  // each as a chain at the head of its depth bucket. Answers how many were
  // drawn.
  int Display(const KyrMath::Matrix44& clipMatrix, const KyrMath::Vector3& cameraPos, KyrEngine::RenderContext* rc,
              KyrEngine::VifDmaConstructor* vdc, KyrEngine::TextureManager* txMan, AnimatedSpriteEntry* entries,
              int n, KyrEngine::OrderTable* ot);

  // The static part before the dynamic part; same kinds compare equal.
  static int SortSortableSprites(const void* a, const void* b);
  // The sprite's model matrix for a camera at cameraPos.
  static KyrMath::Matrix44 ModelMatrix(const AnimatedSprite& s, const KyrMath::Vector3& center,
                                       const KyrMath::Vector3& cameraPos);
  // The order-table bucket of a point: the depth through column 2 of the
  // table's camera matrix, kept within 1 .. nTags - 1.
  static int Bucket(const KyrEngine::OrderTable& ot, const KyrMath::Vector3& center);

  AnimatedSpriteEntry* spriteTable = nullptr;
  AnimatedSpriteEntry* dynamicSpriteTable = nullptr;
  int32_t numSprites = 0;
  int32_t maxSprites = 0;
  int32_t numNonDynamicSprites = 0;
  int32_t numDynamicSprites = 0;
  int32_t time4800 = 0;
};
