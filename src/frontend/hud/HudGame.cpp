/*
 * Plays the HUD's default interface sounds and race speech, and keeps the one game pointer the
 * widgets share. A sound call looks up the human player's UISound and a speech call the
 * application's audio at the moment of the call, and a null result drops the request. gGame starts
 * null and changes only through Hud::Use; nothing here deletes it, so the installer must replace
 * or clear it before the game object goes away.
 */
#include "frontend/hud/HudGame.h"

#include "game/audio/Audio.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"

namespace {
HudGame* gGame = nullptr;

// The result points into the human record itself, so callers use it at once and don't store it.
UISound* Sounds(HudGame& g, int player) {
  HumanPlayer* p = g.Human(player);
  return p != nullptr ? &p->uiSound : nullptr;
}

EventSound* Speech() {
  Sound* s = RaceApp::Audio();
  return s != nullptr ? &s->event : nullptr;
}
}  // namespace

void HudGame::PlayUISound(int player, int index, float volume, float pan, float pitchMod, float pitchBend) {
  if (UISound* s = Sounds(*this, player)) s->Play(index, volume, pan, pitchMod, pitchBend);
}

void HudGame::SetUISoundVolume(int player, int index, float volume) {
  if (UISound* s = Sounds(*this, player)) s->SetVolume(index, volume);
}

void HudGame::SetUISoundPitchBend(int player, int index, float bend) {
  if (UISound* s = Sounds(*this, player)) s->SetPitchBend(index, bend);
}

void HudGame::SpeechTrickLand(int player, int condition) {
  if (EventSound* e = Speech()) e->SetStateTrickLand(player, condition);
}
void HudGame::SpeechTrickFall(int player) {
  if (EventSound* e = Speech()) e->SetStateTrickFall(player);
}
void HudGame::SpeechRepetitive(int player) {
  if (EventSound* e = Speech()) e->SetStateRepetetive(player);
}
void HudGame::SpeechTrickCustom(int player) {
  if (EventSound* e = Speech()) e->SetStateTrickCustom(player);
}
void HudGame::SpeechMegaBoost(int condition) {
  if (EventSound* e = Speech()) e->SetStateMegaBoost(condition);
}

namespace Hud {

void Use(HudGame* game) { gGame = game; }
HudGame* Game() { return gGame; }

float GameFrameTime() {
  // The clock is fetched again on each call, so a caller sees one that appears or goes away
  // between frames.
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c != nullptr ? c->GetGameFrameTime() : 0.0f;
}
float NominalFrameTime() {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c != nullptr ? c->GetNominalFrameTime() : 0.0f;
}
float NominalElapsedTime() {
  const KyrGame::ZGameTimeManager* c = RaceApp::GameClock();
  return c != nullptr ? c->GetNominalEllapsedTime() : 0.0f;
}

}  // namespace Hud
