// The application object: owns everything that lives for the whole run (the
// data store with its heaps, the UI framework's application record, the game
// options, the fonts, the file system, the clocks and the render engine's
// objects) and points at what the subsystems make: the world and game mode
// of the current race and the game's audio. One object, g_HyApp, made by
// the program at start-up.
//
// This header is what the subsystems see of the application. It names the
// subsystems' types only by declaration; their objects are reached through
// pointers. The operations come in three groups:
//   - defined here (src/app/core): the engine's boot and per-frame set-up,
//     the data store's phase changes, the clocks;
//   - virtual, defined by the program (src/app): the race phase hooks, the
//     front-end background load and the shutdown, which drive the
//     subsystems; the screens call them through g_HyApp;
//   - defined by the program and called only by it: start-up, the game load
//     and the game frame's steps.
#pragma once

#include <cstdint>

#include "app/core/Fonts.h"
#include "app/core/GameOptions.h"
#include "app/core/MemStore.h"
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
namespace HyGame {
class HyCamera;
class ReplayTimeManager;
}  // namespace HyGame
class HyBaseGame;
class HyWorld;
class Sound;
struct UxAssetDef;

constexpr int cMaxNumSplineCamPoints = 1200;

class HyApp {
 public:
  HyApp();
  virtual ~HyApp();
  HyApp(const HyApp&) = delete;
  HyApp& operator=(const HyApp&) = delete;

  // --- The program's (src/app) ---------------------------------------------
  // Brings the console and the engine up; rc stays null when start-up stops.
  void Init();
  void Run();
  // Stops the pads, the audio and the engine (nothing when start-up stopped).
  virtual void Shutdown();

  // --- The engine and the data store (src/app/core) ------------------------
  void ColdBootZEngine(KyrCore::ZAllocator& allocator, int displayListSize, bool thirtyFPS);
  void WarmBootZEngine();
  void Engine_Initialize();
  void Engine_SetupForFrame();
  void Engine_SyncAndFlip();
  void ResetGameObjects();

  // Phase changes of the data store: false when the phase cannot begin (no
  // room for the game heap, a front-end database that cannot be read); the
  // callers then stop the program with PhaseFailed. GameInit is the
  // program's: it first hands the riders to the in-game presentation.
  bool FeInit(bool loadFeAdb, const char* label);
  bool GameInit(const char* label);
  bool MoviePlayerInit();
  void FinishedInit();
  void InitPresHeap();

  // The system time in 1/4800 s from the cycle counter (hwTimeMan).
  int32_t SystemTime4800();
  // Seeds the C library's generator and prand: the configuration's
  // gameIsDeterministic when it is 1 or more, else the cycle counter.
  void SetSeed();

  // --- The program's game and front-end background (src/app) ---------------
  void LoadGame();
  void InitGamePresData();
  void Process();
  void Display();
  void PreRaceDisplay();
  void PostDisplay();
  // The front-end background world of that level (none for null), then the
  // background camera.
  virtual void FeBackgroundLoad(const char* levelName);
  void FeBackgroundInitCamera();
  void FeBackgroundProcess();
  void FeBackgroundDisplay();
  void FeBackgroundPostDisplay();
  void FeBackgroundEnter();
  void FeBackgroundExit();
  // Race phase hooks of the pre-race, pause and post-race screens. A failed
  // load leaves no game; the hooks then pass over it.
  virtual void EnterPreRace();
  virtual void EnterStartingLine();
  virtual void BeginCountDown();
  virtual void EnterRace();
  // mode: a HyGame::CraftController::StreamingMode (cModePad 0, cModeReplay
  // 1, cModeNetwork 2).
  virtual void ResetRace(int mode);
  void SetupFullScreenCamera(HyGame::HyCamera* camera);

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
  // The game's audio, made from the application heap at start-up (null
  // before it and when start-up stopped earlier).
  Sound* sound;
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

// The launcher's master volume (0 to 10, more counts as 10) as a scale.
float MasterVolumeScale(unsigned int launcherVolume);
// Hands control back to the launcher and ends the process with the status:
// 0 after a run, 1 when start-up stopped or a phase could not begin.
[[noreturn]] void ExitSampler(int status);
// A phase of the program could not begin: says so on standard error, shuts
// the engine down and ends the process with status 1. causeNamed: a message
// on standard error already says what is wrong (a file named with its
// fault); otherwise the likely causes are given.
[[noreturn]] void PhaseFailed(const char* what, bool causeNamed = false);
