/*
 * Lets the player type a name on a grid of keys. NameEntryInit places the grid and installs the
 * draw procedures: two views draw the keys, and a third runs NameEntry_DisplayStateMachine, which
 * reads the pad, moves the cursor and edits the name. SetName writes the name to the front-end
 * database and the temporary player file together. END on a name that is not blank calls Accept,
 * which prepares the player file and stops further input. NameEntryProcess just swaps the two
 * grids with the shift buttons and returns nextNodeID.
 */
#include "frontend/screens/NameEntry.h"

#include <cstring>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"

// A value of -1 is a gap, and SPACE and END fill three cells each. The two middle rows have no
// gaps, which guarantees that moving up or down ends in any column.
const int8_t keymap[kKeyRows][kKeyCols] = {
    {-1, -1, -1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
    {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38},
    {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
    {-1, -1, -1, -1, -1, kKeySpace, kKeySpace, kKeySpace, -1, -1, kKeyEnd, kKeyEnd, kKeyEnd},
};

namespace {

NameEntryScreen* AsEntry(uxscreen* s) { return reinterpret_cast<NameEntryScreen*>(s); }

constexpr uint16_t kViewIDs[6] = {5002, 5003, 5010, 5011, 5004, 5012};
constexpr int kItemName = 0, kItemHighlight = 1, kItemLower = 4, kItemUpper = 5;
constexpr uint16_t kMachineView = 5009;
constexpr int kGridFont = 15;
constexpr int kGridColor = 10;
constexpr int kGridTextDY = 22;

bool ShiftHeld(uint32_t held) { return (held & (PAD_L1 | PAD_R1)) != 0; }

// The second modulo handles negatives: for -1 and 4, -1 % 4 is -1, and adding 4 gives 3, the last
// row.
int Wrap(int v, int n) { return (v % n + n) % n; }

// Both copies of the name: FeDB's and the temporary player file's.
void SetName(NameEntryScreen* s, const char* name) {
  // Both buffers are cleared before the copy, so name must not point into either of them; callers
  // pass a local copy. The clearing also supplies the terminator that strncpy leaves out when a
  // name fills the limit.
  FeDB& db = g_HyAppFeDB;
  std::memset(db.playerName, 0, sizeof db.playerName);
  std::strncpy(db.playerName, name, kMaxNameLength);
  HyPlayerFile* f = TmpGetTempPlayerFile();
  std::memset(f->playerName, 0, sizeof f->playerName);
  std::strncpy(f->playerName, name, kMaxNameLength);
  if (uxview* v = s->menuItems[kItemName].view) {
    const uint16_t type = UxView_Attr(v)->type;
    if (type == cViewDynamicText || type == cViewText) UxDynamicTextView_SetText(v, db.playerName);
  }
}

void PlaceHighlight(NameEntryScreen* s, int key) {
  uxview* h = s->menuItems[kItemHighlight].view;
  if (!h) return;
  // Cells are square, so width also steps the rows. On a wide key the box starts at the key's
  // first column and spans three cells, whichever of the three the cursor is on.
  int x = s->baseX + s->col * s->width, w = s->width;
  if (key == kKeySpace) x = s->baseX + 5 * s->width, w = 3 * s->width;
  if (key == kKeyEnd) x = s->baseX + 10 * s->width, w = 3 * s->width;
  UxViewMgr_Locate(h, x, s->baseY + s->row * s->width);
  UxViewMgr_Resize(h, w, s->width);
}

void Accept(NameEntryScreen* s) {
  FeDB& db = g_HyAppFeDB;
  char name[8];
  // The name is saved first because the player data is reset below, and SetName puts it back
  // afterwards.
  std::memcpy(name, db.playerName, sizeof name);
  name[7] = 0;
  Screen_PlayAccept();
  s->state = cState_NULL;
  if (db.playerFileLoaded) {
    TmpResetPlayer1Data();
    TmpSyncPlayerFile();
    db.playerFileLoaded = 0;
  } else {
    TmpInitPlayer1Data();
    // The unlock comes after the fresh set-up, which would otherwise overwrite it, and before the
    // sync calls.
    if (TmpUnlockNameMatches(name)) UnlockAll();
    TmpSyncTempPlayerFile();
    TmpSyncBackupPlayerFile();
    TmpCopyFEDataFromPlayerFile(0);
  }
  SetName(s, name);
  s->nextNodeID = cNodeGoForward;
}

// The keys of a grid view (5004 lower case, 5012 upper case) in their cells.
void DrawKeyGrid(uxview* view) {
  NameEntryScreen* s = AsEntry(gCurScreen);
  if (!s) return;
  NameEntry_DrawKeys(s->baseX, s->baseY, s->width, UxView_Attr(view)->id == kViewIDs[kItemUpper]);
}

}  // namespace

void NameEntry_DrawKeys(int baseX, int baseY, int cell, bool upper) {
  const FeDB& db = g_HyAppFeDB;
  gPort->font = kGridFont;
  gPort->textColor = kGridColor;
  gPort->spaceAfter = 0;
  for (int row = 0; row < kKeyRows; ++row) {
    for (int col = 0; col < kKeyCols; ++col) {
      const int key = keymap[row][col];
      if (key < 0) continue;
      const bool wide = key == kKeySpace || key == kKeyEnd;
      // A wide key is drawn once, from its leftmost cell: SPACE at column 5, with 6 and 7 skipped.
      if (wide && col > 0 && keymap[row][col - 1] == key) continue;
      const int y = baseY + row * cell + kGridTextDY;
      UxGraphicsMgr_MoveTo(static_cast<int16_t>(baseX + col * cell), static_cast<int16_t>(y));
      if (wide) {
        UxTextMgr_DrawText(key == kKeySpace ? "SPACE" : "END", -1, 3 * cell, 2);
        continue;
      }
      // Shift applies to keys 26 to 51 alone; the others look the same in both grids.
      const int index = upper && key >= 26 && key <= 51 ? key + kShiftOffset : key;
      UxTextMgr_DrawText(db.keyTable[index] ? db.keyTable[index] : "", -1, cell, 2);
    }
  }
}

void NameEntry_MoveUp(int* row, int col) {
  // Gaps are stepped over: up from row 1, column 0 passes rows 0 and 3 and stops at row 2.
  do *row = Wrap(*row - 1, kKeyRows);
  while (keymap[*row][col] < 0);
}

void NameEntry_MoveDown(int* row, int col) {
  do *row = Wrap(*row + 1, kKeyRows);
  while (keymap[*row][col] < 0);
}

void NameEntry_MoveLeft(int row, int* col) {
  const int key = keymap[row][*col];
  // Skipping cells with the starting key makes a wide key a single stop: left from SPACE wraps
  // round to END at column 12. The loop ends because each row holds at least two different keys.
  do *col = Wrap(*col - 1, kKeyCols);
  while (keymap[row][*col] < 0 || keymap[row][*col] == key);
}

void NameEntry_MoveRight(int row, int* col) {
  const int key = keymap[row][*col];
  do *col = Wrap(*col + 1, kKeyCols);
  while (keymap[row][*col] < 0 || keymap[row][*col] == key);
}

bool NameEntry_NameIsSet(const char* name) {
  // A name of nothing but spaces counts as unset. The bound stops the scan in a buffer without a
  // terminator.
  for (int i = 0; i < kMaxNameLength + 1 && name[i]; ++i)
    if (name[i] != ' ') return true;
  return false;
}

void NameEntryInit(uxscreen* screen) {
  NameEntryScreen* s = AsEntry(screen);
  Screen_LoadViews(screen);
  UxMenuMgr_InitViewMenu(&s->menu, s->menuItems, 0, 6, nullptr, nullptr);
  for (int i = 0; i < 6; ++i) {
    s->menuItems[i].view = UxScreenMgr_FindView(screen, kViewIDs[i]);
    s->menuItems[i].id = kViewIDs[i];
  }
  if (uxview* v = UxScreenMgr_FindView(screen, kMachineView)) v->drawProc = NameEntry_DisplayStateMachine;
  for (int item : {kItemLower, kItemUpper})
    if (uxview* v = s->menuItems[item].view) v->drawProc = DrawKeyGrid;
  uxview* grid = s->menuItems[kItemLower].view;
  uxview* highlight = s->menuItems[kItemHighlight].view;
  s->baseX = grid ? grid->x : 0;
  s->baseY = grid ? grid->y + 25 : 25;
  // The cell size is read once, here, because PlaceHighlight later widens this view to three cells
  // on SPACE and END.
  s->width = highlight ? UxView_Attr(highlight)->width : 32;
  if (s->width <= 0) s->width = 32;
  g_HyAppFeDB.curKey = kKeyEnd;
  // Row 3, column 10 is END in keymap and must agree with curKey above, so a name already there
  // can be accepted at once.
  s->row = 3;
  s->col = 10;
  char name[8] = {};
  std::strncpy(name, TmpGetTempPlayerFile()->playerName, kMaxNameLength);
  SetName(s, name);
  s->enableOverType = 1;
  s->state = cState_MemCardSlot1;
  s->nextNodeID = cNodeIsProcessing;
  Screen_ChoosePad(-1);
  Screen_CutCamera(1);
}

void NameEntry_DisplayStateMachine(uxview*) {
  NameEntryScreen* s = AsEntry(gCurScreen);
  if (!s) return;
  FeDB& db = g_HyAppFeDB;
  // Reset on each draw, so NameEntryProcess has to collect an answer before the next draw pass.
  s->nextNodeID = cNodeIsProcessing;
  const uint32_t taps = Screen_ReadTaps();
  const uint32_t held = Screen_ReadHeld();
  const int key = keymap[s->row][s->col];
  db.curKey = key;
  PlaceHighlight(s, key);
  if (s->state != cState_MemCardSlot1) return;
  Screen_ShowID(&s->head, 5001, true);
  Screen_ShowID(&s->head, 5002, true);
  Screen_ShowID(&s->head, 5003, true);

  const size_t len = std::strlen(db.playerName);
  if ((taps & PAD_CROSS) && key == kKeyEnd) {
    if (NameEntry_NameIsSet(db.playerName)) Accept(s);
  } else if (taps & PAD_CROSS) {
    char name[8] = {};
    std::memcpy(name, db.playerName, sizeof name - 1);
    // The first key typed replaces the old name: with PLAYER1 shown, typing A leaves A. Square
    // turns this off as well, so the old name can be edited.
    if (s->enableOverType) {
      name[0] = 0;
      s->enableOverType = 0;
    }
    const size_t n = std::strlen(name);
    // Once the name is full, further keys change nothing.
    if (n < static_cast<size_t>(kMaxNameLength) && key >= 0) {
      const bool letter = key >= 26 && key <= 51;
      const int index = ShiftHeld(held) && letter ? key + kShiftOffset : key;
      name[n] = db.keyTable[index] ? db.keyTable[index][0] : ' ';
      name[n + 1] = 0;
    }
    SetName(s, name);
  } else if (taps & PAD_TRIANGLE) {
    Screen_PlayBack();
    s->nextNodeID = cNodeSeasonSelectID;
  } else if (taps & PAD_SQUARE) {
    s->enableOverType = 0;
    char name[8] = {};
    std::memcpy(name, db.playerName, sizeof name - 1);
    if (len >= 1 && len <= static_cast<size_t>(kMaxNameLength)) name[len - 1] = 0;
    SetName(s, name);
  } else if (taps & PAD_UP) {
    Screen_PlayMove();
    NameEntry_MoveUp(&s->row, s->col);
  } else if (taps & PAD_DOWN) {
    Screen_PlayMove();
    NameEntry_MoveDown(&s->row, s->col);
  } else if (taps & PAD_LEFT) {
    Screen_PlayMove();
    NameEntry_MoveLeft(s->row, &s->col);
  } else if (taps & PAD_RIGHT) {
    Screen_PlayMove();
    NameEntry_MoveRight(s->row, &s->col);
  }
}

UxNodeID NameEntryProcess(uxscreen* screen) {
  NameEntryScreen* s = AsEntry(screen);
  if (s->state == cState_MemCardSlot1) {
    // Shift is read as held, here and when a key is typed, so the grid on show matches the letters
    // entered.
    const bool shift = ShiftHeld(Screen_ReadHeld());
    Screen_Show(s->menuItems[kItemUpper].view, shift);
    Screen_Show(s->menuItems[kItemLower].view, !shift);
  }
  return s->nextNodeID;
}
