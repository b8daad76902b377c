// The records through which a computer racer's behaviours talk to each other.
//
// The race scripts write a goal (PrimTarget: cruise at a speed and lateral
// position, or pace another guy) into the racer's RaceTarget; the primitive
// driving script (ScriptPrim) turns it into a PathTarget that the follow-path
// unit executes. Loc is the racer's place on the AI map and what its craft
// reported this tick, shared by reference between every behaviour of one
// racer. Progress is a small stall detector; the free functions are the tick
// arithmetic, lane clamping and threshold decisions the behaviours share.
//
// Plain data owned by the behaviours that hold them (the race script owns
// Loc and RaceTarget, the primitive script its PathTarget). Nothing here
// allocates or fails.
#pragma once
#include <cstdint>

#include "game/ai/AiParams.h"
#include "game/ai/Map.h"  // AI::unset

namespace AI {

class Guy;
class AIGuy;
class Racer;

// A goal to drive at a speed and lateral position.
struct CruiseAttrs {
  float speedFactor = 1.0f;
  bool speedAbsolute = false;  // factor of the nominal 36.0 instead of the guy's own top speed
  float u = 0.0f;  // `unset`: no lateral target chosen yet
  float squiggleAmp = 0.0f;
  float squiggleLength = 0.0f;

  // The speed asked for: 36.0 x factor when absolute, else the guy's
  // maxSpeed x factor x f (f: the caller's curve factor).
  float maxSpeed(const AIGuy* guy, float f) const;
  // Within 0.2 of maxSpeed(guy, f) at the guy's current speed along the path.
  bool atMaxSpeed(const AIGuy* guy, float f) const;
  // Makes the factor of the guy's maxSpeed x f that gives `speed` (1.0 at
  // most when `clamp`); relative to the guy's own top speed.
  void createSpeedFactor(const AIGuy* guy, float speed, float f, bool clamp);
};

// A goal to hold station on another guy.
struct PaceAttrs {
  Guy* guy = nullptr;
  float sdelta = 0.0f;       // wanted distance along the path from him, positive ahead
  float u = 0.0f;
  bool urelative = true;     // u relative to his lateral position
  float udistMax = 40.0f;    // beyond this lateral distance pacing is abandoned
  float uMax = 20.0f;        // the lateral target is clamped to +-uMax
  bool allowCatchup = true;
};

struct PassAttrs {
  float diameterFactor = 1.0f;
  float cutInDistFactor = 1.0f;
  float finishDistFactor = 1.0f;
  float cutoffTimeFactor = 1.0f;
};

struct AttackAttrs {
  bool ramming = false;  // skips the cut-off avoidance
};

// What the follow-path unit executes.
struct PathTarget {
  enum Command : int32_t { cNone = 0, cCruise = 1, cPace = 2 };
  Command command = cNone;
  CruiseAttrs cruise;
  PaceAttrs pace;
  Segment* pendingSegment = nullptr;
  Path* pendingPath = nullptr;
  Guy* paceGuy() const { return command == cPace ? pace.guy : nullptr; }
};

// What the primitive script receives from the race scripts.
struct PrimTarget {
  enum Command : int32_t { cNone = 0, cCruise = 1, cPace = 2 };
  Command command = cNone;
  CruiseAttrs cruise;
  PaceAttrs pace;
  PassAttrs pass;
  AttackAttrs attack;
  Segment* pendingSegment = nullptr;
  Path* pendingPath = nullptr;
  Guy* paceGuy() const { return command == cPace ? pace.guy : nullptr; }
};

// Held by the race script.
struct RaceTarget {
  Racer* defaultPaceRacer = nullptr;
  Racer* paceRacer = nullptr;
  PrimTarget primTarget;
};

// The location record of a computer racer. The race fills s0, u0, map,
// segment and path when it builds the script tree; the rest starts zero.
struct Loc {
  struct PathTransition {
    enum State : int32_t { cNone = 0, cApproachStich = 1, cApproachPath = 2 };
    State state = cNone;
    float cosEnterStich = 0.0f;
    float cosEnterPath = 0.0f;
  };
  float s0 = 0.0f, u0 = 0.0f, sv0 = 0.0f, uv0 = 0.0f;
  Map* map = nullptr;
  Segment* segment = nullptr;
  Path* path = nullptr;
  bool endOfPathApproaching = false;
  bool noPaths = false;
  bool isStichPath = false;
  bool changeStichPath = false;
  bool forcePathSwitch = false;
  bool collided = false;
  float impulse = 0.0f;
  bool inAir = false, lastInAir = false, sinking = false;
  float pathSpeedFactor = 0.0f;   // the current segment's nominal speed factor, 0 for none
  float curveSpeedFactor = 0.0f;  // the last curve factor
  float sc = 0.0f, u = 0.0f;      // the cursor on the current path
  float sTotal = 0.0f;            // distance driven
  PathTransition pathTransition;
};

// A stall detector: how far a value has moved since init.
struct Progress {
  float x0 = 0.0f;
  float x = 0.0f;
  int32_t tick = 0;
  void init(float v) {
    x0 = v;
    tick = 0;
  }
  float eval(float v);
};

// The AI step of this module.
inline constexpr float DT = AiParams::defaultDT;
inline float secs(int ticks) { return static_cast<float>(ticks) * DT; }

// `left` is the boundary on the positive-u side (clamps only when > 0),
// `right` the one on the negative side (clamps only when < 0).
float clampUBoundaries(float left, float right, float u, bool& clamped);

// A threshold decision on a personality value: true when p > 0.5.
inline bool randDecide(float p) { return p > 0.5f; }

}  // namespace AI
