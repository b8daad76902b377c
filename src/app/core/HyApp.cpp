// The application object's engine boot and per-frame set-up, the data
// store's phase changes and the clocks; the exits of the program.
#include "app/core/HyApp.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/StandardRezavudize2001.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/ZGC.h"
#include "game/config/Debug.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/Clock.h"
#include "platform/launcher/Launcher.h"

using KyrEngine::RenderContext;
using KyrEngine::VifDmaConstructor;

HyApp* g_HyApp = nullptr;
float g_SampVolScale = 0.0f;

// The argument is unsigned, so only the top needs a clamp: 7 gives 0.7 and 15 gives 1.0.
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

void PhaseFailed(const char* what, bool causeNamed) {
  if (causeNamed)
    std::fprintf(stderr, "riptyd: %s cannot begin (see the message above)\n", what);
  else
    std::fprintf(stderr, "riptyd: %s cannot begin: see the message above (out of memory or a missing file)\n", what);
  // The application object may not exist yet when a phase fails, hence the test; the video is shut
  // down either way before the process ends.
  if (g_HyApp) g_HyApp->Shutdown();
  Host::Video::Shutdown();
  ExitSampler(1);
}

void HyApp::SetSeed() {
  const int32_t configured = memStore.config.systemConfig.gameIsDeterministic;
  const uint32_t seed = configured >= 1 ? static_cast<uint32_t>(configured) : GetCop0Count();
  std::srand(seed);
  prand.SetMasterSeed(seed);
  debugBigNotice("seed = %d", static_cast<int>(seed));
}

void HyApp::ColdBootZEngine(KyrCore::ZAllocator& allocator, int displayListSize, bool thirty) {
  void* mem = allocator.zmallocAligned(sizeof(RenderContext), 4);
  void* pool = mem && displayListSize > 0 ? allocator.zmallocAligned(static_cast<unsigned>(displayListSize), 4)
                                          : nullptr;
  // pool is also null when the context block itself found no room, so this one test covers both
  // allocations and a pool size of zero or less. rc is then not assigned.
  if (!pool) {
    std::fprintf(stderr, "riptyd: no room for the render context and its %d-byte display-list pool\n",
                 displayListSize);
    return;
  }
  rc = new (mem) RenderContext();
  rc->SetDisplayListPool(pool, static_cast<uint32_t>(displayListSize));
  // Stored before the warm boot, which reads it back; a later WarmBootZEngine on its own therefore
  // keeps the same frame rate.
  thirtyFPS = thirty;
  WarmBootZEngine();
}

void HyApp::WarmBootZEngine() {
  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, KyrEngine::RGBA8{0, 0, 0, 0});
  rc->SetThirtyFPS(thirtyFPS != 0);
}

// Needs rc from the cold boot and a game heap that has just been reset, because the objects made
// here lie in that heap and are dropped with it at the next phase change.
void HyApp::Engine_Initialize() {
  KyrCore::ZAllocator& heap = memStore.gameHeapAllocator;
  const Config& cfg = memStore.config;

  void* mem = heap.zmallocAligned(sizeof(KyrEngine::TextureManager), 4);
  txManStatic = mem ? new (mem) KyrEngine::TextureManager(static_cast<unsigned>(cfg.worldConfig.maxUploadedTextures),
                                                          rc->freeBlock, &heap, 0)
                    : nullptr;

  debugFont = txManStatic ? fonts.InitDebugFont(&zfs, txManStatic, &memStore.gameHeapAllocator) : nullptr;
  if (txManStatic && fonts._debug && !debugFont) PhaseFailed("the engine", true);  // its font texture is named

  // Each of the two buffers gets about half of drawHeapSize, rounded down to a multiple of 16:
  // 1000 / 32 is 31, and 31 * 16 gives 496 bytes.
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
  // The low bit of iFrame picks the buffer, so frame 6 builds in doubleVDC[0] and frame 7 in
  // doubleVDC[1].
  VifDmaConstructor* data = doubleVDC[rc->iFrame & 1];
  KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCode());

  rc->AddDoubleBufferedVIFSetup(28);
  rc->AddInitialContext(data);
}

void HyApp::Engine_SyncAndFlip() {
  rc->SyncVIF1();
  rc->Flip(true);
  // Chosen after the flip, so that the buffer emptied and bound here is the one
  // Engine_SetupForFrame picks next from the same iFrame.
  VifDmaConstructor* data = doubleVDC[rc->iFrame & 1];
  if (data) data->Reset();
  KyrEngine::StandardRezavudize2001::Setup(gc, rc, data);
}

// Drops pointers without running destructors, since the phase change that follows resets the game
// heap under the objects. The assert callback goes too, because the screen dump was set up with
// the gc and buffers forgotten here. rc and sound outlive the phase and are kept.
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
  // The pointers are already null when the store changes phase, so they stay null even if it
  // reports failure.
  return memStore.FeInit(loadFeAdb, label);
}

bool HyApp::MoviePlayerInit() {
  ResetGameObjects();
  return memStore.MoviePlayerInit();
}

void HyApp::FinishedInit() { memStore.FinishedInit(); }

void HyApp::InitPresHeap() { inGamePresData = nullptr; }

int32_t HyApp::SystemTime4800() {
  const uint32_t count = GetCop0Count();
  // A count below the last one is taken as one wrap of the 32-bit counter. At 61440 cycles per
  // unit and 4800 units per second the counter wraps about every 14.6 seconds, so this must be
  // called more often than that or a wrap goes uncounted.
  if (count < hwTimeMan.prevTicks) ++hwTimeMan.rollover;
  hwTimeMan.prevTicks = count;
  // The wraps form the upper 32 bits: with baseTicks 0, rollover 1 and count 0 there are
  // 4294967296 cycles, which come out as 69905 units.
  const uint64_t cycles = (static_cast<uint64_t>(hwTimeMan.rollover) << 32) + count - hwTimeMan.baseTicks;
  return static_cast<int32_t>(cycles / 61440u);
}
