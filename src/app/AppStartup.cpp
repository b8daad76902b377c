// The program's start-up and shutdown: the application object, the I/O
// processor and its modules, the data store, the engine, the pads, the UI
// framework's record with the game's procedures, the clocks and the audio.
#include <cstdio>
#include <new>

#include "app/AppProcs.h"
#include "app/ProgramLinks.h"
#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGameMgr.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/World.h"
#include "game/config/Debug.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/Clock.h"
#include "platform/sif/Sif.h"

using KyrCore::ZFileSystem;

namespace {

// Attempts at the I/O processor's reboot and at the sync after it.
constexpr int kIopAttempts = 100;

// Brings up the I/O processor, its modules, the disc and the memory card.
// False when the I/O processor did not come back after its reboot.
bool InitSce() {
  HyApp& app = *g_HyApp;
  char path[255] = {};
  app.zfs.Initialize(ZFileSystem::cFSM_DVD, false);
  app.zfs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  app.zfs.SetDeviceAndRoot_CD_IOP("\\RIPTYD\\MODULES\\");
  sceSifInitRpc(0);
  sceCdInit(SCECdINIT);

  app.zfs.GetFileSpec(ZFileSystem::cLogDev_CDorDVD_IOP_Modules, "IOPRP23.IMG", path);
  int attempts = 0;
  while (!sceSifRebootIop(path)) {
    if (++attempts >= kIopAttempts) {
      std::printf("The I/O processor did not reboot with \"%s\" after %d attempts\n", path, attempts);
      return false;
    }
  }
  attempts = 0;
  while (!sceSifSyncIop()) {
    if (++attempts >= kIopAttempts) {
      std::printf("The I/O processor did not come back after its reboot with \"%s\"\n", path);
      return false;
    }
  }
  sceSifInitRpc(0);
  sceSifInitIopHeap();
  sceCdInit(SCECdINIT);
  sceCdMmode(SCECdDVD);

  static const char* const kModules[] = {"SIO2MAN.IRX", "PADMAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "LIBSD.IRX"};
  for (int i = 0; i < 5; ++i) {
    app.zfs.GetFileSpec(ZFileSystem::cLogDev_AUTO_IOP_Modules, kModules[i], path);
    if (sceSifLoadModule(path, 0, nullptr) < 0) {
      if (i < 3)
        std::printf("Can't load module \"%s\"\n", path);
      else
        std::printf("Can't load module '%s\"\n", path);
    }
  }
  // The memory-card library is set up with the card manager.
  return true;
}

}  // namespace

HyApp::HyApp()
    : memStore(),
      prand(),
      uxApp{},
      options{},
      pauseControllerID(-1),
      forcePauseFlag(0),
      restartFlag(0),
      thirtyFPS(0),
      fonts(),
      zfs(),
      game(nullptr),
      world(nullptr),
      sound(nullptr),
      assetDefsTbl{},
      feMovieFlag(0),
      hwTimeMan(),
      gameTimeMan(),
      feCam(nullptr),
      rc(nullptr),
      doubleVDC{},
      gc(nullptr),
      txManStatic(nullptr),
      debugFont(nullptr),
      usingReplay(0),
      replayTimeMan(nullptr),
      preRaceState(0),
      postRaceState(0),
      inGamePresData(nullptr),
      gameLoadFailed(0) {
  // The program reaches the subsystems through their own code.
  gGameLinks = ProgramLinks();
  memStore.config.memoryConfig.memParams = MemPartition::Params{};
  hwTimeMan.Reset();
  for (auto& v : splineCamPosition) v = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  for (auto& v : splineCamLookAt) v = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
}

HyApp::~HyApp() {
  RaceApp::Use(nullptr);
  WorldApp::Use(nullptr);
}

void HyApp::Init() {
  if (!InitSce()) return;

  MemStore::SetFileSystem(&zfs);
  if (!memStore.AppInit()) {
    debugBigNotice("aborting: init MemStore failed (check file locations)");
    return;
  }
  const Config& cfg = memStore.config;
  SetSeed();

  ColdBootZEngine(memStore.appHeapAllocator, cfg.worldConfig.displayListSize, cfg.worldConfig.thirtyFPS != 0);
  if (!rc) return;

  gPadMgr.Start(1);
  gPadMgr._combineJoyLeftAndDPad = 0;
  UxFileMgr_Init(nullptr, 0, 0);  // the UI file manager keeps no buffer

  UxGameMgr_Init(&uxApp, &gPadMgr);
  if (!InitGameMgrProcs()) {
    rc->ShutdownEngine();
    rc = nullptr;
    return;
  }

  hwTimeMan.prevTicks = hwTimeMan.baseTicks = GetCop0Count();
  hwTimeMan.rollover = 0;

  gameTimeMan.Reset(static_cast<unsigned>(cfg.worldConfig.singlePlayerFPS));
  rc->SetMaxFrameRate(static_cast<int>(gameTimeMan.GetNominalFPS()), cfg.worldConfig.minFrameDropInterval);

  sound = gGameLinks.newSound(memStore.appHeapAllocator);
  if (!sound) {
    std::fprintf(stderr, "riptyd: no room for the game's audio in the application heap\n");
    rc->ShutdownEngine();
    rc = nullptr;
    return;
  }
  sound->Init();
  const RaceApp::Services raceServices{&gameTimeMan, &prand, sound};
  RaceApp::Use(&raceServices);
  const WorldApp::Services worldServices{&memStore.config, {doubleVDC[0], doubleVDC[1]}, &world,
                                         [] { return int(g_HyAppFeDB.GetTrack()); },
                                         [](int human) { return int(human == 0 ? g_HyAppFeDB.vibra1P : g_HyAppFeDB.vibra2P); },
                                         [] { return g_HyApp ? int(g_HyApp->preRaceState) : 0; }};
  WorldApp::Use(&worldServices);
  WorldApp::UseDisplayListSlots(doubleVDC);  // made anew with each phase's engine set-up
  WorldApp::UseViewOptions(
      [] { return WorldApp::ViewOptions{g_HyAppFeDB.widescreen != 0, int(g_HyAppFeDB.splitScreenType)}; });

  // A fresh player file until the memory card gives one: every rider's
  // craft at the craft's own ratings.
  InitCraftAttributes(TmpGetTempPlayerFile());
  TmpSyncBackupPlayerFile();

  ResetGameObjects();
  usingReplay = 0;
  InitPresHeap();
  preRaceState = 0;
  feMovieFlag = 100;
}

void HyApp::Run() {
  if (rc) UxGameMgr_Run();
}

void HyApp::Shutdown() {
  if (!rc) return;
  gPadMgr.Stop();
  if (sound) sound->snd_engine.Shutdown();
  rc->ShutdownEngine();
}
