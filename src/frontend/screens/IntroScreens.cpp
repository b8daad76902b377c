/*
 * Holds the start-up and loading screens up for a short count of frames and then moves on. Each
 * Init loads the views and sets a delay, and each Process counts it down. The first intro screen
 * also plays the movies and brings up the front end when its count ends.
 */
#include "frontend/screens/IntroScreens.h"

#include "app/core/FrontEndTextures.h"
#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "frontend/screens/ScreenConventions.h"

const char* const cPublisherMoviePath = "cdrom0:/RIPTYD/MOVIES/ORBN.PSS;1";
const char* const cDeveloperMoviePath = "cdrom0:/RIPTYD/MOVIES/UX.PSS;1";

void LoadScreenViews(uxscreen* screen) { Screen_LoadViews(screen); }

namespace {

IntroScreen* AsIntro(uxscreen* s) { return reinterpret_cast<IntroScreen*>(s); }

// The views, two frames on screen, no pad in focus.
void InitHeldScreen(uxscreen* screen) {
  LoadScreenViews(screen);
  AsIntro(screen)->delay = 2;
  gPadMgr.FocusPad(-1);
}

// The decrement comes first: a delay of 2 stays for one call and moves on at the second, and a
// delay of 0 moves on at the first.
UxNodeID CountDown(uxscreen* screen) {
  return --AsIntro(screen)->delay > 0 ? cNodeIsProcessing : cNodeGoForward;
}

// The loading screens leave without sliding their views out.
int16_t LeaveAtOnce(uxscreen* screen) {
  if (screen->state == cScreenExitState) return 1;
  return StdTransitionScreen(screen);
}

}  // namespace

void IntroIntroInit(uxscreen* screen) { InitHeldScreen(screen); }

UxNodeID IntroIntroProcess(uxscreen* screen) {
  const UxNodeID r = CountDown(screen);
  if (r == cNodeGoForward) PlayIntroMovies();
  return r;
}

void IntroLoadingInit(uxscreen* screen) { InitHeldScreen(screen); }
UxNodeID IntroLoadingProcess(uxscreen* screen) { return CountDown(screen); }
int16_t IntroLoadingTransition(uxscreen* screen) { return LeaveAtOnce(screen); }

void LoadingFEInit(uxscreen* screen) {
  HyApp& a = *g_HyApp;
  // In demo mode there is nothing to show, so the screen has no views and passes on its first
  // Process call.
  if (!a.uxApp.demoMode) {
    LoadScreenViews(screen);
    AsIntro(screen)->delay = 2;
  } else {
    screen->views = nullptr;
    AsIntro(screen)->delay = 0;
  }
  a.sound->ExitGamePlay();
  gPadMgr.FocusPad(-1);
}

UxNodeID LoadingFEProcess(uxscreen* screen) { return CountDown(screen); }
int16_t LoadingFETransition(uxscreen* screen) { return LeaveAtOnce(screen); }

void LoadingGameInit(uxscreen* screen) { InitHeldScreen(screen); }
UxNodeID LoadingGameProcess(uxscreen* screen) { return CountDown(screen); }

void CreditsInit(uxscreen*) {}
UxNodeID CreditsProcess(uxscreen*) { return cNodeGoForward; }

void PlayIntroMovies() {
  HyApp& a = *g_HyApp;
  const Config& c = a.memStore.config;
  // The movies are skipped for a deterministic run, a fast load or with sound off; the front end
  // below is started either way.
  if (c.systemConfig.gameIsDeterministic < 1 && !c.appConfig.enableFastGameLoad && c.soundConfig.useSound) {
    // The player is set up again before each movie, and a failed setup skips only that movie.
    if (a.MoviePlayerInit()) gGameLinks.playMovie(cPublisherMoviePath, 90, 90);
    if (a.MoviePlayerInit()) gGameLinks.playMovie(cDeveloperMoviePath, 90, 30);
  }
  a.WarmBootZEngine();
  if (!a.FeInit(false, "intro movie")) PhaseFailed("the front end after the intro", true);
  a.Engine_Initialize();
  a.FeBackgroundLoad(nullptr);
  if (a.txManStatic && !a.fonts.LoadFrontEndFonts(&a.zfs, a.txManStatic, &a.memStore.gameHeapAllocator))
    PhaseFailed("the front end after the intro", true);
  CreateFrontEndTextureManager(6);
}
