#include "app/HyApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/AppProcs.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/StandardRezavudize2001.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/ZGC.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGameMgr.h"
#include "game/config/Debug.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Sif.h"
#include "platform/launcher/Launcher.h"
#include "platform/mem/Memory.h"

using KyrCore::ZFileSystem;
using KyrEngine::RenderContext;
using KyrEngine::VifDmaConstructor;

HyApp* g_HyApp = nullptr;
float g_SampVolScale = 0.0f;

namespace {

// Attempts at the I/O processor's reboot and at the sync after it.
constexpr int kIopAttempts = 100;

}  // namespace

float MasterVolumeScale(unsigned int launcherVolume) {
  if (launcherVolume > 10) launcherVolume = 10;
  return static_cast<float>(launcherVolume) / 10.0f;
}

void ExitSampler(int status) {
  sceDemoEnd(SCE_DEMO_ENDREASON_PLAYABLE_COMPLETE);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

void PhaseFailed(const char* what) {
  std::fprintf(stderr, "riptyd: %s cannot begin: see the message above (out of memory or a missing file)\n", what);
  if (g_HyApp) g_HyApp->Shutdown();
  Host::Video::Shutdown();
  ExitSampler(1);
}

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
      sound(),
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
  memStore.config.memoryConfig.memParams = MemPartition::Params{};
  hwTimeMan.Reset();
  for (auto& v : splineCamPosition) v = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  for (auto& v : splineCamLookAt) v = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
}

void HyApp::SetSeed() {
  const int32_t configured = memStore.config.systemConfig.gameIsDeterministic;
  const uint32_t seed = configured >= 1 ? static_cast<uint32_t>(configured) : GetCop0Count();
  std::srand(seed);
  prand.SetMasterSeed(seed);
  debugBigNotice("seed = %d", static_cast<int>(seed));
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

  sound.Init();

  ResetGameObjects();
  usingReplay = 0;
  InitPresHeap();
  preRaceState = 0;
  feMovieFlag = 100;
}

void HyApp::ColdBootZEngine(KyrCore::ZAllocator& allocator, int displayListSize, bool thirty) {
  void* mem = allocator.zmallocAligned(sizeof(RenderContext), 4);
  void* pool = mem && displayListSize > 0 ? allocator.zmallocAligned(static_cast<unsigned>(displayListSize), 4)
                                          : nullptr;
  if (!pool) {
    std::fprintf(stderr, "riptyd: no room for the render context and its %d-byte display-list pool\n",
                 displayListSize);
    return;
  }
  rc = new (mem) RenderContext();
  rc->SetDisplayListPool(pool, static_cast<uint32_t>(displayListSize));
  thirtyFPS = thirty;
  WarmBootZEngine();
}

void HyApp::WarmBootZEngine() {
  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, KyrEngine::RGBA8{0, 0, 0, 0});
  rc->SetThirtyFPS(thirtyFPS != 0);
}

void HyApp::Engine_Initialize() {
  KyrCore::ZAllocator& heap = memStore.gameHeapAllocator;
  const Config& cfg = memStore.config;

  void* mem = heap.zmallocAligned(sizeof(KyrEngine::TextureManager), 4);
  txManStatic = mem ? new (mem) KyrEngine::TextureManager(static_cast<unsigned>(cfg.worldConfig.maxUploadedTextures),
                                                          rc->freeBlock, &heap, 0)
                    : nullptr;

  debugFont = txManStatic ? fonts.InitDebugFont(&zfs, txManStatic, &memStore.gameHeapAllocator) : nullptr;

  const uint32_t bufferSize = static_cast<uint32_t>(cfg.worldConfig.drawHeapSize / 32) * 16;
  for (auto& vdc : doubleVDC) vdc = new (heap.zmallocAligned(sizeof(VifDmaConstructor), 4)) VifDmaConstructor();
  for (auto* vdc : doubleVDC) vdc->SetDMA(heap.zmallocAligned(bufferSize, 4), bufferSize);

  mem = heap.zmallocAligned(sizeof(KyrEngine::ZGC), 4);
  gc = mem ? new (mem) KyrEngine::ZGC(rc, debugFont) : nullptr;
  // The screen's statics are bound here too, to this phase's objects: until
  // the first flip they would still name the last phase's, which the heap
  // reset has just dropped.
  KyrEngine::StandardRezavudize2001::Setup(gc, rc, doubleVDC[rc->iFrame & 1]);
  KyrCore::SetZAssertCallback(KyrEngine::StandardRezavudize2001::ZAssertScreenDumpCallback);
}

void HyApp::Engine_SetupForFrame() {
  VifDmaConstructor* data = doubleVDC[rc->iFrame & 1];
  KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCode());

  rc->AddDoubleBufferedVIFSetup(28);
  rc->AddInitialContext(data);
}

void HyApp::Engine_SyncAndFlip() {
  rc->SyncVIF1();
  rc->Flip(true);
  VifDmaConstructor* data = doubleVDC[rc->iFrame & 1];
  if (data) data->Reset();
  KyrEngine::StandardRezavudize2001::Setup(gc, rc, data);
}

void HyApp::ResetGameObjects() {
  gc = nullptr;
  game = nullptr;
  world = nullptr;
  feCam = nullptr;
  txManStatic = nullptr;
  debugFont = nullptr;
  doubleVDC[0] = doubleVDC[1] = nullptr;
  KyrCore::SetZAssertCallback(nullptr);
}

bool HyApp::FeInit(bool loadFeAdb, const char* label) {
  ResetGameObjects();
  return memStore.FeInit(loadFeAdb, label);
}

bool HyApp::GameInit(const char* label) {
  InitGamePresData();
  ResetGameObjects();
  return memStore.GameInit(label);
}

bool HyApp::MoviePlayerInit() {
  ResetGameObjects();
  return memStore.MoviePlayerInit();
}

void HyApp::FinishedInit() { memStore.FinishedInit(); }

void HyApp::InitPresHeap() { inGamePresData = nullptr; }

void HyApp::Run() {
  if (rc) UxGameMgr_Run();
}

void HyApp::Shutdown() {
  if (!rc) return;
  gPadMgr.Stop();
  sound.snd_engine.Shutdown();
  rc->ShutdownEngine();
}
