// Recording doubles of the subsystems the application drives, put in the
// application's links (app/core/GameLinks.h) by Install: a world whose
// loader gives it one racer per player definition, a game mode, the game's
// audio and the movie player. Each writes what it is asked into one log, in
// order; a test can make the world or the race load fail and gives the
// racers their finish times and trick scores itself. They implement the
// interfaces the application calls (deriving from the subsystems' classes
// where it calls an object's virtual operations) and read nothing of the
// stand-ins' insides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/race/HyBaseGame.h"
#include "game/audio/Audio.h"
#include "game/world/World.h"

namespace Doubles {

// A racer of the double world.
class Racer : public BasePlayer {
 public:
  explicit Racer(bool cpu) : cpu_(cpu) {}
  bool IsCpuPlayer() const override { return cpu_; }

 private:
  bool cpu_;
};

class World : public HyWorld {
 public:
  void InitWorld(KyrEngine::RenderContext* rc, KyrEngine::ZGC* gc, KyrCore::ZAllocator* allocator,
                 KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* fs) override;
  void Process() override { ++processCount; }
  uint32_t processCount = 0;
};

class Game : public HyBaseGame {
 public:
  Game(HyWorld* w, Sound* s, ModeID m, RaceTypeID t) : HyBaseGame(w, s), mode(m), raceType(t) {}
  void EnterStartingLine() override;
  void StartRace() override;
  void Init() override;
  void Reset() override;
  void Process() override { ++processCount; }
  void Display() override { ++displayCount; }
  void InitOSD() override;
  void DrawOSD() override { ++osdCount; }
  ModeID mode;
  RaceTypeID raceType;
  uint32_t processCount = 0, displayCount = 0, osdCount = 0;
};

class Audio : public Sound {
 public:
  void Init() override;
  void Process() override { ++processCount; }
  void EnterFrontEnd() override;
  void ExitFrontEnd() override;
  void EnterPreRace() override;
  void ExitPreRace() override;
  void EnterRace() override;
  void RaceRestart() override;
  void EnterMovie() override;
  void ExitMovie() override;
  void Play(int id, float volume, float pan, float pitchModifier, float pitchBend) override;
  void EnterPauseMenu() override;
  void ExitPauseMenu() override;
  void ExitPostRace() override;
  void EnterPostRaceMenu() override;
  void ExitGamePlay() override;
  uint32_t processCount = 0;
};

// The game audio as the menu screens' tests see it: the sounds played, in
// order, counted by menu sound.
class MenuSound : public Sound {
 public:
  void Play(int id, float, float, float, float) override { played.push_back(id); }
  int Count(int feSound) const {
    int n = 0;
    for (int id : played) n += id == FeSound::SoundOf(feSound);
    return n;
  }
  std::vector<int> played;
};

// What the doubles were asked and what they answer.
struct Log {
  // "newWorld", "newRescueWorld", "InitWorld", "loadWorld", "postInitWorld",
  // "fePostInitWorld", "resetReplay <mode>", "startAnimatingGroup <group>",
  // "newGame <mode> <race type>", "loadRace", "Game::<operation>",
  // "Sound::<operation>", "movie <path>", in the order asked.
  std::vector<std::string> calls;
  // The last world load: its request and configurations (copies) and the
  // level and difficulty of its configuration; the last race load's.
  AppSpecifiedData request{};
  HyWorldLoader::WorldLoadConfig config{};
  HyWorldPresentationLoader::PresConfig presConfig{};
  std::string levelName, difficulty, raceLevelName, raceDifficulty;
  // Loads that fail.
  bool failWorldLoad = false, failRaceLoad = false;
  // The racers the world loads were given.
  std::vector<std::unique_ptr<Racer>> racers;

  // The calls that begin with prefix, in order.
  std::vector<std::string> Calls(const std::string& prefix) const;
};

// The doubles' log, emptied by Install.
Log& TheLog();

// Puts the doubles in every entry of the application's links (the
// application object must exist: making it installs the program's links).
void Install();

}  // namespace Doubles
