// The option screens of the pause menu: the in-game sound options (node 32:
// song, preset, five volumes with their level meters, output mode) and the
// in-game controller options (node 33: vibration of player 1 and player 2).
// Both go back to the pause menu with Triangle.
//
// Callers: the in-game screen table. They change the in-game slot (index 1)
// of the front-end database's sound settings and the vibration switches;
// the game audio applies them at once (Sound::SetIGOptions and, on leaving,
// Sound::SetIGVolumes).
//
// What they own: their screen records; nothing else.
//
// How they fail: a song number outside 1-12 (the database starts without
// one) shows the first name and steps into 1-12; missing views are skipped.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct InGameOptionMenuScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[8];  // views 5001-5008
  uxview* meterV[5];            // views 5010-5014
  uxview* songTextV;            // 5015
  uxview* presetTextV;          // 5016
  uxview* modeTextV;            // 5017
};

struct InGameCtrlMenuScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[2];  // views 5046 and 5047
  uint8_t itemOn[2];            // the items' on/off states
};

void InGameOptionMenuInit(uxscreen* screen);
UxNodeID InGameOptionMenuProcess(uxscreen* screen);
void InGameCtrlMenuInit(uxscreen* screen);
UxNodeID InGameCtrlMenuProcess(uxscreen* screen);
uint16_t InGameCtrlMenuHook(uxviewmenu* menu, uint16_t candidate, int16_t dx, int16_t dy);
// A meter's width for a volume of 0-100.
int SoundMeterWidth(int volume);
