// Stand-in of a loaded course: an empty world (no water, players or animated
// objects) with the operations the shell calls. It counts its steps so the
// shell's use of it can be followed.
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
namespace HyGame {
class HyCamera;
}
class AnimatedObjects;
class BasePlayer;

class HyWorld {
 public:
  HyWorld() = default;
  virtual ~HyWorld() = default;

  virtual void InitWorld(KyrEngine::RenderContext* rc, KyrEngine::ZGC* gc, KyrCore::ZAllocator* allocator,
                         KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* fs);
  // The per-frame simulation pass.
  virtual void Process() { ++processCount; }

  void PostInit() { loaded = 1; }
  void FePostInit() { loaded = 1; }
  void ResetAllPlayersAndCraft() {}
  void ResetWayPoints() {}
  void DisplayFeWorld(HyGame::HyCamera*) { ++displayCount; }
  void* PrepareInGamePres(int, int, KyrCore::ZAllocator&, void*) { return nullptr; }
  void ResetFeedback() {}

  OndelEngine::WaterDomain* water = nullptr;
  AnimatedObjects* animObjs = nullptr;
  BasePlayer* allPlayers[8] = {};
  int32_t numberAllPlayers = 0;

  KyrEngine::RenderContext* rc = nullptr;
  KyrCore::ZAllocator* allocator = nullptr;
  int32_t loaded = 0;
  uint32_t processCount = 0;
  uint32_t displayCount = 0;
};

// The world of rescue mode.
class HyRescueWorld : public HyWorld {};
