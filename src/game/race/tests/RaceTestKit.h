// Test kit of the race gameplay: the services the players take from the
// application (a clock, a random generator and a recording audio) installed
// for one test, a game mode that answers reset places as told, and a pad
// whose sticks and buttons a test sets frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/audio/Audio.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Math/Random.h"
#include "common/fw/PadMgr.h"
#include "game/race/CraftController.h"
#include "game/race/HyBaseGame.h"
#include "game/race/RaceApp.h"

namespace RaceTest {

using HyGame::PackedPadData;

// The audio as far as the players use it: what they asked, in order.
class RecordingSound : public Sound {
 public:
  void Play(int id, float, float, float, float) override { played.push_back(id); }
  void ResetCraft(int human) override { resets.push_back(human); }
  std::vector<int> played, resets;
};

// A mode that gives the reset place it is told (or none) and counts the
// craft resets it hears of.
class TestMode : public HyBaseGame {
 public:
  TestMode() : HyBaseGame(nullptr, nullptr) {}
  void EnterStartingLine() override {}
  void StartRace() override {}
  void Reset() override {}
  void Process() override {}
  void Display() override {}
  void InitOSD() override {}
  void DrawOSD() override {}
  void ResetCraft(HumanPlayer*) override { ++craftResets; }
  bool GetResetPos(BasePlayer*, KyrMath::Vector2* pos, KyrMath::Vector2* dir) override {
    if (!givesPlace) return false;
    *pos = place;
    *dir = heading;
    return true;
  }
  bool givesPlace = false;
  KyrMath::Vector2 place{0.0f, 0.0f};
  KyrMath::Vector2 heading{1.0f, 0.0f};
  int craftResets = 0;
};

// Installs a clock (30 frames a second unless told), a seeded generator and
// the recording audio as the race code's services for the test's life.
struct Services {
  explicit Services(unsigned fps = 30, uint32_t seed = 1234) {
    clock.Reset(fps);
    random.SetMasterSeed(seed);
    const RaceApp::Services s{&clock, &random, &sound};
    RaceApp::Use(&s);
  }
  ~Services() { RaceApp::Use(nullptr); }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  KyrGame::ZGameTimeManager clock;
  KyrMath::PseudoRandomNumber random;
  RecordingSound sound;
};

// Cells of the left stick as raw bytes (x, y; 0 left or up, 255 right or down).
enum class Stick { C, R, L, U, D, RU, LU, RD, LD };
inline PackedPadData::Stick StickBytes(Stick s) {
  switch (s) {
    case Stick::R: return {255, 128};
    case Stick::L: return {0, 128};
    case Stick::U: return {128, 0};
    case Stick::D: return {128, 255};
    case Stick::RU: return {255, 0};
    case Stick::LU: return {0, 0};
    case Stick::RD: return {255, 255};
    case Stick::LD: return {0, 255};
    case Stick::C: break;
  }
  return {128, 128};
}

// Pad 0 of a pad manager of its own, set before each frame.
struct Pad {
  Pad() { Set(0, Stick::C); }
  void Set(ButtonState buttons, Stick left = Stick::C, int pad = 0) {
    mgr._padState[pad] = buttons;
    const PackedPadData::Stick b = StickBytes(left);
    mgr._rawJoyState[pad].joyLeft = uint16_t(b.x | (b.y << 8));
    mgr._rawJoyState[pad].joyRight = uint16_t(128 | (128 << 8));
  }
  PadMgr mgr{};
};

}  // namespace RaceTest
