/*
 * Chooses the hook object for a track id and, on Atlantis, which of three sky models are shown.
 * NewLevel picks the concrete class; calls through the virtual Process then reach ProcessSkySwitch
 * on Atlantis alone.
 */
#include "game/world/LevelHooks.h"

#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Camera.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

void Atlantis::ProcessSkySwitch(HumanPlayer* player) {
  const KyrEngine::EssentialCamera* cam = player ? player->GetEssCamera() : nullptr;
  if (!cam || !world) return;
  const float z = cam->position.z;
  bool sky[3];
  // Each limit belongs to the band below it: a height of exactly -154 shows model 1, exactly -290
  // shows models 1 and 2.
  if (z > -154.0f) {
    sky[0] = true, sky[1] = false, sky[2] = false;
  } else if (z > -290.0f) {
    sky[0] = false, sky[1] = true, sky[2] = false;
  } else {
    sky[0] = false, sky[1] = true, sky[2] = true;
  }
  // All three switches are written each time, so no choice from an earlier view lingers.
  for (int i = 0; i < 3; ++i) world->SetDrawSkyKmi(i, sky[i]);
}

namespace {

template <class Course>
Level* Make(HyWorld* world, KyrCore::ZAllocator* allocator) {
  return KyrCore::NewAligned<Course>(allocator, world);
}

}  // namespace

Level* NewLevel(int trackId, HyWorld* world, KyrCore::ZAllocator* allocator) {
  if (!allocator) return nullptr;
  switch (trackId) {
    case 1: return Make<Lake>(world, allocator);
    case 2: return Make<Swamp>(world, allocator);
    case 3: return Make<Canyon>(world, allocator);
    case 4: return Make<Jungle>(world, allocator);
    case 5: return Make<Arctic>(world, allocator);
    case 6: return Make<Hawaii>(world, allocator);
    case 7: return Make<Atlantis>(world, allocator);
    case 8: return Make<City>(world, allocator);
    default: return nullptr;
  }
}
