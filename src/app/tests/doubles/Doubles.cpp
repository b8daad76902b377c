#include "Doubles.h"

#include <algorithm>
#include <new>

#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "common/KyrCore/ZAllocator.h"

namespace Doubles {

namespace {

Log gLog;

void Note(const std::string& call) { gLog.calls.push_back(call); }

template <class T, class... Args>
T* Construct(KyrCore::ZAllocator& heap, Args&&... args) {
  void* mem = heap.zmallocAligned(sizeof(T), 4);
  return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

HyWorld* NewWorld(KyrCore::ZAllocator& heap, bool rescue) {
  Note(rescue ? "newRescueWorld" : "newWorld");
  return Construct<World>(heap);
}

// Like the world loader: one racer per player definition of the request,
// the world then the application's.
int LoadWorld(HyWorldLoaderV2& loader, AppSpecifiedData* request) {
  Note("loadWorld");
  if (request) {
    gLog.request = *request;
    if (request->loadConfig) gLog.config = *request->loadConfig;
    if (request->presConfig) gLog.presConfig = *request->presConfig;
  }
  gLog.levelName = gLog.config.levelName ? gLog.config.levelName : "";
  gLog.difficulty = gLog.config.difficulty ? gLog.config.difficulty : "";
  if (gLog.failWorldLoad) return 0;
  loader.wdd.appData = request;
  HyWorld* world = loader.world;
  world->numberAllPlayers = 0;
  for (BasePlayer*& p : world->allPlayers) p = nullptr;
  const int n = request && request->playerDefs ? std::min(request->numberPlayerDefs, 8) : 0;
  for (int i = 0; i < n; ++i) {
    const PlayerDef& d = request->playerDefs[i];
    gLog.racers.push_back(std::make_unique<Racer>(!d.human));
    Racer* r = gLog.racers.back().get();
    r->playerInfo = d.playerInfo;
    r->playerInfo.id = i;
    world->allPlayers[world->numberAllPlayers++] = r;
  }
  g_HyApp->world = world;
  return 1;
}

void PostInitWorld(HyWorld*) { Note("postInitWorld"); }
void FePostInitWorld(HyWorld*) { Note("fePostInitWorld"); }
void ResetReplay(HyWorld*, int mode) { Note("resetReplay " + std::to_string(mode)); }
void StartAnimatingGroup(HyWorld*, const char* group) { Note(std::string("startAnimatingGroup ") + group); }

int LoadRace(HyBaseGame*, HyWorldLoader*, const char* levelName, const char* difficulty) {
  Note("loadRace");
  gLog.raceLevelName = levelName ? levelName : "";
  gLog.raceDifficulty = difficulty ? difficulty : "";
  return gLog.failRaceLoad ? 0 : 1;
}

HyBaseGame* NewGame(KyrCore::ZAllocator& heap, ModeID mode, RaceTypeID raceType, HyWorld* world, Sound* sound) {
  Note("newGame " + std::to_string(mode) + " " + std::to_string(raceType));
  if (mode != cModeSingle && mode != cModeSeason && mode != cModeRescue) return nullptr;
  return Construct<Game>(heap, world, sound, mode, raceType);
}

// The game's world's racers by their finish times, or by their trick
// scores, highest first.
int Placement(HyBaseGame* game, bool byScore, BasePlayer** out) {
  HyWorld* world = game ? game->world : nullptr;
  if (!world) return 0;
  int n = 0;
  for (int i = 0; i < world->numberAllPlayers && i < 8; ++i)
    if (world->allPlayers[i]) out[n++] = world->allPlayers[i];
  std::stable_sort(out, out + n, [byScore](const BasePlayer* a, const BasePlayer* b) {
    return byScore ? a->trickScore > b->trickScore : a->raceTime < b->raceTime;
  });
  return n;
}

Sound* NewSound(KyrCore::ZAllocator& heap) {
  Note("newSound");
  return Construct<Audio>(heap);
}

void PlayMovie(const char* path, int, int) { Note(std::string("movie ") + path); }

}  // namespace

void World::InitWorld(KyrEngine::RenderContext*, KyrEngine::ZGC*, KyrCore::ZAllocator*, KyrEngine::TextureManager*,
                      KyrCore::ZFileSystem*) {
  Note("InitWorld");
}

void Game::EnterStartingLine() { Note("Game::EnterStartingLine"); }
void Game::StartRace() { Note("Game::StartRace"); }
void Game::Init() { Note("Game::Init"); }
void Game::Reset() { Note("Game::Reset"); }
void Game::InitOSD() { Note("Game::InitOSD"); }

void Audio::Init() { Note("Sound::Init"); }
void Audio::EnterFrontEnd() { Note("Sound::EnterFrontEnd"); }
void Audio::ExitFrontEnd() { Note("Sound::ExitFrontEnd"); }
void Audio::EnterPreRace() { Note("Sound::EnterPreRace"); }
void Audio::ExitPreRace() { Note("Sound::ExitPreRace"); }
void Audio::EnterRace() { Note("Sound::EnterRace"); }
void Audio::RaceRestart() { Note("Sound::RaceRestart"); }
void Audio::EnterMovie() { Note("Sound::EnterMovie"); }
void Audio::ExitMovie() { Note("Sound::ExitMovie"); }
void Audio::Play(int id, float, float, float, float) { Note("Sound::Play " + std::to_string(id)); }
void Audio::EnterPauseMenu() { Note("Sound::EnterPauseMenu"); }
void Audio::ExitPauseMenu() { Note("Sound::ExitPauseMenu"); }
void Audio::ExitPostRace() { Note("Sound::ExitPostRace"); }
void Audio::EnterPostRaceMenu() { Note("Sound::EnterPostRaceMenu"); }
void Audio::ExitGamePlay() { Note("Sound::ExitGamePlay"); }

std::vector<std::string> Log::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

Log& TheLog() { return gLog; }

void Install() {
  gLog = Log();
  GameLinks& l = gGameLinks;
  l.newWorld = NewWorld;
  l.loadWorld = LoadWorld;
  l.postInitWorld = PostInitWorld;
  l.fePostInitWorld = FePostInitWorld;
  l.resetReplay = ResetReplay;
  l.startAnimatingGroup = StartAnimatingGroup;
  l.loadRace = LoadRace;
  l.newGame = NewGame;
  l.placement = Placement;
  l.newSound = NewSound;
  l.playMovie = PlayMovie;
}

}  // namespace Doubles
