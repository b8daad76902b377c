// Stand-in of a loaded course: an empty world (no water or animated objects)
// with the operations the application and the screens call, and one racer
// (the race gameplay's HumanPlayer or CpuPlayer, without craft or rider) for
// each player definition of its load; the presentation layer (the
// presentation stand-in) at its start.
#pragma once

#include <cstdint>

#include "app/standins/WorldLoader.h"
#include "app/standins/presentation/Presentation.h"
#include "game/race/RaceGameplay.h"

namespace KyrCore {
class ZAllocator;
class ZFileSystem;
class ZStackAllocator;
}  // namespace KyrCore
namespace KyrEngine {
class RenderContext;
class TextureManager;
class ZGC;
}  // namespace KyrEngine
namespace KyrMath {
class PseudoRandomNumber;
}
namespace OndelEngine {
class WaterDomain;
}

class HyBaseGame;
class HyWorld;

// The animated level objects; no groups yet.
class AnimatedObjects {
 public:
  void StartAnimatingGroup(const char*) {}
};

class HyWorld {
 public:
  HyWorld() = default;
  virtual ~HyWorld() = default;

  virtual void InitWorld(KyrEngine::RenderContext* rc, KyrEngine::ZGC* gc, KyrCore::ZAllocator* allocator,
                         KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* fs);
  // The per-frame simulation pass.
  virtual void Process() {}

  void PostInit() {}
  void FePostInit() {}
  void ResetAllPlayersAndCraft() {}
  void ResetWayPoints() {}
  void DisplayFeWorld(HyGame::HyCamera*) {}
  // Hands the presentation riders (rider2 negative: none) to the in-game
  // presentation; the stand-in returns a small record from the allocator.
  void* PrepareInGamePres(int rider, int rider2, KyrCore::ZStackAllocator& alloc, KyrMath::PseudoRandomNumber& rand);
  void ResetFeedback() {}
  void ResetReplay(HyGame::CraftController::StreamingMode) {}
  // The racers of a load: one player per definition (8 at most), in the
  // definitions' order, made with the world's allocator; they replace the
  // players the world had.
  void AddPlayers(const PlayerDef* defs, int count);

  PresentationLayer pres;

  OndelEngine::WaterDomain* water = nullptr;
  AnimatedObjects* animObjs = nullptr;
  BasePlayer* allPlayers[8] = {};
  int32_t numberAllPlayers = 0;

  KyrCore::ZAllocator* allocator = nullptr;
};

// The world of rescue mode.
class HyRescueWorld : public HyWorld {};
