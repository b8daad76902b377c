// The track select (node 12), the last choice before a race: three rows,
// the track (1 to 8), the difficulty and the event, over a panel with the
// track's preview picture. Up and down move between the rows, left and
// right change the row's value (wrapping); Cross on an available track
// leads to the loading screen, on a locked one it plays the error sound and
// stays; Triangle goes back to the craft select; Select opens the option
// menu. In season mode the track and difficulty come from the temporary
// player file: a season under way changes nothing here, a new one may pick
// its difficulty up to the highest it has earned, and Cross starts it (the
// choices are copied into the player file and it is marked under way).
//
// The rescue select (node 13, after the craft select in rescue mode) picks the rescue
// world (Jungle, Arctic, Canyon) and a difficulty: left and right change
// the current row's value (wrapping), up and down move between the two
// rows; Cross leads to the loading screen, Triangle back to the craft
// select, Select to the option menu. Its preview is the world's track
// picture.
//
// Callers: the front end's screen table. The rows' values are kept in step
// with the front-end database (SetTrack with the track row's entry + 1,
// SetDifficulty, SetEvent); the preview follows GetTrack. Missing views are
// skipped; fades stay within 0..253. Nothing here fails.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct TrackSelectScreen {
  uxscreen head;
  uxviewmenu menu;              // the track and difficulty rows; input is not passed to it
  uxviewmenuitem menuItems[6];  // 0 track, 1 difficulty, 2 event (views 5015-5017), 3 the title 5018,
                                // 4 the fade quad 5050, 5 the panel 5009
  int32_t fadeOutFlag;
  int32_t buttonPressed;         // ScreenButton
  int32_t unlockedTrackArray[8];  // tracks 1 to 8: nonzero when available
  int32_t disableInput;
  int32_t row;  // the row up and down move over: 0 track, 1 difficulty, 2 event
};

// Preview pictures: asset 3625 + track.
constexpr int32_t kTrackPreviewAssetBase = 3625;

void TrackSelectInit(uxscreen* screen);
UxNodeID TrackSelectProcess(uxscreen* screen);
// One frame of the fade-out: -2 while the quad darkens, then the node of
// the button: option menu 14, Triangle -4 (craft select), Cross 25
// (loading), any other -3.
UxNodeID TrackSelect_FadeOut(TrackSelectScreen* screen, int32_t button);
// The preview view's draw procedure: picture 3625 + GetTrack().
void TrackTexture_DrawProc(uxview* view);

struct RescueSelectScreen {
  uxscreen head;
  uxviewmenu menu;              // the world and difficulty rows, hook RescueSelectHook
  uxviewmenuitem menuItems[6];  // 0 world (5015), 1 difficulty (5016), 3 the world's line 5018,
                                // 4 the fade quad 5050, 5 the panel 5009
  int32_t fadeOutFlag;
  int32_t buttonPressed;
};

// Rescue worlds' previews: asset 3634 + world, each the world's own plan
// (the pictures 3630 - world are the tracks' previews).
constexpr int32_t kRescuePreviewAssetBase = 3634;
// The preview of rescue world w (Jungle 3634, Arctic 3635, Canyon 3636;
// the Jungle's for a world out of range).
int32_t RescuePreviewAsset(int rescue);

void RescueSelectInit(uxscreen* screen);
UxNodeID RescueSelectProcess(uxscreen* screen);
uint16_t RescueSelectHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t v);
// As the track select's, Cross leading to the loading screen (-3).
UxNodeID RescueSelect_FadeOut(RescueSelectScreen* screen, int32_t button);
void RescueTexture_DrawProc(uxview* view);
