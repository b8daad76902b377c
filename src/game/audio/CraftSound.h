// The sounds of one racer's craft: an engine model (throttle, a smoothed
// rpm, idle, revving on, under and above the water, the throttle shot, the
// turbo), the water round the hull (landing splashes by fall speed, hull
// slaps, carving and spray by steering, wake and idle lapping by speed, wind
// in the air) and collisions (hits by material, sub-material and impulse,
// scrapes by material).
//
// Who calls it: every player holds one (the race sets rev_time to rev a
// computer racer's engine); the game audio object initialises it when a
// course is entered (Init with the craft, the listener and the mode) and
// runs Process once per race or presentation frame, before the engine's
// frame step.
//
// What it owns: up to twenty bank emitters from the engine's pool, one per
// slot the mode uses (a computer craft gets only the idle, rev and splash
// slots), given back by Close. All are 2-D emitters: Process computes their
// distance volume, pan and Doppler pitch itself from the craft's position
// and the listener.
//
// How it fails: a pool that runs dry leaves that slot empty (the slot is
// silent; one message for the program's life); an empty slot, no craft or
// no listener is skipped each frame. Nothing here ends the program.
#pragma once

#include "common/SndEngine/SndEngine.h"

namespace OndelEngine {
class WaterCraft;
}

class CraftSound {
 public:
  enum eCraftSounds {
    cEngIdle = 0, cEngRev, cEngRevUnderWater, cEngRevOutOfWater, cEngThrottleShot, cTurboBoost, cWaterSplash,
    cWaterHullSplash, cWaterCarve, cWaterSpray, cWaterMoving, cWaterIdle, cWind, cCollide, cScrapeDefault,
    cScrapeDirt, cScrapeWood, cScrapeStone, cScrapeMetal, cScrapePlastic,
    cNumCraftSounds
  };
  // A slot is used when its table's mode number is at least the craft's.
  enum eCraftModes { cNone = 0, c1P = 1, c2P = 2, cAll = 3, cCpu = 3 };
  enum eCraftTypes {
    cCraftTypeUSA = 0, cCraftTypeItaly, cCraftTypeSweden, cCraftTypeSpain, cCraftTypeRussia, cCraftTypeFrance,
    cCraftTypeBrazil, cCraftTypeJapan, cCraftTypeBasic1, cCraftTypeBasic2,
    cCraftNumTypes
  };
  enum eCraftStates {
    cStateUnderWater = 0x1, cStatePartUnderWater = 0x10, cStatePartOutOfWater = 0x100, cStateOutOfWater = 0x1000,
    cStateHighInAir = 0x10000, cStateCarveSplash = 0x10000000
  };
  static constexpr int cUseClosestListener = -1;
  // The collision materials, in the craft's collision-kind order; kind 6 is
  // another craft.
  static constexpr int kNumMaterials = 6;
  static constexpr int kCraftCollision = 6;
  // The track whose hits and scrapes sound of snow and ice.
  static constexpr int kArcticTrack = 5;

  // The sound of each slot (Idle and Rev: those of the engine type).
  static int SlotSound(int slot);
  // The highest mode a slot is used in (3 all, 2 up to two players, 1 one).
  static int SlotModes(int slot);
  static const char* SlotLabel(int slot);
  // The Idle / Rev sound ids of an engine type (player or computer table);
  // an unknown type gives Basic1's.
  static int EngineIdleSound(int type, bool cpu);
  static int EngineRevSound(int type, bool cpu);
  // The hit sound of material k (0..5) with sub-material w and impulse i
  // (cSndNone at 1000 or less); the scrape sound of material k.
  static int GetHitSound(int k, float w, float i, bool arctic);
  static int GetScrapeSound(int k, float w, bool arctic);
  // The hit of a craft against another craft of impulse i (cSndNone at 500
  // or less).
  static int GetCraftHitSound(float i);

  // Stores the arguments, clears the state and takes an emitter for every
  // slot the mode uses; track is the course (the Arctic's hits differ).
  void Init(SndEngine* engine, OndelEngine::WaterCraft* c, int nPlayers, int list_id, int craft_type,
            int craft_mode, int track = 0);
  void SetEngineType(int t);
  // Starts every looping slot silent: each starts by itself once audible.
  void StartSounds();
  void StopSounds();
  // Gives every emitter back to the engine.
  void Close();
  void SetRevTime(float t) { rev_time = t; }
  float GetRevTime() const { return rev_time; }
  // The frame's step: state, engine, water, collisions.
  void Process();

  SndBankEmitter* Slot(int slot) const { return sounds[slot] ? sounds[slot]->em : nullptr; }

  SndEngine* pSE = nullptr;
  OndelEngine::WaterCraft* craft = nullptr;
  SndBankEmNode* sounds[cNumCraftSounds] = {};
  int listener_id = cUseClosestListener;
  int nListeners = 0;
  int type = cCraftTypeBasic1;
  int mode = cNone;
  int state = 0, prev_state = 0;
  float depth = 0.0f, prev_depth = 0.0f;
  float speed = 0.0f;
  float turn_rate = 0.0f;
  float throttle = 0.0f;
  float rpm = 0.0f;
  float rev_time = 0.0f;
  bool throttle_burst = false;
  // Seconds a frame: the game's nominal frame time unless the owner says.
  float frameTime = 1.0f / 30.0f;
  bool arctic = false;

 private:
  void ProcessState();
  void ProcessEngine();
  void ProcessWater();
  void ProcessCollisions();
  void PlayHit(int sound, float v);
  void Volume(int slot, float v);
  void Bend(int slot, float b);
  void PlayOnce(int slot, float v);
};
