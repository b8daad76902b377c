// Stand-in of a loaded course: an empty world (no water or animated objects)
// with the operations the shell calls, and one racer for each player
// definition of its load. It counts its steps so the shell's use of it can
// be followed.
#pragma once

#include <cstdint>

namespace KyrCore {
class ZAllocator;
class ZFileSystem;
}  // namespace KyrCore
namespace KyrEngine {
class RenderContext;
class ZGC;
class TextureManager;
}  // namespace KyrEngine
namespace OndelEngine {
class WaterDomain;
}
namespace KyrEngine {
class EssentialCamera;
}
#include <string>
#include <vector>

#include "app/standins/HyGame.h"
#include "app/standins/WorldLoader.h"

class HyBaseGame;
class HyWorld;
class PresentationCameraMan;

// The presentation layer at the start of every world.
class PresentationLayer {
 public:
  KyrEngine::EssentialCamera* cam = nullptr;
  PresentationCameraMan* presCamMan = nullptr;
};

// The presentation camera manager: its first field is the camera it uses.
class PresentationCameraMan {
 public:
  KyrEngine::EssentialCamera* cam = nullptr;
};

// The animated level objects; records the groups started.
class AnimatedObjects {
 public:
  void StartAnimatingGroup(const char* group) { started.push_back(group ? group : ""); }
  std::vector<std::string> started;
};

// A racer of the world: a human player or a computer-driven one.
class BasePlayer {
 public:
  virtual ~BasePlayer() = default;
  // True for computer-driven racers.
  virtual bool IsCpuPlayer() const { return false; }
  void SetWorld(HyWorld* w) { world = w; }
  void SetRace(HyBaseGame* g) { race = g; }
  HyWorld* world = nullptr;
  HyBaseGame* race = nullptr;
  // name: the rider key ("USA", ...); id: the human players 0 and 1, the
  // computer racers their place among the player definitions.
  PlayerInfo playerInfo{};
  float raceTime = 0.0f;  // seconds, set when the racer finishes
  int32_t trickScore = 0;
};
class HumanPlayer : public BasePlayer {};
class CpuPlayer : public BasePlayer {
 public:
  bool IsCpuPlayer() const override { return true; }
};

class HyWorld {
 public:
  HyWorld() = default;
  virtual ~HyWorld() = default;

  virtual void InitWorld(KyrEngine::RenderContext* rc, KyrEngine::ZGC* gc, KyrCore::ZAllocator* allocator,
                         KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* fs);
  // The per-frame simulation pass.
  virtual void Process() { ++processCount; }

  void PostInit();
  void FePostInit() { loaded = 1; }
  void ResetAllPlayersAndCraft();
  void ResetWayPoints();
  void DisplayFeWorld(HyGame::HyCamera*) { ++displayCount; }
  // Hands the presentation riders to the in-game presentation; the stand-in
  // keeps them and returns a small record from the allocator.
  void* PrepareInGamePres(int rider, int rider2, KyrCore::ZAllocator& alloc, void* rand);
  void ResetFeedback() {}
  void ResetReplay(HyGame::CraftController::StreamingMode mode) { replayMode = mode; ++resetReplayCount; }
  // The racers of a load: one player per definition (8 at most), in the
  // definitions' order, made with the world's allocator; they replace the
  // players the world had.
  void AddPlayers(const PlayerDef* defs, int count);

  PresentationLayer pres;

  OndelEngine::WaterDomain* water = nullptr;
  AnimatedObjects* animObjs = nullptr;
  BasePlayer* allPlayers[8] = {};
  int32_t numberAllPlayers = 0;

  KyrEngine::RenderContext* rc = nullptr;
  KyrCore::ZAllocator* allocator = nullptr;
  int32_t loaded = 0;
  uint32_t processCount = 0;
  uint32_t displayCount = 0;
  int32_t replayMode = -1;
  uint32_t resetReplayCount = 0;
  int32_t presRiders[2] = {-1, -1};
};

// The world of rescue mode.
class HyRescueWorld : public HyWorld {};
