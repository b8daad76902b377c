// The application's side of a game: the load, the game frame's step that
// drives the game clock, the display steps and the front-end background.
#include <new>

#include "app/HyApp.h"
#include "frontend/FeDB.h"
#include "app/standins/HyBaseGame.h"
#include "app/standins/HyWorld.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/kernel/Clock.h"

using KyrCore::zprintf;

namespace {

template <class T, class... Args>
T* ConstructInGameHeap(MemStore& store, Args&&... args) {
  void* mem = store.gameHeapAllocator.zmallocAligned(sizeof(T), 4);
  return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

// The game-mode object of the front end's choices; null for an unknown mode.
HyBaseGame* BuildGame(HyApp& app, HyWorld* world) {
  MemStore& s = app.memStore;
  switch (g_HyAppFeDB.mode) {
    case cModeSingle:
    case cModeSeason:
      switch (g_HyAppFeDB.raceType) {
        case cRaceTypeTrick: return ConstructInGameHeap<HyTrick>(s, world, &app.sound);
        case cRaceTypeTime: return ConstructInGameHeap<HyTime>(s, world, &app.sound);
        default: return ConstructInGameHeap<HyRace>(s, world, &app.sound);
      }
    case cModeRescue: return ConstructInGameHeap<HyRescue>(s, world, &app.sound);
    default: return nullptr;
  }
}

}  // namespace

void HyApp::LoadGame() {
  InitGamePresData();
  ResetGameObjects();
  if (!memStore.GameInit("the game")) PhaseFailed("the game load");
  const int32_t used0 = memStore.gameHeap.sizeUsed;
  Engine_Initialize();
  const int32_t usedEngine = memStore.gameHeap.sizeUsed;
  if (txManStatic) fonts.LoadGameFonts(&zfs, txManStatic, &memStore.gameHeapAllocator);
  const int32_t usedFonts = memStore.gameHeap.sizeUsed;

  const char* levelName = memStore.config.systemConfig.startLevel ? memStore.config.systemConfig.startLevel
                                                                  : g_HyAppFeDB.GetTrackGobName();
  game = nullptr;

  HyWorld* w = g_HyAppFeDB.mode == cModeRescue ? ConstructInGameHeap<HyRescueWorld>(memStore)
                                                : ConstructInGameHeap<HyWorld>(memStore);
  if (!w) PhaseFailed("the game load");
  w->InitWorld(rc, gc, &memStore.gameHeapAllocator, txManStatic, &zfs);
  const int32_t usedWorld = memStore.gameHeap.sizeUsed;

  // The world loader reads the course's archives into the world here and
  // stores it in `world`; the player definitions go with it.
  world = w;
  const int32_t usedConfig = memStore.gameHeap.sizeUsed;
  if (memStore.config.memoryConfig.memoryReporting) memStore.Report("HyWorld Loaded", false, nullptr);
  zprintf("    level %s\n", levelName ? levelName : "(none)");

  w->PostInit();
  w->ResetAllPlayersAndCraft();
  w->ResetWayPoints();

  HyBaseGame* g = BuildGame(*this, w);
  // The race loader loads the AI map and creates the AI race here.
  replayTimeMan = nullptr;
  sound.event.InitRace(g);
  game = g;
  FinishedInit();

  if (memStore.config.memoryConfig.memoryReporting) {
    zprintf("\n ------ HyApp::Load Game Etc Allocation -----------\n");
    zprintf("\tmemEngineInit    = %d\n", usedEngine - used0);
    zprintf("\tmemLoadFonts     = %d\n", usedFonts - usedEngine);
    zprintf("\tmemWorldAlloc    = %d\n", usedWorld - usedFonts);
    zprintf("\tmemConfigData    = %d\n", usedConfig - usedWorld);
    zprintf("\tmemEndOfLoadGame = %d\n", memStore.gameHeap.sizeUsed - usedConfig);
    zprintf(" --------------------------------------------------\n\n");
  }
}

void HyApp::InitGamePresData() {
  memStore.presHeap.tos = memStore.presHeap.heap;
  memStore.presHeap.sizeUsed = 0;
  if (world)
    inGamePresData = world->PrepareInGamePres(g_HyAppFeDB.rider, g_HyAppFeDB.numPlayers >= 2 ? g_HyAppFeDB.rider2 : -1,
                                              memStore.presHeapAllocator, &prand);
}

int32_t HyApp::SystemTime4800() {
  const uint32_t count = GetCop0Count();
  if (count < hwTimeMan.prevTicks) ++hwTimeMan.rollover;
  hwTimeMan.prevTicks = count;
  const uint64_t cycles = (static_cast<uint64_t>(hwTimeMan.rollover) << 32) + count - hwTimeMan.baseTicks;
  return static_cast<int32_t>(cycles / 61440u);
}

void HyApp::Process() {
  if (usingReplay) {
    // The replay clock gives the game time; the game never makes one.
  } else {
    gameTimeMan.Update(SystemTime4800(), -1);
  }
  if (game) game->Process();
}

void HyApp::Display() {
  if (game) game->Display();
}

void HyApp::PreRaceDisplay() { Display(); }

void HyApp::PostDisplay() { Engine_SyncAndFlip(); }

void HyApp::FeBackgroundLoad(const char* levelName) {
  world = nullptr;
  if (levelName) {
    HyWorld* w = ConstructInGameHeap<HyWorld>(memStore);
    if (!w) PhaseFailed("the front-end background");
    world = w;
    w->InitWorld(rc, gc, &memStore.gameHeapAllocator, txManStatic, &zfs);
    // The world loader reads the background course here.
    w->FePostInit();
  }
  // The background camera (HyGame::HyCamera) is set up here once it exists.
  if (memStore.config.memoryConfig.memoryReporting)
    memStore.Report("App FE World And Game Load Complete", false, nullptr);
}

void HyApp::FeBackgroundProcess() {
  if (uxApp.appState != cPauseGameState) gameTimeMan.Update(SystemTime4800(), -1);
  if (uxApp.appState == cFrontEndState && world) {
    // The idling craft get their marks here once the world has water.
    world->Process();
  }
}

void HyApp::FeBackgroundDisplay() {
  if (world) world->DisplayFeWorld(feCam);
}

void HyApp::FeBackgroundPostDisplay() { Engine_SyncAndFlip(); }

void HyApp::FeBackgroundEnter() { sound.EnterFrontEnd(); }

void HyApp::FeBackgroundExit() { sound.ExitFrontEnd(); }
