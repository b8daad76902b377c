// The AI's race-wide tuning record and its class-wide constants.
//
// One AiParams is a member of the arena and holds the tuning values that are
// the same for every racer of a race (per-racer tuning lives in the racers'
// personalities, Personality.h); its constructor fills the defaults. The
// class-wide values fix the AI step (one tick of 1/30 s per call of the
// race's run, whatever the frame time) and the constants the path, radar and
// behaviour code share; the bool switches among them are off in the game and
// may be turned on by the simulator or lab set-ups. Plain data: nothing to
// fail, nothing owned.
#pragma once

#include <cstdint>

namespace AI {

class AiParams {
 public:
  struct Pace {
    float speedUpFactor;
    float slowDownFactor;
    float syncDist;
  };
  struct Pass {
    bool enable;
    float diameter;
    float cutInDist;
    float minLaneLength;
    float passLanePadd;
    float sDistStartPass;
    float bailOutDistS;
    float bailOutDistU;
    float passSpeedFactor;
    float giveUpTime;
  };
  struct Avoid {
    bool enable;
    bool humanOnly;
    float frontCollisionDist;
    float rearCollisionDist;
    float maxAvoidBrakeTime;
    float maxAvoidBoostTime;
  };
  struct Debug {
    static constexpr int kMaxGuyNames = 10;
    int32_t numberGuyNames;                // entries of guyNames in use
    const char* guyNames[kMaxGuyNames];    // racers traced in lab mode
    int32_t scoping;
    int32_t scopingDelay;
    bool noStarting;
    bool pretendHuman;
  };

  AiParams();

  int32_t numberTicksStarting;  // length of the starting phase in ticks
  bool squiggle;
  float sDeltaPaceBlocking;
  float endOfPathApproachingDist;
  float endOfNodeApproachPathDist;
  float nodeBoundarySlowdownFactor;
  float positionHysteresis;
  float blockPacingDist;
  float cosPathMaxCurve;
  float cosPathStraight;
  float curveSpeedFactor;
  Pace pace;
  Pass pass;
  Avoid avoid;
  Debug debug;

  // Class-wide values.
  static constexpr float defaultDT = 1.0f / 30.0f;  // the AI step
  static constexpr float pathSampleLn = 5.0f;
  static constexpr int32_t numberLookAheadPoints = 15;
  static constexpr float stichPathBoundaryDist = 1.5f;
  static constexpr int32_t stichPathIndicator = 1285;
  static constexpr float infinity = 1e8f;  // no limit, no distance
  static constexpr float xyRadarRange2 = 100.0f;
  static constexpr float nearPaceDist = 7.0f;

  // Class-wide switches.
  static inline bool enableAvoid = false;  // default of avoid.enable
  static inline bool collideXY = true;
  static inline bool enableLookAhead = true;
  static inline bool enableAItoZone = true;
  static inline bool inLab = false;     // lab mode: debugging output and tracing
  static inline bool debugLog = false;  // the loader installs a log output
};

}  // namespace AI
