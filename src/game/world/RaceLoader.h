// The race loader: the last step of loading a race. It hands the race mode the
// rider animation database, reads the level's two AI maps (the path map
// "<SHORT>.mp" and the zone map "<SHORT>.mpz" from the archive folder), builds
// the CPU racer AI's race with a profile of every racer (the humans first),
// one boat and one trick controller per computer player and one view of each
// human craft, and puts the racers on the starting line through the mode.
//
// Who calls it: the program's load phase, for every mode but rescue, after
// the world is loaded and post-initialised and the mode is built; one loader
// for one Load. The race modes sit above the world, so the loader reaches the
// mode through the game-mode interface (EnterStartingLine) and writes what it
// makes into the mode's own fields through RaceAiSlots.
//
// What it owns: nothing. The maps, the AI pools, the racer database, the
// adapters and the race come from the world loader's game heap and live
// until that heap is cleared for the next game.
//
// How it fails: Load always succeeds. A level without a short map name, a
// missing map file or a damaged one (shorter than its header, a map record
// outside the file, or refused by the AI's check) gives no map and one
// warning naming the file; the AI race is then built without it and its
// computer racers keep still. A game heap too small for the race leaves the
// race null, with an error.
#pragma once

class HyBaseGame;
class HyWorldLoader;
struct WrapDB;
namespace AI {
class Map;
class Race;
}  // namespace AI

// Where the loader puts what it makes (a null slot is not written): the race
// mode's animDb, aiMap, aiZoneMap and aiRace.
struct RaceAiSlots {
  WrapDB** animDb = nullptr;
  AI::Map** aiMap = nullptr;
  AI::Map** aiZoneMap = nullptr;
  AI::Race** aiRace = nullptr;
};

class HyRaceLoader {
 public:
  HyRaceLoader(HyBaseGame* race, const RaceAiSlots& slots, HyWorldLoader* worldLoader, const char* levelName,
               const char* difficulty);

  // The whole set-up; true.
  bool Load();
  // One map file of the level's short name, checked and relocated; null (with
  // the warning) when it is missing or damaged.
  AI::Map* LoadAiMap(const char* mapName, const char* difficulty, bool zones);
  // The AI race over the maps loaded so far (levelName is not used).
  AI::Race* CreateAIRace(const char* levelName, const char* difficulty);

  HyBaseGame* race;
  RaceAiSlots slots;
  HyWorldLoader* worldLoader;
  const char* levelName;
  const char* difficulty;
  AI::Map* aiMap = nullptr;
  AI::Map* aiZoneMap = nullptr;
};

// The short map name of a level ("LakeLevel" gives "LAKE"), in a buffer that
// the next call overwrites; null for a level with no AI map.
const char* ConvertLevelName(const char* levelName);
