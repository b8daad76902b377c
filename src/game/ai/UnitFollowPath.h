// The follow-path unit: the last step of a computer racer's driving.
//
// Every AI tick AI::UnitFollowPath turns the primitive script's path target
// (cruise at a speed and lateral position, or pace another guy) into targets
// for the two accelerators of the guy's path controller, advances the
// controller and moves the craft through the boat controller. It reacts to
// what the craft reports (collision, airborne, sinking), slows the racer in
// curves and at node approaches, paces with catch-up and fall-back speeds
// and adds the cruise weave.
//
// Owned by the primitive script (a slot of its tree, in the unit pool); it
// holds references to the racer's Loc, the script's PathTarget and the
// guy's path controller and owns nothing. process returns _none_ while the
// controller advances, and _true_ with loc.noPaths set once the racer has run
// out of paths.
#pragma once
#include <cstdint>

#include "game/ai/BaseUnits.h"

namespace AI {

class UnitFollowPath : public BaseUnit {
 public:
  enum State : int32_t { cColliding = 0, cInAir = 1, cIsSinking = 2, cCruising = 3, cPacing = 4 };
  enum FastPace : int32_t { cOff = 0, cCatchUp = 1, cAllowCatchUp = 2 };

  // Below this speed along the path a collision does not slow the craft.
  static constexpr float kCollisionSlowSpeed = 10.0f;
  // Below this speed the cruise weave is off.
  static constexpr float kSquiggleMinSpeed = 10.0f;
  // Nearer than this a catch-up closes at the paced guy's speed + 2.0.
  static constexpr float kNearCatchUpDist = 8.0f;

  UnitFollowPath(AIGuy* guy, Arena* arena, Loc& loc, PathTarget& pathTarget);
  ~UnitFollowPath() override = default;

  int process() override;
  // Puts the controller on loc.path at (loc.u0, loc.s0) with the guy's speed
  // limits and resets the unit.
  void init() override;

  // "++" catching up, "--" letting be caught, else "".
  const char* fastPaceStr() const;

  // Accelerator target setters.
  void sMove(float v);
  void sRabbit(float x, float v, float maxTime, float relContactV);
  void uTarget(float x, float maxTime);
  void uRabbit(float x, float v, float maxTime, float relContactV);
  void uStop();

  void eval();
  bool evalHasCollided();
  bool evalInAir();
  bool evalIsSinking();
  void evaluateCurvature();
  bool evalCruising();
  bool evalPacing();

  Loc& loc;
  PathTarget& pathTarget;
  PathController& pc;
  State state = cCruising;
  float toggleTime = 0.0f;
  float toggle = 1.0f;
  DeltaFrame* paceGuyRadarFrame = nullptr;
  FastPace fastPace = cOff;
  float fastPaceSpeed = 0.0f;
  float sDeltaTarget = 0.0f;
  float sDeltaVTarget = 0.0f;
  float curvA = 0.0f;
  float curvB = 0.0f;
  float curveSpeedFactor = 1.0f;
  float targetSpeed = 0.0f;
  float sSpringDelta = 0.0f;
  float uSpringDelta = 0.0f;

 private:
  void initCurve();
};

}  // namespace AI
