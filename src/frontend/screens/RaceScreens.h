// The in-game screens around a race that play over the live course: before
// the start the fly-through (node 26), the riders' start-line taunts (27),
// the race information panel (28) and the count-down (29); after the finish
// the riders' win or lose taunts (30).
//
// Callers: the in-game screen table (the pre-game state enters node 26, or
// 28 on a restart; the post-game state enters node 30). Every frame the
// scenes keep the world running and, during the shots, the listener follows
// the presentation camera.
//
// What they own: their screen records (from the screen pool) and the
// file-level taunt state (which presentation riders taunt, whose turn it
// is). The world is the running game's, else the application's.
//
// How they fail: without a world, a valid shot or presentation riders the
// presentation is switched off and the scenes pass at once; a rider whose
// clip never completes is left with Cross, which skips every scene.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;


struct PreRaceFlyThruScreen {
  uxscreen head;
  int32_t delay;  // extra world steps still to run
};

struct PreRaceTauntsScreen {
  uxscreen head;
  int32_t delay;
  int32_t player1StartTauntDone, player2StartTauntDone;
};

struct PostRaceTauntsScreen {
  uxscreen head;
  int32_t delay;
  int32_t player1FinishTauntDone, player2FinishTauntDone;  // the player's shot was cut to
};

constexpr int cPreRaceInfoItems = 20;
struct PreRaceInfoScreen {
  uxscreen head;
  uxviewmenuitem menuItems[cPreRaceInfoItems];  // 0-17: views 5004-5021
};

struct PreRaceStartScreen {
  uxscreen head;
  uxview* countDownV;  // view 5000
};

// Which presentation riders taunt (player 1's, player 2's) and whose turn it
// is (0 the first, 1 the second, 2 done): shared by the taunt screens.
struct TauntState {
  int32_t riders[2];
  int32_t focusState;
  int32_t numPresRiders;
  int32_t finishState[2];  // the win or lose state each rider was given
};
extern TauntState gTaunts;

void PreRaceFlyThruInit(uxscreen* screen);
UxNodeID PreRaceFlyThruProcess(uxscreen* screen);
void PreRaceTauntsInit(uxscreen* screen);
UxNodeID PreRaceTauntsProcess(uxscreen* screen);
void PreRaceInfoInit(uxscreen* screen);
UxNodeID PreRaceInfoProcess(uxscreen* screen);
void Info_DrawProc(uxview* view);
void PreRaceStartInit(uxscreen* screen);
UxNodeID PreRaceStartProcess(uxscreen* screen);
void PostRaceTauntsInit(uxscreen* screen);
UxNodeID PostRaceTauntsProcess(uxscreen* screen);

// The two lines the information panel writes under the racers, by race type,
// mode, players and the season points still missing (out: 2 x 64 bytes).
void PreRaceInfoLines(char line1[64], char line2[64]);

// The eight tracks' display names for the results and records screens
// (track 1-8; "" otherwise).
const char* TrackDisplayName(int track);
