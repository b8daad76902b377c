/*
 * Drives two pause menu screens that edit the shared front-end database in place. In the sound
 * screen, up and down move the menu and left and right go to Change, which alters one setting,
 * hands the settings to the audio and then redraws the affected texts and meters. In the
 * controller screen, left and right reach a menu hook that flips a vibration switch. Each Init
 * must run before its Process, as it finds the views and, for the controller screen, stores the
 * pointer the hook depends on.
 */
#include "frontend/screens/InGameOptions.h"

#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/screens/ScreenConventions.h"

namespace {

constexpr int kSlot = 1;  // the in-game settings
constexpr int cItemSong = 0, cItemPreset = 1, cItemFirstVolume = 2, cItemLastVolume = 6, cItemMode = 7;
constexpr int kSongs = 12;
constexpr int kLastPreset = 5;  // cSndPresetNoAnnouncer
constexpr int kModes = 3;
constexpr int kVolumeStep = 5;
constexpr int kVibrationFrames = 6;

void PlayFe(int sound, float volume = 1.0f) { FeSound::Play(sound, volume, 0.0f, 0.0f, 0.0f); }

Sound* Audio() { return g_HyApp ? g_HyApp->sound : nullptr; }

// Gives a pointer into the database, so callers read and write the setting directly. Items other
// than 2-6 give null; callers that don't test for it must stay within that range.
int16_t* Volume(int item) {
  FeDB& fe = g_HyAppFeDB;
  switch (item) {
    case 2: return &fe.musicVol[kSlot];
    case 3: return &fe.voicesVol[kSlot];
    case 4: return &fe.announcerVol[kSlot];
    case 5: return &fe.soundfxVol[kSlot];
    case 6: return &fe.enginesVol[kSlot];
    default: return nullptr;
  }
}

// Out-of-range settings show the first name of their table.
const char* SongName() {
  const FeDB& fe = g_HyAppFeDB;
  const int i = fe.musicTrack >= 0 && fe.musicTrack < FeDB::cNumMusic ? fe.musicTrack : 0;
  return fe.musicNames[i];
}
const char* PresetName() {
  const FeDB& fe = g_HyAppFeDB;
  const int i = fe.soundPreset[kSlot] >= 0 && fe.soundPreset[kSlot] <= kLastPreset ? fe.soundPreset[kSlot] : 0;
  return fe.soundPresetNames[i];
}
const char* ModeName() {
  const FeDB& fe = g_HyAppFeDB;
  const int i = fe.soundMode[kSlot] >= 0 && fe.soundMode[kSlot] < kModes ? fe.soundMode[kSlot] : 0;
  return fe.soundModeNames[i];
}

void WriteNames(InGameOptionMenuScreen* m) {
  Screen_SetText(m->songTextV, SongName());
  Screen_SetText(m->presetTextV, PresetName());
  Screen_SetText(m->modeTextV, ModeName());
}

// Changes the width only and keeps the view's own height.
void SizeMeter(uxview* meter, int volume) {
  if (meter) UxViewMgr_Resize(meter, SoundMeterWidth(volume), UxView_Attr(meter)->height);
}

void InitSoundMeters(InGameOptionMenuScreen* m) {
  for (int i = 0; i < 5; ++i) SizeMeter(m->meterV[i], *Volume(cItemFirstVolume + i));
}

// A preset stands for a whole set of levels, so all five meters are redrawn; a volume item redraws
// just its own, for example item 4 meter 2. Song and mode have no meter.
void SyncSoundMeters(InGameOptionMenuScreen* m, int item) {
  if (item == cItemPreset) InitSoundMeters(m);
  else if (item >= cItemFirstVolume && item <= cItemLastVolume)
    SizeMeter(m->meterV[item - cItemFirstVolume], *Volume(item));
}

// Left (-1) or right (+1) on the current item.
void Change(InGameOptionMenuScreen* m, int step) {
  FeDB& fe = g_HyAppFeDB;
  const int item = m->menu.curItem;
  switch (item) {
    case cItemSong: {
      // Songs run 1-12 and wrap; a song outside that range steps into it.
      int song = fe.musicTrack + step;
      // From song 0, right gives 1 and left gives 12, whereas plain stepping from an invalid
      // number could land on another invalid one.
      if (fe.musicTrack < 1 || fe.musicTrack > kSongs) song = step > 0 ? 1 : kSongs;
      if (song < 1) song = kSongs;
      if (song > kSongs) song = 1;
      fe.musicTrack = static_cast<int8_t>(song);
      PlayFe(cSndMenuSwif);
      Screen_SetText(m->songTextV, SongName());
      break;
    }
    case cItemPreset: {
      // The custom preset is left out of the cycle: only a volume change
      // selects it.
      int preset = fe.soundPreset[kSlot] + step;
      // From the custom preset 0, right gives 1 and left gives -1, which wraps to 5. Right from 5
      // wraps to 1, so 0 is never reached here.
      if (preset < 1) preset = kLastPreset;
      if (preset > kLastPreset) preset = 1;
      fe.soundPreset[kSlot] = static_cast<int8_t>(preset);
      PlayFe(cSndMenuSwif);
      Screen_SetText(m->presetTextV, PresetName());
      break;
    }
    case cItemMode: {
      // Modes count from 0, so the cycle is 0, 1, 2 and back to 0.
      int mode = fe.soundMode[kSlot] + step;
      if (mode < 0) mode = kModes - 1;
      if (mode >= kModes) mode = 0;
      fe.soundMode[kSlot] = static_cast<int8_t>(mode);
      PlayFe(cSndMenuSwif);
      Screen_SetText(m->modeTextV, ModeName());
      break;
    }
    default: {
      int16_t* v = Volume(item);
      if (!v) break;
      // At 0 going left or at 100 going right nothing is changed: no sound plays and the preset
      // keeps its name.
      const bool canMove = step < 0 ? *v >= 1 : *v < 100;
      if (!canMove) break;
      // Steps of 5 are clamped, so 98 goes up to 100 and 3 goes down to 0.
      int next = *v + step * kVolumeStep;
      if (next < 0) next = 0;
      if (next > 100) next = 100;
      *v = static_cast<int16_t>(next);
      // The click plays at the new level as a sample of it: a volume of 50 plays at 0.5.
      PlayFe(cSndMenuSwif, static_cast<float>(next) * 0.01f);
      fe.soundPreset[kSlot] = 0;  // cSndPresetCustom
      Screen_SetText(m->presetTextV, PresetName());
      break;
    }
  }
  // Runs for every item, before the meters are sized, so they show the volumes as they stand after
  // the audio has taken the settings.
  if (Sound* s = Audio()) s->SetIGOptions();
  SyncSoundMeters(m, item);
}

}  // namespace

// The base of 20 keeps the meter visible at volume 0; a volume of 100 gives 220.
int SoundMeterWidth(int volume) { return 2 * volume + 20; }

void InGameOptionMenuInit(uxscreen* screen) {
  auto* m = reinterpret_cast<InGameOptionMenuScreen*>(screen);
  Screen_LoadViews(screen);
  static const uint16_t kIDs[8] = {5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008};
  Screen_InitMenu(screen, &m->menu, m->menuItems, kIDs, 8, nullptr);
  for (int i = 0; i < 5; ++i) m->meterV[i] = UxScreenMgr_FindView(screen, static_cast<uint16_t>(5010 + i));
  m->songTextV = UxScreenMgr_FindView(screen, 5015);
  m->presetTextV = UxScreenMgr_FindView(screen, 5016);
  m->modeTextV = UxScreenMgr_FindView(screen, 5017);
  WriteNames(m);
  gPadMgr.FocusPad(-1);
  InitSoundMeters(m);
  WriteNames(m);
  Screen_MarkMenuItems(&m->menu);
  if (Sound* s = Audio()) s->SetIGOptions();
}

UxNodeID InGameOptionMenuProcess(uxscreen* screen) {
  auto* m = reinterpret_cast<InGameOptionMenuScreen*>(screen);
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  // The menu gets only up and down; left and right are kept for Change below.
  UxMenuMgr_ProcessViewMenu(&m->menu, taps & kPadUpOrDown);
  Screen_MarkMenuItems(&m->menu);
  if (taps & PAD_TRIANGLE) {
    // Leaving applies the volumes of the in-game slot, and the settings themselves are already in
    // the database.
    if (Sound* s = Audio()) s->SetIGVolumes(kSlot);
    PlayFe(cSndMenuChshheu);
    return cNodeGoBack;
  }
  // curItem is already the new item here, so the music plays only while the song item is selected.
  // Returning now means that a left or right tap in the same frame is not applied to the item just
  // reached.
  if (taps & kPadUpOrDown) {
    PlayFe(cSndMenuSwif);
    if (Sound* s = Audio()) {
      if (m->menu.curItem == cItemSong) s->ContinueMusic();
      else s->PauseMusic();
    }
    return cNodeIsProcessing;
  }
  if (taps & PAD_LEFT) Change(m, -1);
  else if (taps & PAD_RIGHT) Change(m, +1);
  return cNodeIsProcessing;
}

// ---- Controller options (33) ----

namespace {

// Builds a text such as "PLAYER 1 VIBRATION: OFF". The label is cut at 24 characters, so with ":
// OFF" and the closing zero at most 30 of the 40 bytes are used.
void ShowItemState(InGameCtrlMenuScreen* c, int i) {
  static const char* const kLabels[2] = {"PLAYER 1 VIBRATION", "PLAYER 2 VIBRATION"};
  char text[40];
  const char* label = kLabels[i];
  int n = 0;
  while (label[n] && n < 24) {
    text[n] = label[n];
    ++n;
  }
  const char* state = c->itemOn[i] ? ": ON" : ": OFF";
  for (int k = 0; state[k]; ++k) text[n++] = state[k];
  text[n] = 0;
  Screen_SetText(c->menuItems[i].view, text);
}

// The hook receives only the menu, so Init leaves the screen here for it.
InGameCtrlMenuScreen* gCtrl = nullptr;

}  // namespace

// Left and right do the same, they flip the current item. The candidate is returned unchanged, so
// up and down still move the selection as the menu proposes.
uint16_t InGameCtrlMenuHook(uxviewmenu* menu, uint16_t candidate, int16_t dx, int16_t) {
  InGameCtrlMenuScreen* c = gCtrl;
  if (!c || dx == 0) return candidate;
  const int item = menu->curItem;
  if (item < 0 || item > 1) return candidate;
  c->itemOn[item] = c->itemOn[item] ? 0 : 1;
  PlayFe(cSndMenuSwif);
  FeDB& fe = g_HyAppFeDB;
  // Player 2 plays on pad number 4.
  const int pad = item == 0 ? 0 : 4;
  (item == 0 ? fe.vibra1P : fe.vibra2P) = c->itemOn[item];
  // A short rumble confirms switching on, but only if the pad used last is the one being switched,
  // so the other player's pad stays still.
  if (c->itemOn[item] && gPadMgr.LastFocusedPad() == pad) gPadMgr.Feedback(pad, kVibrationFrames, true, 255);
  ShowItemState(c, item);
  return candidate;
}

void InGameCtrlMenuInit(uxscreen* screen) {
  auto* c = reinterpret_cast<InGameCtrlMenuScreen*>(screen);
  gCtrl = c;
  Screen_LoadViews(screen);
  static const uint16_t kIDs[2] = {5046, 5047};
  Screen_InitMenu(screen, &c->menu, c->menuItems, kIDs, 2, nullptr, InGameCtrlMenuHook);
  const FeDB& fe = g_HyAppFeDB;
  c->itemOn[0] = fe.vibra1P ? 1 : 0;
  c->itemOn[1] = fe.vibra2P ? 1 : 0;
  ShowItemState(c, 0);
  ShowItemState(c, 1);
  // With one player the second item is hidden and disabled, so the menu can't select it. With two,
  // the further groups of views are shown, and 5101 and 5102 make way for 5098 and 5099.
  if (fe.numPlayers < 2) {
    if (uxview* v = c->menuItems[1].view) {
      UxView_Attr(v)->enabled = 0;
      UxView_Attr(v)->visible = 0;
    }
  } else {
    for (int id = 5030; id <= 5045; ++id) Screen_ShowID(screen, static_cast<uint16_t>(id), true);
    for (int id = 5052; id <= 5055; ++id) Screen_ShowID(screen, static_cast<uint16_t>(id), true);
    for (int id = 5060; id <= 5063; ++id) Screen_ShowID(screen, static_cast<uint16_t>(id), true);
    for (uint16_t id : {uint16_t{5098}, uint16_t{5099}})
      if (uxview* v = UxScreenMgr_FindView(screen, id)) {
        UxView_Attr(v)->enabled = 1;
        UxView_Attr(v)->visible = 1;
      }
    for (uint16_t id : {uint16_t{5101}, uint16_t{5102}})
      if (uxview* v = UxScreenMgr_FindView(screen, id)) {
        UxView_Attr(v)->enabled = 0;
        UxView_Attr(v)->visible = 0;
      }
  }
  // Comes after the enabled flags above are final.
  UxMenuMgr_InitViewMenuItems(&c->menu);
  Screen_MarkMenuItems(&c->menu);
  gPadMgr.FocusPad(-1);
}

UxNodeID InGameCtrlMenuProcess(uxscreen* screen) {
  auto* c = reinterpret_cast<InGameCtrlMenuScreen*>(screen);
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  if (taps & PAD_TRIANGLE) {
    PlayFe(cSndMenuChshheu);
    return cNodeGoBack;
  }
  // One player has a single item to select, so up and down stay silent.
  if ((taps & kPadUpOrDown) && g_HyAppFeDB.numPlayers == 2) PlayFe(cSndMenuSwif);
  // Takes all taps, unlike the sound screen, because left and right must reach the hook.
  UxMenuMgr_ProcessViewMenu(&c->menu, taps);
  Screen_MarkMenuItems(&c->menu);
  return cNodeIsProcessing;
}
