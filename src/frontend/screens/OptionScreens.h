// The option menu (node 14) and the three option screens it leads to: sound
// (15), game (16) and controller options (17). The option screens edit the
// front-end database's settings in place, show each change at once (the
// sound options apply it to the running sound through Sound::SetFEOptions),
// keep the values found on entry and put them back on Triangle; Cross keeps
// the new values. All three return to the option menu.
//
// Callers: the front end's screen table. Every view is found by id and may
// be missing (skipped). Fades are clamped to 0..253, so a quad found at any
// alpha still ends its fade. Nothing here allocates or fails.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"
#include "frontend/screens/ScreenConventions.h"

struct uxview;

struct OptionMenuScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[8];  // 0-5 the items, 6 the fade quad, 7 the title
  ScreenMenuFlags flags;
  int32_t option;  // OptionID of the chosen item
};

struct SoundOptScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[7];
  uxview* meterV[5];
  uxview* presetTextV;
  uxview* modeTextV;
  uxview* fadeQuadV;
  uxview* kmiV;  // the panel
  int32_t backups[7];  // preset, music, voices, announcer, sfx, engines, mode
  int32_t fadeOutFlag;
};

struct GameOptScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[5];  // 0-2 the items, 3 the fade quad, 4 the panel
  uxview* valueV[3];            // the values of the three items
  int32_t backups[3];           // units, widescreen, splitScreenType
  int32_t fadeOutFlag;
  int32_t disableInput;
};

struct ControllerOptScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[4];  // 0 vibration, 1 layout, 2 the fade quad, 3 the panel
  uxview* valueV[2];            // vibration and layout values
  uxview* buttonV[2];           // the two button functions of the layout
  int32_t pad;                  // 0 or 4: whose settings
  int32_t backups[2];           // vibration, layout
  int32_t fadeOutFlag;
  int32_t disableInput;
};

// Sound presets (soundPreset) and output modes (soundMode) are the audio's
// SndPresetID and SndModeID (game/audio/Audio.h).

void OptionMenuInit(uxscreen* screen);
UxNodeID OptionMenuProcess(uxscreen* screen);
// -2 while the quad darkens; then the chosen option's node (Cross), the
// caller's node or, without a caller, -2 with the menu fading back in
// (Triangle), -3 for any other button.
UxNodeID OptionMenu_FadeOut(OptionMenuScreen* s, int32_t button, int32_t option);

void SoundOptInit(uxscreen* screen);
UxNodeID SoundOptProcess(uxscreen* screen);
// Meter widths: 2 x volume + 20 pixels (row 0 all five, rows 1-5 their own).
void InitSoundMeters(SoundOptScreen* s);
void SyncSoundMeters(SoundOptScreen* s, int row);
void SetCustomPreset(SoundOptScreen* s);
void SyncPresetName(SoundOptScreen* s);
void SyncModeName(SoundOptScreen* s);

void GameOptInit(uxscreen* screen);
UxNodeID GameOptProcess(uxscreen* screen);
uint16_t GameOptHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t v);

void ControllerOptInit(uxscreen* screen);
UxNodeID ControllerOptProcess(uxscreen* screen);
uint16_t ControllerOptHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t v);
