// Stand-ins of the screens of the screen graph that are not built yet: the
// front end's menus (the title screen among them), its loading screen, the
// memory-card checks of the intro and the in-game screens around a race
// other than the pause menu and the results.
//
// Each shows its own view definition (the one with its screen id) when the
// state's database has one, else the database's shared stand-in definition
// (cStandinViewDefID) with the screen's name in view 5000. Behaviour by node:
//
//   title (0)                   the dock's master shot (0) held on its
//                               first frame; Start or Cross: a race with
//                               the current selections (node 25); Square:
//                               the option menu (14); Select: a new
//                               season's name entry (9)
//   option menu (14)            Cross: the memory-card options (18);
//                               Triangle: the title
//   loading (25)                two frames, then the game
//   fly-through (26)            the level's fly-through shot (10); passes
//                               after a few frames or on Cross and enters
//                               the pre-race phase
//   start taunts (27)           shot 11, the first presentation rider at
//                               the track's start place in its start-line
//                               state; passes after a few frames or on Cross
//   information (28)            passes after a few frames or on Cross and
//                               enters the starting line
//   start (29)                  the count-down of view 5000; the race starts
//                               when it has counted past its start number
//   finish taunts (30)          shot 13, the first presentation rider at the
//                               finish place winning (first place) or
//                               losing until its clip completes, or Cross
//   results chain (36-40)       pass on Cross to the post-race options (41)
//   post-race options (41)      Cross: back to the front end
//   quit confirm (43)           Cross: back to the front end; Triangle: back
//   other menus                 Cross: forward (or back when the node has no
//                               next node); Triangle: back
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

constexpr int32_t cStandinViewDefID = 99;
// Frames the passing stand-ins stay on screen.
constexpr int32_t cStandinPassFrames = 20;

struct StandinScreen {
  uxscreen head;
  int32_t frames;      // frames the screen has run
  uxview* countDownV;  // the count-down of the start screen
};
using MainMenuScreen = StandinScreen;

// The track of the race loaded (1-8; 0 none), for the taunts' places.
extern int gStandinScreensTrack;

void StandinScreenInit(uxscreen* screen);
UxNodeID StandinScreenProcess(uxscreen* screen);

// The title screen's own procedures (wrapped by the attract counter).
void MainMenuInit(uxscreen* screen);
UxNodeID MainMenuProcess(uxscreen* screen);
