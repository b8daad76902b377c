/*
 * Runs the option menu and its three settings screens, one step a frame: an Init procedure finds
 * the views and records the starting values, and a Process procedure returns cNodeIsProcessing
 * until its fade to black has ended. The settings screens share OptionScreenFrame, which turns
 * Cross, Triangle and other input into the callbacks a screen passes in. Edits go straight into
 * g_HyAppFeDB, so the backups taken in Init are what makes Triangle work, and they must be taken
 * before input is handled. After a change the Sync procedures copy the database values back into
 * the views.
 */
#include "frontend/screens/OptionScreens.h"

#include <cstddef>
#include <cstdlib>

#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"

namespace {

// Plain text (the colour of a menu item that is not the current one).
constexpr int32_t kColorNormal = kMenuColorOther;

// Narrator cues.
constexpr int kCueOptionMenu = 6;
// The option menu narrates from its Init as well; the game options start no cue.
constexpr int kCueSoundOptions = 11;
constexpr int kCueControllerOptions = 0;

uxview* Find(uxscreen* s, uint16_t id) { return UxScreenMgr_FindView(s, id); }

// Steps back from the menu to the screen that contains it, which is how a hook given only the menu
// reaches its screen. The pointer must be the `menu` member of a real Screen; a free-standing menu
// would give a wild address.
template <typename Screen>
Screen* FromMenu(uxviewmenu* menu) {
  return reinterpret_cast<Screen*>(reinterpret_cast<char*>(menu) - offsetof(Screen, menu));
}

// The database alone does not change what is heard, so this follows edits and restores alike.
// Without an app or a sound object it does nothing.
void ApplySound() {
  if (g_HyApp && g_HyApp->sound) g_HyApp->sound->SetFEOptions();
}

// Up and Down move through the menu (with the move sound); the menu's hook
// sees Left and Right.
void MoveInMenu(uxviewmenu* menu, uint32_t taps) {
  if (taps & kPadUpOrDown) Screen_PlayMove();
  // The menu gets the taps whole, Left and Right included, because the hooks that change values
  // are called from there.
  UxMenuMgr_ProcessViewMenu(menu, taps);
}

// The frame the sound, game and controller options share: the quad fades and
// the panel slides in; Cross keeps the edits (`keep`), Triangle puts back the
// values found on entry (`restore`), any other input goes to `other`; either
// choice stops input, slides the panel out and fades to black, then returns
// to the option menu. `disableInput` may be null (the screen has none).
template <typename Keep, typename Restore, typename Other>
UxNodeID OptionScreenFrame(uxviewmenu* menu, uxview* fade, uxview* panel, int32_t& fadeOutFlag,
                           int32_t* disableInput, Keep keep, Restore restore, Other other) {
  // The flag splits the screen's life in two: input is read only while it is 0, and once set this
  // block is skipped until Init clears it, so a choice cannot be made twice.
  if (!fadeOutFlag) {
    Screen_FadeIn(fade);
    Screen_SlideView(panel, true);
    const uint32_t taps = Screen_ReadTaps(disableInput && *disableInput != 0);
    // Cross is tested first, so with both buttons down in one frame the edits are kept and not
    // restored.
    if (taps & PAD_CROSS) {
      Screen_PlayAccept();
      keep();
    } else if (taps & PAD_TRIANGLE) {
      Screen_PlayBack();
      restore();
    } else {
      other(taps);
    }
    if (taps & (PAD_CROSS | PAD_TRIANGLE)) {
      fadeOutFlag = 1;
      // The hooks test this flag too and leave the values alone once it is set, so the kept or
      // restored settings stay as they are during the fade.
      if (disableInput) *disableInput = 1;
    }
    // Marked after the input, so the highlight follows a move in the same frame.
    Screen_MarkMenuItems(menu);
    // A frame with a choice falls through, and the panel starts to leave at once instead of one
    // frame later.
    if (!fadeOutFlag) return cNodeIsProcessing;
  }
  Screen_SlideView(panel, false);
  // The caller sees cNodeGoBack only when the fade reports its end; until then the screen has to
  // be called again each frame.
  return Screen_FadeOut(fade) ? cNodeGoBack : cNodeIsProcessing;
}

// Changes the width alone: the height is read back from the view's attributes and passed through.
// A missing meter is skipped.
void SetMeterWidth(uxview* meter, int value) {
  if (!meter) return;
  const UxViewAttr* a = UxView_Attr(meter);
  UxViewMgr_Resize(meter, value, a->height);
}

// ---- Option menu ----

constexpr int kOptionItems = 6;
// The order is shared with kOptionItemNodes: item i has its view here and its node there, so a new
// item goes into both at the same place.
constexpr uint16_t kOptionItemIDs[kOptionItems] = {5002, 5003, 5004, 5005, 5006, 5007};
// The node each item leads to (the movie item leaves the screen loop).
constexpr int32_t kOptionItemNodes[kOptionItems] = {cNodeSoundOptID,    cNodeGameOptID,     cNodeControllerOptID,
                                                    cNodeMemCardOptID,  cNodeViewRecordsID, cNodeExitFluff};
// These two slots lie after the six items given to Screen_InitMenu, so the fade quad and the title
// are cached beside the items without being counted as choices.
constexpr int kOptionFadeEntry = 6, kOptionTitleEntry = 7;
constexpr int32_t kMovieFlagMakingOf = 99;
// Camera frames that put the rider and craft selections back.
constexpr int kRiderSelFirstFrame = 70, kRiderSelFrameStep = 20, kCraftSelFrame = 240;

// The cast relies on `head` being the first member, so the screen and its uxscreen share one
// address. The casts for the other screens rest on the same layout.
OptionMenuScreen* AsOptionMenu(uxscreen* s) { return reinterpret_cast<OptionMenuScreen*>(s); }

}  // namespace

void OptionMenuInit(uxscreen* screen) {
  OptionMenuScreen* s = AsOptionMenu(screen);
  Screen_LoadViews(screen);
  // Fills entries 0-5; the fade quad and title are put in by hand below, and the fade entry must
  // be set before Screen_SelectByPreviousNode is given its view.
  Screen_InitMenu(screen, &s->menu, s->menuItems, kOptionItemIDs, kOptionItems, kOptionItemNodes);
  s->menuItems[kOptionFadeEntry] = {Find(screen, kFadeQuadID), kFadeQuadID};
  s->menuItems[kOptionTitleEntry] = {Find(screen, 5001), 5001};
  Screen_ClearFlags(&s->flags);
  s->option = 0;
  // The items slide by the screen's own procedures, not the framework's.
  for (int i = 0; i < kOptionItems; ++i) {
    if (uxview* v = s->menuItems[i].view) v->entryProc = v->exitProc = nullptr;
  }
  Screen_SelectByPreviousNode(&s->menu, s->menuItems[kOptionFadeEntry].view);
  Screen_CutCamera(1);
  Screen_ChoosePad(-1);
  Screen_Narrate(kCueOptionMenu);
}

// Runs in the same two phases as OptionScreenFrame, but with its own code, as the items leave one
// after another and the way out depends on the button. The button and the option are stored at the
// press, because they are needed many frames later when the fade ends.
UxNodeID OptionMenuProcess(uxscreen* screen) {
  OptionMenuScreen* s = AsOptionMenu(screen);
  ScreenMenuFlags& f = s->flags;
  uxview* fade = s->menuItems[kOptionFadeEntry].view;
  uxview* title = s->menuItems[kOptionTitleEntry].view;
  if (!f.fadeOutFlag) {
    Screen_FadeIn(fade);
    for (int i = 0; i < kOptionItems; ++i) Screen_SlideView(s->menuItems[i].view, true);
    Screen_SlideView(title, true);
    const uint32_t taps = Screen_ReadTaps();
    if (taps & PAD_CROSS) {
      Screen_PlaySound(cSndMenuChime);
      f.buttonPressed = cButtonCross;
      f.fadeOutFlag = 1;
      // Copied now so that the node is chosen from the item current at the press.
      s->option = s->menu.curItem;
    } else if (taps & PAD_TRIANGLE) {
      Screen_PlayBack();
      f.fadeOutFlag = 1;
      f.buttonPressed = cButtonTriangle;
      // Only a placeholder: OptionMenu_FadeOut does not read the option on Triangle.
      s->option = 0;
    } else {
      if (taps & kPadUpOrDown) Screen_PlayMove();
      UxMenuMgr_ProcessViewMenu(&s->menu, taps);
    }
    Screen_MarkMenuItems(&s->menu);
    if (!f.fadeOutFlag) return cNodeIsProcessing;
    // Reached once per choice, in the frame that sets the flag, so the staggered slide starts from
    // the first item and is not reset while it runs.
    f.slideIndex = 0;
  }
  const uxview* last = s->menuItems[kOptionItems - 1].view;
  // The distance handed to the stagger is the size of the last item's accelX, whatever its sign; a
  // missing last item gives 0.
  const int threshold = last ? std::abs(UxView_Attr(last)->accelX) : 0;
  Screen_StaggeredSlideOut(&s->menu, &f, threshold, kMenuRestX);
  Screen_SlideView(title, false);
  return OptionMenu_FadeOut(s, f.buttonPressed, s->option);
}

UxNodeID OptionMenu_FadeOut(OptionMenuScreen* s, int32_t button, int32_t option) {
  // Nothing below happens before the quad is dark, so the database changes and the camera cut stay
  // hidden behind it.
  if (!Screen_FadeOut(s->menuItems[kOptionFadeEntry].view)) return cNodeIsProcessing;
  FeDB& fe = g_HyAppFeDB;
  if (button == cButtonCross) {
    fe.option = static_cast<OptionID>(option);
    // The movie is handled before the table lookup because it also has to set feMovieFlag; the
    // node returned is the one its table entry holds.
    if (option == cOptPlayMovie) {
      if (g_HyApp) g_HyApp->feMovieFlag = kMovieFlagMakingOf;
      return cNodeExitFluff;
    }
    // The range test keeps a bad option from reading outside the six nodes.
    return option >= 0 && option < kOptionItems ? kOptionItemNodes[option] : cNodeIsProcessing;
  }
  if (button == cButtonTriangle) {
    const int32_t caller = fe.optionCaller;
    if (caller != -1) {
      // The caller is used up here. Left in place, it would send a later Triangle back to the same
      // screen even if the menu had been entered another way.
      fe.optionCaller = -1;
      Screen_CutCamera(0);
      int frame = 0;
      if (caller == cNodeRiderSelectID) {
        // The rider select's camera frame depends on whose turn it is: with currPlayer set it
        // follows rider2, else rider. Rider 3 gives 70 + 20 * 3 = 130. The craft select has one
        // fixed frame, and any other caller gets frame 0.
        const int rider = fe.currPlayer ? fe.rider2 : fe.rider;
        frame = kRiderSelFirstFrame + kRiderSelFrameStep * rider;
      } else if (caller == cNodeCraftSelectID) {
        frame = kCraftSelFrame;
      }
      CutToFrameAndPause(frame, true);
      return caller;
    }
    // No screen to go back to: rather than stay black, the menu comes back.
    s->flags.fadeOutFlag = 0;
    // With fadeOutFlag cleared, the next OptionMenuProcess call takes the input branch again,
    // which fades and slides the views back in.
    s->flags.buttonPressed = cButtonNone;
    s->flags.slideIndex = 0;
    return cNodeIsProcessing;
  }
  return cNodeGoForward;
}

// ---------------------------------------------------------------------------
// Sound options.

namespace {

constexpr int kSoundRows = 7;
// Row 0 is the preset, rows 1-5 the volumes and row 6 the mode. Volume(), the meters and the
// backups count by the same row numbers.
constexpr uint16_t kSoundItemIDs[kSoundRows] = {5002, 5003, 5004, 5005, 5006, 5007, 5008};
// The five meters have consecutive ids, 5009 to 5013, for rows 1 to 5.
constexpr uint16_t kSoundMeterFirstID = 5009;
constexpr uint16_t kPresetTextID = 5014, kModeTextID = 5015, kSoundFadeID = 5018, kSoundPanelID = 5001;
constexpr int kRowPreset = 0, kRowMode = 6;
constexpr int kVolumeStep = 5, kVolumeMax = 100;
constexpr int kRepeatDelay = 10, kRepeatRate = 2;

SoundOptScreen* AsSound(uxscreen* s) { return reinterpret_cast<SoundOptScreen*>(s); }

// The front end's volume of row 1-5.
int16_t& Volume(int row) {
  // Gives a reference into the database, so assigning to it is the edit itself. The row must be
  // 1-5: rows 0 and 6 are not volumes and would index outside the array.
  FeDB& fe = g_HyAppFeDB;
  int16_t* const vols[5] = {&fe.musicVol[0], &fe.voicesVol[0], &fe.announcerVol[0], &fe.soundfxVol[0],
                            &fe.enginesVol[0]};
  return *vols[row - 1];
}

// Slot numbers equal row numbers, so slot 0 is the preset, 1-5 the volumes and 6 the mode.
// RestoreSound must read the same layout.
void SaveSound(int32_t* b) {
  const FeDB& fe = g_HyAppFeDB;
  b[0] = fe.soundPreset[0];
  for (int r = 1; r <= 5; ++r) b[r] = Volume(r);
  b[6] = fe.soundMode[0];
}

// Writes the database only; the caller still has to call ApplySound and refresh the texts and
// meters.
void RestoreSound(const int32_t* b) {
  FeDB& fe = g_HyAppFeDB;
  fe.soundPreset[0] = static_cast<int8_t>(b[0]);
  for (int r = 1; r <= 5; ++r) Volume(r) = static_cast<int16_t>(b[r]);
  fe.soundMode[0] = static_cast<int8_t>(b[6]);
}

// One step left (h < 0) or right on the current row. The preset and the mode wrap round at their
// ends, while a volume stops at 0 and 100.
void SoundHorizontal(SoundOptScreen* s, int row, int h) {
  FeDB& fe = g_HyAppFeDB;
  if (row == kRowPreset) {
    int8_t& p = fe.soundPreset[0];
    if (h < 0) p = static_cast<int8_t>(p <= cSndPresetNormal ? cSndPresetNoAnnouncer : p - 1);
    else p = static_cast<int8_t>(p < cSndPresetNoAnnouncer ? p + 1 : cSndPresetNormal);
    Screen_PlayMove();
    SyncPresetName(s);
  } else if (row == kRowMode) {
    int8_t& m = fe.soundMode[0];
    if (h < 0) m = static_cast<int8_t>(m == cSndModeSurround ? cSndModeMono : m - 1);
    else m = static_cast<int8_t>(m < cSndModeMono ? m + 1 : cSndModeSurround);
    Screen_PlayMove();
    SyncModeName(s);
  } else {
    int16_t& v = Volume(row);
    const int16_t before = v;
    // Steps of 5 are clamped, so a volume that is not a multiple of 5 still reaches the ends: 3
    // goes down to 0 and 98 goes up to 100.
    if (h < 0 && v >= 1) v = static_cast<int16_t>(v - kVolumeStep < 0 ? 0 : v - kVolumeStep);
    if (h > 0 && v < kVolumeMax) v = static_cast<int16_t>(v + kVolumeStep > kVolumeMax ? kVolumeMax : v + kVolumeStep);
    // At a limit nothing changes, so no preview is played and a named preset keeps its name.
    if (v != before) {
      // A preview at the new volume.
      FeSound::Play(cSndMenuSwif, static_cast<float>(v) / 100.0f, 0.0f, 0.0f, 0.0f);
      SetCustomPreset(s);
    }
  }
  ApplySound();
  // The meters are drawn from the database after ApplySound has run. Row 0 refreshes all five, a
  // volume row its own, and the mode row matches none.
  SyncSoundMeters(s, row);
}

}  // namespace

void InitSoundMeters(SoundOptScreen* s) {
  // The views have to be cached before the sync below, which draws from meterV. Missing ones stay
  // null and are skipped by SetMeterWidth.
  for (int i = 0; i < 5; ++i) s->meterV[i] = Find(&s->head, static_cast<uint16_t>(kSoundMeterFirstID + i));
  SyncSoundMeters(s, kRowPreset);
}

void SyncSoundMeters(SoundOptScreen* s, int row) {
  // A volume of 0 still leaves a bar of 20 pixels, 50 gives 120 and 100 gives 220.
  for (int r = 1; r <= 5; ++r)
    if (row == kRowPreset || row == r) SetMeterWidth(s->meterV[r - 1], 2 * Volume(r) + 20);
}

void SetCustomPreset(SoundOptScreen* s) {
  // Changes the label and the stored preset but no volume, so the values just set by hand stay.
  g_HyAppFeDB.soundPreset[0] = cSndPresetCustom;
  SyncPresetName(s);
}

void SyncPresetName(SoundOptScreen* s) {
  const int p = g_HyAppFeDB.soundPreset[0];
  // The stored preset is a signed byte used as an index; a value outside the six names shows an
  // empty text instead of reading past them.
  Screen_SetText(s->presetTextV, p >= 0 && p < 6 ? g_HyAppFeDB.soundPresetNames[p] : "");
}

void SyncModeName(SoundOptScreen* s) {
  const int m = g_HyAppFeDB.soundMode[0];
  Screen_SetText(s->modeTextV, m >= 0 && m < 3 ? g_HyAppFeDB.soundModeNames[m] : "");
}

void SoundOptInit(uxscreen* screen) {
  SoundOptScreen* s = AsSound(screen);
  Screen_LoadViews(screen);
  // No hook is given: Left and Right are taken by SoundOptProcess itself before the menu sees
  // them.
  Screen_InitMenu(screen, &s->menu, s->menuItems, kSoundItemIDs, kSoundRows, nullptr);
  s->presetTextV = Find(screen, kPresetTextID);
  s->modeTextV = Find(screen, kModeTextID);
  s->fadeQuadV = Find(screen, kSoundFadeID);
  s->kmiV = Find(screen, kSoundPanelID);
  s->fadeOutFlag = 0;
  // Taken before the first input, so Triangle returns to the settings the player came in with.
  SaveSound(s->backups);
  SyncPresetName(s);
  SyncModeName(s);
  Screen_SelectByPreviousNode(&s->menu, s->fadeQuadV);
  Screen_ChoosePad(-1);
  gPadMgr.SetPadRepeatDelayRate(kRepeatDelay, kRepeatRate);
  ApplySound();
  InitSoundMeters(s);
  Screen_MarkMenuItems(&s->menu);
  Screen_Narrate(kCueSoundOptions);
}

UxNodeID SoundOptProcess(uxscreen* screen) {
  SoundOptScreen* s = AsSound(screen);
  // The screen has no disableInput field, hence the null. fadeOutFlag alone stops its input, as
  // its values change only inside the `other` callback.
  return OptionScreenFrame(
      &s->menu, s->fadeQuadV, s->kmiV, s->fadeOutFlag, nullptr,
      [s] {
        // The edits are already in the database; this makes them the new backups.
        SaveSound(s->backups);
        ApplySound();
      },
      [s] {
        // The running sound has followed the edits, so it needs the old values applied as well.
        // The texts and meters are refreshed because the panel is still in view while it slides
        // out.
        RestoreSound(s->backups);
        ApplySound();
        SyncPresetName(s);
        SyncModeName(s);
        SyncSoundMeters(s, kRowPreset);
      },
      [s](uint32_t taps) {
        // A sideways tap is used up by the row, so Up or Down in the same frame does not move the
        // menu. Left wins when both sides are down.
        if (taps & kPadLeftOrRight)
          SoundHorizontal(s, s->menu.curItem, (taps & PAD_LEFT) ? -1 : 1);
        else
          MoveInMenu(&s->menu, taps);
      });
}

// ---------------------------------------------------------------------------
// Game options.

namespace {

constexpr int kGameItems = 3;
constexpr uint16_t kGameItemIDs[kGameItems] = {5001, 5002, 5003};
constexpr uint16_t kGameValueFirstID = 5011;
constexpr uint16_t kGameFadeID = 5006, kGamePanelID = 5000;
constexpr int kItemUnits = 0, kItemWidescreen = 1, kItemSplit = 2;

GameOptScreen* AsGame(uxscreen* s) { return reinterpret_cast<GameOptScreen*>(s); }

// A reference to the setting behind an item; anything other than units and widescreen gives the
// split type. Saving, restoring and the hook go through it, so the item order is kept in one
// place.
uint8_t& GameSetting(int item) {
  FeDB& fe = g_HyAppFeDB;
  return item == kItemUnits ? fe.units : item == kItemWidescreen ? fe.widescreen : fe.splitScreenType;
}

// The settings are read as zero or not zero, so any value other than 0 shows the first text of its
// pair.
const char* GameValueText(int item, int value) {
  switch (item) {
    case kItemUnits: return value ? "MPH" : "KPH";
    case kItemWidescreen: return value ? "ON" : "OFF";
    default: return value ? "TOP/BOTTOM" : "LEFT/RIGHT";
  }
}

void SyncGameValues(GameOptScreen* s) {
  for (int i = 0; i < kGameItems; ++i) Screen_SetText(s->valueV[i], GameValueText(i, GameSetting(i)));
  // With a wide picture the split is left and right, and cannot change.
  if (uxview* split = s->menuItems[kItemSplit].view) UxView_Attr(split)->enabled = g_HyAppFeDB.widescreen ? 0 : 1;
  Screen_SetTextColor(s->valueV[kItemSplit], g_HyAppFeDB.widescreen ? 2 : kColorNormal);
}

}  // namespace

void GameOptInit(uxscreen* screen) {
  GameOptScreen* s = AsGame(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kGameItemIDs, kGameItems, nullptr, GameOptHook);
  // Entries 3 and 4 are cached views after the three items; GameOptProcess hands them on as fade
  // quad and panel.
  s->menuItems[3] = {Find(screen, kGameFadeID), kGameFadeID};
  s->menuItems[4] = {Find(screen, kGamePanelID), kGamePanelID};
  for (int i = 0; i < kGameItems; ++i) s->valueV[i] = Find(screen, static_cast<uint16_t>(kGameValueFirstID + i));
  s->fadeOutFlag = s->disableInput = 0;
  SyncGameValues(s);
  UxMenuMgr_InitViewMenuItems(&s->menu);
  Screen_SelectByPreviousNode(&s->menu, s->menuItems[3].view);
  for (int i = 0; i < kGameItems; ++i) s->backups[i] = GameSetting(i);
  Screen_ChoosePad(-1);
  Screen_MarkMenuItems(&s->menu);
}

// Called by the menu manager with the sideways step in h. It returns the index it was given, so a
// change of value does not move the selection. Both directions do the same, as the settings have
// two states.
uint16_t GameOptHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t /*v*/) {
  GameOptScreen* s = FromMenu<GameOptScreen>(menu);
  if (s->disableInput || h == 0 || index >= kGameItems) return index;
  Screen_PlayMove();
  uint8_t& value = GameSetting(index);
  value = value ? 0 : 1;
  // Turning widescreen on forces LEFT/RIGHT. Turning it off again unlocks the split item but
  // leaves it there; a former TOP/BOTTOM returns only through Triangle.
  if (index == kItemWidescreen && value) g_HyAppFeDB.splitScreenType = 0;
  SyncGameValues(s);
  return index;
}

UxNodeID GameOptProcess(uxscreen* screen) {
  GameOptScreen* s = AsGame(screen);
  return OptionScreenFrame(
      &s->menu, s->menuItems[3].view, s->menuItems[4].view, s->fadeOutFlag, &s->disableInput,
      [s] {
        for (int i = 0; i < kGameItems; ++i) s->backups[i] = GameSetting(i);
      },
      [s] {
        // Puts back all three, so a split type forced by widescreen is undone together with it.
        for (int i = 0; i < kGameItems; ++i) GameSetting(i) = static_cast<uint8_t>(s->backups[i]);
        SyncGameValues(s);
      },
      [s](uint32_t taps) { MoveInMenu(&s->menu, taps); });
}

// ---------------------------------------------------------------------------
// Controller options.

namespace {

constexpr uint16_t kCtrlFadeID = 5050, kCtrlPanelID = 5001;
constexpr uint16_t kButtonTextIDs[2] = {5012, 5013};
constexpr int kItemVibration = 0, kItemLayout = 1;
constexpr int kPulseFrames = 6, kPulseLevel = 255;

// Indexed by layout, then by button: layout 2 is layout 1 with the two functions swapped.
const char* const kLayoutButtons[2][2] = {{"CAMERA", "BOOST/TRICK MOD"}, {"BOOST/TRICK MOD", "CAMERA"}};

ControllerOptScreen* AsCtrl(uxscreen* s) { return reinterpret_cast<ControllerOptScreen*>(s); }

// Pad 4 is the second player and any other number the first, for the layout below too.
uint8_t& Vibration(int pad) { return pad == 4 ? g_HyAppFeDB.vibra2P : g_HyAppFeDB.vibra1P; }
uint8_t& Layout(int pad) { return pad == 4 ? g_HyAppFeDB.ctrlConfig2P : g_HyAppFeDB.ctrlConfig1P; }

void SyncControllerValues(ControllerOptScreen* s) {
  Screen_SetText(s->valueV[kItemVibration], Vibration(s->pad) ? "ON" : "OFF");
  // Brought down to 0 or 1 because it indexes kLayoutButtons; the database byte itself is not
  // changed.
  const int layout = Layout(s->pad) ? 1 : 0;
  Screen_SetText(s->valueV[kItemLayout], layout ? "LAYOUT 2" : "LAYOUT 1");
  for (int b = 0; b < 2; ++b) Screen_SetText(s->buttonV[b], kLayoutButtons[layout][b]);
}

}  // namespace

void ControllerOptInit(uxscreen* screen) {
  ControllerOptScreen* s = AsCtrl(screen);
  Screen_LoadViews(screen);
  // The settings of the pad that gave the last input; any pad other than the
  // second player's edits the first player's.
  s->pad = gPadMgr.LastFocusedPad() == 4 ? 4 : 0;
  const bool second = s->pad == 4;
  // The two players have separate item views, 5002 and 5004 or 5003 and 5005. The menu is built on
  // one pair and the other pair is hidden below.
  const uint16_t ids[2] = {static_cast<uint16_t>(second ? 5003 : 5002), static_cast<uint16_t>(second ? 5005 : 5004)};
  Screen_InitMenu(screen, &s->menu, s->menuItems, ids, 2, nullptr, ControllerOptHook);
  Screen_ShowID(screen, second ? 5002 : 5003, false);
  Screen_ShowID(screen, second ? 5004 : 5005, false);
  Screen_ShowID(screen, 4996, !second);
  Screen_ShowID(screen, 4997, second);
  s->valueV[kItemVibration] = Find(screen, second ? 5007 : 5006);
  s->valueV[kItemLayout] = Find(screen, second ? 5009 : 5008);
  Screen_ShowID(screen, second ? 5006 : 5007, false);
  Screen_ShowID(screen, second ? 5008 : 5009, false);
  for (int b = 0; b < 2; ++b) s->buttonV[b] = Find(screen, kButtonTextIDs[b]);
  s->menuItems[2] = {Find(screen, kCtrlFadeID), kCtrlFadeID};
  s->menuItems[3] = {Find(screen, kCtrlPanelID), kCtrlPanelID};
  // Depends on s->pad being settled above: the backups belong to that pad's player, and the pad
  // stays fixed until the next Init.
  s->backups[0] = Vibration(s->pad);
  s->backups[1] = Layout(s->pad);
  SyncControllerValues(s);
  Screen_Show(s->menuItems[kItemVibration].view, true);
  s->fadeOutFlag = s->disableInput = 0;
  Screen_SelectByPreviousNode(&s->menu, s->menuItems[2].view);
  // Input is tied to the pad whose settings are shown, where the other option screens pass -1.
  Screen_ChoosePad(s->pad);
  Screen_Narrate(kCueControllerOptions);
  Screen_MarkMenuItems(&s->menu);
}

uint16_t ControllerOptHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t /*v*/) {
  ControllerOptScreen* s = FromMenu<ControllerOptScreen>(menu);
  // A vertical move arrives with h at 0 and must not flip a value.
  if (s->disableInput || h == 0) return index;
  if (index == kItemVibration) {
    uint8_t& on = Vibration(s->pad);
    on = on ? 0 : 1;
    // A short pulse confirms vibration is on, even before the setting takes.
    if (on) gPadMgr.Feedback(s->pad, kPulseFrames, true, kPulseLevel);
  } else if (index == kItemLayout) {
    uint8_t& layout = Layout(s->pad);
    layout = layout ? 0 : 1;
  }
  SyncControllerValues(s);
  return index;
}

UxNodeID ControllerOptProcess(uxscreen* screen) {
  ControllerOptScreen* s = AsCtrl(screen);
  return OptionScreenFrame(
      &s->menu, s->menuItems[2].view, s->menuItems[3].view, s->fadeOutFlag, &s->disableInput,
      [s] {
        s->backups[0] = Vibration(s->pad);
        s->backups[1] = Layout(s->pad);
      },
      [s] {
        Vibration(s->pad) = static_cast<uint8_t>(s->backups[0]);
        Layout(s->pad) = static_cast<uint8_t>(s->backups[1]);
        SyncControllerValues(s);
      },
      [s](uint32_t taps) {
        // The hook changes a value silently on Left and Right.
        if (taps & kPadLeftOrRight) Screen_PlayMove();
        // The hook runs inside this call, so the values and their texts are up to date before
        // OptionScreenFrame marks the items.
        MoveInMenu(&s->menu, taps);
      });
}
