#include "game/modes/HyRace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/audio/Audio.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Math/Random.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxTextMgr.h"
#include "frontend/save/SaveRules.h"
#include "game/ai/Race.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/HyWorld.h"
#include "common/KyrEngine/CollisionRegion.h"

using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// One line of the diagnostic log for a racer's finish or result:
// "finish: player 2 (France) 1:05.50 score 0".
void LogRacer(const char* what, const BasePlayer* p) {
  char time[12];
  Modes::FormatTime(time, sizeof time, p->raceTime);
  KyrCore::zprintf("%s: player %d (%s) %s score %u\n", what, p->id_player, p->playerInfo.name, time,
                   static_cast<unsigned>(p->trickScore));
}

constexpr float kRadiansToDegrees = 57.29577951308232f;
constexpr float kNoTimeCap = 3600.0f;
constexpr float kTimeCapped = 3599.99f;
constexpr float kEndDelay = 6.0f;
constexpr int kCentred = 16;

const UxColor kWhite = {255, 255, 255, 255};
const UxColor kYellow = {255, 255, 0, 255};

struct TrackScoreAttr {
  int32_t targetEasy, targetMed, targetHard;
};

// Target trick scores by track id - 1 and difficulty.
constexpr TrackScoreAttr g_trackScoreAttr[8] = {
    {25000, 100000, 125000}, {25000, 60000, 90000},   {40000, 100000, 150000}, {75000, 150000, 230000},
    {75000, 125000, 200000}, {75000, 130000, 200000}, {50000, 90000, 130000},  {75000, 115000, 175000},
};

// Starting trick times (seconds) by trick track id - 1 and difficulty.
constexpr float g_trickStartTimes[8][3] = {
    {150, 120, 75}, {180, 120, 90}, {180, 90, 45}, {180, 90, 30},
    {180, 90, 40},  {180, 90, 35},  {180, 105, 60}, {180, 105, 60},
};

constexpr const char* kPlaceTexts[] = {"1ST PLACE", "2ND PLACE", "3RD PLACE", "4TH PLACE",
                                       "5TH PLACE", "6TH PLACE", "7TH PLACE"};

float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

float TrickAbilityOf(const char* name) {
  for (const RiderAbstractAttr& r : g_riderAbstractAttr)
    if (r.name != nullptr && std::strcmp(r.name, name) == 0) return r.trickAbility;
  return 0.0f;
}

Vector2 CraftPlanPosition(const BasePlayer* p) {
  if (p->waterCraft != nullptr) return Vector2(p->waterCraft->Position().x, p->waterCraft->Position().y);
  return Vector2(p->resetPosition.x, p->resetPosition.y);
}

}  // namespace

namespace Modes {

int FormatTime(char* out, std::size_t size, float seconds) {
  if (out == nullptr || size == 0) return 0;
  // Hundredths, bounded to 0 .. 99:59.99 (NaN counts as 0).
  double t = seconds;
  if (!(t > 0.0)) t = 0.0;
  const double maxTime = 99.0 * 60.0 + 59.99;
  if (t > maxTime) t = maxTime;
  const int minutes = static_cast<int>(std::floor(t / 60.0));
  const double s = t - 60.0 * minutes;
  // A float time near an hour is only good to a fortieth of a hundredth:
  // half a millisecond keeps 3599.99 from showing as 59:59.98.
  int hundredths = static_cast<int>(s * 100.0 + 0.05);
  if (hundredths > 5999) hundredths = 5999;
  const int n = std::snprintf(out, size, "%d:%02d.%02d", minutes, hundredths / 100, hundredths % 100);
  return n < 0 ? 0 : (static_cast<std::size_t>(n) < size ? n : static_cast<int>(size) - 1);
}

int32_t TrackScoreTarget(int track, int difficulty) {
  if (track < 1 || track > 8) return 0;
  const TrackScoreAttr& row = g_trackScoreAttr[track - 1];
  switch (difficulty) {
    case cDiffAmateur: return row.targetEasy;
    case cDiffPro: return row.targetMed;
    case cDiffExpert: return row.targetHard;
    default: return 0;
  }
}

float TrickStartTime(int track, int difficulty) {
  if (track < 1 || track > 8 || difficulty < 0 || difficulty > 2) return 0.0f;
  return g_trickStartTimes[track - 1][difficulty];
}

uint32_t CpuEndScore(int32_t base, float r, float trickAbility) {
  const int32_t spread = static_cast<int32_t>(0.15f * static_cast<float>(base));
  const float f = 2.0f * r - 1.0f + (trickAbility - 0.5f) * 0.25f;
  const int32_t score = base + static_cast<int32_t>(f * static_cast<float>(spread));
  return score < 0 ? 0u : static_cast<uint32_t>(score);
}

}  // namespace Modes

// ---- construction and helpers ----

HyRace::HyRace(HyWorld* w, Sound* s) : HyBaseGame(w, s) {
  for (Vector3& p : startPositions) p = Vector3(0.0f, 0.0f, 0.0f);
}

float HyRace::ClockTime() {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c != nullptr ? c->GetNominalEllapsedTime() : 0.0f;
}

float HyRace::FrameTime() {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c != nullptr ? c->GetNominalFrameTime() : 0.0f;
}

float HyRace::Draw() {
  KyrMath::PseudoRandomNumber* r = RaceApp::Random();
  return r != nullptr ? static_cast<float>(r->IFast() * (1.0 / 4294967296.0)) : 0.0f;
}

int HyRace::NumberHumans() const {
  if (world == nullptr) return 0;
  int n = choices.numPlayers;
  if (n > world->numberHumanPlayers) n = world->numberHumanPlayers;
  if (n > 2) n = 2;
  return n < 0 ? 0 : n;
}

BasePlayer* HyRace::PlayerAt(int i) const {
  if (world == nullptr || i < 0 || i >= world->numberAllPlayers || i >= cMaxNumberPlayers) return nullptr;
  return world->allPlayers[i];
}

HumanPlayer* HyRace::Human(int h) const {
  if (world == nullptr || h < 0 || h >= world->numberHumanPlayers || h >= cMaxNumberHumanPlayers) return nullptr;
  return world->humanPlayers[h];
}

AI::Racer* HyRace::RacerOf(const BasePlayer* player) const {
  if (aiRace == nullptr || player == nullptr) return nullptr;
  const int id = player->id_player;
  if (id < 0 || id >= AI::Race::kMaxRacers || aiRace->racers[id].guy == nullptr) return nullptr;
  return &aiRace->racers[id];
}

BasePlayer* HyRace::PlayerOf(const AI::Racer* racer) const {
  if (racer == nullptr || racer->guy == nullptr) return nullptr;
  return PlayerAt(racer->guy->id());
}

// ---- the starting line and the start ----

void HyRace::EnterStartingLine() {
  KyrCore::zprintf("\n.. EnterStartingLine\n\n");
  if (world == nullptr) return;
  world->SetupCamerasForGameView();
  world->WarpHumanPlayerCameras();
  const int triggers = std::min(world->GetNumberTriggerRegions(), cMaxNumberTriggerRegions);
  for (int i = 0; i < world->numberAllPlayers && i < cMaxNumberPlayers; ++i) {
    BasePlayer* p = world->allPlayers[i];
    if (p == nullptr) continue;
    // Without an AI race the racers keep their reset places.
    Vector3 place = p->resetPosition;
    AI::Guy* guy = nullptr;
    if (aiRace != nullptr)
      for (int g = 0; g < aiRace->numberGuys && g < AI::Arena::kMaxGuys; ++g)
        if (aiRace->guys[g] != nullptr && aiRace->guys[g]->id() == p->id_player) guy = aiRace->guys[g];
    if (guy != nullptr) {
      const AI::StartingInfo& s = guy->startingInfo;
      float z = s.z;
      if (z == AI::unset) {
        z = 0.0f;
        float hit = 0.0f;
        Vector2 uv(0.0f, 0.0f);
        OndelEngine::WaterSurfacePatch* wsp = nullptr;
        OndelEngine::WaterDomain* water = world->GetWaterDomain();
        if (water != nullptr && water->FindSurfaceIntersection(Vector3(s.pos.x, s.pos.y, 0.0f), hit, uv, wsp)) z = hit;
      }
      place = Vector3(s.pos.x, s.pos.y, z);
      const float heading = std::trunc(std::atan2(s.dir.y, s.dir.x) * kRadiansToDegrees);
      p->ResetCraft(place, heading);
    }
    startPositions[i] = place;
    for (int t = 0; t < triggers; ++t) p->crossedTrigger[t] = false;
    p->boost.amount = 0.0f;
  }
  justFinished[0] = justFinished[1] = false;
  raceStarted = false;
  state = cStartingLine;
}

void HyRace::ProcessStartingLine() {
  if (aiRace != nullptr)
    for (int g = 0; g < aiRace->numberAiGuys && g < AI::Arena::kMaxGuys; ++g) {
      AI::AIGuy* guy = aiRace->aiGuys[g];
      if (guy != nullptr && guy->boatController != nullptr)
        guy->boatController->moveBoat(guy->startingInfo.pos, nullptr, 0);
    }
  if (world != nullptr) {
    for (int i = 0; i < world->numberAllPlayers && i < cMaxNumberPlayers; ++i) {
      BasePlayer* p = world->allPlayers[i];
      if (p == nullptr || p->waterCraft == nullptr) continue;
      OndelEngine::WaterCraft* c = p->waterCraft;
      c->SetPosition(startPositions[i]);
      c->SetAngularVelocity(Vector3(0.0f, 0.0f, 1.0f), 0.0f);
      c->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
      c->SetStuckTravelTime(0.0f);
      c->SetStuckThrottleTime(0.0f);
      c->SetStuckOutOfWaterTime(0.0f);
    }
    // The computer racers rev now and then, at most two at a time.
    int revving = 0;
    for (int i = 0; i < world->numberCpuPlayers && i < cMaxNumberCpuPlayers; ++i) {
      CpuPlayer* p = world->cpuPlayers[i];
      if (p == nullptr) continue;
      const float r = Draw();
      if (p->craftSound.rev_time > 0.0f) {
        if (++revving >= 2) break;
      } else if (r < 0.01f) {
        p->craftSound.rev_time = Draw();
      }
    }
  }
  gPadMgr.SetCombineJoyLeftAndDPad(0);
  if (world != nullptr) {
    world->ProcessControllers();
    world->Process();
  }
  if (sound != nullptr) sound->ProcessGame();
}

void HyRace::StartRace() {
  if (aiRace != nullptr) {
    aiRace->start();
    state = cRace;
  }
  osdStartMessage.justify = kCentred;
  osdStartMessage.x = 320;
  osdStartMessage.y = 224;
  osdStartMessage.SetMessage("GO!", 1.0f, 0.1f, 255, 255, 255, 50);
  osdStartMessage.SetFadeOutRate(1.0f);
  osdStartMessage.SetResizeParams(3.0f, 1.0f);
  raceStarted = true;
}

// ---- the race frame ----

void HyRace::Process() {
  if (world != nullptr) world->ProcessControllers();
  if (sound != nullptr) sound->ProcessGame();
  if (world != nullptr) world->Process();
  if (aiRace != nullptr) aiRace->run();
  ProcessOSD();
  DetectFinish();
  if (raceFinished) ProcessFinishLine();
}

void HyRace::Display() {
  if (world != nullptr) world->DisplayWorld();
}

void HyRace::ResetCraft(HumanPlayer* player) {
  if (player != nullptr && player->id_human >= 0 && player->id_human < 2)
    osdTrickPanel[player->id_human].ResetCraft();
}

void HyRace::Reset() {
  raceStarted = false;
  if (aiRace != nullptr) aiRace->reinit();
  ResetOSD();
  if (world != nullptr) world->ResetAnimatedObjects();
  EnterStartingLine();
  if (world != nullptr) world->WarpHumanPlayerCameras();
  justFinished[0] = justFinished[1] = false;
}

// ---- triggers ----

void HyRace::ProcessTurboGate(BasePlayer* player, CollisionRegion* region) {
  if (player == nullptr || region == nullptr) return;
  player->boost.IncreaseBoost(0.5f * region->Misc());
  if (sound != nullptr) {
    sound->Play(Modes::cSndTurboGateActivated, 1.0f, 0.0f, 0.0f, 0.0f);
    sound->event.SetStateBoostGate(player->id_player);
  }
}

void HyRace::ProcessStartLine(BasePlayer* player) {
  if (player == nullptr) return;
  player->flags |= BasePlayer::cCrossedStartLine;
  if (sound != nullptr) sound->event.Reset();
}

void HyRace::ProcessFinishLine(BasePlayer* player) {
  if (player == nullptr || (player->flags & BasePlayer::cCrossedFinishLine) != 0) return;
  float t = ClockTime();
  if (t >= kNoTimeCap) t = kTimeCapped;
  player->raceTime = t;
  player->flags |= BasePlayer::cCrossedFinishLine;
  LogRacer("finish", player);
  const int id = player->id_player;
  if (!player->IsCpuPlayer()) {
    // Without an AI race nothing is told.
    if (aiRace != nullptr) aiRace->setFinished(id);
    if (id >= 0 && id < 2) justFinished[id] = true;
  }
  const int rank = GetRank(id);
  if (sound != nullptr) sound->event.PlayLevelExtro(id, rank < 4);
}

void HyRace::ProcessOutOfBounds(BasePlayer* player) {
  if (player == nullptr) return;
  const bool finished = (player->flags & BasePlayer::cCrossedFinishLine) != 0;
  const bool wasOut = player->outOfBounds;
  player->ResetCraft();
  if (finished) player->flags |= BasePlayer::cCrossedFinishLine;
  if (!player->IsCpuPlayer() && wasOut) {
    player->outOfBounds = false;
    player->outOfBoundsTimer = 0.0f;
  }
  if (sound != nullptr) sound->event.SetStateOutOfBounds();
}

void HyRace::ProcessTimedOutOfBounds(BasePlayer* player, CollisionRegion* region) {
  if (player == nullptr) return;
  player->ToggleOutOfBounds();
  player->outOfBoundsTimer = player->outOfBounds && region != nullptr ? region->Misc() : 0.0f;
}

// ---- the finish and the end ----

void HyRace::DetectFinish() {
  if (world == nullptr) return;
  for (int i = 0; i < world->numberCpuPlayers && i < cMaxNumberCpuPlayers; ++i) {
    CpuPlayer* p = world->cpuPlayers[i];
    if (p == nullptr || (p->flags & BasePlayer::cCrossedFinishLine) != 0) continue;
    const AI::Racer* r = RacerOf(p);
    if (r != nullptr && r->finished) {
      p->flags |= BasePlayer::cCrossedFinishLine;
      p->raceTime = ClockTime();
      LogRacer("finish", p);
    }
  }
  raceFinished = true;
  for (int h = 0; h < world->numberHumanPlayers && h < cMaxNumberHumanPlayers; ++h) {
    HumanPlayer* p = world->humanPlayers[h];
    if (p == nullptr) continue;
    if ((p->flags & BasePlayer::cCrossedFinishLine) == 0) {
      raceFinished = false;
    } else if (justFinished[h] && osdTrickPanel[h].state < 1 && !osdScore[h].active) {
      // The message waits until the last trick's points are counted in.
      PostRaceMessage(h);
      FadeOutHud(h);
      justFinished[h] = false;
    }
  }
}

void HyRace::FadeOutHud(int h) {
  osdSplitTime[h].FadeOut(0.5f);
  osdRank[h].FadeOut(0.5f);
  osdScore[h].FadeOut(0.5f);
  osdSpeed[h].FadeOut(0.5f);
  osdTrickPanel[h].FadeOut(0.5f);
  osdMap[h].FadeOut(0.5f);
  osdTurboMeter[h].FadeOut(0.5f);
}

void HyRace::PostRaceMessage(int h) {
  HumanPlayer* p = Human(h);
  if (p == nullptr) return;
  const int rank = GetRank(h);
  // A place outside 1-7 shows no place text.
  if (rank >= 1 && rank <= 7) {
    osdFinishMessage[h].MoveFromCenter(0, -70);
    osdFinishMessage[h].justify = kCentred;
    osdFinishMessage[h].SetMessage(kPlaceTexts[rank - 1], 1.0f, 0.0f, rank == 1 ? kYellow : kWhite, 1);
    osdFinishMessage[h].SetFadeInRate(0.75f);
  }
  char text[16];
  Modes::FormatTime(text, sizeof text, p->raceTime);
  osdFinishMessage[h + 2].MoveFromCenter(0, -50);
  osdFinishMessage[h + 2].justify = kCentred;
  osdFinishMessage[h + 2].SetMessage(text, 0.7f, 0.0f, kWhite, 1);
  osdFinishMessage[h + 2].SetFadeInRate(0.75f);
  if (choices.mode == cModeSeason && choices.track >= 1 && choices.track <= kPlayerFileTracks) {
    const HyPlayerFile* file = TmpGetTempPlayerFile();
    if (file != nullptr && p->raceTime < file->bestTimes[choices.track - 1]) {
      osdMessage[h].MoveFromCenter(0, -25);
      osdMessage[h].justify = kCentred;
      osdMessage[h].SetMessage("NEW PERSONAL TIME RECORD", 1.0f, 0.0f, kWhite, 1);
      osdMessage[h].SetFadeInRate(0.75f);
    }
  }
}

void HyRace::ProcessFinishLine() {
  if (postRaceDelay >= kEndDelay) EndRace();
  postRaceDelay += FrameTime();
}

void HyRace::EndRace() {
  gameOver = true;
  if (gApp != nullptr) gApp->gameOver = 1;  // ends the game period
  const int32_t base = Modes::TrackScoreTarget(choices.track, choices.difficulty);
  if (world != nullptr) {
    for (int i = 0; i < world->numberCpuPlayers && i < cMaxNumberCpuPlayers; ++i) {
      CpuPlayer* p = world->cpuPlayers[i];
      if (p == nullptr) continue;
      const AI::Racer* r = RacerOf(p);
      if (r == nullptr || !r->finished) p->raceTime = ClockTime() + (r != nullptr ? r->estimateTimeToFinish() : 0.0f);
      p->trickScore = Modes::CpuEndScore(base, Draw(), TrickAbilityOf(p->playerInfo.name));
    }
    for (int h = 0; h < world->numberHumanPlayers && h < cMaxNumberHumanPlayers; ++h)
      if (world->humanPlayers[h] != nullptr) world->humanPlayers[h]->trickScore = osdScore[h].score;
    for (int i = 0; i < world->numberAllPlayers && i < cMaxNumberPlayers; ++i)
      if (world->allPlayers[i] != nullptr) LogRacer("result", world->allPlayers[i]);
  }
  KyrCore::zprintf("race over\n");
  if (sound != nullptr) sound->ExitRace();
}

// ---- placement ----

int HyRace::GetRank(int h) {
  if (h < 0 || h >= NumberHumans()) return 0;
  return osdRank[h].GetPlayerRank();
}

int HyRace::GetPrevRank(int h) {
  if (h < 0 || h >= NumberHumans()) return 0;
  return osdRank[h].prevRank.rank;
}

uint32_t HyRace::GetScore(int h) {
  if (h < 0 || h >= NumberHumans()) return 0;
  return osdScore[h].score;
}

float HyRace::GetSplitTime(int h) {
  if (h < 0 || h >= NumberHumans()) return 0.0f;
  return osdSplitTime[h].time;
}

int HyRace::GetPlacment(BasePlayer** out) {
  if (aiRace == nullptr || out == nullptr) return 0;
  int n = 0;
  for (int i = 0; i < aiRace->numberGuys && i < AI::Race::kMaxRacers; ++i) {
    BasePlayer* p = PlayerOf(aiRace->order[i]);
    if (p != nullptr) out[n++] = p;
  }
  return n;
}

int HyRace::GetPlacment(BasePlayer* player) {
  const AI::Racer* r = RacerOf(player);
  return r != nullptr ? r->numberAhead : 0;
}

void HyRace::GetPlacement(BasePlayer* p, int* numBehind, BasePlayer** behind, float* behindDelta, int* numAhead,
                          BasePlayer** ahead, float* aheadDelta) {
  const AI::Racer* r = RacerOf(p);
  if (r == nullptr) return;
  const int nb = std::min<int>(r->numberBehind, AI::Race::kMaxRacers);
  const int na = std::min<int>(r->numberAhead, AI::Race::kMaxRacers);
  if (numBehind != nullptr) *numBehind = nb;
  if (numAhead != nullptr) *numAhead = na;
  for (int i = 0; i < nb; ++i) {
    if (behind != nullptr) behind[i] = PlayerOf(r->behind[i]);
    if (behindDelta != nullptr) behindDelta[i] = r->behindDelta[i];
  }
  for (int i = 0; i < na; ++i) {
    if (ahead != nullptr) ahead[i] = PlayerOf(r->ahead[i]);
    if (aheadDelta != nullptr) aheadDelta[i] = r->aheadDelta[i];
  }
}

int HyRace::GetScorePlacement(BasePlayer* player) {
  if (world == nullptr || player == nullptr) return 0;
  int place = 0;
  for (int i = 0; i < world->numberAllPlayers && i < cMaxNumberPlayers; ++i) {
    const BasePlayer* q = world->allPlayers[i];
    if (q == nullptr || q == player) continue;
    if (q->trickScore > player->trickScore || (q->trickScore == player->trickScore && i > player->id_player)) ++place;
  }
  return place;
}

int HyRace::GetScorePlacement(BasePlayer** out) {
  if (world == nullptr || out == nullptr) return 0;
  const int n = std::min<int>(world->numberAllPlayers, cMaxNumberPlayers);
  for (int i = 0; i < n; ++i) {
    BasePlayer* p = world->allPlayers[i];
    if (p == nullptr) continue;
    const int place = GetScorePlacement(p);
    if (place >= 0 && place < n) out[place] = p;
  }
  return n;
}

bool HyRace::Finished(BasePlayer* player) {
  const AI::Racer* r = RacerOf(player);
  return r != nullptr && r->finished;
}

int HyRace::Finished(BasePlayer** out) {
  if (aiRace == nullptr || out == nullptr) return 0;
  int n = 0;
  for (int i = 0; i < aiRace->numberFinished && i < AI::Race::kMaxRacers; ++i) {
    BasePlayer* p = PlayerOf(aiRace->finished[i]);
    if (p != nullptr) out[n++] = p;
  }
  return n;
}

int HyRace::NumberFinished() { return aiRace != nullptr ? aiRace->numberFinished : 0; }

int HyRace::NumberRacing() { return aiRace != nullptr ? aiRace->numberGuys - aiRace->numberFinished : 0; }

// ---- reset places ----

namespace {

// One search over the AI map's nodes for a reset place: every node is
// searched once and its answer kept, so a cycle ends and a diamond is not
// searched twice.
struct PylonSearch {
  struct Answer {
    const AI::SegmentNode* node;
    bool done;
    bool found;
    Vector2 pos, dir;
  };
  AI::Racer* racer;
  Vector2 craft;
  std::vector<Answer> answers;

  bool Closest(AI::SegmentNode* node, Vector2* pos, Vector2* dir) {
    if (node == nullptr || node->numberInSegments <= 0) return false;
    for (const Answer& a : answers)
      if (a.node == node) {
        if (a.done && a.found) {
          *pos = a.pos;
          *dir = a.dir;
        }
        return a.done && a.found;  // still being searched: a cycle
      }
    const size_t slot = answers.size();
    answers.push_back(Answer{node, false, false, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)});
    float best = 1e6f;
    bool found = false;
    Vector2 bestPos(0.0f, 0.0f), bestDir(0.0f, 0.0f);
    for (int g = 0; g < node->numberInSegments && g < AI::kMaxNodeSegments; ++g) {
      AI::Segment* seg = node->getSegmentIn(g);
      if (seg == nullptr) continue;
      AI::Zone zone;
      if (seg->getPath(0) == nullptr || seg->getPath(0)->numberElements < 1) continue;
      zone.init(seg, craft);
      const AI::Gate& exit = zone.exitGate;
      if (seg->numberPylons <= 0 || seg->pylons.get() == nullptr) {
        Vector2 p(0.0f, 0.0f), d(0.0f, 0.0f);
        if (Closest(seg->getStartNode(), &p, &d)) {
          const float dist = -Dot(p - exit.pos, exit.dir);
          if (dist < best) {
            best = dist;
            bestPos = p;
            bestDir = d;
            found = true;
          }
        }
      } else {
        const AI::Pylon* pylons = seg->pylons.get();
        for (int i = 0; i < seg->numberPylons; ++i) {
          const float dist = -Dot(pylons[i].pos - exit.pos, exit.dir);
          if (dist < best) {
            best = dist;
            bestPos = pylons[i].pos;
            bestDir = pylons[i].dir;
            found = true;
            if (racer != nullptr) racer->zone = zone;
          }
        }
      }
    }
    answers[slot] = Answer{node, true, found, bestPos, bestDir};
    if (found) {
      *pos = bestPos;
      *dir = bestDir;
    }
    return found;
  }
};

}  // namespace

bool HyRace::GetClosestPylon(AI::SegmentNode* node, BasePlayer* player, Vector2* pos, Vector2* dir) {
  if (player == nullptr || pos == nullptr || dir == nullptr) return false;
  PylonSearch search{RacerOf(player), CraftPlanPosition(player), {}};
  return search.Closest(node, pos, dir);
}

bool HyRace::GetClosestParallelPylon(AI::SegmentNode* node, BasePlayer* player, float dist, Vector2* pos,
                                     Vector2* dir) {
  if (node == nullptr || player == nullptr || pos == nullptr || dir == nullptr) return false;
  AI::Racer* racer = RacerOf(player);
  Vector2 craft = CraftPlanPosition(player);
  float best = 999999.9f;
  bool found = false;
  for (int g = 0; g < node->numberOutSegments && g < AI::kMaxNodeSegments; ++g) {
    AI::Segment* seg = node->getSegmentOut(g);
    if (seg == nullptr || seg->getPath(0) == nullptr || seg->getPath(0)->numberElements < 1) continue;
    AI::Zone zone;
    zone.init(seg, craft);
    const AI::Pylon* pylons = seg->pylons.get();
    for (int i = 0; pylons != nullptr && i < seg->numberPylons; ++i) {
      const float e = Dot(pylons[i].pos - zone.enterGate.pos, zone.enterGate.dir);
      if (e < dist && dist - e < best) {
        best = dist - e;
        *pos = pylons[i].pos;
        *dir = pylons[i].dir;
        found = true;
        if (racer != nullptr) racer->zone = zone;
      }
    }
  }
  return found || GetClosestPylon(node, player, pos, dir);
}

namespace {

// The pylon of segment s nearest its exit gate among those farther from the
// exit than `limit` (the one behind a craft that far from it); false when
// there is none.
bool PylonBehind(const AI::Segment& s, const AI::Gate& exit, float limit, Vector2* pos, Vector2* dir) {
  bool found = false;
  float best = 1e6f;
  const AI::Pylon* pylons = s.pylons.get();
  for (int i = 0; i < s.numberPylons; ++i) {
    const float d = -Dot(pylons[i].pos - exit.pos, exit.dir);
    if (limit < d && d < best) {
      best = d;
      *pos = pylons[i].pos;
      *dir = pylons[i].dir;
      found = true;
    }
  }
  return found;
}

}  // namespace

bool HyRace::GetResetPos(BasePlayer* player, Vector2* pos, Vector2* dir) {
  if (aiRace == nullptr || player == nullptr || pos == nullptr || dir == nullptr) return false;
  AI::Racer* r = RacerOf(player);
  if (r == nullptr) return false;
  AI::Segment* s = r->zone.segment;
  bool found = false;
  if (r->inZone && s != nullptr && s->numberPylons > 0 && s->pylons.get() != nullptr) {
    found = PylonBehind(*s, r->zone.exitGate, r->zone.distToExit - 3.0f, pos, dir);
    if (!found) found = GetClosestPylon(s->getStartNode(), player, pos, dir);
  } else {
    AI::SegmentNode* node = r->inZone ? (s != nullptr ? s->getStartNode() : nullptr) : r->zoneNode;
    if (s != nullptr && s->attrs.get() != nullptr && s->attrs.get()->shortcut != 0 && s->numberPylons <= 0) {
      const Vector2 craft = CraftPlanPosition(player);
      const float dist = Dot(craft - r->zone.enterGate.pos, r->zone.enterGate.dir);
      found = GetClosestParallelPylon(node, player, dist, pos, dir);
    } else {
      found = GetClosestPylon(node, player, pos, dir);
    }
  }
  if (found) return true;
  // Nothing behind the racer through the map: off the zones (a craft on a
  // bank or a wall), or before the pylons, of a segment that no segment
  // leads into, as a course's first one. The pylon behind the craft in the
  // segment of its last zone is still a place on the course where it was,
  // where the grid slot sends it back to the start (behind the finish line
  // of a course that ends where it starts).
  if (s != nullptr && s->numberPylons > 0 && s->pylons.get() != nullptr) {
    const AI::Gate& exit = r->zone.exitGate;
    if (PylonBehind(*s, exit, -Dot(CraftPlanPosition(player) - exit.pos, exit.dir) - 3.0f, pos, dir)) return true;
  }
  // The start place of the racer's starting slot.
  const AI::Map* map = aiRace->aiMap;
  const int slot = AI::Race::guyIndexToStartingSlot(player->id_player);
  if (map == nullptr || slot < 0 || slot >= AI::kNumberStartingSlots) return false;
  *pos = Vector2(map->startingPositions[slot][0], map->startingPositions[slot][1]);
  *dir = map->startingDir;
  return true;
}

// ---- the HUD ----

void HyRace::UseHud() {
  hud.world = world;
  hud.race = this;
  hud.humans = NumberHumans();
  hud.options.numPlayers = choices.numPlayers;
  hud.options.splitTopBottom = choices.splitScreen;
  hud.options.mph = choices.units;
  hud.options.difficulty = choices.difficulty;
  hud.Use();
}

void HyRace::SetUpOSD(bool init) {
  UseHud();
  for (int h = 0; h < 2; ++h) {
    PlayerFEBounds b;
    PlayerFEObject::FindScreenBounds(&b, h);
    osdSplitTime[h].Init(h, &b);
    osdRank[h].Init(h, &b);
    osdMap[h].Init(h, &b);
    osdTurboMeter[h].Init(h, &b);
    osdSpeed[h].Init(h, &b);
    osdScore[h].Init(h, &b, nullptr);
    osdTrickPanel[h].Init(&osdScore[h], h, &b);
    osdMessage[h].Init(&b);
    osdFinishMessage[h].Init(&b);
    osdFinishMessage[h + 2].Init(&b);
  }
  (void)init;  // every widget's Init is its Reset and more
  osdStartMessage.Init(nullptr);
  postRaceDelay = 0.0f;
}

void HyRace::InitOSD() { SetUpOSD(true); }
void HyRace::ResetOSD() { SetUpOSD(false); }

void HyRace::ShowOutOfBoundsCount(int h) {
  HumanPlayer* p = Human(h);
  if (p == nullptr) return;
  const float t = p->outOfBoundsTimer;
  char digit[16];
  UxTextMgr_FormatNumber(digit, static_cast<int32_t>(t) + 1);
  osdMessage[h].MoveFromCenter(0, 0);
  osdMessage[h].SetMessage(digit, (3.0f - t) * 0.5f + 0.5f, 0.1f, kWhite, 2);
  osdMessage[h].SetFadeOutRate(0.5f);
}

void HyRace::ProcessOSD() {
  UseHud();
  for (int h = 0; h < NumberHumans(); ++h) {
    HumanPlayer* p = Human(h);
    if (p == nullptr) continue;
    if ((p->flags & BasePlayer::cCrossedFinishLine) == 0) {
      osdSplitTime[h].Process();
      osdRank[h].Process();
    }
    osdTrickPanel[h].Process();
    if (p->outOfBounds) ShowOutOfBoundsCount(h);
    p->trickScore = osdScore[h].score;
  }
}

void HyRace::DrawOSD() {
  UseHud();
  for (int h = 0; h < NumberHumans(); ++h) {
    osdSplitTime[h].DrawProc();
    osdRank[h].DrawProc();
    osdScore[h].DrawProc();
    osdSpeed[h].DrawProc();
    osdTrickPanel[h].DrawProc();
    osdMap[h].DrawProc();
    osdTurboMeter[h].DrawProc();
    osdMessage[h].DrawProc();
    osdFinishMessage[h].DrawProc();
    osdFinishMessage[h + 2].DrawProc();
  }
  osdStartMessage.DrawProc();
}
