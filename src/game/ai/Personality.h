// Racer personalities: the tuning that makes one computer racer drive the way
// it does (speed factors, cruising, pacing, catching up, passing, braking,
// avoiding, how clever its path choice is, development switches).
//
// The racer profiles build the table of 28 built-in records for every race
// load (CreatePersonalities: "def", the three difficulty defaults, then one
// record per rider nation and difficulty, "USAEasy" to "JapanDifficult") and
// give each racer a copy of the record named after its nation and the
// difficulty; the racer's units read that copy and never change it.
//
// Plain data, nothing owned. Names are copied with at most 31 characters and
// always terminated; CreatePersonalities never writes past the capacity it is
// given (it returns how many records it wrote).
#pragma once

#include <cstdint>

#include "game/ai/BoatInfo.h"

namespace AI {

// One racer's traits, supplied from outside (the traits reload).
struct AITraits {
  const char* name;
  float maxSpeedFactorStraights;
  float maxAccelFactor;
  float minPacingSpeedFactor;
  float minCatchUpSpeedFactor;
  float maxCatchUpSpeedFactor;
  int32_t maxCatchUpDist;
  int32_t maxAllowCatchUpDist;
  int32_t giveUpTimer;
  float diameterFactor;
  float cutInDistFactor;
  float finishDistFactor;
  float boundaryModifier;
  float cutoffTimeFactor;
  float collisionDiameter;
  float maxCollisionTime;
  float penaltyFactor;
  float curvesMinSpeedFactor;
  float curvesMinCos;
  float squiggleLength;
  float squiggleAmp;
  float squigglePhase;
  float intelligence;
  float aggressiveness;
  float rammingFactor;
  float brakeTimeFactor;
  int32_t trickAddedHoldTime;
  float trickAirTimeBuffer;
};

class Personality {
 public:
  static constexpr int kNameSize = 32;
  static constexpr int kNumberBuiltIn = 28;

  struct SpeedFactors {
    float straights, curves, obstacles, acceleration, minSpeed, u, uacceleration;
  };
  struct Cruise {
    float speedFactor, uFactor, squiggleLength, squiggleAmp, squigglePhase;
  };
  struct Pace {
    float closenessFactor;
    int32_t guyIdDefault;  // racer paced by default at the start, -1 none
    float minSpeedFactor, maxTimeNear, nearPaceDist, maxTimeFar, farPaceDist;
    float allowCatchUpFrequency, allowCatchupSpeedDelta, giveUpDist, minSpeed;
    float maxAheadPaceSpeedFactor;
  };
  struct Catchup {
    float minSpeedFactor, maxSpeedFactor;
    int32_t maxCatchUpDist, maxAllowCatchUpDist, giveUpTimer;
  };
  struct Pass {
    float diameterFactor, cutInDistFactor, finishDistFactor, boundaryModifier;
    float cutoffTimeFactor, maxSpeedFactor, giveUpSpeedFactor, defaultMaxTime;
  };
  struct Brake {
    float timeFactor, minSpeedFactor;
  };
  struct Avoid {
    enum Direction : int32_t { cFront = 0, cSide = 1, cBack = 2, cCutoff = 3 };
    struct Collision {
      bool enable;
      float penaltyCollisionSpeed, penaltyFactor, boostBrake, brakeTime, boostTime, agressive;
    };
    struct Cutoff {
      bool enable, humanOnly;
      float cutOffDist, minCutOffCos, cutOffMaxTime, agressive;
    };
    struct Near {
      float udist, sside, minCos, sbehind, sfront;
    };
    bool enable;
    float frontCos, collisionDiameter, maxCollisionTime, maxCollisionDist;
    Direction direction;
    Collision collision[4];  // indexed by Direction
    Cutoff cutoff;
    Near tooNear;
  };
  struct SeparationParams {
    float nominalSeparationU, nominalSeparationS, minGapU, boundaryDelta, minPathWidth2, minPathWidth3;
  };
  struct curves {
    float minSpeedFactor, minCos;
  };
  struct Trick {
    int32_t addedHoldTime;
    float airTimeBuffer;
  };
  struct Params {
    bool evalBoundaries;
    float maxRangeBoundaryScan;
  };
  struct Lab {
    bool fixedPath;
    int32_t fixedPathId;
    bool pretendHuman;
    int32_t logMoveInterval;
  };

  // Every field zero, then the name (empty for null) and every default.
  Personality(const char* name = nullptr);

  // Writes the built-in records into personality[0..], at most
  // maxNumberPersonality of them (28 when there is room); returns how many.
  // seed has no effect.
  static int CreatePersonalities(Personality* personality, int maxNumberPersonality, int seed);

  // Overwrites the fields the traits carry; every other field stays.
  void reinit(const AITraits* traits);

  void setName(const char* name);

  char name[kNameSize];
  bool enableLookAhead;
  SpeedFactors speedFactors;
  float intelligence;
  float agressiveness;
  float rammingFactor;
  Cruise cruise;
  Pace pace;
  Catchup catchup;
  Pass pass;
  Brake brake;
  Avoid avoid;
  SeparationParams separationParams;
  struct curves curves;
  Trick trick;
  Params params;
  Lab lab;
};

// A guy's top speeds and accelerations: nominal value x boat factor x
// personality factor (x agressiveness in curves and among obstacles).
struct MaxSpeeds {
  float straights, curves, obstacles, acceleration, u, uacceleration;
};
MaxSpeeds CombineMaxSpeeds(const BoatInfo& boat, const Personality& per);

}  // namespace AI
