// What the world takes of the program beyond the race gameplay's services
// (game/race/RaceApp.h): the configuration, the two display-list writers
// and the application's world pointer, which a successful load sets. The program hands its own at start-up; tests and tools that run
// a world without it hand theirs or none.
//
// Without services handed (or when handed none): the configuration's
// compiled-in defaults and no writers; callers pass over a null writer.
#pragma once

class Config;
class HyWorld;
namespace KyrEngine {
class VifDmaConstructor;
}

namespace WorldApp {

struct Services {
  const Config* config;
  KyrEngine::VifDmaConstructor* displayLists[2];
  HyWorld** applicationWorld;  // null: no application to tell
  int (*track)();              // the chosen track id (1-8); null: none
  int (*vibration)(int human);  // human player 0's or 1's vibration setting (0 off); null: off
  int (*preRaceState)();        // the application's pre-race state (0 racing); null: 0
};

// Uses these services from now on (the record is copied); null: none.
void Use(const Services* services);

// The program's configuration, or the compiled-in defaults.
const Config& Configuration();
// Display-list writer i (0 or 1), null when none was handed.
KyrEngine::VifDmaConstructor* DisplayList(int i);
// The program makes its two writers anew for each phase (they live in the
// game heap): it hands where it keeps them instead, read at every
// DisplayList call; null (and every Use) goes back to the services' own.
void UseDisplayListSlots(KyrEngine::VifDmaConstructor* const* slots);
// The application's world becomes w (nothing without an application).
void SetApplicationWorld(HyWorld* w);
// The front end's chosen track id, 0 when none was handed.
int Track();
// Human player 0's or 1's vibration setting, 0 (off) when none was handed.
int VibrationSetting(int human);
// The application's pre-race state, 0 when none was handed.
int PreRaceState();

// The front end's picture options for the world's views: a 16:9 picture,
// and how two views share the screen (1: stacked; otherwise side by side).
struct ViewOptions {
  bool widescreen;
  int splitScreenType;
};
// Asks options() from now on; null: 4:3, side by side.
void UseViewOptions(ViewOptions (*options)());
ViewOptions GetViewOptions();

}  // namespace WorldApp
