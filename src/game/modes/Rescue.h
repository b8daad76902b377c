// Rescue mode: victims to pick up and carry to rescue docks against a
// count-down, on a rescue course. HyRescue is the game mode (no AI race, no
// placing by position, no finish line); HyRescueWorld is the world the load
// phase builds instead of HyWorld in rescue mode, holding the victims, the
// rescue docks and each player's rescue record.
//
// Who calls it: the application builds the world in place, the loader hands
// it the trigger regions (AddTriggerRegions makes a victim record of every
// victim region and a dock record of every dock region, in table order),
// and the mode runs it every frame. The application calls the mode through
// the game-mode interface (HyBaseGame): Init, InitOSD, EnterStartingLine,
// ProcessStartingLine until the start, StartRace, then Process, Display and
// DrawOSD every frame, Reset on a restart. The world's trigger dispatch
// reaches the turbo gate and out-of-bounds handlers and hands a human's
// crossing of a victim region to ProcessVictim and of a dock region to
// ProcessRescueDock.
//
// The rescue: a ready player (not falling or tricking) who crosses a victim
// that needs help picks it up; the pick-up takes cPickUpTime, while the
// victim's float slides to the tow place alongside the craft, and then the
// player holds it (the world's frame step moves the record on); the float
// follows the craft in tow until a dock takes it (the victim's points, and
// 5 s more for a lone player). After a dock the world's frame step makes
// the player ready again at once. A victim is drawn by the animated object of the group
// "Victims" standing in its region (a bobbing float); a rescued victim's
// float is hidden; a restart puts every float back and clears the records.
// The rescue ends when every victim the course holds is rescued.
//
// A free ride stops and hides the count-down and never ends by itself (the
// pause menu's quit leaves it); a time attack (`timeAttack`, set by the
// application from the front end's rescue type before Init) runs the
// count-down and ends when the time is up or every victim is rescued.
//
// What it owns: the world's index tables and records come from the game
// heap (the world's allocator) once per load and live until that heap is
// reset; the mode owns its HUD widgets by value and refers to the world and
// the audio without owning them.
//
// How it fails: a heap without room for the tables leaves them absent (a
// "!! warning: " message); victim regions past cNumVictims are refused
// (warned) and stand for no victim; every lookup (a trigger index, a
// victim, a dock or a player outside its table, or an absent table)
// answers null and the rules that needed it do nothing. A victim without a
// float is rescued all the same. A start place where the origin has no
// water is at height 0.
#pragma once

#include <cstdint>

#include "frontend/hud/Hud.h"
#include "game/modes/ModeHud.h"
#include "common/Math/La.h"
#include "game/race/HyBaseGame.h"
#include "game/world/HyWorld.h"

namespace OndelEngine {
struct WaterSurfacePatch;
}

class HyRescueWorld : public HyWorld {
 public:
  enum eVictimStatus : int32_t { cNeedsHelp = 0, cPickedUp = 1, cDropped = 2, cRescued = 3 };
  enum eRescuePlayerStatus : int32_t {
    cReady = 0,
    cRecoverVictim = 1,
    cHoldVictim = 2,
    cDropVictim = 3,
    cDockVictim = 4,
  };
  // The victims a rescue course holds at most.
  static constexpr int cNumVictims = 30;
  // A victim's points when its region names none (its misc).
  static constexpr int cDefaultVictimPoints = 100;
  // How long a pick-up takes before the player holds the victim.
  static constexpr float cPickUpTime = 0.5f;
  // Where a held victim's float rides, in tow alongside the craft (where
  // the chase camera sees it): this far behind the craft's middle, this far
  // to its left, this far below it.
  static constexpr float cTowBack = 1.0f;
  static constexpr float cTowSide = 1.7f;
  static constexpr float cTowDrop = 0.4f;

  struct Victim {
    KyrMath::Vector3 pos;
    int32_t status;  // eVictimStatus
    int32_t points;
    float inactiveTime;
    int32_t id;
    int32_t tid;  // its trigger region
    KyrMath::Vector2 uv;
    OndelEngine::WaterSurfacePatch* wsp;  // its place on the water surface
  };
  struct RescueDock {
    KyrMath::Vector3 pos;
    int32_t id;
    int32_t tid;  // its trigger region
  };
  struct RescuePlayer {
    int32_t status;       // eRescuePlayerStatus
    int32_t curVictimID;  // -1 = none
    int32_t rescueScore;
  };

  HyRescueWorld() = default;

  // The world's, then the rescue objects (LoadRescueObjects).
  void AddTriggerRegions(CollisionRegion** list, int n) override;
  // The world's, then the rescue objects' frame step.
  void Process() override;
  // The world's view, then the rescue objects (the floats are animated
  // objects: the world's view draws them).
  void DisplayWorldCore(HyGame::HyCamera* camera) override;

  // Counts the victim and dock regions among the static trigger regions
  // and makes the tables: one victim and one dock index per trigger region,
  // cNumVictims victim records and one dock record per dock region. Victim
  // k is the k-th victim region (its place the middle of the region's box,
  // its points the region's misc or cDefaultVictimPoints), dock k the k-th
  // dock region; numVictims is the number of victims placed.
  void LoadRescueObjects();
  // Moves the players' records on (a finished pick-up to holding, a dock
  // to ready) and carries each picked-up victim's float behind its craft.
  void ProcessRescueObjects();
  void DisplayRescueObjects() {}
  // Every victim needs help again, at its place on the water, its float
  // shown; every player's record ready, holding nothing, score 0.
  void ResetRescueObjects();

  int GetNumVictims() const { return numVictims; }
  int GetNumDocks() const { return numRescueDocks; }
  // Null outside the tables.
  Victim* GetVictim(int i) const;
  RescueDock* GetRescueDock(int i) const;
  RescuePlayer* GetRescuePlayer(int i);
  // The victim or dock that trigger region t stands for; null when it
  // stands for none.
  Victim* GetVictimByTriggerID(int t) const;
  RescueDock* GetRescutDockByTriggerID(int t) const;

  // Fields, in order.
  int32_t* trigger2VictimID = nullptr;  // per static trigger region; -1 = none
  int32_t* trigger2DockID = nullptr;
  Victim* victims = nullptr;
  int32_t numVictims = 0, maxNumVictims = 0;
  RescueDock* docks = nullptr;
  int32_t numRescueDocks = 0;
  RescuePlayer rescuePlayers[cMaxNumberPlayers] = {};
  // Victim k's float: an animated object's index, -1 for none (found by
  // place at the first reset after the objects arrive).
  int32_t victimObject[cNumVictims] = {};
  bool victimObjectsFound = false;

 private:
  // The victims' floats among the animated objects.
  void FindVictimObjects();
  // Victim k's float at matrix m (stopped), or shown at its own pose.
  void PlaceVictimObject(int k, const KyrMath::Matrix44& m);
  // Victim k's float among the animated objects (null when it has none).
  AnimatedObjects::AnimatedObject* VictimFloat(int k) const;
};

class HyRescue : public HyBaseGame {
 public:
  // The time the count-down starts from: one human, two humans.
  static constexpr float cTimeOnePlayer = 60.0f;
  static constexpr float cTimeTwoPlayers = 180.0f;
  // A dock's extra time for a lone player.
  static constexpr float cDockBonusTime = 5.0f;
  // The wait from the end to the end of the game period.
  static constexpr float cPostRaceDelay = 6.0f;

  // The rescue rules reach the world's rescue records only when `w` is a
  // rescue world; with any other world they find none and do nothing.
  HyRescue(HyWorld* w, Sound* s);

  // ---- the game-mode interface ----
  int TypeOfRace() override { return cRescue; }
  // Every player on the water above the origin (height 0 where there is
  // none), heading 0, turbo cleared; then the humans' turbo full.
  void EnterStartingLine() override;
  // Before the start the craft wait on the diagonal, 5 m apart: computer
  // craft 50 m up, humans 1 m; the controllers, the world and the game audio
  // run.
  void ProcessStartingLine() override;
  void StartRace() override;
  // The end: the final messages at once, the game period's end and the end
  // of the race audio 6 s later.
  void ProcessFinishLine() override;
  // A free ride unless `timeAttack` is set.
  void Init() override;
  void Reset() override;
  void Process() override;
  void Display() override;
  // The player's trick panel drops its trick.
  void ResetCraft(HumanPlayer* player) override;
  // 1 + the players with a better rescue score; 0 for no such human.
  int GetRank(int human) override;
  int GetPrevRank(int /*human*/) override { return 1; }
  uint32_t GetScore(int human) override;
  // The human's time left.
  float GetSplitTime(int human) override;
  void ProcessTurboGate(BasePlayer* player, CollisionRegion* region) override;
  // Back to the last reset place; a running timed out-of-bounds count-down
  // is cleared.
  void ProcessOutOfBounds(BasePlayer* player) override;
  void ProcessTimedOutOfBounds(BasePlayer* player, CollisionRegion* region) override;
  // A player picks up the victim of trigger region `trigger`.
  void ProcessVictim(BasePlayer* player, int trigger) override;
  // A player holding a victim docks it.
  void ProcessRescueDock(BasePlayer* player, int trigger) override;
  void InitOSD() override;
  void ResetOSD() override;
  void ProcessOSD() override;
  void DrawOSD() override;

  // ---- the mode's own steps ----
  // The first computer craft, struck by another craft, is carried off.
  void ProcessVictim();
  // Puts a craft at rest at pos; MoveVictim also gives a computer craft the
  // single point below pos as its path.
  void MoveVictim(BasePlayer* player, KyrMath::Vector3 pos);
  void MovePlayer(BasePlayer* player, KyrMath::Vector3 pos);
  // Finished when every victim is rescued or the first human's time is up.
  void DetectFinish();
  // "YOU GOT <score>" for every human; with two, "YOU WIN" or "YOU LOSE".
  void PostMessage();
  void CalcFinalScore() {}

  // The rescue world, or null when the world is not one.
  HyRescueWorld* RescueWorld() const { return rescueWorld; }
  // Human players the HUD serves: the world's, at most 2.
  int NumberHumans() const;
  // The rescue record of human h (by its player id), or null.
  HyRescueWorld::RescuePlayer* RescueRecordOfHuman(int h) const;

  // ---- fields ----
  HyRescueWorld* rescueWorld;
  bool doneFlag[2] = {};
  bool freeRideFlag = true;
  bool timeAttack = false;  // the rescue type: the count-down runs
  PlayerFETrickTime osdTrickTime[2];
  PlayerFERescueScore osdRescueScore[2];
  PlayerFESplitTime osdSplitTime[2];  // built, never set up or drawn
  PlayerFERank osdRank[2];            // built, never set up or drawn
  PlayerFETrickScore osdScore[2];
  PlayerFESpeedMeter osdSpeed[2];
  PlayerFETrickPanel osdTrickPanel[2];
  PlayerFEMap osdMap[2];  // built, never set up or drawn
  PlayerFETurboMeter osdTurboMeter[2];
  PlayerFEMessage osdMessage[2];
  PlayerFEMessage osdStartMessage;
  PlayerFEMessage osdFinishMessage[4];  // h: the score; h + 2: won or lost
  int32_t numVictimsRescued = 0;
  ModeHud hud;  // what the widgets read of this mode (no AI race)

 private:
  void SetUpOSD(bool init);
  void UseHud();
};
