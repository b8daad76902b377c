/*
 * Runs the menus around a race: the pause menu, the results, a pre-race information screen and the
 * abort screen. The first three keep their views in the menuItems array of a PauseMenuScreen, so
 * an entry's meaning depends on the screen that filled it. The pause menu does its work in
 * Process, where one item index serves both the main list and the quit confirmation. The results
 * do theirs in Init: the racers are ordered into FeDB's players array, the tables filled from it
 * and the player's rank stored in FeDB. Their Process then waits for Cross and picks the next
 * node.
 */
#include "frontend/screens/PauseMenu.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "game/race/HyBaseGame.h"
#include "game/audio/Audio.h"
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
#include "frontend/screens/IntroScreens.h"
#include "game/race/RaceGameplay.h"
#include "game/world/World.h"

namespace {

// Pause menu: items 0-6 are views 5002-5008.
constexpr int cPauseItems = 7;
constexpr uint16_t cPauseFirstItemID = 5002;
// The numbers matter: 0-4 are the main list and 5-6 the confirmation, and both the showing of
// items and the wrapping of Up and Down rely on the two groups being unbroken.
constexpr int cItemResume = 0, cItemRestart = 1, cItemOptions = 2, cItemController = 3, cItemQuit = 4, cItemNo = 5,
              cItemYes = 6;
constexpr uint16_t cQuitQuestionID = 5009;
constexpr uint16_t cPanelShownID = 5049, cPanelHiddenID = 5050;

// Text colour ids of the colour table.
constexpr int32_t cColorHighlight = 7;
constexpr int32_t cColorNormal = 10;

// Results: view ids.
constexpr uint16_t cTitleID = 5001;
// In these pairs the first id belongs to the first table and the second to the second, so table t
// uses index t throughout.
constexpr uint16_t cHeaderGroupID[2] = {5002, 5033};
constexpr uint16_t cValueHeaderID[2] = {5006, 5037};
constexpr uint16_t cPointsHeaderID[2] = {5007, 5038};
constexpr uint16_t cPlaceLabelID[2] = {5008, 5039};
constexpr uint16_t cFirstCellID[2] = {5013, 5044};
constexpr uint16_t cComboTitleID = 5101, cTrickTitleID = 5102, cTimeTitleID = 5103;
constexpr int cRows = 5;
// Four columns of five rows. Entry 0 is the title, so a cell is entry 1 + 20 * t + column + row:
// the value of the third row in the second table is 1 + 20 + 10 + 2 = 33.
constexpr int cCellsPerTable = 20;
// Cache entries of a table's cells: name, rider, time or score, points.
constexpr int cNameColumn = 0, cRiderColumn = 5, cValueColumn = 10, cPointsColumn = 15;
// Where the time or score column stands when no points are shown.
constexpr int16_t cPointsColumnX = 490;
// The second table's header group in a trick race moves up to the first's.
constexpr int16_t cSecondTableOffsetY = 180;

// Texts for display, by row; no score is added up from them here.
const char* const kPlacePoints[cRows] = {"20", "17", "15", "13", "11"};
const char* const kCourseNames[8] = {"MIRROR LAKE", "BAYOU RUN",   "RED ROCK CANYON", "JUNGLE FALLS",
                                     "ICE FLOES",   "BIG SURF",    "SUNKEN CITY",     "HARBOUR LIGHTS"};

// The pre-race information screen: cached views 5004-5022; the marker's y
// by rider.
constexpr uint16_t cPreGameFirstID = 5004;
// The title-like first two entries are followed by a pair for each of the eight riders, entries 2
// to 17, and then the marker at 18.
constexpr int cPreGameViews = 19;
constexpr int cPreGameMarker = 18;
const int16_t kRiderMarkerY[FeDB::cNumRiders] = {150, 275, 200, 225, 250, 175, 300, 325};

PauseMenuScreen* AsMenu(uxscreen* s) { return reinterpret_cast<PauseMenuScreen*>(s); }

uxview* Find(uxscreen* s, uint16_t id) { return UxScreenMgr_FindView(s, id); }

// Views may be missing, so a null one is skipped; the overloads below rely on that.
void Show(uxview* v, bool show) {
  if (v) UxView_Attr(v)->visible = show ? 1 : 0;
}
void Show(uxscreen* s, uint16_t id, bool show) { Show(Find(s, id), show); }
void ShowRange(uxscreen* s, uint16_t first, uint16_t last, bool show) {
  // Both ends are included. A last id below the first shows nothing, which the results use for a
  // table without rows. The counter is wider than an id, so it cannot wrap round at the top of the
  // range.
  for (uint32_t id = first; id <= last; ++id) Show(s, static_cast<uint16_t>(id), show);
}

void SetTargetX(uxview* v, int16_t x) {
  if (v) UxView_Attr(v)->targetX = x;
}

// ---- Pause menu ----

// The current item is selected and highlighted, the others not.
void MarkItems(PauseMenuScreen* m) {
  for (int i = 0; i < cPauseItems; ++i) {
    uxview* v = m->menuItems[i].view;
    if (!v) continue;
    const bool current = i == m->menu.curItem;
    UxView_Attr(v)->selected = current ? 1 : 0;
    // The colour is set apart from `selected`, so both have to be changed together.
    Screen_SetTextColor(v, current ? cColorHighlight : cColorNormal);
  }
}

// Switches between the main list and the quit confirmation.
void ShowConfirmation(PauseMenuScreen* m, bool confirm) {
  for (int i = cItemResume; i <= cItemQuit; ++i) Show(m->menuItems[i].view, !confirm);
  Show(m->menuItems[cItemNo].view, confirm);
  Show(m->menuItems[cItemYes].view, confirm);
  Show(&m->head, cQuitQuestionID, confirm);
  Show(&m->head, cPanelShownID, true);
  Show(&m->head, cPanelHiddenID, false);
  // The selection must land in the group now visible. The question opens on No, so a second press
  // of Cross leads back to the list and does not quit the race.
  m->menu.curItem = static_cast<uint16_t>(confirm ? cItemNo : cItemResume);
}

HyWorld* CurrentWorld() {
  if (!g_HyApp) return nullptr;
  // A running game's own world goes before the app's.
  return g_HyApp->game ? g_HyApp->game->world : g_HyApp->world;
}

// ---- Results ----

const char* CourseName() {
  // Tracks count from 1 and the names from 0: track 1 is entry 0. A track outside 1-8 gives an
  // empty title.
  const int t = static_cast<int>(g_HyAppFeDB.GetTrack()) - 1;
  return t >= 0 && t < 8 ? kCourseNames[t] : "";
}

// Picks both the order asked of the placement and the way a value is written, so a table cannot be
// sorted by one and show the other.
enum class Column { Time, Score };

// Fills rows 0..rows-1 of table t (0 or 1) from the ordered racers.
void FillTable(PauseMenuScreen* m, int t, BasePlayer* const* racers, int rows, Column column, int32_t* rank) {
  // `rows` may be at most 5, the length of kPlacePoints and of a column. `rank` is written only
  // when a human player is among the rows; otherwise it keeps the caller's value.
  FeDB& fe = g_HyAppFeDB;
  const bool season = fe.mode == cModeSeason;
  const int base = 1 + t * cCellsPerTable;
  for (int r = 0; r < rows; ++r) {
    const BasePlayer* p = racers[r];
    if (!p) continue;
    uxview* name = m->menuItems[base + cNameColumn + r].view;
    uxview* rider = m->menuItems[base + cRiderColumn + r].view;
    uxview* value = m->menuItems[base + cValueColumn + r].view;
    uxview* points = m->menuItems[base + cPointsColumn + r].view;
    char text[cUxNumberBufferSize];
    // Every row shows its racer's rider under RIDER; under NAME a computer
    // racer goes by its rider's name and a human player by the player's name.
    const char* riderName = fe.ConvertCountryToName(p->playerInfo.name);
    Screen_SetText(name, riderName);
    Screen_SetText(rider, riderName);
    if (column == Column::Time) FormatTime(text, p->raceTime);
    else UxTextMgr_FormatNumber(text, p->trickScore);
    Screen_SetText(value, text);
    // Outside a season the points cells are left untouched, as their header is hidden there.
    if (season) Screen_SetText(points, kPlacePoints[r]);
    // From here on the row belongs to a human player: it sets the rank, gets the player's own name
    // over the rider's, and is highlighted with its place label.
    if (p->IsCpuPlayer()) continue;
    *rank = r + 1;
    Screen_SetText(name, p->playerInfo.id == 0 ? fe.playerName : fe.playerName2);
    for (uxview* v : {Find(&m->head, static_cast<uint16_t>(cPlaceLabelID[t] + r)), name, rider, value, points})
      Screen_SetTextColor(v, cColorHighlight);
  }
}

// The racers of the race in the order asked for; the rows that can be filled.
int Ordered(Column order, int rows) {
  // The list is FeDB's own and is cleared first, so entries the placement does not fill are null
  // and skipped by FillTable. A later call overwrites it, so a table has to be filled before the
  // next order is asked for.
  BasePlayer** list = g_HyAppFeDB.players;
  for (int i = 0; i < 8; ++i) list[i] = nullptr;
  if (!g_HyApp || !g_HyApp->game) return 0;
  const int n = gGameLinks.placement(g_HyApp->game, order == Column::Score, list);
  // Held between 0 and `rows`: 8 racers with 5 rows give 5, and a negative count gives 0.
  return n < rows ? (n < 0 ? 0 : n) : rows;
}

void ShowCells(PauseMenuScreen* m, int first, int last) {
  for (int i = first; i <= last; ++i) Show(m->menuItems[i].view, true);
}

// Time and score cells (and the header) of table t to the points column.
void MoveValueColumn(PauseMenuScreen* m, int t) {
  const int base = 1 + t * cCellsPerTable + cValueColumn;
  // All five cells move, filled or not, and the column's header goes with them to stay above it.
  for (int r = 0; r < cRows; ++r) SetTargetX(m->menuItems[base + r].view, cPointsColumnX);
  SetTargetX(Find(&m->head, cValueHeaderID[t]), cPointsColumnX);
}

void HideUnusedLabels(uxscreen* s, int rows) {
  // With 3 racers the labels of rows 4 and 5 (5011 and 5012) are hidden; with 5 the loop does
  // nothing.
  for (int r = rows; r < cRows; ++r) Show(s, static_cast<uint16_t>(cPlaceLabelID[0] + r), false);
}

}  // namespace

// ---------------------------------------------------------------------------

void FormatTime(char* out, float seconds) {
  // Times beyond the minutes that can be written (and infinite ones) are
  // held there; a negative time or one that is not a number counts as 0.
  constexpr float kMaxSeconds = 9999999.0f * 60.0f;
  float t = seconds;
  // Written as a negated test because a comparison with a value that is not a number is false; `t
  // < 0` would let it through.
  if (!(t >= 0.0f)) t = 0.0f;
  // Caps the minutes so that the conversion to an integer below stays in range, also for an
  // infinite time.
  if (t > kMaxSeconds) t = kMaxSeconds;
  const float minutes = std::floor(t / 60.0f);
  float s = t - 60.0f * minutes;
  // Rounding in the product can leave the remainder a trace below zero, which would put a minus
  // sign in the text.
  if (s < 0.0f) s = 0.0f;
  const int32_t m = static_cast<int32_t>(minutes);

  char mm[cUxNumberBufferSize + 1];
  char digits[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(digits, m);
  mm[0] = 0;
  // Gives the minutes two characters: 75.5 seconds are 1 minute, written 01, with 15.5 seconds
  // left.
  if (m < 10) std::strcat(mm, "0");
  std::strcat(mm, digits);

  // Hundredths, cut (not rounded); the leading zero is decided on them, so
  // a time a hair below 10 or 60 seconds still gives five characters.
  int32_t hundredths = static_cast<int32_t>(s * 100.0f);
  // Rounding may bring the seconds up to 60.00; the cap shows 59.99 instead, as the minutes are
  // already written.
  if (hundredths > 5999) hundredths = 5999;
  char ss[cUxNumberBufferSize + 1];
  UxTextMgr_FormatRatio(digits, hundredths, 100, 2);
  ss[0] = 0;
  // Below 1000 hundredths the seconds have one digit: 950 becomes 09.50, while 1550 is already
  // 15.50. The copy below counts on exactly five characters.
  if (hundredths < 1000) std::strcat(ss, "0");
  std::strcat(ss, digits);

  // A fixed layout, as in 01:15.50: eight characters and the closing zero, so `out` needs room for
  // nine.
  out[0] = mm[0];
  out[1] = mm[1];
  out[2] = ':';
  std::memcpy(out + 3, ss, 5);
  out[8] = 0;
}

void PauseGameMenuInit(uxscreen* screen) {
  PauseMenuScreen* m = AsMenu(screen);
  LoadScreenViews(screen);
  UxMenuMgr_InitViewMenu(&m->menu, m->menuItems, 0, 8, nullptr, nullptr);
  for (int i = 0; i < cPauseItems; ++i) {
    const uint16_t id = static_cast<uint16_t>(cPauseFirstItemID + i);
    m->menuItems[i].view = Find(screen, id);
    m->menuItems[i].id = id;
  }
  // Comes after the loop, since the items' views have to be in place by then.
  UxMenuMgr_InitViewMenuItems(&m->menu);
  m->focusPad = -1;
  gPadMgr.FocusPad(-1);
  if (HyWorld* w = CurrentWorld()) w->ResetFeedback();
  // Must be matched by ExitPauseMenu when play goes on. Start, Resume and Restart call it; the
  // option and controller screens and the quit leave without it.
  if (g_HyApp) g_HyApp->sound->EnterPauseMenu();
}

UxNodeID PauseGameMenuProcess(uxscreen* screen) {
  PauseMenuScreen* m = AsMenu(screen);
  HyApp& app = *g_HyApp;
  // Init does not mark the items, so this gives the first frame its highlight.
  MarkItems(m);
  const ButtonState taps = gPadMgr.GetFocusedPadTap();

  // Tested before Cross and without regard to the current item, so Start resumes the race from the
  // quit question too.
  if (taps & PAD_START) {
    app.sound->ExitPauseMenu();
    return cNodeExitFluff | cNodeGameID;
  }
  if (taps & PAD_CROSS) {
    FeSound::Play(cSndMenuWarp, 1.0f, 0.0f, 0.0f, 0.0f);
    switch (m->menu.curItem) {
      case cItemResume:
        app.sound->ExitPauseMenu();
        return cNodeExitFluff | cNodeGameID;
      case cItemRestart:
        // The race is reset while the sound is still in its pause state, which ends only
        // afterwards.
        app.ResetRace(HyGame::CraftController::cModePad);
        app.sound->ExitPauseMenu();
        return cNodePreRaceStartID;
      case cItemOptions: return cNodeInGameOptionMenuID;
      case cItemController: return cNodeInGameCtrlMenuID;
      case cItemQuit:
        // Quit leaves nothing yet: the confirmation takes the list's place in the same screen. The
        // items are marked again because curItem has changed since the top of the frame.
        ShowConfirmation(m, true);
        MarkItems(m);
        return cNodeIsProcessing;
      case cItemNo:
        ShowConfirmation(m, false);
        MarkItems(m);
        return cNodeIsProcessing;
      case cItemYes:
        // The flag is set before leaving, since the node returned is not particular to quitting.
        app.uxApp.aborted = 1;
        return cNodeExitFluff;
      default: return cNodeIsProcessing;
    }
  }
  uint16_t& cur = m->menu.curItem;
  if (taps & PAD_UP) {
    FeSound::Play(cSndMenuSwif, 1.0f, 0.0f, 0.0f, 0.0f);
    // Wraps within the visible group: up from Resume (0) goes to Quit (4), and up from No (5) to
    // Yes (6). A plain cur - 1 at No would land on the hidden Quit.
    cur = static_cast<uint16_t>(cur == cItemResume ? cItemQuit : cur == cItemNo ? cItemYes : cur - 1);
    MarkItems(m);
  } else if (taps & PAD_DOWN) {
    FeSound::Play(cSndMenuSwif, 1.0f, 0.0f, 0.0f, 0.0f);
    // The same in the other direction: Quit goes to Resume and Yes to No.
    cur = static_cast<uint16_t>(cur == cItemQuit ? cItemResume : cur == cItemYes ? cItemNo : cur + 1);
    MarkItems(m);
  }
  return cNodeIsProcessing;
}

void PostGameMenuInit(uxscreen* screen) {
  PauseMenuScreen* m = AsMenu(screen);
  FeDB& fe = g_HyAppFeDB;
  HyApp* app = g_HyApp;
  if (app) {
    app->sound->ExitPostRace();
    app->sound->EnterPostRaceMenu();
  }
  LoadScreenViews(screen);
  // The cache must be complete before the switch below, as the tables are written through
  // menuItems and not by id.
  m->menuItems[0] = {Find(screen, cTitleID), cTitleID};
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < cCellsPerTable; ++i) {
      const uint16_t id = static_cast<uint16_t>(cFirstCellID[t] + i);
      m->menuItems[1 + t * cCellsPerTable + i] = {Find(screen, id), id};
    }

  const HyWorld* world = app ? app->world : nullptr;
  const int32_t racers = world ? world->numberAllPlayers : 0;
  // The smaller of the racers and 5, and 0 without a world.
  const int rows = racers >= 6 ? cRows : racers < 0 ? 0 : racers;
  // One place behind the five rows shown, so 6 stands for a player not found in the table, or for
  // a ranking this race type does not have.
  fe.timeRank = 6;
  fe.scoreRank = 6;
  Screen_SetText(m->menuItems[0].view, CourseName());
  const bool season = fe.mode == cModeSeason;

  switch (fe.raceType) {
    case cRaceTypeCombo: {
      Show(screen, cComboTitleID, true);
      Show(screen, cHeaderGroupID[0], true);
      ShowRange(screen, cHeaderGroupID[1], cPlaceLabelID[1] + cRows - 1, true);
      // Without points to show, the value column takes the points column's place. The place labels
      // are hidden here and come back below for the rows really filled.
      if (!season) {
        for (int t = 0; t < 2; ++t) {
          Show(screen, cPointsHeaderID[t], false);
          ShowRange(screen, cPlaceLabelID[t], cPlaceLabelID[t] + cRows - 1, false);
          MoveValueColumn(m, t);
        }
      }
      Screen_SetText(Find(screen, cValueHeaderID[0]), "TIME");
      ShowCells(m, 1, 2 * cCellsPerTable);
      const Column orders[2] = {Column::Time, Column::Score};
      int32_t* ranks[2] = {&fe.timeRank, &fe.scoreRank};
      // Time first, then score. Ordering and filling stay in one pass because both orders use the
      // same players array.
      for (int t = 0; t < 2; ++t) {
        const int n = Ordered(orders[t], rows);
        FillTable(m, t, fe.players, n, orders[t], ranks[t]);
        // With n at 0 the last id is one below the first, so no label is shown.
        if (!season) ShowRange(screen, cPlaceLabelID[t], static_cast<uint16_t>(cPlaceLabelID[t] + n - 1), true);
      }
      break;
    }
    case cRaceTypeTrick: {
      Show(screen, cTrickTitleID, true);
      Screen_SetText(Find(screen, cValueHeaderID[0]), "SCORE");
      if (uxview* header = Find(screen, cHeaderGroupID[1])) {
        Show(header, true);
        // The start moves with the target, so the header slides over the same distance as before,
        // 180 higher.
        UxView_Attr(header)->startY = static_cast<int16_t>(UxView_Attr(header)->startY - cSecondTableOffsetY);
        UxView_Attr(header)->targetY = static_cast<int16_t>(UxView_Attr(header)->targetY - cSecondTableOffsetY);
      }
      MoveValueColumn(m, 0);
      HideUnusedLabels(screen, rows);
      if (!season) Show(screen, cPointsHeaderID[0], false);
      ShowCells(m, 1, cCellsPerTable);
      // fe.players is passed as a pointer and read inside FillTable, after Ordered has filled it,
      // so the order in which the arguments are worked out does not matter.
      FillTable(m, 0, fe.players, Ordered(Column::Score, rows), Column::Score, &fe.scoreRank);
      break;
    }
    case cRaceTypeTime: {
      Show(screen, cTimeTitleID, true);
      Screen_SetText(Find(screen, cValueHeaderID[0]), "TIME");
      Show(screen, cHeaderGroupID[0], true);
      MoveValueColumn(m, 0);
      HideUnusedLabels(screen, rows);
      if (!season) Show(screen, cPointsHeaderID[0], false);
      ShowCells(m, 1, cCellsPerTable);
      // A time race's place is a finishing place, which the season rules
      // read from timeRank.
      FillTable(m, 0, fe.players, Ordered(Column::Time, rows), Column::Time, &fe.timeRank);
      break;
    }
    default: break;
  }

  // Placed after the switch so that both ranks are final by then. A season skips it.
  if (fe.mode == cModeSingle) ProcessPostGameConditions();
  m->focusPad = -1;
  gPadMgr.FocusPad(-1);
}

UxNodeID PostGameMenuProcess(uxscreen*) {
  if (!(gPadMgr.GetFocusedPadTap() & PAD_CROSS)) return cNodeIsProcessing;
  FeSound::Play(cSndMenuWarp, 1.0f, 0.0f, 0.0f, 0.0f);
  FeDB& fe = g_HyAppFeDB;
  // A season leaves before the record flags are looked at, so it never reaches the new-record
  // screen from here.
  if (fe.mode == cModeSeason) return cNodeOverallInfoID;
  if (fe.newAbsTimeRecord_Player1 || fe.newAbsTimeRecord_Player2 || fe.newAbsScoreRecord_Player1 ||
      fe.newAbsScoreRecord_Player2 || fe.newRaceRecord_Player1 || fe.newRaceRecord_Player2 ||
      fe.newTrickRecord_Player1 || fe.newTrickRecord_Player2) {
    // Marks the new record as unsaved data before its screen is entered.
    fe.newDataNotSaved = 1;
    return cNodeNewRecordID;
  }
  return cNodePostRaceOptionsID;
}

// ---- Screens no table lists ----

void PreGameMenuInit(uxscreen* screen) {
  PauseMenuScreen* m = AsMenu(screen);
  FeDB& fe = g_HyAppFeDB;
  LoadScreenViews(screen);
  for (int i = 0; i < cPreGameViews; ++i) {
    const uint16_t id = static_cast<uint16_t>(cPreGameFirstID + i);
    m->menuItems[i] = {Find(screen, id), id};
  }
  // These two views draw their own text each time, so it follows the database and is not fixed at
  // Init.
  if (uxview* v = m->menuItems[0].view) v->drawProc = Track_DrawProc;
  if (uxview* v = m->menuItems[1].view) v->drawProc = Event_DrawProc;
  const int rider = fe.rider;
  // The rider indexes three things below: the views, the names and the marker heights. A rider out
  // of range leaves the screen without a highlight.
  if (rider >= 0 && rider < FeDB::cNumRiders) {
    // Rider 3 has entries 8 and 9, which are views 5012 and 5013.
    Screen_SetTextColor(m->menuItems[2 + 2 * rider].view, cColorHighlight);
    Screen_SetTextColor(m->menuItems[3 + 2 * rider].view, cColorHighlight);
    fe.playerRider = fe.characterNames[rider];
    // Only the height depends on the rider; the marker keeps its own x.
    if (uxview* marker = m->menuItems[cPreGameMarker].view) UxViewMgr_Locate(marker, marker->x, kRiderMarkerY[rider]);
  }
  m->focusPad = -1;
  gPadMgr.FocusPad(-1);
}

UxNodeID PreGameMenuProcess(uxscreen*) {
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  // Cross wins over Select when both are tapped in one frame.
  if (taps & PAD_CROSS) return cNodeGoForward;
  if (taps & PAD_SELECT) return cNodeExitFluff;
  return cNodeIsProcessing;
}

namespace {

void DrawInfoLine(int16_t y, const char* text) {
  // The text is drawn with the port's current settings, so they are set first. They are not put
  // back, and later drawing has to set its own.
  gPort->font = 12;
  gPort->textColor = cColorNormal;
  gPort->spaceAfter = 0;
  UxGraphicsMgr_MoveTo(500, y);
  UxTextMgr_DrawText(text, -1, 200, 0);
}

}  // namespace

void Track_DrawProc(uxview*) { DrawInfoLine(45, g_HyAppFeDB.GetTrackName()); }

// Any event other than the free ride is shown as a race.
void Event_DrawProc(uxview*) { DrawInfoLine(65, g_HyAppFeDB.event == cEventFreeRide ? "FREE RIDE" : "RACE"); }

void AbortInit(uxscreen* screen) {
  LoadScreenViews(screen);
  gPadMgr.FocusPad(-1);
}

UxNodeID AbortProcess(uxscreen*) {
  // Cross is the one way out, and it leads to the loading of the front end.
  if (gPadMgr.GetFocusedPadTap() & PAD_CROSS) return cNodeLoadingFrontEndID;
  return cNodeIsProcessing;
}
