/*
 * Runs the trick race, which ends for each human when the count-down runs out or at the finish
 * line. ProcessOSD advances the count-down and ProcessFinishLine(player) takes crossings; both
 * record the finish in doneFlag and justFinished. DetectFinish turns justFinished into the final
 * messages once no trick is still scoring, and derives raceFinished from doneFlag. Time and score
 * live in the HUD widgets, so SetUpOSD has to run before the race steps read them.
 */
#include <cstdio>

#include "game/audio/Audio.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/fw/UxTextMgr.h"
#include "game/modes/HyRace.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/HyWorld.h"

namespace {
constexpr float kNoTime = 3600.0f;  // the front end reads it as no time
constexpr float kWarningTime = 15.0f;
constexpr int kCentred = 16;
const UxColor kWhite = {255, 255, 255, 255};
}  // namespace

float HyTrick::GetStartTime() const { return Modes::TrickStartTime(choices.trick, choices.difficulty); }

void HyTrick::EnterStartingLine() {
  HyRace::EnterStartingLine();
  for (int h = 0; h < 2; ++h) crossedFinishLine[h] = doneFlag[h] = justFinished[h] = false;
}

// doneFlag and crossedFinishLine stay as they are here; EnterStartingLine clears them.
void HyTrick::Reset() {
  HyRace::Reset();
  justFinished[0] = justFinished[1] = false;
}

void HyTrick::Process() { HyRace::Process(); }

// Init and reset do the same full set-up, so the argument is ignored. Both views are built even
// for one human. Clearing postRaceDelay also rearms ProcessFinishLine().
void HyTrick::SetUpOSD(bool /*init*/) {
  const float start = GetStartTime();
  UseHud();
  for (int h = 0; h < 2; ++h) {
    PlayerFEBounds b;
    PlayerFEObject::FindScreenBounds(&b, h);
    osdTrickTime[h].startTime = start;
    osdTrickTime[h].Init(h, &b);
    // The score display is tied to the count-down.
    osdScore[h].Init(h, &b, &osdTrickTime[h]);
    osdMap[h].Init(h, &b);
    osdTurboMeter[h].Init(h, &b);
    osdSpeed[h].Init(h, &b);
    osdTrickPanel[h].Init(&osdScore[h], h, &b);
    osdMessage[h].Init(&b);
    osdFinishMessage[h].Init(&b);
    osdFinishMessage[h + 2].Init(&b);
  }
  osdStartMessage.Init(nullptr);
  postRaceDelay = 0.0f;
}

void HyTrick::InitOSD() { SetUpOSD(true); }
void HyTrick::ResetOSD() { SetUpOSD(false); }

void HyTrick::ProcessOSD() {
  UseHud();
  for (int h = 0; h < NumberHumans(); ++h) {
    HumanPlayer* p = Human(h);
    if (p == nullptr) continue;
    osdTrickTime[h].Process();
    osdTrickPanel[h].Process();
    if (osdTrickTime[h].time <= 0.0f) {
      if (osdTrickPanel[h].state >= 1 || osdScore[h].active) {
        // A trick being scored when the time runs out still counts.
        osdTrickTime[h].time = 0.0f;
      } else if (!doneFlag[h] && (p->flags & BasePlayer::cCrossedFinishLine) == 0) {
        // Setting the player's crossed flag on a timeout makes a later ProcessFinishLine(player)
        // return early, so crossedFinishLine stays false and GetRank still sees a race that ran
        // out of time.
        doneFlag[h] = true;
        p->flags |= BasePlayer::cCrossedFinishLine;
        justFinished[h] = true;
      }
    }
    if (p->outOfBounds) {
      char digit[16];
      // Truncating and adding 1 counts whole seconds down to 1: 2.4 s left shows 3, and 0.3 s
      // shows 1.
      UxTextMgr_FormatNumber(digit, static_cast<int32_t>(p->outOfBoundsTimer) + 1);
      osdMessage[h].MoveFromCenter(0, 0);
      osdMessage[h].justify = 280;
      osdMessage[h].SetMessage(digit, 0.8f, 0.5f, kWhite, 48);
      osdMessage[h].SetResizeParams(1.5f, 2.0f);
    }
    p->trickScore = osdScore[h].score;
  }
}

void HyTrick::ProcessFinishLine(BasePlayer* player) {
  if (player == nullptr || (player->flags & BasePlayer::cCrossedFinishLine) != 0) return;
  player->flags |= BasePlayer::cCrossedFinishLine;
  // A computer racer only gets its crossed flag; the arrays below have entries for the two human
  // views alone.
  if (player->IsCpuPlayer()) return;
  const int id = player->id_player;
  if (id < 0 || id >= 2) return;
  doneFlag[id] = justFinished[id] = crossedFinishLine[id] = true;
}

// The message widgets are left out, because DetectFinish has just put the final score in them.
void HyTrick::FadeOutHud(int h) {
  osdTrickTime[h].FadeOut(0.5f);
  osdScore[h].FadeOut(0.5f);
  osdSpeed[h].FadeOut(0.5f);
  osdTrickPanel[h].FadeOut(0.5f);
  osdMap[h].FadeOut(0.5f);
  osdTurboMeter[h].FadeOut(0.5f);
}

void HyTrick::DetectFinish() {
  const int humans = NumberHumans();
  for (int h = 0; h < humans; ++h) {
    HumanPlayer* p = Human(h);
    if (p == nullptr) continue;
    const float left = osdTrickTime[h].time;
    // justFinished stays set while a trick is being scored, so the final text waits for the points
    // of that trick.
    if (justFinished[h] && osdTrickPanel[h].state < 1 && !osdScore[h].active) {
      char number[16];
      char text[48];
      const uint32_t score = GetScore(p->id_player);
      // The cap keeps the score within seven digits and makes the cast to a signed number
      // harmless.
      UxTextMgr_FormatNumber(number, static_cast<int32_t>(score > 9999999u ? 9999999u : score));
      std::snprintf(text, sizeof text, "FINAL SCORE: %s", number);
      osdFinishMessage[h + 2].MoveFromCenter(0, -50);
      osdFinishMessage[h + 2].justify = kCentred;
      osdFinishMessage[h + 2].SetMessage(text, 0.7f, 0.0f, kWhite, 1);
      osdFinishMessage[h + 2].SetFadeInRate(0.75f);
      if (left <= 0.0f) {
        osdFinishMessage[h].MoveFromCenter(0, -70);
        osdFinishMessage[h].justify = kCentred;
        osdFinishMessage[h].SetMessage("TIMES UP!", 1.0f, 0.0f, 255, 255, 0, 1);
        osdFinishMessage[h].SetFadeInRate(0.75f);
        if (sound != nullptr) sound->event.PlayTrickOutOfTime(h);
      }
      FadeOutHud(h);
      justFinished[h] = false;
      p->raceTime = kNoTime;
    } else {
      // The count-down has just passed 15 s.
      const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
      const float f = clock != nullptr ? clock->GetNominalFrameTime() : 0.0f;
      // Adding the frame time back gives roughly the previous value, so the warning fires on the
      // crossing frame: 14.99 left with a 0.02 frame gives 15.01, but 14.97 gives 14.99. Without a
      // clock f is 0 and it never fires.
      if (left <= kWarningTime && left + f > kWarningTime && sound != nullptr)
        sound->event.SetStateTrickAlmostTime(h);
    }
  }
  // One human still without doneFlag keeps the race going.
  raceFinished = true;
  for (int h = 0; h < humans; ++h)
    if (!doneFlag[h]) raceFinished = false;
}

void HyTrick::ProcessFinishLine() {
  // The test comes before the addition, so EndRace runs on the first call after the delay has
  // reached 6 seconds.
  if (postRaceDelay >= 6.0f)
    HyRace::EndRace();
  else if (postRaceDelay == 0.0f)
    CalcFinalScore();
  postRaceDelay += FrameTime();
}

int HyTrick::GetRank(int h) {
  const int humans = NumberHumans();
  if (h < 0 || h >= humans) return 0;
  // A lone human ranks 1 for reaching the finish line and 2 otherwise. Two humans compare scores,
  // and a tie gives both rank 1.
  if (humans != 2) return crossedFinishLine[h] ? 1 : 2;
  return GetScore(h) < GetScore(1 - h) ? 2 : 1;
}

float HyTrick::GetSplitTime(int h) {
  if (h < 0 || h >= NumberHumans()) return 0.0f;
  return osdTrickTime[h].time;
}

void HyTrick::ProcessMultiplier(BasePlayer* player, CollisionRegion* region) {
  if (player == nullptr || region == nullptr) return;
  const int i = player->id_player;
  if (i < 0 || i >= 2) return;
  const float m = region->Misc();
  osdTrickPanel[i].AddMultiplierBoost(m);
  char number[16];
  char text[32];
  UxTextMgr_FormatNumber(number, static_cast<int32_t>(m));
  std::snprintf(text, sizeof text, "SCORE x%s", number);
  osdMessage[i].MoveFromTop(10);
  osdMessage[i].justify = 20;
  osdMessage[i].SetMessage(text, 1.0f, 1.5f, kWhite, 3);
  osdMessage[i].SetFadeInRate(0.25f);
  osdMessage[i].SetFadeOutRate(0.25f);
  if (sound == nullptr) return;
  int id = -1;
  // Tested from the highest down, so a value between steps takes the lower sound: 4 plays x3.
  // Below 2 no sound is played, but the event state is still set.
  if (m >= 5.0f)
    id = Modes::cSndMultiplier_x5;
  else if (m >= 3.0f)
    id = Modes::cSndMultiplier_x3;
  else if (m >= 2.0f)
    id = Modes::cSndMultiplier_x2;
  if (id >= 0) sound->Play(id, 1.0f, 0.0f, 0.0f, 0.0f);
  sound->event.SetStateMultiplier(m);
}

void HyTrick::DrawOSD() {
  UseHud();
  for (int h = 0; h < NumberHumans(); ++h) {
    osdTrickTime[h].DrawProc();
    osdScore[h].DrawProc();
    osdSpeed[h].DrawProc();
    osdMap[h].DrawProc();
    osdTurboMeter[h].DrawProc();
    osdTrickPanel[h].DrawProc();
    osdMessage[h].DrawProc();
    osdFinishMessage[h].DrawProc();
    osdFinishMessage[h + 2].DrawProc();
  }
  osdStartMessage.DrawProc();
}
