// The combo race (HyRace), and the time race (HyTime) and the trick race
// (HyTrick) that derive from it: the rules behind the game-mode interface
// (game/race/HyBaseGame.h). The application builds one in the game heap after
// the world is loaded, with the front end's choices copied into `choices`;
// the race loader sets the AI data (aiMap, aiZoneMap, aiRace) and calls
// EnterStartingLine; the application then runs the starting line, the start,
// the race frames and the drawing, and the world's trigger dispatch calls the
// trigger handlers. The mode refers to the world, its players, the audio and
// the AI race without owning them, and owns the HUD widgets of both human
// views (frontend/hud), which read the race through the mode's `hud`.
//
// Without an AI race every AI query answers 0 or false, the starting line
// keeps every racer where it is, a human finish tells the AI nothing, and
// GetResetPos has no place (the player then returns to its last one).
// Table rows outside tracks 1-8 and difficulties outside 0-2 give 0. No
// operation fails to its caller; messages go to the diagnostic log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/core/GameChoices.h"
#include "frontend/hud/Hud.h"
#include "common/Math/La.h"
#include "game/ai/AIHeaps.h"
#include "game/ai/Event.h"
#include "game/modes/ModeHud.h"
#include "game/race/HyBaseGame.h"

namespace AI {
class Map;
class Race;
class Racer;
struct SegmentNode;
}  // namespace AI
class WrapDB;

namespace Modes {

// Sound ids the modes play.
enum ModeSound : int32_t {
  cSndCountDownGo = 8,
  cSndUIPointFlash = 9,
  cSndMultiplier_x2 = 23,
  cSndMultiplier_x3 = 24,
  cSndMultiplier_x5 = 25,
  cSndTurboGateActivated = 41,
};

// The front end's choices the modes act on, copied in by whoever builds the
// mode.
struct RaceChoices {
  ModeID mode = cModeSingle;
  int32_t numPlayers = 1;  // human players, 1 or 2
  TrackID track = cTrackLake;
  TrackID trick = cTrackLake;  // the trick race's course
  DiffID difficulty = cDiffAmateur;
  bool units = false;        // speeds in miles per hour
  bool splitScreen = false;  // two players: top and bottom halves
};

// A race time as text, minutes ":" seconds with two hundredths digits
// ("1:05.50", "10:00.00"). Times outside 0 .. 99:59.99 are written as the
// nearer bound, so the text never passes 8 characters. Writes at most
// `size` bytes with the terminator (nothing when size is 0); returns the
// length of the text.
int FormatTime(char* out, std::size_t size, float seconds);

// The combo race's target trick score for a track (1-8) and difficulty (0-2);
// 0 outside.
int32_t TrackScoreTarget(int track, int difficulty);

// The trick race's starting time for a track (1-8) and difficulty (0-2); 0
// outside.
float TrickStartTime(int track, int difficulty);

// The trick score a computer racer gets at the end of a race: the target
// base, spread by 15 % with the draw r in [0, 1) and the rider's trick
// ability a (never negative).
uint32_t CpuEndScore(int32_t base, float r, float trickAbility);

}  // namespace Modes

class HyRace : public HyBaseGame {
 public:
  enum State : int32_t { cUnset = 0, cStartingLine = 1, cRace = 2 };

  HyRace(HyWorld* w, Sound* s);

  // ---- the game-mode interface ----
  int TypeOfRace() override { return cCombo; }
  void EnterStartingLine() override;
  void ProcessStartingLine() override;
  void StartRace() override;
  void ProcessFinishLine() override;
  void EndRace() override;
  void Reset() override;
  void Process() override;
  void Display() override;
  void ResetCraft(HumanPlayer* player) override;
  bool GetResetPos(BasePlayer* player, KyrMath::Vector2* pos, KyrMath::Vector2* dir) override;
  int GetRank(int human) override;
  int GetPrevRank(int human) override;
  uint32_t GetScore(int human) override;
  float GetSplitTime(int human) override;
  void ProcessTurboGate(BasePlayer* player, CollisionRegion* region) override;
  void ProcessStartLine(BasePlayer* player) override;
  void ProcessFinishLine(BasePlayer* player) override;
  void ProcessOutOfBounds(BasePlayer* player) override;
  void ProcessTimedOutOfBounds(BasePlayer* player, CollisionRegion* region) override;
  void InitOSD() override;
  void ResetOSD() override;
  void ProcessOSD() override;
  void DrawOSD() override;

  // ---- placement (front end and HUD) ----
  // The racers in running order as players; their number (0 without an AI
  // race). `out` holds 8.
  int GetPlacment(BasePlayer** out);
  // The number of racers ahead of the player.
  int GetPlacment(BasePlayer* player);
  void GetPlacement(BasePlayer* p, int* numBehind, BasePlayer** behind, float* behindDelta, int* numAhead,
                    BasePlayer** ahead, float* aheadDelta);
  // Places by trick score (0 first); equal scores rank the higher index
  // first, so no two players share a place.
  int GetScorePlacement(BasePlayer* player);
  int GetScorePlacement(BasePlayer** out);
  bool Finished(BasePlayer* player);
  int Finished(BasePlayer** out);
  int NumberFinished();
  int NumberRacing();

  // ---- the mode's own steps ----
  virtual void DetectFinish();
  void PostRaceMessage(int human);
  bool GetClosestPylon(AI::SegmentNode* node, BasePlayer* player, KyrMath::Vector2* pos, KyrMath::Vector2* dir);
  bool GetClosestParallelPylon(AI::SegmentNode* node, BasePlayer* player, float dist, KyrMath::Vector2* pos,
                               KyrMath::Vector2* dir);

  // Human players the HUD serves: the choices' number, at most the world's
  // humans and 2.
  int NumberHumans() const;
  // The world's player i over all players, or null.
  BasePlayer* PlayerAt(int i) const;
  HumanPlayer* Human(int h) const;
  // The AI racer of a player, or null.
  AI::Racer* RacerOf(const BasePlayer* player) const;
  BasePlayer* PlayerOf(const AI::Racer* racer) const;

  // ---- fields ----
  Modes::RaceChoices choices;
  char* levelName = nullptr;
  char* difficulty = nullptr;
  WrapDB* animDb = nullptr;
  AI::Map* aiMap = nullptr;
  AI::Map* aiZoneMap = nullptr;
  AI::Race* aiRace = nullptr;
  State state = cUnset;
  ZAI::AIHeapMgr aiHeapMgr;
  ZEvent::EventHeapMgr eventHeapMgr;
  KyrMath::Vector3 startPositions[8];
  bool justFinished[2] = {};
  PlayerFESplitTime osdSplitTime[2];
  PlayerFERank osdRank[2];
  PlayerFETrickScore osdScore[2];
  PlayerFESpeedMeter osdSpeed[2];
  PlayerFETrickPanel osdTrickPanel[2];
  PlayerFEMap osdMap[2];
  PlayerFETurboMeter osdTurboMeter[2];
  PlayerFEMessage osdMessage[2];
  PlayerFEMessage osdStartMessage;
  PlayerFEMessage osdFinishMessage[4];  // h: the place; h + 2: the time or score
  ModeHud hud;  // what the widgets read of this race
  bool gameOver = false;  // EndRace has run (the application record's flag is set too)

 protected:
  // The HUD of both views, built (init) or reset.
  virtual void SetUpOSD(bool init);
  // Points `hud` at this race and installs it for the widgets.
  void UseHud();
  // The out-of-bounds count-down digit of human h.
  void ShowOutOfBoundsCount(int h);
  // Fades out every widget of human h.
  virtual void FadeOutHud(int h);
  // The clock: nominal elapsed time and frame time (0 without a clock).
  static float ClockTime();
  static float FrameTime();
  static float Draw();  // uniform in [0, 1)
};

class HyTime : public HyRace {
 public:
  using HyRace::HyRace;
  int TypeOfRace() override { return cTime; }
  void ProcessTurboGate(BasePlayer* player, CollisionRegion* region) override;
};

class HyTrick : public HyRace {
 public:
  HyTrick(HyWorld* w, Sound* s) : HyRace(w, s) {}
  int TypeOfRace() override { return cTrick; }
  void EnterStartingLine() override;
  void ProcessFinishLine() override;
  void Reset() override;
  void Process() override;
  int GetRank(int human) override;
  int GetPrevRank(int /*human*/) override { return 1; }
  float GetSplitTime(int human) override;
  void ProcessFinishLine(BasePlayer* player) override;
  void ProcessMultiplier(BasePlayer* player, CollisionRegion* region) override;
  void InitOSD() override;
  void ResetOSD() override;
  void ProcessOSD() override;
  void DrawOSD() override;
  void DetectFinish() override;

  // The starting trick time of the chosen course and difficulty.
  float GetStartTime() const;
  // Nothing is placed by racing order in a trick race.
  bool Finished(BasePlayer*) { return false; }
  int Finished(BasePlayer**) { return 0; }
  int NumberFinished() { return 0; }
  int NumberRacing() { return 0; }
  void CalcFinalScore() {}

  bool doneFlag[2] = {};
  bool crossedFinishLine[2] = {};
  PlayerFETrickTime osdTrickTime[2];

 protected:
  void SetUpOSD(bool init) override;
  void FadeOutHud(int h) override;
};
