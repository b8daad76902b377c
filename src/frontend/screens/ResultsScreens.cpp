/*
 * Leads the player from the finished race to the options through up to three screens: the season
 * standings, the entry of names for new records and the list of unlocked items. The route depends
 * on flags and points in the shared FeDB: new records come first, then unlocks, then the craft
 * attributes if there are points to spend. Standings and names go through the temporary player and
 * records files. The unlock flags are cleared when their screen opens, so routing decisions based
 * on them have to be made before that.
 */
#include "frontend/screens/ResultsScreens.h"

#include <cstdio>
#include <cstring>

#include "app/core/HyApp.h"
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
#include "frontend/screens/NameEntry.h"
#include "frontend/screens/PauseMenu.h"
#include "frontend/screens/RaceScreens.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

namespace {

constexpr int32_t cColorHighlight = 7, cColorNormal = 10;

void PlayFe(int sound) { FeSound::Play(sound, 1.0f, 0.0f, 0.0f, 0.0f); }

bool Season() { return g_HyAppFeDB.mode == cModeSeason; }

// True until UnlockedInit clears the flags, so it must be asked before that screen is entered.
bool AnythingUnlocked() {
  const FeDB& fe = g_HyAppFeDB;
  return fe.unlockedRider || fe.unlockedWetsuit || fe.unlockedCraft || fe.unlockedDecal || fe.unlockedDifficulty ||
         fe.unlockedTrack || fe.unlockedMovie;
}

// The attributes screen has a purpose only with at least one point to spend; otherwise the player
// goes straight to the options.
UxNodeID AttributesOrOptions() {
  return g_HyAppFeDB.attributePoints < 1 ? UxNodeID{cNodePostRaceOptionsID} : UxNodeID{cNodeCraftAttributesID};
}

uxview* Find(uxscreen* s, int id) { return UxScreenMgr_FindView(s, static_cast<uint16_t>(id)); }

void DrawCentredLine(int16_t y, const char* text) {
  constexpr int kWidth = 600;
  UxGraphicsMgr_MoveTo(320 - kWidth / 2, y);
  UxTextMgr_DrawText(text, -1, kWidth, cTextCenter);
}

}  // namespace

// ---- Season standings (36) ----

void QualifyMessageLines(char line1[64], char line2[64]) {
  const FeDB& fe = g_HyAppFeDB;
  if (!fe.qualified) {
    std::snprintf(line1, 64, "%s", "Sorry");
    std::snprintf(line2, 64, "%s", "You failed to qualify.  Please try again.");
    return;
  }
  std::snprintf(line1, 64, "%s", "Congratulations!");
  const HyPlayerFile* f = TmpGetTempPlayerFile();
  const int track = static_cast<int>(fe.GetTrack());
  // A missing player file gives -1, which matches no season end, so the general message is used.
  const int diff = f ? f->worldTourDifficulty : -1;
  const char* done = "You have qualified for the next race.";
  // The seasons end at different tracks: amateur at 4, pro at 6, expert at 8. Winning through at
  // track 4 on pro is just another qualified race.
  if (track == 4 && diff == 0) done = "You have completed the amateur season.";
  else if (track == 6 && diff == 1) done = "You have completed the pro season.";
  else if (track == 8 && diff == 2) done = "You have completed the expert season.";
  std::snprintf(line2, 64, "%s", done);
}

void QualifyMessage_DrawProc(uxview*) {
  char line1[64], line2[64];
  QualifyMessageLines(line1, line2);
  gPort->font = 18;
  gPort->textColor = cColorNormal;
  gPort->spaceAfter = 0;
  DrawCentredLine(325, line1);
  DrawCentredLine(345, line2);
}

void OverallInfoInit(uxscreen* screen) {
  auto* s = reinterpret_cast<OverallInfoScreen*>(screen);
  FeDB& fe = g_HyAppFeDB;
  Screen_LoadViews(screen);
  s->menuItems[0] = {nullptr, 0};
  // Items 1 to 24 are three columns of eight: views 5015, 5023 and 5031 start them. Item 0 is left
  // without a view.
  for (int i = 0; i < 24; ++i) s->menuItems[1 + i] = {Find(screen, 5015 + i), 5015 + i};
  // Runs before the points are read for the rows, so any change it makes to them is already in
  // what is shown.
  ProcessPostGameConditions();
  HyPlayerFile* file = TmpGetTempPlayerFile();
  const HyWorld* w = g_HyApp ? g_HyApp->world : nullptr;
  const int racers = w ? (w->numberAllPlayers < 8 ? w->numberAllPlayers : 8) : 0;
  for (int i = 0; i < racers; ++i) {
    const BasePlayer* p = fe.players[i];
    if (!p) continue;
    // Row i gathers one view from each of four columns: for i = 2 these are 5009, 5017, 5025 and
    // 5033.
    uxview* row[4] = {Find(screen, 5007 + i), s->menuItems[1 + i].view, s->menuItems[9 + i].view,
                      s->menuItems[17 + i].view};
    for (uxview* v : row) Screen_Show(v, true);
    const char* riderName = fe.ConvertCountryToName(p->playerInfo.name);
    Screen_SetText(row[1], riderName);
    const int id = p->playerInfo.id;
    char points[cUxNumberBufferSize];
    // Points belong to the racer's id, not to the row, so the list's order does not matter. An id
    // outside 0 to 7, or a missing file, shows 0.
    UxTextMgr_FormatNumber(points, file && id >= 0 && id < 8 ? file->riderPoints[id] : 0);
    Screen_SetText(row[3], points);
    if (p->IsCpuPlayer()) continue;
    // A human's own name replaces the rider's name put in the first text column above, and the
    // rider's name moves to the second. CPU rows have left the loop by now.
    Screen_SetText(row[1], id == 1 ? fe.playerName2 : fe.playerName);
    Screen_SetText(row[2], riderName);
    for (uxview* v : row) Screen_SetTextColor(v, cColorHighlight);
  }
  if (uxview* v = Find(screen, 5039)) v->drawProc = QualifyMessage_DrawProc;
  if (Season()) {
    // A season that is no longer active has its points cleared here, after the rows were written
    // from them, so the screen still shows the final standing. Moving this above the loop would
    // show zeros.
    if (file && file->activeSeason == 0) {
      file->currentPointTotal = 0;
      for (int16_t& pts : file->riderPoints) pts = 0;
    }
  } else {
    Screen_ShowID(screen, 5039, false);
  }
  gPadMgr.FocusPad(-1);
}

UxNodeID OverallInfoProcess(uxscreen*) {
  if (!(gPadMgr.GetFocusedPadTap() & PAD_CROSS)) return cNodeIsProcessing;
  FeDB& fe = g_HyAppFeDB;
  PlayFe(cSndMenuWarp);
  UxNodeID next;
  // Names come before unlocks, because the record screen goes on to the unlocked items by itself
  // while the unlocked screen does not lead back. The flag set here marks results that still need
  // saving.
  if (fe.newAbsTimeRecord_Player1 || fe.newAbsTimeRecord_Player2 || fe.newAbsScoreRecord_Player1 ||
      fe.newAbsScoreRecord_Player2) {
    fe.newDataNotSaved = 1;
    next = cNodeNewRecordID;
  } else if (AnythingUnlocked()) {
    next = cNodeUnlockedID;
  } else {
    next = AttributesOrOptions();
  }
  HyPlayerFile* file = TmpGetTempPlayerFile();
  if (file && fe.GetTrack() == cTrackCity && file->worldTourDifficulty == 2) file->activeWorldTour = 0;
  // A player who failed to qualify gets the season points restored on leaving, after the standings
  // have shown this race's result.
  if (!fe.qualified) RestoreSeasonPoints();
  return next;
}

// ---- New records (37) ----

namespace {

int kbRow = 3, kbCol = 10;  // the key cursor: the end key

// Modes are 0 combo time, 1 combo score, 2 race time and 3 trick score. The masks keep both
// indices inside the table whatever is passed.
int8_t* RecordFlag(int mode, int player) {
  FeDB& fe = g_HyAppFeDB;
  int8_t* flags[4][2] = {{&fe.newAbsTimeRecord_Player1, &fe.newAbsTimeRecord_Player2},
                         {&fe.newAbsScoreRecord_Player1, &fe.newAbsScoreRecord_Player2},
                         {&fe.newRaceRecord_Player1, &fe.newRaceRecord_Player2},
                         {&fe.newTrickRecord_Player1, &fe.newTrickRecord_Player2}};
  return flags[mode & 3][player & 1];
}

// A flag holds the place reached, 1 to 5; other values read as 0, no record. Subtract 1 to get the
// row.
int Flag(int mode, int player) {
  const int v = *RecordFlag(mode, player);
  return v >= 1 && v <= 5 ? v : 0;
}

NewRecordScreen* AsRecord(uxscreen* s) { return reinterpret_cast<NewRecordScreen*>(s); }

char* ActiveName(NewRecordScreen* r) { return r->activePlayer == 0 ? r->name : r->name2; }

bool TimeMode(int mode) { return mode == 0 || mode == 2; }

// One row of the mode's table on the current track.
void RecordRow(int mode, int entry, char name[9], int* rider, char* value) {
  const HyRecordFile* f = TmpGetTempRecordFile();
  // The outputs are set to a blank row first: no name, rider -1, no value. A missing file or an
  // entry outside the table returns just that.
  std::memset(name, 0, 9);
  *rider = -1;
  value[0] = 0;
  if (!f || entry < 0 || entry >= kRecordEntries) return;
  switch (mode) {
    case 0:
      std::memcpy(name, f->recordLevelTimePlayers[entry], kSaveNameSize);
      *rider = f->recordLevelTimeRiders[entry];
      FormatTime(value, f->recordLevelTimes[entry]);
      break;
    case 1:
      std::memcpy(name, f->recordLevelScorePlayers[entry], kSaveNameSize);
      *rider = f->recordLevelScoreRiders[entry];
      UxTextMgr_FormatNumber(value, static_cast<int32_t>(f->recordLevelScores[entry]));
      break;
    case 2:
      std::memcpy(name, f->recordRacePlayers[entry], kSaveNameSize);
      *rider = f->recordRaceRiders[entry];
      FormatTime(value, f->recordRaceTimes[entry]);
      break;
    default:
      std::memcpy(name, f->recordTrickPlayers[entry], kSaveNameSize);
      *rider = f->recordTrickRiders[entry];
      UxTextMgr_FormatNumber(value, static_cast<int32_t>(f->recordTrickScores[entry]));
      break;
  }
  // Stored names need not be terminated, so the end is written after the copied bytes; the
  // caller's nine bytes must hold kSaveNameSize plus this one.
  name[kSaveNameSize] = 0;
}

void ShowTable(NewRecordScreen* r) {
  uxscreen* s = &r->head;
  const FeDB& fe = g_HyAppFeDB;
  static const char* const kTitles[4] = {"TOP 5 RECORD TIMES", "TOP 5 RECORD SCORES", "TOP 5 RACE TIMES",
                                         "TOP 5 TRICK SCORES"};
  Screen_SetText(Find(s, 5001), kTitles[r->mode & 3]);
  Screen_SetText(Find(s, 5005), TimeMode(r->mode) ? "TIME" : "SCORE");
  if (r->trackID < 0 || r->trackID > 7) return;
  // Player 2's place counts only in a two-player race, so a flag left set there cannot claim a
  // row.
  const int row1 = Flag(r->mode, 0), row2 = fe.numPlayers == 2 ? Flag(r->mode, 1) : 0;
  const int activeRow = Flag(r->mode, r->activePlayer);
  for (int i = 0; i < 5; ++i) {
    char name[9], value[cUxNumberBufferSize + 16];
    int rider;
    RecordRow(r->mode, r->trackID * 5 + i, name, &rider, value);
    const char* shown = name;
    // The rows the players earned show the names being typed instead of the stored ones, so
    // letters appear before anything is written to the file. A flag of 2 puts player 1's name in
    // the second row.
    if (row1 == i + 1) shown = r->name;
    if (row2 == i + 1) shown = r->name2;
    uxview* row[4] = {Find(s, 5006 + i), Find(s, 5011 + i), Find(s, 5016 + i), Find(s, 5021 + i)};
    Screen_SetText(row[1], shown);
    Screen_SetText(row[2], rider >= 0 && rider < FeDB::cNumRiders ? fe.characterNames[rider] : "");
    Screen_SetText(row[3], value);
    const int32_t colour = activeRow == i + 1 ? cColorHighlight : cColorNormal;
    for (uxview* v : row) Screen_SetTextColor(v, colour);
  }
}

void PlaceCursor(NewRecordScreen* r) {
  FeDB& fe = g_HyAppFeDB;
  const int key = keymap[kbRow][kbCol];
  // The current key is published even if the cursor view is missing, since the return below skips
  // only the placing.
  fe.curKey = key;
  uxview* cursor = r->menuItems[18].view;
  if (!cursor) return;
  int x = r->baseX + kbCol * r->width, w = r->width;
  // Space and end are three columns wide, starting at columns 5 and 10. With a width of 20 and
  // baseX 100, space runs from 200 to 260, and the cursor covers the whole key whichever of its
  // columns is selected.
  if (key == kKeySpace) {
    x = r->baseX + 5 * r->width;
    w = 3 * r->width;
  } else if (key == kKeyEnd) {
    x = r->baseX + 10 * r->width;
    w = 3 * r->width;
  }
  UxViewMgr_Locate(cursor, x, r->baseY + kbRow * r->width);
  UxViewMgr_Resize(cursor, w, r->width);
}

// The next name still to be typed after (mode, player): player 2 of the same
// kind, then in a combo race the score records. False when none is left.
bool NextEntry(NewRecordScreen* r) {
  const FeDB& fe = g_HyAppFeDB;
  if (r->activePlayer == 0 && fe.numPlayers == 2 && Flag(r->mode, 1)) {
    r->activePlayer = 1;
    return true;
  }
  // Once the combo times are finished, the score table starts with the first player who has a
  // place in it. Mode is then 1, so this step cannot repeat, and player 2's score is reached
  // through the test above.
  if (fe.raceType == cRaceTypeCombo && r->mode == 0) {
    for (int p = 0; p < 2; ++p)
      if (Flag(1, p) && (p == 0 || fe.numPlayers == 2)) {
        r->mode = 1;
        r->activePlayer = p;
        return true;
      }
  }
  return false;
}

}  // namespace

void NewRecord_DrawKeys(uxview* view) {
  // The draw procedure receives only the view, so it finds the grid's place in the current
  // screen's record. A width of 0 or less means there is no usable grid, and nothing is drawn.
  const NewRecordScreen* r = reinterpret_cast<const NewRecordScreen*>(gCurScreen);
  if (r == nullptr || r->width <= 0) return;
  NameEntry_DrawKeys(r->baseX, r->baseY, r->width, UxView_Attr(view)->id == 5030);
}

void NewRecordInit(uxscreen* screen) {
  NewRecordScreen* r = AsRecord(screen);
  FeDB& fe = g_HyAppFeDB;
  Screen_LoadViews(screen);
  // The order fixes the item numbers used elsewhere: 0 is the track name and 18 (view 5028) the
  // key cursor, whose width also sets the size of a key.
  static const int kIDs[19] = {5000, 5001, 5005, 5011, 5012, 5013, 5014, 5015, 5016, 5017,
                               5018, 5019, 5020, 5021, 5022, 5023, 5024, 5025, 5028};
  for (int i = 0; i < 19; ++i) r->menuItems[i] = {Find(screen, kIDs[i]), kIDs[i]};
  uxview* grid = Find(screen, 5029);
  // The grid's origin comes from view 5029, with the keys starting 25 below its top. Missing views
  // fall back to 0, 25 and a key size of 20.
  r->baseX = grid ? grid->x : 0;
  r->baseY = grid ? grid->y + 25 : 25;
  r->width = r->menuItems[18].view ? UxView_Attr(r->menuItems[18].view)->width : 20;
  // The key grids (5029 lower case, 5030 upper case) draw their keys.
  for (const int id : {5029, 5030})
    if (uxview* v = Find(screen, id)) v->drawProc = NewRecord_DrawKeys;
  r->trackID = static_cast<int>(fe.GetTrack()) - 1;
  // The cursor starts on the end key, so a name that is already filled in can be accepted with one
  // press of Cross.
  fe.curKey = kKeyEnd;
  kbRow = 3;
  kbCol = 10;
  r->activePlayer = 0;
  switch (fe.raceType) {
    case cRaceTypeTrick: r->mode = 3; break;
    case cRaceTypeTime: r->mode = 2; break;
    default:
      // In a combo race the times are entered first and the scores only if nobody has a time
      // record; otherwise NextEntry brings the scores up later.
      r->mode = Flag(0, 0) || Flag(0, 1) ? 0 : (Flag(1, 0) || Flag(1, 1)) ? 1 : 0;
      break;
  }
  // If only the second player has a place in this table, the entry starts with that player.
  if (!Flag(r->mode, 0) && Flag(r->mode, 1)) r->activePlayer = 1;
  std::memset(r->name, 0, sizeof r->name);
  std::memset(r->name2, 0, sizeof r->name2);
  if (!Season()) {
    std::snprintf(r->name, sizeof r->name, "%s", "PLAYER1");
    std::snprintf(r->name2, sizeof r->name2, "%s", "PLAYER2");
  } else {
    // A season record is offered under the player file's name, cut to seven characters. PLAYER1
    // stands in when no file is loaded or its name is empty.
    if (fe.playerFileLoaded)
      if (const HyPlayerFile* f = TmpGetTempPlayerFile()) std::snprintf(r->name, sizeof r->name, "%.7s", f->playerName);
    if (!r->name[0]) std::snprintf(r->name, sizeof r->name, "%s", "PLAYER1");
  }
  Screen_SetText(r->menuItems[0].view, TrackDisplayName(r->trackID + 1));
  gPadMgr.FocusPad(0);
}

UxNodeID NewRecordProcess(uxscreen* screen) {
  NewRecordScreen* r = AsRecord(screen);
  FeDB& fe = g_HyAppFeDB;
  const ButtonState held = gPadMgr.GetFocusedPadState();
  const bool shift = (held & (PAD_L1 | PAD_R1)) != 0;
  Screen_ShowID(screen, 5030, shift);
  Screen_ShowID(screen, 5029, !shift);
  ShowTable(r);
  // The focus follows the player who is typing, pad 0 or pad 4, and is set before the taps are
  // read so that the other player's buttons do not edit the name.
  gPadMgr.FocusPad(r->activePlayer == 0 ? 0 : 4);
  PlaceCursor(r);

  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  char* name = ActiveName(r);
  const int len = static_cast<int>(std::strlen(name));
  if (taps & PAD_SQUARE) {
    if (len > 0) name[len - 1] = 0;
  } else if (taps & PAD_UP) {
    PlayFe(cSndMenuSwif);
    NameEntry_MoveUp(&kbRow, kbCol);
  } else if (taps & PAD_DOWN) {
    PlayFe(cSndMenuSwif);
    NameEntry_MoveDown(&kbRow, kbCol);
  } else if (taps & PAD_LEFT) {
    PlayFe(cSndMenuSwif);
    NameEntry_MoveLeft(kbRow, &kbCol);
  } else if (taps & PAD_RIGHT) {
    PlayFe(cSndMenuSwif);
    NameEntry_MoveRight(kbRow, &kbCol);
  } else if (taps & PAD_CROSS) {
    const int key = keymap[kbRow][kbCol];
    // Negative keys fall through both branches, so pressing Cross on one does nothing.
    if (key != kKeyEnd && key >= 0) {
      if (len < kMaxNameLength) {
        // Holding shift moves the first 52 keys on by kShiftOffset to their other form; keys from
        // 52 up are the same in both grids.
        const int index = shift && key < 52 ? key + kShiftOffset : key;
        const char* text = index < FeDB::cNumKeys ? fe.keyTable[index] : nullptr;
        // A key's text may be longer than one character, so its whole length is checked before it
        // is appended; this keeps the name within kMaxNameLength and inside its buffer.
        if (text && len + static_cast<int>(std::strlen(text)) <= kMaxNameLength) std::strcat(name, text);
      }
    } else if (key == kKeyEnd && len > 0) {
      PlayFe(cSndMenuWarp);
      const int row = Flag(r->mode, r->activePlayer);
      // The name goes to the table's first entry for this track plus a row counted from 0: on the
      // third track with flag 3, base 10 and row 2. An empty name never gets here, because the end
      // key needs at least one character.
      if (row && r->trackID >= 0 && r->trackID <= 7) TmpSetRecordName(name, r->trackID * 5, row - 1, r->mode);
      name[0] = 0;
      // While another name is due, the table is redrawn for the new player or mode and the screen
      // stays.
      if (NextEntry(r)) {
        ShowTable(r);
        return cNodeIsProcessing;
      }
      if (Season() && AnythingUnlocked()) return cNodeUnlockedID;
      return AttributesOrOptions();
    }
  }
  PlaceCursor(r);
  return cNodeIsProcessing;
}

// ---- Unlocked items (38) ----

void UnlockedInit(uxscreen* screen) {
  auto* u = reinterpret_cast<UnlockedScreen*>(screen);
  FeDB& fe = g_HyAppFeDB;
  Screen_LoadViews(screen);
  static const int kIDs[8] = {5000, 5002, 5004, 5005, 5006, 5007, 5008, 5009};
  for (int i = 0; i < 8; ++i) u->menuItems[i] = {Find(screen, kIDs[i]), kIDs[i]};
  Screen_SetText(u->menuItems[0].view, TrackDisplayName(static_cast<int>(fe.GetTrack())));
  Screen_SetText(u->menuItems[1].view, fe.playerName);
  // The order here is the order on the screen. Pointers to the flags let one loop both read and
  // clear them.
  const struct {
    int8_t* flag;
    const char* text;
  } kItems[7] = {{&fe.unlockedRider, "1 New Rider"},          {&fe.unlockedCraft, "1 New Craft"},
                 {&fe.unlockedWetsuit, "1 New Wetsuit"},      {&fe.unlockedDecal, "1 New Craft Decal"},
                 {&fe.unlockedDifficulty, "1 New Difficulty Level"}, {&fe.unlockedTrack, "2 New Tracks"},
                 {&fe.unlockedMovie, "1 New Character Movie"}};
  int line = 0;
  for (const auto& item : kItems) {
    // The line number advances only for an item that is shown, so the list has no gaps. There are
    // six lines for seven kinds; a seventh would not be shown, but its flag is cleared like the
    // rest.
    if (*item.flag && line < 6) Screen_SetText(u->menuItems[2 + line++].view, item.text);
    *item.flag = 0;
  }
  gPadMgr.FocusPad(-1);
}

UxNodeID UnlockedProcess(uxscreen*) {
  if (!(gPadMgr.GetFocusedPadTap() & PAD_CROSS)) return cNodeIsProcessing;
  PlayFe(cSndMenuWarp);
  // Points to spend send the player on to the screen table's next node; with none the options come
  // at once.
  return g_HyAppFeDB.attributePoints < 1 ? UxNodeID{cNodePostRaceOptionsID} : UxNodeID{cNodeGoForward};
}
