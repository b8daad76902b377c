// Stand-ins of the race loader and of the rescue world: the race load reads
// nothing (no AI map, no AI race) and succeeds; the rescue world is the
// world itself with nothing of rescue mode's own.
#pragma once

#include "game/world/World.h"

class HyRace;

class HyRaceLoader {
 public:
  HyRaceLoader(HyRace* race, HyWorldLoader* loader, const char* levelName, const char* difficulty);
  // Loads the course's AI map and creates the AI race; 0 on failure.
  int Load();

  HyRace* race;
  HyWorldLoader* loader;
  const char* levelName;
  const char* difficulty;
};

// The world of rescue mode.
class HyRescueWorld : public HyWorld {};
