// Test kit of the HUD widgets: a game double with one or two human players,
// a scripted rider and craft, an AI racer record, and a record of the sounds
// and speech the widgets raise; the game clock at 30 frames a second.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KyrGame/ZGameTimeManager.h"
#include "frontend/hud/Hud.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"

namespace hudtest {

struct SoundCall {
  int index;
  char op;  // 'p' play, 'v' volume, 'b' pitch bend
  float value;  // play: the volume
  float bend;   // play: the pitch bend
};

class Game : public HudGame {
 public:
  Game() {
    clock.Reset(30);
    clock.gameFrameTime = clock.nominalFrameTime;
    const RaceApp::Services s{&clock, nullptr, nullptr};
    RaceApp::Use(&s);
    Hud::Use(this);
  }
  ~Game() override {
    Hud::Use(nullptr);
    RaceApp::Use(nullptr);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  HudOptions Options() override { return options; }
  HumanPlayer* Human(int p) override { return p >= 0 && p < humans ? &human[p] : nullptr; }
  int NumberRacers() override { return racers; }
  bool Racer(int, HudRacer* out) override {
    if (!hasRacer) return false;
    *out = racer;
    return true;
  }
  bool Rider(int, HudRider* out) override {
    *out = rider;
    return true;
  }
  bool Craft(int, HudCraft* out) override {
    *out = craft;
    return true;
  }
  void PlayUISound(int, int index, float volume, float, float, float bend) override {
    sounds.push_back({index, 'p', volume, bend});
  }
  void SetUISoundVolume(int, int index, float v) override { sounds.push_back({index, 'v', v, 0.0f}); }
  void SetUISoundPitchBend(int, int index, float b) override { sounds.push_back({index, 'b', b, 0.0f}); }
  void SpeechTrickLand(int, int condition) override { speech.push_back("land " + std::to_string(condition)); }
  void SpeechTrickFall(int) override { speech.push_back("fall"); }
  void SpeechRepetitive(int) override { speech.push_back("repeat"); }
  void SpeechTrickCustom(int) override { speech.push_back("custom"); }
  void SpeechMegaBoost(int condition) override { speech.push_back("mega " + std::to_string(condition)); }

  // The plays of one sound.
  std::vector<SoundCall> Plays(int index) const {
    std::vector<SoundCall> out;
    for (const SoundCall& s : sounds)
      if (s.index == index && s.op == 'p') out.push_back(s);
    return out;
  }
  // The last value set by op on a sound; -99 when none.
  float Last(int index, char op) const {
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it)
      if (it->index == index && it->op == op) return it->value;
    return -99.0f;
  }

  KyrGame::ZGameTimeManager clock;
  HudOptions options;
  HumanPlayer human[2];
  int humans = 1;
  int racers = 6;
  bool hasRacer = false;
  HudRacer racer;
  HudRider rider;
  HudCraft craft;
  std::vector<SoundCall> sounds;
  std::vector<std::string> speech;
};

}  // namespace hudtest
