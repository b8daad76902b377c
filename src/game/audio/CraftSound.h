// Placeholder of the craft sounds (engine, water, collisions) of one racer:
// the operations the game audio object and the race call, doing nothing.
// The craft-sound implementation replaces this file.
#pragma once

class SndEngine;
namespace OndelEngine {
class WaterCraft;
}

class CraftSound {
 public:
  enum eCraftTypes {
    cCraftTypeUSA = 0, cCraftTypeItaly, cCraftTypeSweden, cCraftTypeSpain, cCraftTypeRussia, cCraftTypeFrance,
    cCraftTypeBrazil, cCraftTypeJapan, cCraftTypeBasic1, cCraftTypeBasic2, cCraftNumTypes
  };
  enum eCraftModes { cNone = 0, c1P = 1, c2P = 2, cAll = 3, cCpu = 3 };

  void Init(SndEngine* engine, OndelEngine::WaterCraft* c, int nPlayers, int listenerId, int craftType, int craftMode) {
    pSE = engine;
    craft = c;
    nListeners = nPlayers;
    listener_id = listenerId;
    type = craftType;
    mode = craftMode;
  }
  void StartSounds() {}
  void StopSounds() {}
  void Close() {}
  void Process() {}

  SndEngine* pSE = nullptr;
  OndelEngine::WaterCraft* craft = nullptr;
  int listener_id = -1;
  int nListeners = 0;
  int type = cCraftTypeBasic1;
  int mode = cNone;
  float rev_time = 0.0f;  // seconds of forced full throttle left
};
