// The primitive driving script: the lowest script of every computer racer.
//
// Each AI tick AI::ScriptPrim takes the goal the race scripts wrote into the
// racer's race target (cruise, or pace another guy), looks at the guys on
// the racer's radar and turns the goal into the path target the follow-path
// unit executes: it picks a clear lateral lane, paces behind a blocker,
// starts, runs and gives up passes, and reacts to humans cutting in, humans
// too near and coming collisions by braking or boosting for a while.
//
// Its tree: "[" evalEnvironment, top "<" (braking, boosting, passing,
// evaluate "[" (eval, translatePrimTarget)), pathSwitcher, followPath. A
// slot of `top` that returns _none_ has taken the tick.
//
// Built once per racer by the race script, in the unit pool; it owns its
// path-switcher and follow-path units (slots of its tree) and refers to the
// racer's Loc and the race target's goal. A unit that could not be made
// leaves the script's errCode set and its slot missing.
#pragma once
#include <cstdint>

#include "game/ai/BaseUnits.h"
#include "game/ai/Radar.h"

namespace AI {

class UnitPathSwitcher;
class UnitFollowPath;

class ScriptPrim : public BaseScript {
 public:
  static constexpr int kMaxAheadFrames = 3;
  // A pass whose remaining distance falls below this is complete.
  static constexpr float kPassDoneDist = 2.0f;
  // A stalled pass resumes once the passed guy's distance moved this much...
  static constexpr float kGiveUpResumeDist = 0.5f;
  // ...after at least this many evaluations of the give-up.
  static constexpr int kGiveUpMinTicks = 11;

  struct Pass {
    bool passing = false;
    bool lane = false;
    float laneWidth = 0.0f;
    float laneLength = 0.0f;
    int32_t side = 0;  // 0 positive-u side, 1 negative-u side
    float diameter = 0.0f;
    int32_t time = 0;     // ticks
    float maxTime = 0.0f; // seconds
    Guy* guy = nullptr;
    DeltaFrame frame;
    float svInitial = 0.0f;
    float svDeltaInitial = 0.0f;
    float uGuy = 0.0f;
    bool givingUp = false;
    float relSpeed = 0.0f;
    float relTargetDist = 0.0f;
    float estTime = 0.0f;
    float estTimeBoundary = 0.0f;
    bool cuttingIn = false;
    Progress giveupProgress;
  };

  struct Avoid {
    bool avoiding = false;
    DeltaFrame frame;
    bool avoidingHuman = false;
    float collisionSpeed = 0.0f;
    float t = 0.0f;
    int32_t dirIndex = 0;  // Personality::Avoid::Direction
    Guy* avoidingGuy = nullptr;
    const char* name = nullptr;
    float s = 0.0f, u = 0.0f, sv = 0.0f, uv = 0.0f;
    Vector2 vdir{0.0f, 0.0f};
    float magnitude = 0.0f;
    int32_t action = 0;
    int32_t hardHit = 0;
    bool cutOffByHuman = false;
    bool tooNearHuman = false;
  };

  struct Brake {
    bool braking = false;
    float brakingTime = 0.0f;
    float minSpeed = 0.0f;
    float timeInBraking = 0.0f;
  };

  struct Boost {
    bool boosting = false;
    float boostingTime = 0.0f;
    float timeInBoosting = 0.0f;
  };

  // Lab-mode pacing state.
  struct Pace {
    enum Type : int32_t { cLeadPace = 0, cFollowPace = 1 };
    enum Dist : int32_t { cNearPace = 0, cFarPace = 1 };
    enum Range : int32_t { cNear = 0, cFar = 1 };
    bool pacing = false;
    PaceAttrs pace;
    Type type = cLeadPace;
    Dist dist = cNearPace;
    Range range = cNear;
    bool inFront = false;
    int32_t timer = 0;
    int32_t typeTicks = 0, distTicks = 0, rangeTicks = 0, inFrontTicks = 0;
    float sdeltaTarget = 0.0f, sdist = 0.0f, sdeltaGuy = 0.0f, sdistGuy = 0.0f;
  };

  ScriptPrim(AIGuy* guy, Arena* arena, Loc& loc, PrimTarget& primTargetInput);
  ~ScriptPrim() override = default;

  int plan() override;

  // Slots.
  int evalEnvironment();
  int eval();
  int translatePrimTarget();
  int passing();
  int braking();
  int boosting();

  // Lanes, blocking and passing.
  int getBehindFrame();
  int getAheadFrames();
  bool computeClearLane(float uOther, float uPrev, float& u, float& width);
  void setU(float u = unset);
  void setCruiseU(float u);
  bool setPaceU(float u);
  bool isBlockingFrame(const DeltaFrame* f) const;
  int evalBlocked();
  bool passingLaneExists(const DeltaFrame* blocker);
  bool atPassingLane();
  int givingUpPass(float sdelta);
  // Starts a pass on the guy of frame f (side chosen by the caller).
  void startPass(const DeltaFrame& f);

  // Avoidance, braking and boosting.
  bool evalAvoid();
  bool collide(const DeltaFrame* f, float& t, Vector2& vdir, float& speed, int& dirIndex);
  bool cutoff(const DeltaFrame* f, float& t, Vector2& vdir, float& speed);
  bool actOnAvoid();

  // Lab-mode pacing (inert outside lab mode).
  int evalPace();
  // In lab mode the arena's first computer racer paces its first human
  // (20.0 ahead, u 0 relative); always false, so the evaluation goes on.
  bool raceLabEval();

  // Our lateral position and speed along the path.
  float ourU() const;
  float ourSpeed() const;
  // The boundaries widened by the personality's boundaryDelta: positive side
  // (>= 0) and negative side (<= 0).
  float boundaryHi() const;
  float boundaryLo() const;

  Loc& loc;
  PrimTarget primTarget;
  PathTarget pathTarget;
  DeltaFrame aheadFrames[kMaxAheadFrames];
  int32_t numberAheadFrames = 0;
  DeltaFrame behindFrame;
  int32_t numberBehindFrames = 0;
  DeltaFrame* blockingFrame = nullptr;
  Pass pass;
  Avoid avoid;
  Brake brake;
  Boost boost;
  Pace pace;
  float sSpringDelta = 0.0f;
  float uSpringDelta = 0.0f;
  PrimTarget& primTargetInput;
  PrimTarget prevPrimTarget;
  UnitPathSwitcher* pathSwitcher = nullptr;
  UnitFollowPath* followPath = nullptr;
};

}  // namespace AI
