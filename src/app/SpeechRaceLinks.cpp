/*
 * Answers the race speech's questions by reading the running game afresh on each call; apart from
 * two pointers to the game, nothing is stored here. SetGame has to come first, and again with
 * another game or null before the old one is destroyed, as the pointers do not own it. Most
 * questions go through Player or Human, which turn an index into a player or null, and null
 * becomes the neutral answer. Questions that fill an output parameter write it only when they
 * return true.
 */
#include "app/SpeechRaceLinks.h"

#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/WaterCraft.h"
#include "game/ai/Map.h"
#include "game/ai/Race.h"
#include "game/modes/HyRace.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/HyWorld.h"

// Both pointers change together. game_ serves the questions any mode can answer, such as rank and
// finish, while race_ is null unless the mode is a HyRace. Passing null clears both.
void SpeechRaceLinks::SetGame(HyBaseGame* game) {
  game_ = game;
  race_ = dynamic_cast<HyRace*>(game);
}

BasePlayer* SpeechRaceLinks::Player(int i) const { return race_ ? race_->PlayerAt(i) : nullptr; }

// Accepts 0 up to NumberHumans() - 1; with one human, index 1 gives null.
BasePlayer* SpeechRaceLinks::Human(int h) const {
  return race_ && h >= 0 && h < race_->NumberHumans() ? race_->Human(h) : nullptr;
}

int SpeechRaceLinks::NumPlayers() const {
  return race_ && race_->world ? race_->world->GetNumberTotalPlayers() : 0;
}
int SpeechRaceLinks::NumHumans() const { return race_ ? race_->NumberHumans() : 0; }
int SpeechRaceLinks::TypeOfRace() const { return game_ ? game_->TypeOfRace() : HyBaseGame::cRescue; }

int SpeechRaceLinks::TrickDifficulty() const {
  if (!race_) return 0;
  return race_->choices.difficulty == cDiffPro ? 2 : race_->choices.difficulty == cDiffExpert ? 1 : 0;
}

// The time comes from the race clock and not from the game set here, so it can run without one.
float SpeechRaceLinks::GameTime() const {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c ? c->GetNominalEllapsedTime() : 0.0f;
}
float SpeechRaceLinks::FrameTime() const {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c ? c->GetNominalFrameTime() : 0.0f;
}
// No game counts as finished.
bool SpeechRaceLinks::RaceFinished() const { return !game_ || game_->raceFinished; }

const char* SpeechRaceLinks::RiderName(int player) const {
  const BasePlayer* p = Player(player);
  return p ? p->playerInfo.name : "";
}

// The origin stands for a missing player or craft, so a caller cannot tell it from a craft that is
// really there.
KyrMath::Vector3 SpeechRaceLinks::CraftPosition(int player) const {
  const BasePlayer* p = Player(player);
  return p && p->waterCraft ? p->waterCraft->Position() : KyrMath::Vector3(0.0f, 0.0f, 0.0f);
}

int SpeechRaceLinks::RankDisplay(int human) const { return GetRank(human); }
int SpeechRaceLinks::GetRank(int human) const { return game_ ? game_->GetRank(human) : 0; }

bool SpeechRaceLinks::CrossedStart(int human) const {
  const BasePlayer* p = Human(human);
  return p && p->GetCrossedStartLine();
}
bool SpeechRaceLinks::CrossedFinish(int human) const {
  const BasePlayer* p = Human(human);
  return p && p->GetCrossedFinishLine();
}

// Places start at 1: place 1 reads order[0], and the upper bound keeps the index below kMaxRacers.
// The result is the player's id, or -1 when the place has no player.
int SpeechRaceLinks::PlayerAtPlace(int place) const {
  if (!race_ || !race_->aiRace || place < 1 || place > AI::Racer::kMaxRacers) return -1;
  const AI::Racer* r = race_->aiRace->order[place - 1];
  const BasePlayer* p = race_->PlayerOf(r);
  return p ? p->id_player : -1;
}

bool SpeechRaceLinks::GuyPosition(int player, float* x, float* y) const {
  const AI::Racer* r = race_ ? race_->RacerOf(Player(player)) : nullptr;
  if (!r || !r->guy) return false;
  *x = r->guy->pos.x;
  *y = r->guy->pos.y;
  return true;
}

// The distance is given only while the racer is in a zone; otherwise dist keeps its old value.
bool SpeechRaceLinks::ZoneDistToFinish(int human, float* dist) const {
  const AI::Racer* r = race_ ? race_->RacerOf(Human(human)) : nullptr;
  if (!r || !r->inZone) return false;
  *dist = r->distToFinish();
  return true;
}

// Every case other than being inside a shortcut segment gives -1, so test for that value and not
// for zero.
int SpeechRaceLinks::ShortcutTimeInZone(int human) const {
  const AI::Racer* r = race_ ? race_->RacerOf(Human(human)) : nullptr;
  if (!r || !r->inZone || !r->zone.segment) return -1;
  const AI::Segment::Attrs* attrs = r->zone.segment->attrs.get();
  return attrs && attrs->shortcut ? r->timeInZone : -1;
}

bool SpeechRaceLinks::Falling(int player, float* riderSpeed) const {
  const BasePlayer* p = Player(player);
  if (!p || !p->rider || !p->rider->AreWeInAFallState()) return false;
  *riderSpeed = p->rider->velThisFrame.Mag();
  return true;
}

int SpeechRaceLinks::CollisionKind(int human) const {
  const BasePlayer* p = Human(human);
  if (!p || !p->waterCraft) return 0;
  // The last collision class is the craft one. It is tested first, so a craft touching both
  // another craft and something of class 0 reports 1, not 2.
  const int craftClass = OndelEngine::kNumCollisionClasses - 1;
  if (p->waterCraft->CollisionType(craftClass)) return 1;
  for (int i = 0; i < craftClass; ++i)
    if (p->waterCraft->CollisionType(i)) return 2;
  return 0;
}

int SpeechRaceLinks::FeedbackLevel(int human) const {
  const BasePlayer* p = Human(human);
  return p ? p->GetFeedbackLevel() : 0;
}

void SpeechRaceLinks::SetFeedbackLevel(int human, int level) {
  // Clamped before the cast to a byte, which would otherwise wrap: 300 becomes 255 rather than 44,
  // and -5 becomes 0.
  if (BasePlayer* p = Human(human)) p->SetFeedbackLevel(static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level));
}

float SpeechRaceLinks::StuckTime(int human) const {
  const BasePlayer* p = Human(human);
  return p && p->waterCraft ? p->waterCraft->GetStuckTravelTime() : 0.0f;
}

float SpeechRaceLinks::StuckOutOfWaterTime(int human) const {
  const BasePlayer* p = Human(human);
  return p && p->waterCraft ? p->waterCraft->GetStuckOutOfWaterTime() : 0.0f;
}

bool SpeechRaceLinks::AirHeight(int human, float* height) const {
  const BasePlayer* p = Human(human);
  // The comparison relies on the order of the water states: those before cWS_FullyOverWater count
  // as not in the air.
  if (!p || !p->waterCraft || p->waterCraft->GetCraftVsWater() < OndelEngine::cWS_FullyOverWater) return false;
  *height = p->waterCraft->GetCleanAirZ();
  return true;
}
