// The racers of a race. A player pairs a rider key and a craft key with the
// watercraft body, the animated rider, the craft's sounds and spray and the
// turbo meter, and keeps the per-racer bookkeeping of the world and the game
// modes (triggers crossed, reset point, race time, trick score, out-of-bounds
// timer). HumanPlayer adds the pad through a craft controller, the chase
// camera and the HUD's UI sounds; CpuPlayer is driven by the CPU racer AI.
// This file also holds the attribute tables that give each rider and craft
// its handling, and the player file's rider and craft indexes.
//
// Who calls it: the world creates the players when a course loads (construct,
// craft model, contact hull, texture index, SetInfo, water craft and rider,
// SetWorld, SetRace, AssignController and AllocateCameraMan for humans, then
// InitRiderAndCraftAttr), runs each human's ProcessController every frame and
// resets craft; the game modes read and write the bookkeeping.
//
// What it owns: the human player's controller and camera, allocated from the
// allocator given (the game heap, never freed singly). The water craft, the
// rider, the models and the contact hull are the world's.
//
// How it fails: a rider or craft key that matches no row takes the first row
// of each table (rider "USA", craft "Generic1") and index 0 of the player
// file, without a message. Operations that need a craft, a rider, a
// controller or a camera pass over a player that has none yet. A reset place
// over land (no water found at the five points tried) puts the craft back at
// its last reset place.
#pragma once

#include <cstdint>

#include "game/audio/Audio.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/Math/La.h"
#include "common/Ondel/CraftSpray.h"
#include "game/ai/BoatInfo.h"
#include "game/ai/GuyInfo.h"
#include "game/race/Boost.h"
#include "game/race/CraftController.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
struct ZModel;
}  // namespace KyrEngine
namespace OndelEngine {
class WaterCraft;
struct ContactPointArray;
}  // namespace OndelEngine
namespace HyGobs {
struct Kmi;
}
namespace HyGame {
class HyCamera;
class Replay;
}  // namespace HyGame
class AnimatingRider;
class Config;
class HyBaseGame;
class HyWorld;
struct HyPlayerFile;

constexpr int cMaxNumberTriggerRegions = 300;

// The players' marker colours.
extern const KyrEngine::RGBA8 player_colors[8];

struct RiderAbstractAttr {
  const char* name;  // the rider key
  float balance, strength, weight, trickAbility;
};
struct CraftAbstractAttr {
  const char* name;  // the craft key
  float handling, speediness, quickness, stability;
};
// A craft's physics columns, copied into its tweakers (the angle in degrees
// and the speeds in miles an hour here).
struct HyCraftTweaks {
  const char* name;  // the craft key
  float maxJetAngleDegrees, maxCurrentForce, noWaterThrustDeprecation, airViscousDrag, waterViscousDrag,
      buoyancyCoefficient, steeringResponseTimeQuick, steeringResponseTimeSlow, throttleResponseTime,
      shiftXResponseTime, shiftYResponseTime, liftOff_NominalForce, topEndNominal_MPH, topEndRange_MPH,
      topEndBoostFactor, fullThrustNominal, fullThrustRange, fullThrustBoostFactor, topEndHydroplaningBoost,
      subdiveNominalDownForce;
};

constexpr int kNumRiderAttrs = 8;
constexpr int kNumCraftAttrs = 10;
extern const RiderAbstractAttr g_riderAbstractAttr[kNumRiderAttrs];
extern const CraftAbstractAttr g_craftAbstractAttr[kNumCraftAttrs];
extern const HyCraftTweaks g_craftPhysicsAttr[kNumCraftAttrs];

// The player file's index of a rider key (USA 0 ... Japan 7) and of a craft
// key (Generic1 0 ... Japan 9); 0 for any other key or none.
int GetHumanRiderIndex(const char* riderKey);
int GetHumanCraftIndex(const char* craftKey);
// Fills a player file's craft points: every rider's craft c gets the craft's
// own ratings (g_craftAbstractAttr) x 125, so that points x 0.008 give them
// back.
void InitCraftAttributes(HyPlayerFile* file);

class BasePlayer {
 public:
  enum Flags { cCrossedStartLine = 1, cCrossedFinishLine = 2 };

  BasePlayer();
  virtual ~BasePlayer() = default;

  virtual bool IsCpuPlayer() const = 0;
  // Puts the craft at rest at pos, heading headingDegrees about the vertical,
  // and clears the racer's reset state (Players.cpp).
  virtual void ResetCraft(const KyrMath::Vector3& pos, float headingDegrees);
  // Back to the last reset place.
  virtual void ResetCraft();
  // The attribute tables applied to the craft's tweakers and the rider.
  virtual void InitRiderAndCraftAttr();

  // Writes id_player into player's id, then copies both records.
  void SetInfo(PlayerInfo& player, CraftInfo& craft);

  void SetWaterCraft(OndelEngine::WaterCraft* c) { waterCraft = c; }
  OndelEngine::WaterCraft* GetWaterCraft() const { return waterCraft; }
  void SetCraftModel(HyGobs::Kmi* m) { craftModel = m; }
  HyGobs::Kmi* GetCraftModel() const { return craftModel; }
  void SetCraftModel(KyrEngine::ZModel*) {}
  void SetAnimatingRider(AnimatingRider* r) { rider = r; }
  // Passed on to the rider (nothing without one).
  void SetRiderModel(KyrEngine::ZModel* model);
  void SetCpFile(OndelEngine::ContactPointArray* cp) { craftCpFile = cp; }
  OndelEngine::ContactPointArray* GetCpFile() const { return craftCpFile; }
  void SetCraftSwzIndex(int i) { craftSwzIndex = i; }
  int GetCraftSwzIndex() const { return craftSwzIndex; }
  void SetRiderSwzIndex(int i) { riderSwzIndex = i; }
  int GetRiderSwzIndex() const { return riderSwzIndex; }
  void SetLastTriggerIndex(int i) { lastTriggerIndex = i; }
  int GetLastTriggerIndex() const { return lastTriggerIndex; }
  void SetLastDynamicTriggerIndex(int i) { lastDynamicTriggerIndex = i; }
  int GetLastDynamicTriggerIndex() const { return lastDynamicTriggerIndex; }
  void SetCrossedStartLine() { flags |= cCrossedStartLine; }
  bool GetCrossedStartLine() const { return (flags & cCrossedStartLine) != 0; }
  void SetCrossedFinishLine() { flags |= cCrossedFinishLine; }
  bool GetCrossedFinishLine() const { return (flags & cCrossedFinishLine) != 0; }
  void SetRaceTime(float t) { raceTime = t; }
  float GetRaceTime() const { return raceTime; }
  void SetTrickScore(uint32_t s) { trickScore = s; }
  uint32_t GetTrickScore() const { return trickScore; }
  void ToggleOutOfBounds() { outOfBounds = !outOfBounds; }
  bool isOutOfBounds() const { return outOfBounds; }
  void SetOutOfBoundsTimer(float t) { outOfBoundsTimer = t; }
  void DecrementOBTimer(float t) { outOfBoundsTimer -= t; }
  float GetOutOfBoundsTimer() const { return outOfBoundsTimer; }
  void SetFeedbackLevel(uint8_t l) { feedbackLevel = l; }
  uint8_t GetFeedbackLevel() const { return feedbackLevel; }
  int GetId() const { return id_player; }
  void SetWorld(HyWorld* w) { hyWorld = w; }
  void SetRace(HyBaseGame* g) { hyRace = g; }
  // Nothing here.
  char* GetDebugPrintBuffer(int*) { return nullptr; }
  void SetRiderAndCraftAttr() {}

  // Fields, in order.
  int32_t flags;  // cCrossedStartLine, cCrossedFinishLine
  PlayerInfo playerInfo;  // name: the rider key; id: the player's id
  CraftInfo craftInfo;    // name: the craft key
  AnimatingRider* rider;
  OndelEngine::WaterCraft* waterCraft;
  HyGobs::Kmi* craftModel;
  KyrEngine::RGBA8 color;
  CraftSound craftSound;
  OndelEngine::CraftSpray craftSpray;
  int32_t craftSwzIndex, riderSwzIndex;  // -1 = none
  Boost boost;
  int32_t lastTriggerIndex, lastDynamicTriggerIndex;  // -1 = none
  bool crossedTrigger[cMaxNumberTriggerRegions];
  KyrMath::Vector3 resetPosition;
  float resetOrientation;  // heading, degrees
  float raceTime;          // seconds
  uint32_t trickScore;
  bool outOfBounds;
  float outOfBoundsTimer;  // seconds
  uint8_t feedbackLevel;   // vibration level
  int32_t id_player;       // index over all players, given by the world
  OndelEngine::ContactPointArray* craftCpFile;
  HyWorld* hyWorld;
  HyBaseGame* hyRace;
};

class HumanPlayer : public BasePlayer {
 public:
  // The arguments are not used.
  HumanPlayer(KyrCore::ZAllocator* allocator = nullptr, Config* config = nullptr,
              KyrEngine::RenderContext* rc = nullptr);

  bool IsCpuPlayer() const override { return false; }
  using BasePlayer::ResetCraft;
  // To the game mode's reset place when it gives one, else to the last one;
  // then the camera, the audio and the mode hear of it.
  void ResetCraft() override;
  // Craft points from the temporary player file and the craft's physics row.
  void InitRiderAndCraftAttr() override;

  int GetIDHuman() const { return id_human; }
  HyGame::CraftController* GetCraftController() const { return craftController; }
  HyGame::HyCamera* GetCameraMan() const { return cameraMan; }
  KyrEngine::EssentialCamera* GetEssCamera() const;
  HyGame::Replay* GetReplay() const { return replay; }

  // A craft controller on the application's game clock and pad manager, pad
  // 0 for the first human and 4 for the second (false when the allocator
  // has no room).
  bool AssignController(KyrCore::ZAllocator* allocator);
  // The chase camera (false when the allocator has no room).
  bool AllocateCameraMan(KyrCore::ZAllocator* allocator);
  void InitReplay(KyrCore::ZAllocator*) { replay = nullptr; }
  // The controller reset to mode; the start boost counts from 3 again.
  void ResetController(HyGame::CraftController::StreamingMode mode);
  // One frame of pad control (nothing without a controller).
  void ProcessController();

  // Fields, in order.
  UISound uiSound;
  int32_t id_human = 0;  // 0 first human, 1 second
  HyGame::CraftController* craftController = nullptr;
  HyGame::HyCamera* cameraMan = nullptr;
  HyGame::Replay* replay = nullptr;
  int32_t testBoostCnt = 3;  // start-boost countdown
};

class CpuPlayer : public BasePlayer {
 public:
  bool IsCpuPlayer() const override { return true; }

  // Fields, in order.
  float velocity = 0.0f, throttle = 0.0f, steer = 0.0f;
  int32_t id_cpu = 0;  // index among the CPU players
};
