// The game's side of the CPU racer AI's craft interfaces: how the AI drives a
// computer racer's craft (CpuBoatController), makes its rider trick
// (CpuTrickController) and reads a human craft (HyHumanBoat).
//
// Who calls it: the race loader makes one boat and one trick controller per
// computer player and one human boat per human player, in the game heap,
// and registers them with the AI's racer database; from then on only the AI
// calls them, once per AI tick of the racer.
//
// What it owns: nothing. Each adapter refers to its player (not owned) and
// reads or writes the player's watercraft and animated rider.
//
// How it fails: nothing here reports an error. A player without a craft (or a
// rider, for tricks) is passed over: queries answer as for a craft at rest on
// the water and DoTrick does nothing. A reset point with no water under it
// puts the craft back at the player's last reset place. A rider with no
// tricks never tricks; no hold range gives no extra hold; a jump of more than
// 14 tricks scores with the 14-trick factor. Without the application's random
// generator (RaceApp) no trick is chosen.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "game/ai/CraftInterfaces.h"

class CpuPlayer;
class HumanPlayer;

class CpuBoatController : public AI::BoatController {
 public:
  // A tow spring stretched further than this has broken.
  static constexpr float kSpringBreakDistance = 20.0f;

  CpuBoatController(AI::BoatInfo* boatInfo, CpuPlayer* player);

  void setTension(float t) override { tension = t; }
  // The n look-ahead points (or target alone when n is 0) become the craft's
  // CPU path, tension apart; then the base's fields describe the craft.
  void moveBoat(const KyrMath::Vector2& target, const KyrMath::Vector2* points, int n) override;
  bool hasCollided() override;
  bool inAir() override;
  bool isSinking() override;
  float getImpulse() override;
  // On the water under (x, y), heading along dir; false (and the craft back
  // at its last reset place) when there is no water there.
  bool resetCraft(float x, float y) override;
  bool hasSpringBroken() override;
  void breakSpring() override;
  void unbreakSpring() override;
  void fixStraightAhead() override;
  bool isCraftTouchingWater() override;
  bool hasCraftLandedInWater() override;

  CpuPlayer* cpuPlayer;
  float tension = 0.0f;  // seconds between path points; 0 until the AI sets it
};

class CpuTrickController : public AI::AITrickController {
 public:
  // Combo factor by the number of tricks landed in one jump (0 to 14).
  static constexpr int kMaxMultiplier = 14;
  static const float multiplier[kMaxMultiplier + 1];
  // Frames every hold lasts at least.
  static constexpr int kMinHoldFrames = 15;
  // Candidates drawn at most when choosing a trick.
  static constexpr int kMaxCandidates = 14;

  explicit CpuTrickController(CpuPlayer* player);

  // One frame of the rider's tricks: choose, hold and release in the air,
  // credit a clean landing or drop a crashed jump. Returns true.
  bool DoTrick() override;
  bool DoLean(float, float) override { return true; }

  CpuPlayer* player;
  int32_t leanTicks = 0;
  bool lastLeanLeft = false;
  // The trick the rider played last (-1 none): never chosen again straight
  // after, whatever happened between (a release, a landing).
  int32_t lastTrickIndex = -1;

 private:
  void PlayChosenTrick();
  void ChooseTrick(float timeToTouchdown);
  void Release();
  void Land();
};

class HyHumanBoat : public AI::HumanBoat {
 public:
  // One AI tick, the time between two getVel calls.
  static constexpr float DT = 1.0f / 30.0f;

  explicit HyHumanBoat(HumanPlayer* p) : player(p) {}

  void getPos(KyrMath::Vector2* out) override;
  // Also measures the horizontal acceleration since the last call.
  void getVel(KyrMath::Vector2* out) override;
  float getSpeed() override;
  void getAccel(KyrMath::Vector2* out) override { *out = a; }

  HumanPlayer* player;
  KyrMath::Vector3 v{0.0f, 0.0f, 0.0f};  // the velocity at the last getVel
  KyrMath::Vector2 a{0.0f, 0.0f};        // the acceleration it measured
};
