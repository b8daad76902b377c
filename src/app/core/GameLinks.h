// The application's links to the subsystems it drives but does not own: the
// world and its loaders (subsystem 5), the game modes (6), the game's audio
// (8) and the movie player (9). The application makes those objects and
// takes those steps through this one table, gGameLinks, and nothing else;
// the operations of the objects it holds that are virtual in their own
// interface (the game mode's, the world's InitWorld and Process, the sound's
// phase hooks) it calls on the objects themselves.
//
// The program fills the table with the subsystems' own code (src/app's
// ProgramLinks, over the stand-ins until each subsystem lands) when it makes
// the application object; the application's tests put recording doubles in
// its entries. Every entry is set once the application object exists.
#pragma once

#include "app/core/GameChoices.h"

namespace KyrCore {
class ZAllocator;
}
class BasePlayer;
class HyBaseGame;
class HyWorld;
class HyWorldLoader;
class HyWorldLoaderV2;
class Sound;
struct AppSpecifiedData;

struct GameLinks {
  // --- The world and its loaders -------------------------------------------
  // A world (the rescue world when rescue is set) constructed in place in
  // the heap, not yet initialised; null when the heap has no room.
  HyWorld* (*newWorld)(KyrCore::ZAllocator& heap, bool rescue);
  // HyWorldLoaderV2::Load: 1 when the world is loaded (it is then the
  // application's world), 0 on failure.
  int (*loadWorld)(HyWorldLoaderV2& loader, AppSpecifiedData* request);
  // After a race world's load: PostInit, ResetAllPlayersAndCraft,
  // ResetWayPoints.
  void (*postInitWorld)(HyWorld* world);
  // After the front-end background world's load: FePostInit.
  void (*fePostInitWorld)(HyWorld* world);
  // HyWorld::ResetReplay with a HyGame::CraftController::StreamingMode.
  void (*resetReplay)(HyWorld* world, int mode);
  // The world's animated objects start the group (nothing without them).
  void (*startAnimatingGroup)(HyWorld* world, const char* group);
  // HyRaceLoader over the world loader: the level's AI map and race for
  // the race game (a HyRace: every mode but rescue); 0 on failure.
  int (*loadRace)(HyBaseGame* race, HyWorldLoader* loader, const char* levelName, const char* difficulty);

  // --- The game modes --------------------------------------------------------
  // The mode object for the choices (HyRace, HyTrick, HyTime or HyRescue)
  // constructed in place with its world and sound; null for an unknown mode
  // or when the heap has no room.
  HyBaseGame* (*newGame)(KyrCore::ZAllocator& heap, ModeID mode, RaceTypeID raceType, HyWorld* world,
                         Sound* sound);
  // The racers of the game in finishing order, or by trick score when
  // byScore is set, into out (8 at most); their number (0 for a game that
  // keeps no placings).
  int (*placement)(HyBaseGame* game, bool byScore, BasePlayer** out);

  // --- The game's audio --------------------------------------------------------
  // The audio object constructed in place in the heap (not yet started);
  // null when the heap has no room.
  Sound* (*newSound)(KyrCore::ZAllocator& heap);

  // --- The movie player ----------------------------------------------------------
  // Plays a movie full screen (volume 0-100, skippable after bypassFrame
  // frames) and returns when it has ended.
  void (*playMovie)(const char* path, int volume, int bypassFrame);
};

extern GameLinks gGameLinks;
