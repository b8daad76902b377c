// The world's animated sprites. For now the least the loader needs: the
// manager counts the sprites it is handed (400 at most, the surplus
// refused with a "!! warning: " message) and keeps the description list;
// the sprites are neither animated nor drawn yet.
//
// Who calls it: the world (Init when it is initialised, AddSprites for each
// sprite item, CalculateKValues when the load is complete).
#pragma once

#include <cstdint>

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class TextureManager;
}
namespace HyGobs {
struct AnimatedSpriteParams;
}

class AnimatedSpriteManager {
 public:
  // Room for maxSprites (the allocator is not used yet); no sprites.
  void Init(int maxSprites, KyrCore::ZAllocator* alloc);
  // Counts the sprites that fit; answers how many were taken.
  int AddSprites(HyGobs::AnimatedSpriteParams** list, int n, KyrCore::ZAllocator* alloc);
  void CalculateKValues(KyrEngine::TextureManager*) {}

  int32_t maxSprites = 0;
  int32_t numSprites = 0;
};
