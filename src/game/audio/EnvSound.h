// A course's environment sounds: looping sounds placed in the world
// (waterfalls, crowds, the level's ambiences) as global, point or line
// sources; reverb zones whose crossing changes the reverb depth; the hum and
// siren of every turbo gate; and the rushing-water loops under each human
// craft.
//
// Who calls it: the game audio object (Sound) owns one. When a course is
// entered it loads the course's environment file (LoadEnvSounds), finds the
// turbo gates (LoadTurboGates) and starts the sounds (StartAllSounds); it
// runs ProcessGame every race frame and ProcessPreRace every frame of the
// presentation screens, stops and restarts the sounds at the phase changes
// and Resets when the course is left. What it reads of the running course
// (the human players' craft and last trigger crossed, the trigger regions)
// comes through EnvWorld, which the program implements. StartAllSounds
// also restarts the turbo gates' emitters that StopAllSounds stopped.
//
// The environment file (".ES") is text, tokens between white space:
//   "<ES v1.1>"                        (not checked)
//   S                                  the number of sounds
//   ROW                                the level's row of sSoundList, 0..7
//   S x { KIND INDEX MIN MAX AX AY AZ [BX BY BZ] }
//                                      KIND 0 global, 1 point, else a line
//                                      (with its second end B); INDEX into
//                                      the row (outside 0..15: no sound);
//                                      MIN..MAX the distance range
//   R                                  the number of reverb zones
//   R x { DEPTH X1 Y1 Z1 ... X4 Y4 Z4 } the zone's depth and the corners of
//                                      its trigger plane
// At most 75 sounds and 100 zones are kept; further records are read and
// ignored. tools/eswriter writes such files.
//
// What it owns: one bank emitter per placed sound, per turbo gate near a
// listener and three per human (the water loops), all from the engine's
// pool; the zones' trigger planes (its own array).
//
// How it fails: a missing or empty file, a row outside 0..7, a negative
// count, a missing, over-long (over 127 characters) or non-numeric token
// refuse the whole file with one line naming it; nothing is loaded and the
// course is silent of environment sounds. A zone whose corners span no plane
// is skipped. A pool that runs dry leaves that sound silent (one message for
// the program's life).
#pragma once

#include "common/Math/La.h"
#include "common/SndEngine/SndEngine.h"
#include "game/audio/TriggerPlane.h"

namespace OndelEngine {
class WaterCraft;
}

// What the environment sounds read of the running course.
class EnvWorld {
 public:
  virtual ~EnvWorld() = default;
  // Human players (0 to 2) and, for each, its craft and the index of the
  // trigger region it crossed last (-1 none).
  virtual int NumHumans() const = 0;
  virtual const OndelEngine::WaterCraft* HumanCraft(int i) const = 0;
  virtual int HumanLastTrigger(int i) const = 0;
  // The course's static trigger regions: each one's 16-bit type (high byte
  // 1: a turbo gate) and its three edge vectors and corner; false past the
  // end.
  virtual int NumTriggerRegions() const = 0;
  virtual bool TriggerRegion(int i, int* type, KyrMath::Vector3 edges[3], KyrMath::Vector3* corner) const = 0;
};

class EnvSound {
 public:
  static constexpr int cMaxNumEnvSounds = 75;
  static constexpr int cMaxNumEnvReverbs = 100;
  static constexpr int cMaxNumTurboGates = 100;
  static constexpr int kMaxHumans = 2;
  static constexpr int kNumLevelRows = 8;
  static constexpr int kRowLength = 16;
  static constexpr int kDefaultDepth = 2000;
  static constexpr int kDepthStep = 800;  // reverb depth change a frame

  struct SoundInfo {
    KyrMath::Vector3 ptA, ptB;
    SndBankEmNode* sound = nullptr;
    int sound_id = cSndNone;
    int type = SndBankEmitter::c3DGlobal;  // c3DGlobal, c3DPoint or c3DLine
    float min = 0.0f, max = 0.0f;
  };
  struct ReverbInfo {
    TriggerPlane* start = nullptr;
    int depth = 0;
  };
  struct TurboGateInfo {
    SndBankEmNode* sound = nullptr;
    KyrMath::Vector3 pos;
    float sirenTime = 0.0f;
    float pitchBend = -1.0f;
    int triggerID = -1;
  };

  // The sound of entry `index` of a level's row (cSndNone for an empty
  // entry or one outside the table).
  static int LevelSound(int row, int index);

  void Init(SndEngine* engine);
  // Frees every emitter, forgets the sounds, zones and gates, resets the
  // reverb.
  void Reset();
  // Reads the environment file at the device path fname; false (and nothing
  // loaded) when it is missing or refused.
  bool LoadEnvSounds(const char* fname, EnvWorld* world);
  // The same from a file image already in memory (name: for messages).
  bool LoadEnvSounds(const char* buf, int len, const char* name, EnvWorld* world);
  void LoadTurboGates(EnvWorld* world);
  void StartAllSounds(EnvWorld* world);
  void StopAllSounds(EnvWorld* world);
  void ResetReverb();
  void ProcessGame();
  void ProcessPreRace();

  SndBankEmitter* WaterLoop(int human, int which) const;  // 0 slow, 1 medium, 2 fast

  SndEngine* pSE = nullptr;
  KyrMath::Vector3 prevPos;
  int nSounds = 0;
  SoundInfo sndList[cMaxNumEnvSounds];
  int nReverbs = 0;
  ReverbInfo reverbList[cMaxNumEnvReverbs];
  int curDepth = kDefaultDepth, targetDepth = kDefaultDepth;
  int nTurboGates = 0;
  TurboGateInfo turboGates[cMaxNumTurboGates];
  SndBankEmNode* waterSlowSnd[kMaxHumans] = {};
  SndBankEmNode* waterMedSnd[kMaxHumans] = {};
  SndBankEmNode* waterFastSnd[kMaxHumans] = {};
  SndBankEmNode* curWaterNode[kMaxHumans] = {};
  // Seconds a frame: the game's nominal frame time unless the owner says.
  float frameTime = 1.0f / 30.0f;
  EnvWorld* world = nullptr;

 private:
  void ProcessReverb();
  void ProcessSounds();
  void ProcessTurboGates();
  void ProcessWater();
  int Humans() const;
  SndListener* ClosestListener(const KyrMath::Vector3& p) const;
  SndBankEmNode* Allocate(const char* what);
  void Free(SndBankEmNode*& node);

  TriggerPlane planes_[cMaxNumEnvReverbs];
  // The listener's position of the last reverb frame is known: the first
  // frame after a start only records it.
  bool havePrevPos_ = false;
};
