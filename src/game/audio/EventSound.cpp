/*
 * Turns race events into at most one spoken reaction per frame. Raised events set a bit in state
 * and fill the key rows announcer_args and voice_args, with voice_pid naming the rider. Process
 * then advances the gap clocks, lets Detect add events it finds by comparing this frame with the
 * last, has Speak act on the highest-ranking bit, and clears state, so an event that loses or
 * fails its chance is dropped, not queued. Connect and InitRace must come before Process, which
 * otherwise only discards events. The fixed announcements bypass the bits, chances and gaps and go
 * straight to the dialog.
 */
#include "game/audio/EventSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Minimum seconds between two sentences of a row, indexed by ePpStates. Reset zeroes the clocks
// these are compared with, so a row also stays silent for its gap after a reset: the two 60 s rows
// cannot speak in the first minute.
const float EventSound::cPpTimeGaps[cNumPpStates] = {1, 1, 4, 4, 20, 5, 10, 20, 60, 60, 5, 30, 4, 20, 4};
const float EventSound::cCvTimeGaps[cNumCvStates] = {0, 0, 0, 0, 5, 10};
// A rider's new line cuts off that rider's current one only if its number here is strictly higher,
// so Fall (2) interrupts TrickLand (0) and Hurt (3) interrupts Fall, but equal rows never
// interrupt each other.
const int EventSound::cCvPriorities[cNumCvStates] = {0, 2, 3, 0, 0, 0};

namespace {
// Key 0 of each announcer row. It is written once by the constructor and left alone by Reset,
// which clears only keys 1 and 2.
constexpr int kFirstKeys[EventSound::cNumPpStates] = {46, 9, 24, 1, 62, 0, 15, 45, 7, 8, 23, 19, 52, 52, 41};

// Compares only the first two characters. The tests run left to right, so a null, empty or
// one-character name fails before anything past its end is read.
bool NationIs(const char* name, const char* nation) {
  return name && name[0] == nation[0] && name[0] != '\0' && name[1] == nation[1];
}
}  // namespace

EventSound::EventSound() {
  for (int r = 0; r < cNumPpStates; ++r) announcer_args[r][0] = kFirstKeys[r];
  Reset();
}

void EventSound::Connect(Dialog* dialog, SndEngine* engine, SpeechRace* links, std::function<uint32_t()> random) {
  dialog_ = dialog;
  engine_ = engine;
  links_ = links;
  random_ = std::move(random);
}

void EventSound::InitRace(HyBaseGame* game) {
  race = game;
  if (links_) links_->SetGame(game);
  Reset();
}

// Here -1 marks an unset key, no rider or a free voice slot. The ranks start as player order, so
// the first displayed rank is compared with i + 1.
void EventSound::Reset() {
  state = 0;
  for (auto& row : announcer_args) row[1] = row[2] = -1;
  for (auto& row : voice_args) row[0] = row[1] = -1;
  std::fill(std::begin(voice_pid), std::end(voice_pid), -1);
  std::fill(std::begin(pp_dtime), std::end(pp_dtime), 0.0f);
  for (auto& row : cv_dtime) std::fill(std::begin(row), std::end(row), 0.0f);
  for (int i = 0; i < cMaxHumanPlayers; ++i) {
    near_dist[i] = prev_dist[i] = prev_airZ[i] = 0.0f;
    time_in_reverse[i] = time_in_first[i] = time_in_last[i] = 0.0f;
    prev_rank[i] = i + 1;
  }
  playerUsingCv[0] = playerUsingCv[1] = -1;
  nowPlayingCv[0] = nowPlayingCv[1] = 0;
}

// Makes the last measured distance the new reference for the wrong-way test, so ground lost before
// this call no longer counts towards its 150 units.
void EventSound::ResetCraft(int human) {
  if (human >= 0 && human < cMaxHumanPlayers) near_dist[human] = prev_dist[human];
}

// ---------------------------------------------------------------------------
// Keys

int EventSound::GetRacerGender(const char* name) {
  for (const char* n : {"Br", "Sp", "Sw"})
    if (NationIs(name, n)) return 10;
  for (const char* n : {"Fr", "It", "Ja", "Ru", "US"})
    if (NationIs(name, n)) return 14;
  return 0;
}

// An unknown or null name gives 0, which is also the key for "Br".
int EventSound::GetRacer(const char* name) {
  struct Key {
    const char* nation;
    int key;
  };
  for (const Key k : {Key{"Br", 0}, Key{"Fr", 12}, Key{"It", 13}, Key{"Ja", 14}, Key{"Ru", 15}, Key{"Sp", 16},
                      Key{"Sw", 17}, Key{"US", 18}})
    if (NationIs(name, k.nation)) return k.key;
  return 0;
}

// Places 1 to 7 map to keys 26 to 32, and any other place to the general key 25. The losing keys
// below work the same way from 33.
int EventSound::GetPassingWinType(int place) { return place >= 1 && place <= 7 ? 25 + place : 25; }
int EventSound::GetPassingLoseType(int place) { return place >= 1 && place <= 7 ? 33 + place : 33; }

int EventSound::GenderOf(int player) const { return links_ ? GetRacerGender(links_->RiderName(player)) : 0; }
int EventSound::RiderOf(int player) const { return links_ ? GetRacer(links_->RiderName(player)) : 0; }

// ---------------------------------------------------------------------------
// Events

void EventSound::SetStateTrickLand(int p, int trick_type) {
  state |= cTrickLand;
  announcer_args[cPpStateTrickLand][1] = GenderOf(p);
  announcer_args[cPpStateTrickLand][2] = trick_type;
  voice_args[cCvStateTrickLand][0] = RiderOf(p);
  voice_args[cCvStateTrickLand][1] = 7;
  voice_pid[cCvStateTrickLand] = p;
}

void EventSound::SetStateTrickCustom(int p) {
  state |= cTrickCustom;
  // Landed, custom and repeated tricks share this announcer row and its gap clock, so the last one
  // raised in a frame sets the key that is spoken.
  announcer_args[cPpStateTrickLand][1] = GenderOf(p);
  announcer_args[cPpStateTrickLand][2] = 49;
}

void EventSound::SetStateRepetetive(int p) {
  state |= cRepetetive;
  announcer_args[cPpStateTrickLand][1] = GenderOf(p);
  announcer_args[cPpStateTrickLand][2] = 51;
}

void EventSound::SetStateTrickFall(int p) {
  state |= cTrickFall;
  announcer_args[cPpStateFall][1] = GenderOf(p);
  announcer_args[cPpStateFall][2] = 13;
  voice_args[cCvStateFall][0] = RiderOf(p);
  voice_args[cCvStateFall][1] = 8;
  voice_pid[cCvStateFall] = p;
}

void EventSound::SetStateHappy(int p) {
  state |= cHappy;
  SetHappyLine(p);
}

void EventSound::SetStateBoostGate(int p) {
  state |= cBoostGate;
  SetHappyLine(p);
}

// Happy and boost-gate events share this rider line. They differ in their state bit, and so in
// rank and chance.
void EventSound::SetHappyLine(int p) {
  voice_args[cCvStateHappy][0] = RiderOf(p);
  voice_args[cCvStateHappy][1] = 9;
  voice_pid[cCvStateHappy] = p;
}

void EventSound::SetStateOutOfBounds() { state |= cOutOfBounds; }

void EventSound::SetStateMegaBoost(int type) {
  state |= cMegaBoost;
  announcer_args[cPpStateMegaBoost][1] = type;
  megaBoostCondition = type;
  ++megaBoostEvents;
}

void EventSound::SetStateMultiplier(float value) {
  int key;
  // Exact comparison: a multiplier other than 2, 3 or 5 raises no event.
  if (value == 2.0f)
    key = 58;
  else if (value == 3.0f)
    key = 59;
  else if (value == 5.0f)
    key = 60;
  else
    return;
  state |= cMultiplier;
  announcer_args[cPpStateMultiplier][1] = key;
}

void EventSound::SetStateTrickAlmostTime(int p) {
  state |= cTrickTime;
  announcer_args[cPpStateTrickAlmostTime][1] = 53;
  announcer_args[cPpStateTrickAlmostTime][2] = SideKey(p);
  ++trickAlmostTimeEvents;
}

void EventSound::SetStateRaceBoost(int p) {
  state |= cRaceBoost;
  announcer_args[cPpStateRaceBoost][1] = 1;
  announcer_args[cPpStateRaceBoost][2] = SideKey(p);
}

// ---------------------------------------------------------------------------
// Fixed announcements

void EventSound::Say(const int* keys, int n) {
  if (dialog_) dialog_->PlayAnnouncer(keys, n, Dialog::cRandomPhrase);
}

void EventSound::PlayPreRace() {
  if (!links_) return;
  const int type = links_->TypeOfRace();
  if (type == 1) {
    const int d = links_->TrickDifficulty();
    const int keys[3] = {52, 44, d == 2 ? 56 : d == 1 ? 48 : 54};
    Say(keys, 3);
  } else if (type == 2) {
    const int keys[2] = {41, 44};
    Say(keys, 2);
  }
}

void EventSound::PlayCountDown(int n) {
  // The stop comes before the range check, so a number outside 0 to 3 still silences the
  // announcer.
  if (dialog_) dialog_->StopAnnouncer();
  if (n < 0 || n > 3) return;
  // The second key runs against the count: 3 gives key 3, and 0 gives key 6.
  const int keys[2] = {2, 6 - n};
  Say(keys, 2);
}

void EventSound::PlayTrickOutOfTime(int p) {
  ++trickOutOfTimeEvents;
  const int keys[3] = {52, 57, SideKey(p)};
  Say(keys, 3);
}

void EventSound::PlayLevelExtro(int p, bool win) {
  const int keys[3] = {16, GenderOf(p), win ? 18 : 17};
  Say(keys, 3);
}

// ---------------------------------------------------------------------------
// The frame

bool EventSound::RandomPercent(float x) {
  // x is a fraction, not a percentage. The draw is scaled to 0 up to but not including 1, so 0.4
  // succeeds about 40 times in 100. Without a random source the draw is 0 and any positive chance
  // succeeds.
  const uint32_t draw = random_ ? random_() : 0;
  return static_cast<double>(draw) * (1.0 / 4294967296.0) < static_cast<double>(x);
}

// Rider lines count as busy too, so the announcer does not talk over them. dialog_ must not be
// null; PlayAnnouncer checks it first.
bool EventSound::AnnouncerBusy() const {
  return dialog_->IsAnnouncerPlaying() || dialog_->IsVoicePlaying(0) || dialog_->IsVoicePlaying(1);
}

// A sentence that finds the speakers busy or its gap still running is dropped. The clock restarts
// only when the row is handed to the dialog.
void EventSound::PlayAnnouncer(int row, int nArgs) {
  if (!dialog_ || AnnouncerBusy()) return;
  if (pp_dtime[row] < cPpTimeGaps[row]) return;
  Say(announcer_args[row], nArgs);
  pp_dtime[row] = 0.0f;
}

// Finds a voice slot for the rider of this row and marks it taken, or returns -1. A rider never
// holds both slots: if rider 3 is falling in slot 0, a Happy line fails there on priority and
// skips slot 1 because slot 0 is already that rider's. Another rider's line is never cut off,
// whatever the priority.
int EventSound::GetFreeVoice(int row) {
  const int s = voice_pid[row];
  for (int i = 0; i < 2; ++i) {
    if (playerUsingCv[1 - i] == s) continue;
    const bool free = playerUsingCv[i] == -1;
    const bool lower = playerUsingCv[i] == s && cCvPriorities[nowPlayingCv[i]] < cCvPriorities[row];
    if (!free && !lower) continue;
    dialog_->StopVoice(i);
    nowPlayingCv[i] = row;
    playerUsingCv[i] = s;
    return i;
  }
  return -1;
}

void EventSound::PlayVoice(int row) {
  if (!dialog_) return;
  // Only the landing line gives way to the announcer; the other rider lines may overlap a
  // sentence.
  if (row == cCvStateTrickLand && dialog_->IsAnnouncerPlaying()) return;
  const int s = voice_pid[row];
  // Besides rejecting rows without a rider (-1), this keeps s inside cv_dtime.
  if (s < 0 || s >= cMaxTotalPlayers) return;
  const int slot = GetFreeVoice(row);
  if (slot < 0) return;
  if (cv_dtime[s][row] < cCvTimeGaps[row]) return;
  // Players numbered below the human count are the humans, heard without a position. The others
  // are placed in the world, and Process keeps their position current.
  if (links_ && s < links_->NumHumans())
    dialog_->SetVoice2D();
  else
    dialog_->SetVoice3D();
  dialog_->PlayVoice(slot, voice_args[row][0], voice_args[row][1], Dialog::cRandomPhrase, -1);
  cv_dtime[s][row] = 0.0f;
}

// Sets state bits from the current race and updates the per-player history it compares against.
// links_ must not be null, which Process ensures.
void EventSound::Detect(float dt) {
  const int type = links_->TypeOfRace();
  // The counts are clamped to the sizes of the per-player arrays.
  const int players = std::min(links_->NumPlayers(), static_cast<int>(cMaxTotalPlayers));
  const int humans = std::min(links_->NumHumans(), static_cast<int>(cMaxHumanPlayers));
  const bool passing = type == 0 || type == 2, course = type != 3, standing = type == 0;
  for (int i = 0; i < humans; ++i) {
    const int gender = GenderOf(i);
    if (passing) {
      const int now = links_->RankDisplay(i), before = prev_rank[i];
      if (now != before && !links_->CrossedFinish(i)) {
        const bool up = now < before;
        // After a swap, the old place is held by the rider exchanged with. Going from 3rd to 2nd
        // makes the human the passer with key 27; dropping from 2nd to 3rd makes the rider now 2nd
        // the passer, with key 35.
        const int other = links_->PlayerAtPlace(before), mine = links_->PlayerAtPlace(now);
        float ax, ay, bx, by;
        // The two must be within 30 units in x and y, so a rank change between distant craft is
        // not announced as a pass.
        if (other >= 0 && mine >= 0 && links_->GuyPosition(other, &ax, &ay) && links_->GuyPosition(mine, &bx, &by) &&
            std::hypot(ax - bx, ay - by) < 30.0f) {
          state |= cPassing;
          const int passer = up ? i : other;
          voice_args[cCvStatePassing][0] = RiderOf(passer);
          voice_args[cCvStatePassing][1] = 6;
          voice_pid[cCvStatePassing] = passer;
          announcer_args[cPpStatePassing][1] = gender;
          announcer_args[cPpStatePassing][2] = up ? GetPassingWinType(now) : GetPassingLoseType(now - 1);
        }
      }
      // Stored even when no pass was reported, so each rank change is judged once.
      prev_rank[i] = now;
    }
    if (course) {
      float d;
      if (links_->ZoneDistToFinish(i, &d)) {
        // A growing distance to the finish counts as reversing. With near_dist at 1000, the event
        // needs more than 1150 and over 4 seconds of unbroken growth; a single frame that does not
        // grow resets both the reference and the timer.
        if (d > prev_dist[i]) {
          time_in_reverse[i] += dt;
          if (d - near_dist[i] > 150.0f && time_in_reverse[i] > 4.0f) {
            state |= cWrongWay;
            announcer_args[cPpStateWrongWay][1] = gender;
          }
        } else {
          near_dist[i] = d;
          time_in_reverse[i] = 0.0f;
        }
        prev_dist[i] = d;
      }
      if (links_->ShortcutTimeInZone(i) == 100) {
        state |= cShortCut;
        announcer_args[cPpStateShortCut][1] = gender;
      }
    }
    // With one player, first and last would be the same place.
    if (standing && players > 1) {
      const int place = links_->GetRank(i);
      const bool racing = links_->CrossedStart(i) && !links_->CrossedFinish(i);
      // The timer also runs before the start line, but the event waits until the rider is racing.
      // It restarts after each event, so a steady leader raises one about every 10 seconds.
      time_in_first[i] = place == 1 ? time_in_first[i] + dt : 0.0f;
      if (time_in_first[i] > 10.0f && racing) {
        state |= cDoingGood;
        time_in_first[i] = 0.0f;
      }
      time_in_last[i] = place == players ? time_in_last[i] + dt : 0.0f;
      if (time_in_last[i] > 15.0f && racing) {
        state |= cDoingPoor;
        time_in_last[i] = 0.0f;
      }
    }
  }

  // Falls: the first falling racer only.
  for (int p = 0; p < players; ++p) {
    float speed = 0.0f;
    // Slow falls are passed over without ending the search; the first one at 0.25 or faster ends
    // it at the break below.
    if (!links_->Falling(p, &speed) || speed < 0.25f) continue;
    const KyrMath::Vector3 at = links_->CraftPosition(p);
    const SndListener* l = engine_ ? engine_->GetClosestListener(at, humans) : nullptr;
    // The cry is raised only when a human's listener is within 20 units of the fall.
    if (l && l->GetDistance(at) < 20.0f) {
      state |= cHurt;
      voice_args[cCvStateHurt][0] = RiderOf(p);
      voice_args[cCvStateHurt][1] = 10;
      voice_pid[cCvStateHurt] = p;
    }
    if (p < humans) {
      const int kind = links_->CollisionKind(p);
      const int key = kind == 1 ? 11 : kind == 2 ? 12 : -1;
      if (key >= 0) {
        state |= cHurt;
        announcer_args[cPpStateFall][1] = GenderOf(p);
        announcer_args[cPpStateFall][2] = key;
      }
      // The rumble grows with the fall's speed and saturates at full.
      const float t = std::clamp((speed - 0.25f) / 1.75f, 0.0f, 1.0f);
      // A speed of 0.25 adds 63, 1.125 adds 159, and 2.0 or more adds 255. The sum with the level
      // already set is capped at 255.
      const int rise = 63 + static_cast<int>(t * (255 - 63));
      links_->SetFeedbackLevel(p, std::min(255, links_->FeedbackLevel(p) + rise));
    }
    break;
  }

  for (int i = 0; i < humans; ++i) {
    if (links_->StuckTime(i) > 1.5f && links_->StuckOutOfWaterTime(i) > 1.5f) state |= cBeached;
    float h;
    if (!links_->AirHeight(i, &h)) continue;
    // Each height fires only on the frame it is crossed upwards. Passing 20 gives the announcer a
    // key and removes the rider, so PlayVoice stays silent; passing 35 does the reverse. A jump
    // from below 20 to above 35 in one frame takes only this first branch.
    if (prev_airZ[i] < 20.0f && h >= 20.0f) {
      state |= cHugeAir;
      announcer_args[cPpStateHugeAir][1] = GenderOf(i);
      voice_args[cCvStateWooHoo][0] = voice_args[cCvStateWooHoo][1] = -1;
      voice_pid[cCvStateWooHoo] = -1;
    } else if (prev_airZ[i] < 35.0f && h >= 35.0f) {
      state |= cHugeAir;
      announcer_args[cPpStateHugeAir][1] = -1;
      voice_args[cCvStateWooHoo][0] = RiderOf(i);
      voice_args[cCvStateWooHoo][1] = 11;
      voice_pid[cCvStateWooHoo] = i;
    }
    prev_airZ[i] = h;
  }
}

// The order of the branches is the priority. Only the first set bit is handled, and when its
// chance fails no lower event takes its place.
void EventSound::Speak() {
  if (state & cMegaBoost) {
    if (RandomPercent(0.6f)) PlayAnnouncer(cPpStateMegaBoost, 2);
  } else if (state & cTrickLand) {
    const bool gender = announcer_args[cPpStatePassing][1] != -1;
    const bool hurtRider = voice_args[cCvStateHurt][0] != -1;
    if (gender && !hurtRider)
      PlayAnnouncer(cPpStateTrickLand, 3);
    else if (gender && RandomPercent(0.4f))
      PlayAnnouncer(cPpStateTrickLand, 3);
    else
      PlayVoice(cCvStateTrickLand);
  } else if (state & cTrickTime) {
    PlayAnnouncer(cPpStateTrickAlmostTime, 3);
  } else if (state & cRepetetive) {
    if (RandomPercent(0.75f)) PlayAnnouncer(cPpStateTrickLand, 3);
  } else if (state & cTrickCustom) {
    if (RandomPercent(0.85f)) PlayAnnouncer(cPpStateTrickLand, 3);
  } else if (state & cTrickFall) {
    if (RandomPercent(0.5f))
      PlayAnnouncer(cPpStateFall, 3);
    else
      PlayVoice(cCvStateFall);
  } else if (state & cHurt) {
    // The announcer goes first because PlayAnnouncer gives up while a rider's voice is playing,
    // whereas this rider line does not wait for the announcer.
    if (RandomPercent(0.4f)) PlayAnnouncer(cPpStateFall, 3);
    PlayVoice(cCvStateHurt);
  } else if (state & cHappy) {
    PlayVoice(cCvStateHappy);
  } else if (state & cPassing) {
    // The second draw is made only when the first fails, giving 40% announcer, 45% rider and 15%
    // silence.
    if (RandomPercent(0.4f))
      PlayAnnouncer(cPpStatePassing, 3);
    else if (RandomPercent(0.75f))
      PlayVoice(cCvStatePassing);
  } else if (state & cMultiplier) {
    if (RandomPercent(0.75f)) PlayAnnouncer(cPpStateMultiplier, 2);
  } else if (state & cBoostGate) {
    if (RandomPercent(0.5f))
      PlayAnnouncer(cPpStateBoostGate, 1);
    else if (RandomPercent(0.5f))
      PlayVoice(cCvStateHappy);
  } else if (state & cRaceBoost) {
    if (RandomPercent(0.65f)) PlayAnnouncer(cPpStateRaceBoost, 3);
  } else if (state & cWrongWay) {
    if (RandomPercent(0.8f)) PlayAnnouncer(cPpStateWrongWay, 2);
  } else if (state & cOutOfBounds) {
    if (RandomPercent(0.85f)) PlayAnnouncer(cPpStateOutOfBounds, 1);
  } else if (state & cBeached) {
    if (RandomPercent(0.8f)) PlayAnnouncer(cPpStateBeached, 1);
  } else if (state & cHugeAir) {
    if (RandomPercent(0.5f)) PlayAnnouncer(cPpStateHugeAir, 2);
    if (RandomPercent(0.75f)) PlayVoice(cCvStateWooHoo);
  } else if (state & cShortCut) {
    if (RandomPercent(0.7f)) PlayAnnouncer(cPpStateShortCut, 2);
  } else if (state & cDoingGood) {
    if (RandomPercent(0.4f)) PlayAnnouncer(cPpStateDoingGood, 1);
  } else if (state & cDoingPoor) {
    if (RandomPercent(0.4f)) PlayAnnouncer(cPpStateDoingPoor, 1);
  }
}

void EventSound::Process() {
  if (!links_ || !dialog_ || !race) {
    // Clearing here keeps events from piling up and being spoken once a race is connected.
    state = 0;
    return;
  }
  const float dt = links_->FrameTime();
  for (float& t : pp_dtime) t += dt;
  for (auto& row : cv_dtime)
    for (float& t : row) t += dt;
  // Slots whose line has ended are released before Speak, so they can be reused in the same frame.
  for (int i = 0; i < 2; ++i)
    if (playerUsingCv[i] != -1 && !dialog_->IsVoicePlaying(i)) playerUsingCv[i] = -1;
  // Detection waits for the first second and stops at the finish, but events raised by callers are
  // still spoken outside that span.
  if (links_->GameTime() >= 1.0f && !links_->RaceFinished()) Detect(dt);
  Speak();
  const int players = links_->NumPlayers();
  // Runs after Speak so that a line started this frame gets its rider's position at once.
  for (int i = 0; i < 2; ++i)
    if (playerUsingCv[i] >= 0 && playerUsingCv[i] < players)
      dialog_->UpdateVoice(i, links_->CraftPosition(playerUsingCv[i]), links_->NumHumans());
  state = 0;
}
