// The application object: owns everything that lives for the whole run (the
// data store with its heaps, the UI framework's application record, the game
// options, the fonts, the file system, the sound, the clocks and the render
// engine's objects) and the pointers to the world and game mode in memory.
#pragma once

#include <cstdint>

#include "app/core/MemStore.h"
#include "app/Fonts.h"
#include "app/standins/HyGame.h"
#include "app/standins/Sound.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrEngine/ZTimeManager.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Math/La.h"
#include "common/Math/Random.h"
#include "common/fw/UxApp.h"

namespace KyrEngine {
class RenderContext;
class VifDmaConstructor;
class TextureManager;
class ZGC;
class ZFont;
}  // namespace KyrEngine
class HyBaseGame;
class HyWorld;
struct UxAssetDef;

struct GameOptions {
  uint8_t sound;
  uint8_t surround;
  uint8_t playByPlay;
  uint8_t crowd;
  uint8_t sfx;
  uint8_t music;
  int8_t pad[2];
};

constexpr int cMaxNumSplineCamPoints = 1200;

class HyApp {
 public:
  HyApp();
  HyApp(const HyApp&) = delete;
  HyApp& operator=(const HyApp&) = delete;

  // Brings the console and the engine up; rc stays null when start-up stops.
  void Init();
  void Run();
  void Shutdown();

  void ColdBootZEngine(KyrCore::ZAllocator& allocator, int displayListSize, bool thirtyFPS);
  void WarmBootZEngine();
  void Engine_Initialize();
  void Engine_SetupForFrame();
  void Engine_SyncAndFlip();
  void ResetGameObjects();

  // Phase changes of the data store: false when the phase cannot begin (no
  // room for the game heap, a front-end database that cannot be read); the
  // callers then stop the program with PhaseFailed.
  bool FeInit(bool loadFeAdb, const char* label);
  bool GameInit(const char* label);
  bool MoviePlayerInit();
  void FinishedInit();
  void InitPresHeap();

  // The game's side of a load and of a game frame.
  void LoadGame();
  void InitGamePresData();
  void Process();
  void Display();
  void PreRaceDisplay();
  void PostDisplay();
  void FeBackgroundLoad(const char* levelName);
  void FeBackgroundInitCamera();
  void FeBackgroundProcess();
  void FeBackgroundDisplay();
  void FeBackgroundPostDisplay();
  void FeBackgroundEnter();
  void FeBackgroundExit();
  // Race phase hooks of the pre-race, pause and post-race screens.
  void EnterPreRace();
  void EnterStartingLine();
  void BeginCountDown();
  void EnterRace();
  void ResetRace(HyGame::CraftController::StreamingMode mode);
  void SetupFullScreenCamera(HyGame::HyCamera* camera);
  // The system time in 1/4800 s from the cycle counter (hwTimeMan).
  int32_t SystemTime4800();
  // Seeds the C library's generator and prand: the configuration's
  // gameIsDeterministic when it is 1 or more, else the cycle counter.
  void SetSeed();

  // Fields, in order.
  MemStore memStore;
  KyrMath::PseudoRandomNumber prand;
  UxApp uxApp;
  GameOptions options;
  int32_t pauseControllerID;
  int32_t forcePauseFlag;
  int32_t restartFlag;  // truth value
  int32_t thirtyFPS;    // truth value
  Fonts fonts;
  KyrCore::ZFileSystem zfs;
  HyBaseGame* game;
  HyWorld* world;
  Sound sound;
  KyrMath::Vector3 splineCamPosition[cMaxNumSplineCamPoints + 1];
  KyrMath::Vector3 splineCamLookAt[cMaxNumSplineCamPoints + 1];
  UxAssetDef* assetDefsTbl[4];
  int32_t feMovieFlag;
  KyrEngine::ZTimeManager hwTimeMan;
  KyrGame::ZGameTimeManager gameTimeMan;
  HyGame::HyCamera* feCam;
  KyrEngine::RenderContext* rc;
  KyrEngine::VifDmaConstructor* doubleVDC[2];
  KyrEngine::ZGC* gc;
  KyrEngine::TextureManager* txManStatic;
  KyrEngine::ZFont* debugFont;
  int32_t usingReplay;  // truth value
  HyGame::ReplayTimeManager* replayTimeMan;
  int32_t preRaceState;
  int32_t postRaceState;
  void* inGamePresData;
  // Set when the last game load failed (world or race data): the load built
  // no game, and the pre-game step goes back to the front end.
  int32_t gameLoadFailed;  // truth value
};

extern HyApp* g_HyApp;
// The master volume scale from the launcher, 0.0 to 1.0.
extern float g_SampVolScale;

// Brings up the I/O processor, its modules, the disc and the memory card.
// False when the I/O processor did not come back after its reboot.
bool InitSce();
// The launcher's master volume (0 to 10, more counts as 10) as a scale.
float MasterVolumeScale(unsigned int launcherVolume);
// Hands control back to the launcher and ends the process with the status:
// 0 after a run, 1 when start-up stopped or a phase could not begin.
[[noreturn]] void ExitSampler(int status);
// A phase of the program could not begin: says so on standard error, shuts
// the engine down and ends the process with status 1.
[[noreturn]] void PhaseFailed(const char* what);
