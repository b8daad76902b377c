#include "game/world/Triggers.h"

#include <algorithm>

#include "common/KyrEngine/CollisionRegion.h"
#include "common/Math/Geometry.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/HyWorld.h"

using KyrMath::Box3;
using KyrMath::LineSeg3;
using KyrMath::Vector3;

int32_t TriggerTypeOf(const CollisionRegion& region) { return int32_t(region.params->type & 0xFF00u); }

namespace {

// The craft's motion of the last frame and its box grown by 0.01.
struct Motion {
  LineSeg3 seg;
  Box3 box;
};

Motion MotionOf(const OndelEngine::WaterCraft& craft) {
  Motion m;
  m.seg.Set(craft.previousPosition, craft.position);
  const Vector3& a = m.seg.start;
  const Vector3& b = m.seg.end;
  constexpr float kGrow = 0.01f;
  m.box.mn = Vector3(std::min(a.x, b.x) - kGrow, std::min(a.y, b.y) - kGrow, std::min(a.z, b.z) - kGrow);
  m.box.mx = Vector3(std::max(a.x, b.x) + kGrow, std::max(a.y, b.y) + kGrow, std::max(a.z, b.z) + kGrow);
  return m;
}

// The box test first, the region's own one-way segment test on overlap.
bool Crossed(const CollisionRegion& region, const Motion& m) {
  if (!region.BoundsCollide(m.box)) return false;
  Vector3 point, normal;
  return region.Collision(m.seg, point, normal, true);
}

}  // namespace

void HyWorld::ProcessTriggers() {
  for (int i = 0; i < numberAllPlayers && i < cMaxNumberPlayers; ++i)
    if (allPlayers[i]) ProcessTrigger(allPlayers[i]);
}

void HyWorld::ProcessTrigger(BasePlayer* player) {
  if (!player || !player->waterCraft) return;
  const Motion motion = MotionOf(*player->waterCraft);
  HyBaseGame* mode = player->hyRace;
  const bool cpu = player->IsCpuPlayer();

  // Static regions: never for a computer racer.
  const int numberStatic = triggerRegions ? numberTriggerRegions : 0;
  for (int i = 0; !cpu && i < numberStatic; ++i) {
    CollisionRegion* region = triggerRegions[i];
    if (!region) continue;
    if (!Crossed(*region, motion)) {
      if (i == player->lastTriggerIndex) player->lastTriggerIndex = -1;
      continue;
    }
    if (i == player->lastTriggerIndex) continue;  // this crossing was handled
    switch (TriggerTypeOf(*region)) {
      case kTriggerTurboGate:
        if (mode) mode->ProcessTurboGate(player, region);
        player->lastTriggerIndex = i;
        break;
      case kTriggerStartLine:
        if (mode) mode->ProcessStartLine(player);
        break;
      case kTriggerFinishLine:
        if (mode) mode->ProcessFinishLine(player);
        break;
      case kTriggerOutOfBounds:
        if (mode) mode->ProcessOutOfBounds(player);
        player->lastTriggerIndex = i;
        break;
      case kTriggerMultiplier:
        if (mode) mode->ProcessMultiplier(player, region);
        player->lastTriggerIndex = i;
        break;
      case kTriggerTimedOutOfBounds:
        if (mode) mode->ProcessTimedOutOfBounds(player, region);
        player->lastTriggerIndex = i;
        break;
      case kTriggerVictim:
        if (mode) mode->ProcessVictim(player, i);
        player->lastTriggerIndex = i;
        break;
      case kTriggerRescueDock:
        if (mode) mode->ProcessRescueDock(player, i);
        player->lastTriggerIndex = i;
        break;
      default:
        break;
    }
    // The crossing table holds the first cMaxNumberTriggerRegions indices.
    if (i < cMaxNumberTriggerRegions) player->crossedTrigger[i] = true;
  }

  // Dynamic regions (those of the animated objects): every player.
  const int numberDynamic = numberDynamicTriggerRegions < cMaxNumberDynamicTriggerRegions
                                ? numberDynamicTriggerRegions
                                : cMaxNumberDynamicTriggerRegions;
  for (int i = 0; i < numberDynamic; ++i) {
    CollisionRegion* region = dynamicTriggerRegions[i];
    if (!region) continue;
    if (!Crossed(*region, motion)) {
      if (i == player->lastDynamicTriggerIndex) player->lastDynamicTriggerIndex = -1;
      continue;
    }
    if (i == player->lastDynamicTriggerIndex) continue;
    const int32_t type = TriggerTypeOf(*region);
    if (!cpu) {
      switch (type) {
        case kTriggerTurboGate:
          if (mode) mode->ProcessTurboGate(player, region);
          player->lastDynamicTriggerIndex = i;
          break;
        case kTriggerOutOfBounds:
          if (mode) mode->ProcessOutOfBounds(player);
          player->lastDynamicTriggerIndex = i;
          break;
        case kTriggerTimedOutOfBounds:
          if (mode) mode->ProcessTimedOutOfBounds(player, region);
          player->lastDynamicTriggerIndex = i;
          break;
        default:
          break;
      }
    }
    if (type == kTriggerAnimatedObject) {
      if (animObjs) animObjs->ProcessTriggerCrossed(i);
      player->lastDynamicTriggerIndex = i;
    } else if (type == kTriggerMultiplier) {
      // A carried multiplier pays once and disappears until the objects'
      // reset; one that no object carries pays every crossing.
      const int owner = animObjs ? animObjs->GetAnimIndexWithWorldDTriggerIndex(i) : -1;
      if (owner < 0) {
        if (mode) mode->ProcessMultiplier(player, region);
      } else if (animObjs->animObj[owner].drawObject) {
        if (mode) mode->ProcessMultiplier(player, region);
        animObjs->animObj[owner].drawObject = false;
      }
      player->lastDynamicTriggerIndex = i;
    }
  }
}
