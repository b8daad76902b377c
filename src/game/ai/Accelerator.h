// Two small numeric tools of the AI's behaviour units and trackers.
//
// ZAI::Accelerator moves a one-dimensional point (position x, speed v along a
// line, such as a racer's distance along its path) toward a target that
// moves at a known speed: each AI step it picks an acceleration within fixed
// limits so the point arrives with the target's speed (closing, catching up,
// synchronising), or it simply reaches a target speed. ZAI::Frame2 follows
// another racer in a 2-D frame relative to the observer: relative position,
// distance and direction, relative velocity and acceleration by finite
// differences, an extrapolated velocity, and when the other will cross the
// observer's axes or path line (how racers predict collisions).
//
// World units and seconds; dt is the AI step (AI::AiParams::defaultDT).
// Plain values, nothing owned. Nothing fails: a degenerate input (zero
// distance, zero speed) takes the branch the algorithm gives it, and speeds
// stay within +-maxV.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

namespace ZAI {

class Accelerator {
 public:
  struct Params {
    float epsilonX = 0.3f;     // position tolerance
    float epsilonV = 0.1f;     // speed tolerance
    float maxV = 30.0f;        // speed limit, both directions
    float maxA = 7.5f;         // acceleration limit
    float maxDeltaT = 0.0f;    // not used
    float syncA = 6.0f;        // acceleration used to match speeds
    float syncEpsilon = 0.0f;  // not used
    float catchUpThrottle = 0.8f;
    float closingThrottle = 1.0f;
    float syncDistEpsilon = 0.2f;
  };

  struct Target {
    float x = 0.0f;            // target position
    float v = 0.0f;            // target speed
    float relContactV = 0.0f;  // speed relative to the target wanted at contact
    bool vOnly = false;        // only reach speed v
    float maxTime = 0.0f;      // time limit for catching up or reaching the speed
  };

  struct State {
    enum Mode : int32_t { cUnset = 0, cClosing = 1, cCatch = 2, cSync = 3, cDock = 4, cVelocityOnly = 5 };

    float x = 0.0f, v = 0.0f;
    float a = 0.0f;             // last acceleration
    float dv = 0.0f, dx = 0.0f; // last changes
    float dt = 0.0f;            // last step
    float maxa = 0.0f, mina = 0.0f, maxv = 0.0f, minv = 0.0f;  // extremes seen
    bool clampedMaxA = false, clampedMaxV = false, clampedTargetV = false, clampedTargetX = false;
    float deltaX = 0.0f;        // target x - x
    float dist = 0.0f;          // |deltaX|
    float dir = 0.0f;           // +1 or -1 toward the target
    float deltaV = 0.0f;        // target v - v
    float closingSpeed = 0.0f;
    bool closing = false;
    bool headOn = false;        // never set
    float contactV = 0.0f;      // speed wanted at contact
    float modifiedContactV = 0.0f;  // 1 when relContactV was dropped
    float deltaContactV = 0.0f;     // contactV - v
    float closingContactSpeed = 0.0f;
    float closingContact = 0.0f;    // 1.0 or 0.0
    bool atX = false, atV = false;
    float minSyncDist = 0.0f, minSyncTime = 0.0f;
    Mode mode = cUnset;
    float throttle = 0.0f;      // fraction of maxA
    float targetV = 0.0f;       // target speed of the last step, -1e8 for none
    float DV = 0.0f;            // targetV - v before the step
    float estTime = -1.0f;      // estimated time to catch up
    bool syncClamp = false;
  };

  // The target speed that stands for none.
  static constexpr float kNoTargetV = -1e8f;

  explicit Accelerator(float x0 = 0.0f, float v0 = 0.0f, int32_t id = 0);
  Accelerator(const Accelerator& o);
  Accelerator& operator=(const Accelerator& o);
  virtual ~Accelerator() = default;

  // state.x = x0, state.v = v0, state.a = 0.
  virtual void reset();

  // One step toward the target; true when at its position and contact speed.
  bool accelerate(float dt);
  // One step toward the speed target.v; true when already within epsilonV.
  // The step never asks for more than reaches target.v, so the speed settles
  // on it even when maxA x dt exceeds twice epsilonV.
  bool accelerateVelocity(float dt);
  // Applies the current throttle in direction dir; targetV snaps the speed
  // when within epsilonV (kNoTargetV: no snapping). Returns true.
  bool integrate(float dt, float dir, float targetV);

  Params params;
  Target target;
  float x0;
  float v0;
  State state;
  State& s;
  int32_t id;
};

class Frame2 {
 public:
  bool active = false;      // has a sample
  KyrMath::Vector2 pos{0.0f, 0.0f};   // relative position
  KyrMath::Vector2 dir{0.0f, 0.0f};   // unit direction of pos
  float dist = 0.0f;        // |pos|
  KyrMath::Vector2 v{0.0f, 0.0f};     // relative velocity
  KyrMath::Vector2 vdir{0.0f, 0.0f};  // unit direction of v
  float speed = 0.0f;       // |v|
  KyrMath::Vector2 acc{0.0f, 0.0f};   // relative acceleration
  KyrMath::Vector2 vExtrapolated{0.0f, 0.0f};  // velocity used for predictions
  int32_t age = 0;          // samples since the last reset

  void reset();
  // Records the relative position rel.
  void setPos(const KyrMath::Vector2& rel, float dt);
  // Records a sample; true while fewer than three have been recorded.
  bool setPos(const KyrMath::Vector2& dir, float dist, float dt);

  // Where and when the other crosses the y axis (x = 0) and the x axis.
  bool yintercept(float& y, float& t) const;
  bool xintercept(float& x, float& t) const;
  // Whether the other comes within diameter before maxTime, and when.
  bool collide(float diameter, float maxTime, float& t) const;
  // Whether the other crosses the line through the observer along the unit
  // pathDir before maxTime: when, and how far along the path.
  bool collidePath(const KyrMath::Vector2& pathDir, float maxTime, float& t, float& along) const;

  explicit operator bool() const { return active; }
};

}  // namespace ZAI
