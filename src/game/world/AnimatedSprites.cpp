#include "game/world/AnimatedSprites.h"

#include "common/KyrCore/ZLog.h"

void AnimatedSpriteManager::Init(int max, KyrCore::ZAllocator*) {
  maxSprites = max < 0 ? 0 : max;
  numSprites = 0;
}

int AnimatedSpriteManager::AddSprites(HyGobs::AnimatedSpriteParams** list, int n, KyrCore::ZAllocator*) {
  if (!list || n <= 0) return 0;
  int taken = n;
  if (numSprites + n > maxSprites) {
    taken = maxSprites - numSprites;
    KyrCore::zprintf("!! warning: %d animated sprites refused, the world holds %d\n", n - taken, maxSprites);
  }
  numSprites += taken;
  return taken;
}
