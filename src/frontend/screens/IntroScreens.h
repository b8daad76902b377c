// The screens of the graph that show no menu: the intro (the logo movies,
// then the front-end engine comes up), the intro's loading screen, the screen
// shown while the front end is loaded after a race, and the credits. Each
// holds its view definition on screen for two frames before it moves on, so
// its views are drawn at least once before a long, blocking load begins.
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

struct IntroScreen {
  uxscreen head;
  int32_t delay;  // frames left
};
using LoadingFEScreen = IntroScreen;
using LoadingGameScreen = IntroScreen;
using CreditsScreen = IntroScreen;

extern const char* const cPublisherMoviePath;  // "cdrom0:/RIPTYD/MOVIES/ORBN.PSS;1"
extern const char* const cDeveloperMoviePath;  // "cdrom0:/RIPTYD/MOVIES/UX.PSS;1"

void IntroIntroInit(uxscreen* screen);
UxNodeID IntroIntroProcess(uxscreen* screen);
void IntroLoadingInit(uxscreen* screen);
UxNodeID IntroLoadingProcess(uxscreen* screen);
int16_t IntroLoadingTransition(uxscreen* screen);
void LoadingFEInit(uxscreen* screen);
UxNodeID LoadingFEProcess(uxscreen* screen);
int16_t LoadingFETransition(uxscreen* screen);
// A loading screen of the same shape that no screen table lists.
void LoadingGameInit(uxscreen* screen);
UxNodeID LoadingGameProcess(uxscreen* screen);
void CreditsInit(uxscreen* screen);
UxNodeID CreditsProcess(uxscreen* screen);

// The publisher and developer logo movies (when the configuration plays
// movies), then the front-end engine, background and fonts.
void PlayIntroMovies();

// Loads the screen's view definition (the definition with the screen's id in
// the current table) and makes its views in the screen's pool; a missing
// definition leaves the screen without views (diagnosed). The same as the
// screen conventions' Screen_LoadViews.
void LoadScreenViews(uxscreen* screen);
