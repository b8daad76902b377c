// The three interfaces through which the AI reaches the craft and riders.
//
// The AI never touches the water, the craft bodies or the riders: it tells a
// BoatController (one per computer craft) where to go and asks it what
// happened to the craft, reads each human craft through a HumanBoat, and has
// each computer rider do tricks through an AITrickController. The game (the
// race loader) makes the implementations and registers them before the race
// is built; they live in the game heap and the AI never destroys them. The
// base bodies below serve a craft no game object drives: moveBoat teleports.
//
// Contract of an implementation, per AI tick of a racer: moveBoat with the
// target point and the look-ahead points of its path; after the call
// actualPos, dir, speed, deltaDir and delta describe the craft's real state
// (deltaDir x delta is the stretch from the target to the craft); the query
// operations (hasCollided, inAir, isSinking, getImpulse, ...) answer for the
// same tick. Positions and directions are in the world's horizontal x/y plane,
// speeds in world units per second, dt the AI step (1/30 s). Nothing here
// fails; every controller writes to the shared AI log.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "game/ai/BoatInfo.h"
#include "game/ai/Log.h"

namespace AI {

class BoatController {
 public:
  explicit BoatController(BoatInfo* boatInfo);
  virtual ~BoatController() = default;
  BoatController(const BoatController&) = delete;
  BoatController& operator=(const BoatController&) = delete;

  // Ready to be driven from pos, heading dir (race (re)initialisation).
  virtual void resetBoat(const KyrMath::Vector2& pos, const KyrMath::Vector2& dir);
  virtual void setTension(float tension);
  // Drives the craft toward target along the n look-ahead points.
  virtual void moveBoat(const KyrMath::Vector2& target, const KyrMath::Vector2* points, int n);
  virtual float maxSpeedModifier();
  virtual bool hasCollided();
  virtual bool inAir();
  virtual bool isSinking();
  // The speed the craft keeps in the air from speed v (12 % a second lost).
  virtual float airSpeed(float v);
  virtual float getImpulse();
  // Places the craft on the water at (x, y) facing dir; true on success.
  virtual bool resetCraft(float x, float y);
  virtual bool hasSpringBroken();
  virtual void breakSpring();
  virtual void unbreakSpring();
  virtual void fixStraightAhead();
  virtual bool isCraftTouchingWater();
  virtual bool hasCraftLandedInWater();

  // Copies l's output and indentation into the shared AI log.
  void setLog(const ZAI::Log& l);

  ZAI::Log& log;
  BoatInfo* boatInfo;
  KyrMath::Vector3 actualPos{0.0f, 0.0f, 0.0f};
  KyrMath::Vector2 pos{0.0f, 0.0f};
  KyrMath::Vector2 deltaDir{0.0f, 0.0f};
  float delta = 0.0f;
  KyrMath::Vector2 dir{0.0f, 0.0f};
  float speed = 0.0f;
  float dt;
};

class HumanBoat {
 public:
  virtual void getPos(KyrMath::Vector2* out) = 0;
  virtual void getVel(KyrMath::Vector2* out) = 0;
  virtual float getSpeed() = 0;
  virtual void getAccel(KyrMath::Vector2* out) = 0;

 protected:
  ~HumanBoat() = default;  // never deleted through the interface
};

class AITrickController {
 public:
  // Above this total the estimate is the total itself.
  static constexpr int32_t kEstimateStep = 150000;

  AITrickController() = default;
  virtual ~AITrickController() = default;

  // Once per AI tick of the racer, after its script; the result is ignored.
  virtual bool DoTrick();
  virtual int GetPointTotal();
  virtual int EstimateFinalPointTotal(float timeLeft);
  virtual bool DoLean(float a, float lean);

  // Clears the trick state (the hold-time tuning stays).
  void reset();

  float airTimeBuffer = 0.0f;
  int32_t addedHoldTime = 0;
  int32_t holdTime = 0;
  int32_t theoreticalHoldTime = 0;
  bool doingTrick = false;
  int32_t trickIndex = 0;
  int32_t pointTotal = 0;
  int32_t basePoints = 0;
  int32_t numTricks = 0;
  bool newTrickPlaying = false;
  bool trickFailed = false;
};

}  // namespace AI
