// The name-entry screen (node 9): a new season's player types a name of up
// to seven characters on an on-screen keyboard of 4 rows by 13 columns over
// FeDB's key table (lower case, upper case while L1 or R1 is held), with a
// space bar and an end key. The end key starts the season's player data in
// memory under that name and goes on to the rider select (-3); Triangle goes
// back to the season menu (node 5).
//
// Callers: the front end's screen table. The keyboard runs in the draw
// procedure of view 5009 (gCurScreen is the screen), one step a frame. A
// name of nothing but spaces counts as empty: the end key refuses it.
// Nothing here fails; missing views are skipped.
#pragma once

#include <cstdint>

#include "common/fw/UxCardStates.h"
#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

constexpr int kKeyRows = 4;
constexpr int kKeyCols = 13;
constexpr int kKeySpace = 68;
constexpr int kKeyEnd = 69;
constexpr int kShiftOffset = 43;
constexpr int kMaxNameLength = 7;

// The key grid: key indexes into FeDB's key table, -1 no key.
extern const int8_t keymap[kKeyRows][kKeyCols];

struct NameEntryScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[6];  // name 5002, highlight 5003, 5010, 5011, lower grid 5004, upper grid 5012
  int32_t baseX, baseY;         // the grid's top-left cell
  int32_t width;                // cell size
  int32_t enableOverType;       // the next character replaces the name
  int32_t row, col;
  UxNodeID nextNodeID;
  MemCardCheckInfo _cardInfo[2];
  State state;  // cState_MemCardSlot1 while typing, cState_NULL once accepted
};

void NameEntryInit(uxscreen* screen);
UxNodeID NameEntryProcess(uxscreen* screen);
// The keyboard's step (the draw procedure of view 5009).
void NameEntry_DisplayStateMachine(uxview* view);

// The keys of the grid (lower or upper case, the space bar and the end key)
// drawn in their cells of `cell` pixels from (baseX, baseY), the top-left
// cell; also the new-record screen's keyboard. Draw pass only.
void NameEntry_DrawKeys(int baseX, int baseY, int cell, bool upper);
// The grid moves: the next cell up/down/left/right with wrapping, skipping
// empty cells (and, sideways, the other cells of a wide key).
void NameEntry_MoveUp(int* row, int col);
void NameEntry_MoveDown(int* row, int col);
void NameEntry_MoveLeft(int row, int* col);
void NameEntry_MoveRight(int row, int* col);
// True when the name has a character other than a space.
bool NameEntry_NameIsSet(const char* name);
