/*
 * Shows the best-five tables of one course and lets the player page through courses and table
 * kinds. Init takes the temporary records file and starts at the first course with the combo
 * tables. Process then refills the texts from currLevel and mode on each frame, so a tap has only
 * to change those two numbers and the next frame shows it. Once Triangle sets fadeOutFlag, input
 * is ignored until the fade is over and the screen goes back. FormatTime turns seconds into the
 * text used for the times.
 */
#include "frontend/screens/RecordsScreen.h"

#include <cmath>
#include <cstdio>

#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"

namespace {

constexpr uint16_t kTrackNameID = 5000, kRecordsFadeID = 5100;
constexpr uint16_t kTimesTitleID = 5001, kScoresTitleID = 5026;
// First view of each column; the place 0 to 4 is added to it. Third place in the time table is
// 5013, 5018 and 5023.
constexpr uint16_t kTimeNameID = 5011, kTimeRiderID = 5016, kTimeValueID = 5021;
constexpr uint16_t kScoreNameID = 5036, kScoreRiderID = 5041, kScoreValueID = 5046;
constexpr int kPlaces = 5;
constexpr int kCourses = 8;

ViewRecordsScreen* AsRecords(uxscreen* s) { return reinterpret_cast<ViewRecordsScreen*>(s); }

void SetText(uxscreen* s, uint16_t id, const char* text) { Screen_SetText(UxScreenMgr_FindView(s, id), text); }

// Gives an empty string for a rider byte outside the table or a rider without a name, so the
// caller can set the text without testing it.
const char* RiderName(int8_t rider) {
  return rider >= 0 && rider < FeDB::cNumRiders && g_HyAppFeDB.characterNames[rider] ? g_HyAppFeDB.characterNames[rider]
                                                                                       : "";
}

// A stored name, cut at its terminator or at its size.
void CopyName(char* out, const char* name) {
  // Copies at most kSaveNameSize - 1 characters, which leaves room for the terminator in the
  // caller's kSaveNameSize buffer even if the stored field has none.
  int n = 0;
  for (; n < kSaveNameSize - 1 && name[n]; ++n) out[n] = name[n];
  out[n] = 0;
}

void FillTables(ViewRecordsScreen* r) {
  uxscreen* s = &r->head;
  const HyRecordFile* f = r->recordFile;
  const bool combo = r->mode == 0;
  SetText(s, kTrackNameID, g_HyAppFeDB.trackNames[r->currLevel + 1]);  // the front end's track names
  SetText(s, kTimesTitleID, combo ? "TOP 5 COMBO TIMES" : "TOP 5 RACE TIMES");
  SetText(s, kScoresTitleID, combo ? "TOP 5 COMBO SCORES" : "TOP 5 TRICK SCORES");
  // Without a records file the course name and titles are still set, and the table views keep the
  // text they had.
  if (!f) return;
  for (int i = 0; i < kPlaces; ++i) {
    // Courses follow one another with five places each: the third course (currLevel 2) uses
    // entries 10 to 14.
    const int e = r->currLevel * kPlaces + i;
    char text[cUxNumberBufferSize];
    char name[kSaveNameSize];
    const auto id = [i](uint16_t first) { return static_cast<uint16_t>(first + i); };
    CopyName(name, combo ? f->recordLevelTimePlayers[e] : f->recordRacePlayers[e]);
    SetText(s, id(kTimeNameID), name);
    SetText(s, id(kTimeRiderID), RiderName(combo ? f->recordLevelTimeRiders[e] : f->recordRaceRiders[e]));
    FrontEnd::FormatTime(text, combo ? f->recordLevelTimes[e] : f->recordRaceTimes[e]);
    SetText(s, id(kTimeValueID), text);
    CopyName(name, combo ? f->recordLevelScorePlayers[e] : f->recordTrickPlayers[e]);
    SetText(s, id(kScoreNameID), name);
    SetText(s, id(kScoreRiderID), RiderName(combo ? f->recordLevelScoreRiders[e] : f->recordTrickRiders[e]));
    const uint32_t score = combo ? f->recordLevelScores[e] : f->recordTrickScores[e];
    // Scores are unsigned, and one above the signed maximum is held there; cast directly it would
    // show as a negative number.
    UxTextMgr_FormatNumber(text, static_cast<int32_t>(score > 0x7fffffffu ? 0x7fffffffu : score));
    SetText(s, id(kScoreValueID), text);
  }
}

}  // namespace

void FrontEnd::FormatTime(char* text, float seconds) {
  constexpr float kMax = 99.0f * 60.0f + 59.99f;
  float t = seconds;
  // Written as a negated test so that not-a-number, which fails any comparison, becomes 0 along
  // with negative times.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > kMax) t = kMax;
  // In whole hundredths, cut.
  const int32_t hundredths = static_cast<int32_t>(std::floor(t * 100.0f + 1e-3f));
  // The 0.001 added above makes up for products that land just under a whole hundredth. For 83.45
  // seconds there are 8345 hundredths: 8345 / 6000 is 1 minute, 83 % 60 is 23 seconds, and 45
  // remain, giving "1:23.45".
  const int32_t minutes = hundredths / 6000;
  const int32_t secs = (hundredths / 100) % 60;
  std::snprintf(text, cUxNumberBufferSize, "%d:%02d.%02d", minutes, secs, hundredths % 100);
}

void ViewRecordsInit(uxscreen* screen) {
  ViewRecordsScreen* r = AsRecords(screen);
  Screen_LoadViews(screen);
  r->menuItems[0] = {UxScreenMgr_FindView(screen, kTrackNameID), kTrackNameID};
  r->menuItems[1] = {UxScreenMgr_FindView(screen, kRecordsFadeID), kRecordsFadeID};
  r->recordFile = TmpGetTempRecordFile();
  r->mode = r->currLevel = r->fadeOutFlag = 0;
  Screen_SelectByPreviousNode(nullptr, r->menuItems[1].view);
  Screen_ChoosePad(-1);
  Screen_CutCamera(1);
}

UxNodeID ViewRecordsProcess(uxscreen* screen) {
  ViewRecordsScreen* r = AsRecords(screen);
  const uint32_t taps = Screen_ReadTaps(r->fadeOutFlag != 0);
  // The tables are filled before the taps are handled, so a change of course or kind appears one
  // frame later.
  FillTables(r);
  if (!r->fadeOutFlag) {
    Screen_FadeIn(r->menuItems[1].view);
    if (taps & PAD_TRIANGLE) {
      Screen_PlayBack();
      r->fadeOutFlag = 1;
    } else if (taps & PAD_LEFT) {
      Screen_PlayMove();
      // Wraps at the ends: left from course 0 goes to 7, and right from 7 goes to 0. The else-if
      // chain takes one tap per frame, Triangle first.
      r->currLevel = r->currLevel == 0 ? kCourses - 1 : r->currLevel - 1;
    } else if (taps & PAD_RIGHT) {
      Screen_PlayMove();
      r->currLevel = r->currLevel == kCourses - 1 ? 0 : r->currLevel + 1;
    } else if (taps & kPadUpOrDown) {
      Screen_PlayMove();
      r->mode = r->mode ? 0 : 1;
    }
  }
  // The flag is tested again rather than joined to the block above, so the fade-out starts on the
  // same frame as the tap.
  if (!r->fadeOutFlag) return cNodeIsProcessing;
  return Screen_FadeOut(r->menuItems[1].view) ? cNodeGoBack : cNodeIsProcessing;
}
