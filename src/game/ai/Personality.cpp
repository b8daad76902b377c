/*
 * Builds the table of racer personalities and turns a personality into speed limits.
 * CreatePersonalities takes the constructor's values as the base for each difficulty, lets every
 * nation record scale or replace a few of them, and writes the results to the caller's array in a
 * fixed order. reinit overlays a set of traits on an existing record, and CombineMaxSpeeds
 * multiplies a personality's factors with a boat's and the nominal limits. Apart from the constant
 * tables, nothing is kept between calls.
 */
#include "game/ai/Personality.h"

#include <cstring>

namespace AI {

namespace {

// What a nation record changes in its difficulty's default record: the four
// speed-factor multipliers, then the values it assigns.
struct NationRecord {
  const char* nation;
  float straights, curves, obstacles, acceleration;
  int32_t guyIdDefault;
  int32_t addedHoldTime;
  float airTimeBuffer;
};

// kDifficulties, kIntelligence and the outer rows of kNationRecords share one index, so a
// difficulty must hold the same place in all three. These names also end the record keys, as in
// "USAEasy".
constexpr const char* kDifficulties[3] = {"Easy", "Medium", "Difficult"};
constexpr float kIntelligence[3] = {0.5f, 2.5f, 5.0f};
// Raising this without adding a row to every difficulty leaves zeroed records whose null nation
// would reach strcpy.
constexpr int kNations = 8;

// By difficulty (Easy, Medium, Difficult), then nation.
constexpr NationRecord kNationRecords[3][kNations] = {
    {{"USA", 0.85f, 0.81f, 0.88f, 1.0f, -1, 30, 0.5f},
     {"France", 0.84f, 0.81f, 0.88f, 1.0f, -1, 30, 0.4f},
     {"Sweden", 0.87f, 0.81f, 0.90f, 0.98f, -1, 40, 1.0f},
     {"Spain", 0.84f, 0.80f, 0.88f, 0.95f, -1, 35, 0.5f},
     {"Russia", 0.83f, 0.89f, 0.88f, 0.95f, -1, 35, 0.5f},
     {"Italy", 0.87f, 0.86f, 0.90f, 1.0f, -1, 30, 0.5f},
     {"Brazil", 0.83f, 0.88f, 0.89f, 1.0f, -1, 30, 0.5f},
     {"Japan", 0.87f, 0.90f, 0.85f, 1.0f, -1, 30, 0.5f}},
    {{"USA", 0.96f, 1.0f, 1.0f, 1.0f, -1, 30, 0.5f},
     {"France", 0.95f, 0.95f, 0.97f, 1.15f, 0, 20, 0.4f},
     {"Sweden", 0.97f, 0.95f, 0.94f, 1.2f, 0, 35, 1.0f},
     {"Spain", 0.95f, 0.93f, 0.93f, 1.06f, 0, 30, 0.5f},
     {"Russia", 0.92f, 0.92f, 0.94f, 0.97f, -1, 30, 0.5f},
     {"Italy", 0.96f, 0.94f, 0.95f, 1.0f, -1, 30, 0.5f},
     {"Brazil", 0.93f, 0.99f, 0.90f, 1.01f, -1, 30, 0.5f},
     {"Japan", 0.95f, 0.94f, 0.94f, 1.0f, -1, 30, 0.5f}},
    {{"USA", 1.11f, 1.0f, 1.02f, 1.15f, -1, 15, 0.5f},
     {"France", 1.09f, 1.0f, 1.03f, 1.15f, 0, 20, 0.2f},
     {"Sweden", 1.11f, 1.01f, 1.02f, 1.2f, 0, 25, 1.0f},
     {"Spain", 1.10f, 1.01f, 1.02f, 1.06f, 0, 20, 0.5f},
     {"Russia", 1.09f, 1.02f, 1.01f, 1.07f, -1, 25, 0.5f},
     {"Italy", 1.11f, 1.0f, 1.01f, 1.08f, -1, 15, 0.5f},
     {"Brazil", 1.09f, 1.0f, 1.01f, 1.08f, -1, 12, 0.5f},
     {"Japan", 1.10f, 1.03f, 1.02f, 1.08f, -1, 15, 0.5f}},
};

}  // namespace

Personality::Personality(const char* name) {
  // Fields not assigned below start at 0. Wiping the whole object this way rules out virtual
  // functions and members that own something, and it must come before setName.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  setName(name);

  enableLookAhead = true;
  // The braced lists here and below fill fields by position, so reordering a struct's members
  // silently moves these values to other fields.
  speedFactors = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f};
  intelligence = 1.0f;
  agressiveness = 1.0f;
  rammingFactor = 0.0f;
  cruise = {1.0f, 1.0f, 45.0f, 0.0f, 0.0f};
  pace.closenessFactor = 1.0f;
  pace.guyIdDefault = -1;
  pace.minSpeedFactor = 0.85f;
  pace.maxTimeNear = 3.0f;
  pace.nearPaceDist = 5.0f;
  pace.maxTimeFar = 6.0f;
  pace.farPaceDist = 15.0f;
  pace.allowCatchUpFrequency = 0.6f;
  pace.allowCatchupSpeedDelta = 10.0f;
  pace.giveUpDist = 50.0f;
  pace.minSpeed = 18.0f;
  // A speed of 42 written as a fraction of the nominal maximum, so it stays 42 if the nominal
  // value changes.
  pace.maxAheadPaceSpeedFactor = 42.0f / BoatInfo::nominalMaxSpeed;
  catchup = {0.85f, 1.3f, -200, 250, 20};
  pass = {1.0f, 1.0f, 2.0f, 0.0f, 1.0f, 1.2f, 0.6f, 2.5f};
  brake = {1.0f, 0.2f};

  // Reaction times are 12 AI ticks.
  constexpr float kReaction = 12.0f * (1.0f / 30.0f);
  avoid.enable = true;
  avoid.frontCos = 0.86f;
  avoid.collisionDiameter = 2.0f;
  avoid.maxCollisionTime = 0.4f;
  avoid.maxCollisionDist = 5.0f;
  avoid.direction = Avoid::cFront;
  avoid.collision[Avoid::cFront] = {false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // kReaction works out as 12 / 30 = 0.4 seconds.
  avoid.collision[Avoid::cSide] = {true, 10.0f, 1.5f, 0.5f, kReaction, kReaction, 0.0f};
  avoid.collision[Avoid::cBack] = {true, 6.0f, 1.5f, 1.0f, kReaction, kReaction, 0.0f};
  avoid.collision[Avoid::cCutoff] = {true, 6.0f, 1.5f, 0.0f, kReaction, kReaction, 0.0f};
  avoid.cutoff = {true, true, 4.5f, 0.86f, 0.35f, 0.0f};
  avoid.tooNear = {2.0f, 1.0f, 0.9f, 3.0f, 3.0f};

  separationParams = {6.0f, 10.0f, 2.0f, 0.0f, 6.0f, 12.0f};
  curves = {0.9f, 0.986f};
  trick = {30, 0.5f};
  params = {true, 30.0f};
  lab = {false, 0, false, 0};
}

void Personality::setName(const char* text) {
  // Clearing first leaves an empty name for null text. It also keeps the last byte 0, which
  // strncpy does not write when the text is cut to fit.
  std::memset(name, 0, sizeof name);
  if (text) std::strncpy(name, text, sizeof name - 1);
}

// Given room, this writes 28 records: "def" at 0, the difficulty defaults at 1 to 3, then the
// nations at 4 + 8 * difficulty + nation. FranceMedium is thus at 4 + 8 * 1 + 1 = 13. A shorter
// array receives the leading records, and the return value is the number written.
int Personality::CreatePersonalities(Personality* personality, int maxNumberPersonality, int /*seed*/) {
  if (!personality || maxNumberPersonality <= 0) return 0;
  int n = 0;
  auto put = [&](const Personality& p) {
    if (n >= maxNumberPersonality) return false;
    personality[n++] = p;
    return true;
  };

  if (!put(Personality("def"))) return n;
  Personality difficultyDefault[3];
  for (int d = 0; d < 3; ++d) {
    char key[kNameSize];
    std::strcpy(key, "def");
    std::strcat(key, kDifficulties[d]);
    // The three difficulty defaults differ from "def" and from each other in name alone;
    // difficulty takes effect through the nation records below.
    difficultyDefault[d] = Personality(key);
    if (!put(difficultyDefault[d])) return n;
  }
  for (int d = 0; d < 3; ++d) {
    for (const NationRecord& r : kNationRecords[d]) {
      Personality p = difficultyDefault[d];
      char key[kNameSize];
      // Neither strcpy nor strcat checks the size. The longest keys, such as "SwedenDifficult",
      // have 15 characters and need 16 bytes, so a longer nation or difficulty name needs
      // kNameSize checked.
      std::strcpy(key, r.nation);
      std::strcat(key, kDifficulties[d]);
      p.setName(key);
      p.speedFactors.straights *= r.straights;
      p.speedFactors.curves *= r.curves;
      p.speedFactors.obstacles *= r.obstacles;
      p.speedFactors.acceleration *= r.acceleration;
      // Set only on nation records, so the difficulty defaults keep the constructor's 1.0.
      p.intelligence = kIntelligence[d];
      p.pace.guyIdDefault = r.guyIdDefault;
      p.trick.addedHoldTime = r.addedHoldTime;
      p.trick.airTimeBuffer = r.airTimeBuffer;
      if (!put(p)) return n;
    }
  }
  return n;
}

// Null traits leave the record as it is.
void Personality::reinit(const AITraits* t) {
  if (!t) return;
  // Traits replace values instead of scaling them, so a nation's multipliers for straights and
  // acceleration are lost here, while those for curves and obstacles stay.
  speedFactors.straights = t->maxSpeedFactorStraights;
  speedFactors.acceleration = t->maxAccelFactor;
  pace.minSpeedFactor = t->minPacingSpeedFactor;
  catchup.minSpeedFactor = t->minCatchUpSpeedFactor;
  catchup.maxSpeedFactor = t->maxCatchUpSpeedFactor;
  catchup.maxCatchUpDist = t->maxCatchUpDist;
  catchup.maxAllowCatchUpDist = t->maxAllowCatchUpDist;
  catchup.giveUpTimer = t->giveUpTimer;
  pass.diameterFactor = t->diameterFactor;
  pass.cutInDistFactor = t->cutInDistFactor;
  pass.finishDistFactor = t->finishDistFactor;
  pass.boundaryModifier = t->boundaryModifier;
  pass.cutoffTimeFactor = t->cutoffTimeFactor;
  avoid.collisionDiameter = t->collisionDiameter;
  curves.minSpeedFactor = t->curvesMinSpeedFactor;
  curves.minCos = t->curvesMinCos;
  cruise.squiggleLength = t->squiggleLength;
  cruise.squiggleAmp = t->squiggleAmp;
  cruise.squigglePhase = t->squigglePhase;
  intelligence = t->intelligence;
  agressiveness = t->aggressiveness;
  rammingFactor = t->rammingFactor;
  brake.timeFactor = t->brakeTimeFactor;
  trick.addedHoldTime = t->trickAddedHoldTime;
  trick.airTimeBuffer = t->trickAirTimeBuffer;
}

MaxSpeeds CombineMaxSpeeds(const BoatInfo& boat, const Personality& per) {
  const BoatInfo::SpeedFactors& b = boat.speedFactors;
  const Personality::SpeedFactors& p = per.speedFactors;
  MaxSpeeds m;
  m.straights = BoatInfo::nominalMaxSpeed * b.straights * p.straights;
  // Agressiveness scales only the curve and obstacle limits. Nothing clamps the product: with a
  // boat factor of 1, a curve factor of 0.95 and an agressiveness of 1.2, the limit is 1.14 times
  // the nominal speed.
  m.curves = BoatInfo::nominalMaxSpeed * b.curves * p.curves * per.agressiveness;
  m.obstacles = BoatInfo::nominalMaxSpeed * b.obstacles * p.obstacles * per.agressiveness;
  m.acceleration = BoatInfo::nominalMaxAcceleration * b.acceleration * p.acceleration;
  m.u = BoatInfo::nominalMaxSpeedU * b.u * p.u;
  m.uacceleration = BoatInfo::nominalMaxAccelerationU * b.uacceleration * p.uacceleration;
  return m;
}

}  // namespace AI
