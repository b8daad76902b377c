// The application's side of a game: the player definitions and the load,
// the game frame's step that drives the game clock, the display steps, the
// race phase hooks and the front-end background.
#include "app/HyAppGame.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "game/race/HyBaseGame.h"
#include "game/audio/Audio.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/RenderContext.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "game/race/RaceGameplay.h"
#include "game/world/World.h"

using KyrCore::zprintf;

namespace {

PlayerDef _playerDefs[cMaxPlayerDefs];

const char* const kRiderKeys[] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
const char* const kCraftKeys[] = {"Generic1", "Generic2", "USA",   "France", "Sweden",
                                  "Spain",    "Russia",   "Italy", "Brazil", "Japan"};
constexpr int cNumRiderKeys = 8;
constexpr int cNumCraftKeys = 10;

template <class T, class... Args>
T* ConstructInGameHeap(MemStore& store, Args&&... args) {
  void* mem = store.gameHeapAllocator.zmallocAligned(sizeof(T), 4);
  return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

const char* RiderKey(int id) { return id >= 0 && id < cNumRiderKeys ? kRiderKeys[id] : nullptr; }
const char* CraftKey(int id) { return id >= 0 && id < cNumCraftKeys ? kCraftKeys[id] : nullptr; }

void FillPlayerDef(PlayerDef& d, int rider, int craft, bool human, int wetsuit, int paint) {
  d = PlayerDef{};
  d.riderName = RiderKey(rider);
  d.craftName = CraftKey(craft);
  d.human = human;
  d.riderWetsuitVariation = wetsuit;
  d.craftPaintVariation = paint;
  if (d.riderName) std::strncpy(d.playerInfo.name, d.riderName, sizeof d.playerInfo.name - 1);
  if (d.craftName) std::strncpy(d.craftInfo.name, d.craftName, sizeof d.craftInfo.name - 1);
}

// The number of computer racers for the front end's choices, bounded so that
// players and computer racers together fit the 8 definitions.
int ComputerRacers(const HyApp& app, int humans) {
  const FeDB& fe = g_HyAppFeDB;
  const auto& ai = app.memStore.config.aiConfig;
  if (fe.mode != cModeSingle && fe.mode != cModeSeason) return 0;
  if (fe.event != cEventRace || fe.raceType != cRaceTypeCombo || !ai.aiEnabled) return 0;
  int n = ai.numCpuPlayers;
  if (humans >= 2 && n > 1) n = 1;
  if (n > cMaxPlayerDefs - humans) n = cMaxPlayerDefs - humans;
  return n < 0 ? 0 : n;
}

// An unused rider drawn from the generator; the caller makes sure one is
// free. A generator that keeps drawing taken riders (one never seeded) ends
// with the first free rider instead of drawing for ever.
int DrawFreeRider(const bool used[cNumRiderKeys]) {
  for (int tries = 0; tries < 256; ++tries) {
    const int r = static_cast<int>(g_HyApp->prand.IFast() & 7u);
    if (!used[r]) return r;
  }
  for (int r = 0; r < cNumRiderKeys; ++r)
    if (!used[r]) return r;
  return 0;
}

bool LabLoad(const HyApp& app) {
  return app.memStore.config.appConfig.enableLabTools && app.memStore.config.appConfig.enableLabLoad;
}

}  // namespace

bool RiderIDtoNames(RiderID id, const char** out) {
  *out = RiderKey(id);
  return *out != nullptr;
}

bool CraftIDtoNames(CraftID id, const char** out) {
  *out = CraftKey(id);
  return *out != nullptr;
}

int CreatePlayerDefs(PlayerDef** out) {
  const FeDB& fe = g_HyAppFeDB;
  *out = _playerDefs;
  bool used[cNumRiderKeys] = {};

  int humans = fe.numPlayers;
  if (humans > cMaxPlayerDefs) humans = cMaxPlayerDefs;
  const int cpus = ComputerRacers(*g_HyApp, humans);

  for (int i = 0; i < humans; ++i) {
    const int rider = i == 0 ? fe.rider : fe.rider2;
    FillPlayerDef(_playerDefs[i], rider, i == 0 ? fe.craft : fe.craft2, true, i == 0 ? fe.wetsuit : fe.wetsuit2,
                  i == 0 ? fe.decal : fe.decal2);
    if (rider >= 0 && rider < cNumRiderKeys) used[rider] = true;
  }

  // A season keeps the line-up of opponents drawn at its first race. A
  // stored rider that is out of range or already taken (a damaged save file)
  // is drawn again and the line-up mended.
  const bool drawLineUp = fe.mode == cModeSingle || fe.GetTrack() == cTrackLake;
  HyPlayerFile* file = TmpGetTempPlayerFile();
  for (int k = 0; k < cpus; ++k) {
    int r = drawLineUp ? -1 : file->cpuRiders[k];
    if (r < 0 || r >= cNumRiderKeys || used[r]) {
      if (!drawLineUp)
        zprintf("CreatePlayerDefs: the season's computer rider %d (%d) is not usable; drawing another\n", k, r);
      r = DrawFreeRider(used);
      file->cpuRiders[k] = static_cast<int8_t>(r);
      TmpSyncBackupPlayerFile();
    }
    used[r] = true;
    FillPlayerDef(_playerDefs[humans + k], r, r + 2, false, 1, 1);
  }
  return humans + cpus;
}

void HyApp::LoadGame() {
  gameLoadFailed = 0;
  InitGamePresData();
  ResetGameObjects();
  if (!memStore.GameInit("the game")) PhaseFailed("the game load", true);
  const int32_t used0 = memStore.gameHeap.sizeUsed;
  Engine_Initialize();
  const int32_t usedEngine = memStore.gameHeap.sizeUsed;
  if (txManStatic && !fonts.LoadGameFonts(&zfs, txManStatic, &memStore.gameHeapAllocator))
    PhaseFailed("the game load", true);
  const int32_t usedFonts = memStore.gameHeap.sizeUsed;

  const FeDB& fe = g_HyAppFeDB;
  const char* levelName = memStore.config.systemConfig.startLevel ? memStore.config.systemConfig.startLevel
                                                                  : fe.GetTrackGobName();
  game = nullptr;
  const char* difficulty = fe.GetDifficultyName();

  PlayerDef* defs = nullptr;
  const int numDefs = CreatePlayerDefs(&defs);

  HyWorld* w = gGameLinks.newWorld(memStore.gameHeapAllocator, fe.mode == cModeRescue);
  if (!w) PhaseFailed("the game load");
  w->InitWorld(rc, gc, &memStore.gameHeapAllocator, txManStatic, &zfs);
  const int32_t usedWorld = memStore.gameHeap.sizeUsed;

  HyWorldLoader::WorldLoadConfig config{};
  config.levelName = levelName;
  config.difficulty = difficulty;
  config.loadWorldParticles = config.loadCraftParticles = config.loadCollisionRegions = 1;
  config.loadAnimatedSprites = 1;
  config.loadFeAnimationDB = 0;
  config.loadInGameAnimationDB = config.loadLevelTerrain = config.loadInGameRiders = config.loadInGameTextures = 1;

  HyWorldPresentationLoader::PresConfig pres{};
  pres.loadHiResCraft = 0;
  const int presRiders = fe.numPlayers < 3 ? fe.numPlayers : 2;
  for (int i = 0; i < presRiders; ++i) {
    pres.presRiderModelName[i] = RiderKey(i == 0 ? fe.rider : fe.rider2);
    pres.riderPos[i] = KyrMath::Vector3(18.868f, -0.1f + 2.0f * static_cast<float>(i), -28.5f);
    pres.riderFacingAngle[i] = 90.0f;
  }
  pres.numPresRiders = presRiders;
  pres.numPresCraft = 0;

  HyWorldLoaderV2 loader(w, &memStore, config);
  loader.AddPlayerDefs(defs, numDefs);

  auto* request = static_cast<AppSpecifiedData*>(memStore.gameHeapAllocator.zmallocAligned(sizeof(AppSpecifiedData), 4));
  if (!request) PhaseFailed("the game load");
  *request = AppSpecifiedData{};
  request->inFrontEnd = 0;
  request->loadConfig = &config;
  request->presConfig = &pres;
  request->playerDefs = defs;
  request->numberPlayerDefs = numDefs;
  request->difficulty = nullptr;
  request->levelName = levelName;
  request->raceType = fe.raceType;
  request->gameMode = fe.mode;
  request->inGamePresData = inGamePresData;
  const int32_t usedConfig = memStore.gameHeap.sizeUsed;

  // A load that fails builds no game: what was built is dropped, the load
  // ends in the game state as usual and the pre-game step goes back to the
  // front end.
  auto fail = [&](const char* line, const char* what) {
    zprintf("%s", line);
    std::fprintf(stderr, "riptyd: the %s of level %s could not be loaded; back to the front end\n", what,
                 levelName ? levelName : "(none)");
    game = nullptr;
    world = nullptr;
    sound->event.InitRace(nullptr);
    gameLoadFailed = 1;
    FinishedInit();
  };

  if (!LabLoad(*this)) {
    if (!gGameLinks.loadWorld(loader, request))
      return fail("\nWorldLoader::Load() failed (world)!:  ABORT\n", "world");
    const AppSpecifiedData* loaded = loader.wdd.appData;
    if (loaded) loader.AddPlayerDefs(loaded->playerDefs, loaded->numberPlayerDefs);
  }
  if (memStore.config.memoryConfig.memoryReporting) memStore.Report("HyWorld Loaded", false, nullptr);
  const int32_t usedLoaded = memStore.gameHeap.sizeUsed;

  gGameLinks.postInitWorld(w);

  HyBaseGame* g = gGameLinks.newGame(memStore.gameHeapAllocator, fe.mode, fe.raceType, w, sound);
  if (!g) {
    // An unknown mode has no game object, and a game without one cannot run.
    return fail("\nHyApp::LoadGame(): no game object for the mode:  ABORT\n", "game mode");
  }
  if (fe.mode != cModeRescue) {
    if (!gGameLinks.loadRace(g, &loader, levelName, difficulty)) {
      const char* line = fe.raceType == cRaceTypeTrick  ? "\nHy(Trick)Loader::Load() failed!:  ABORT\n"
                         : fe.raceType == cRaceTypeTime ? "\nHy(Time)Loader::Load() failed!:  ABORT\n"
                                                        : "\nHyRaceLoader::Load() failed!:  ABORT\n";
      return fail(line, "race");
    }
  }
  replayTimeMan = nullptr;
  const int players = w->numberAllPlayers < 8 ? w->numberAllPlayers : 8;
  for (int i = 0; i < players; ++i) {
    if (!w->allPlayers[i]) continue;
    w->allPlayers[i]->SetWorld(w);
    w->allPlayers[i]->SetRace(g);
  }
  sound->event.InitRace(g);
  game = g;
  FinishedInit();

  if (memStore.config.memoryConfig.memoryReporting) {
    zprintf("\n ------ HyApp::Load Game Etc Allocation -----------\n");
    zprintf("\tmemEngineInit    = %d\n", usedEngine - used0);
    zprintf("\tmemLoadFonts     = %d\n", usedFonts - usedEngine);
    zprintf("\tmemWorldAlloc    = %d\n", usedWorld - usedFonts);
    zprintf("\tmemConfigData    = %d\n", usedConfig - usedWorld);
    zprintf("\tmemEndOfLoadGame = %d\n", memStore.gameHeap.sizeUsed - usedLoaded);
    zprintf(" --------------------------------------------------\n\n");
  }
}

void HyApp::InitGamePresData() {
  memStore.presHeap.tos = memStore.presHeap.heap;
  memStore.presHeap.sizeUsed = 0;
  if (world)
    inGamePresData = world->PrepareInGamePres(g_HyAppFeDB.rider, g_HyAppFeDB.numPlayers >= 2 ? g_HyAppFeDB.rider2 : -1,
                                              memStore.presHeapAllocator, prand);
}

bool HyApp::GameInit(const char* label) {
  InitGamePresData();
  ResetGameObjects();
  return memStore.GameInit(label);
}

void HyApp::Process() {
  if (usingReplay) {
    if (replayTimeMan) {
      int gameTime = 0;
      replayTimeMan->GetCurrGameTime(gameTime);
      gameTimeMan.Update(SystemTime4800(), gameTime);
    }
  } else {
    if (replayTimeMan) replayTimeMan->StoreGameTime();
    gameTimeMan.Update(SystemTime4800(), -1);
  }
  if (game) game->Process();
}

void HyApp::Display() {
  if (game) game->Display();
}

void HyApp::PreRaceDisplay() { Display(); }

void HyApp::PostDisplay() { Engine_SyncAndFlip(); }

// --- Race phase hooks --------------------------------------------------------
// A failed load leaves no game; the hooks then pass over it.

void HyApp::EnterPreRace() {
  preRaceState = 0;
  sound->EnterPreRace();
}

void HyApp::EnterStartingLine() {
  preRaceState = 1;
  if (game) game->EnterStartingLine();
  sound->ExitPreRace();
}

void HyApp::BeginCountDown() {
  if (world) gGameLinks.startAnimatingGroup(world, "StartGate");
}

void HyApp::EnterRace() {
  const auto& wc = memStore.config.worldConfig;
  const int fps = g_HyAppFeDB.numPlayers == 1 ? wc.singlePlayerFPS : wc.twoPlayerFPS;
  gameTimeMan.Reset(fps > 0 ? static_cast<unsigned>(fps) : 0u);
  if (rc) rc->SetMaxFrameRate(static_cast<int>(gameTimeMan.GetNominalFPS()), wc.minFrameDropInterval);
  if (game) {
    // "GO!": the presentation scenes stop and the world draws the human views.
    if (game->world) game->world->DeactivatePres();
    game->StartRace();
  }
  sound->EnterRace();
}

void HyApp::ResetRace(int mode) {
  if (game) {
    game->Reset();
    if (game->world) gGameLinks.resetReplay(game->world, mode);
  }
  if (replayTimeMan) replayTimeMan->Reset();
  usingReplay = 0;
  sound->RaceRestart();
}

void HyApp::SetupFullScreenCamera(HyGame::HyCamera* camera) {
  const int w = rc ? static_cast<int>(rc->GetScreenWidth()) : 0;
  const int h = rc ? static_cast<int>(rc->GetScreenHeight()) : 0;
  camera->SetDisplayRatioAndViewport(1.3333334f, KyrMath::IVector2(0, 0), KyrMath::IVector2(w, h));
}

// --- The front-end background -------------------------------------------------

void HyApp::FeBackgroundLoad(const char* levelName) {
  world = nullptr;
  if (levelName) {
    HyWorld* w = gGameLinks.newWorld(memStore.gameHeapAllocator, false);
    if (!w) PhaseFailed("the front-end background");
    world = w;
    w->InitWorld(rc, gc, &memStore.gameHeapAllocator, txManStatic, &zfs);

    HyWorldLoader::WorldLoadConfig config{};
    config.levelName = levelName;
    config.difficulty = "";
    config.loadWorldParticles = config.loadCraftParticles = config.loadCollisionRegions = 1;
    config.loadAnimatedSprites = config.loadFeAnimationDB = config.loadLevelTerrain = 1;

    PlayerDef* defs = nullptr;
    CreatePlayerDefs(&defs);
    defs[0].human = 0;

    static const struct {
      float x, y, z, facing;
    } kRiders[8] = {{-59.529f, -38.935f, -1.488f, 0.0f},  {-53.118f, -31.448f, -1.688f, 63.5f},
                    {-44.568f, -22.903f, -1.688f, -23.0f}, {-32.324f, -18.743f, -1.123f, 34.5f},
                    {-22.45f, -19.346f, -1.688f, -22.5f},  {-14.062f, -19.043f, -1.688f, -40.5f},
                    {-7.366f, -21.777f, -1.688f, 4.5f},    {-1.108f, -17.615f, -0.89f, 50.0f}};
    HyWorldPresentationLoader::PresConfig pres{};
    pres.loadHiResCraft = 1;
    for (int i = 0; i < 8; ++i) {
      pres.presRiderModelName[i] = RiderKey(i);
      pres.riderPos[i] = KyrMath::Vector3(kRiders[i].x, kRiders[i].y, kRiders[i].z + 0.1f);
      pres.riderFacingAngle[i] = kRiders[i].facing;
    }
    pres.numPresRiders = 8;
    for (int i = 0; i < 3; ++i) {
      pres.presCraftModelName[i] = CraftKey(i);
      pres.craftPos[i] = KyrMath::Vector3(10.912f, -1.12f + 8.42f * static_cast<float>(i), -2.923f);
      pres.craftFacingAngle[i] = 0.0f;
    }
    pres.numPresCraft = 3;

    HyWorldLoaderV2 loader(w, &memStore, config);
    loader.AddPlayerDefs(defs, 0);
    auto* request =
        static_cast<AppSpecifiedData*>(memStore.gameHeapAllocator.zmallocAligned(sizeof(AppSpecifiedData), 4));
    if (!request) PhaseFailed("the front-end background");
    *request = AppSpecifiedData{};
    request->inFrontEnd = 1;
    request->loadConfig = &config;
    request->presConfig = &pres;
    request->playerDefs = defs;
    request->numberPlayerDefs = 0;
    request->levelName = levelName;
    request->raceType = g_HyAppFeDB.raceType;
    request->gameMode = g_HyAppFeDB.mode;
    request->inGamePresData = inGamePresData;
    bool loaded = true;
    if (!LabLoad(*this)) {
      // The front end runs on without its background when it cannot load:
      // the world is dropped and never completed.
      loaded = gGameLinks.loadWorld(loader, request) != 0;
      if (!loaded) {
        zprintf("\nLabWorldLoader::Load() failed (world)!:  ABORT\n");
        std::fprintf(stderr, "riptyd: the front end's background world %s could not be loaded; going on without it\n",
                     levelName);
        world = nullptr;
      } else if (const AppSpecifiedData* request = loader.wdd.appData) {
        loader.AddPlayerDefs(request->playerDefs, 0);
      }
    }
    if (loaded) gGameLinks.fePostInitWorld(w);
  }
  FeBackgroundInitCamera();
  if (memStore.config.memoryConfig.memoryReporting)
    memStore.Report("App FE World And Game Load Complete", false, nullptr);
}

void HyApp::FeBackgroundInitCamera() {
  feCam = ConstructInGameHeap<HyGame::HyCamera>(memStore);
  if (!feCam) PhaseFailed("the front-end background");
  feCam->Initialize(&memStore.gameHeapAllocator, rc, &gameTimeMan, doubleVDC[0], doubleVDC[1], &prand);
  feCam->SetMode(HyGame::HyCamera::cModeExplicit);
  feCam->SetHither(0.1f);
  SetupFullScreenCamera(feCam);
  if (world) {
    PresentationLayer& layer = game && game->world ? game->world->presentation : world->presentation;
    layer.cam = feCam->eCam;
    if (layer.presCamMan) layer.presCamMan->InitCamToModify(feCam->eCam);
  }
}

void HyApp::FeBackgroundProcess() {
  if (uxApp.appState != cPauseGameState) gameTimeMan.Update(SystemTime4800(), -1);
  if (uxApp.appState == cFrontEndState && world) {
    // The idling craft get their marks here once the world has water.
    world->Process();
  }
}

void HyApp::FeBackgroundDisplay() {
  if (feCam) feCam->ProcessCamera();
  if (world) world->DisplayFeWorld(feCam);
}

void HyApp::FeBackgroundPostDisplay() { Engine_SyncAndFlip(); }

void HyApp::FeBackgroundEnter() { sound->EnterFrontEnd(); }

void HyApp::FeBackgroundExit() { sound->ExitFrontEnd(); }
