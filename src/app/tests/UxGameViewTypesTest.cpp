// The game's view types: the text wipe's typing in and out, the count-down on
// a settable hardware clock and game clock, and the loading picture's choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/UxGameViews.h"
#include "app/core/HyApp.h"
#include "doubles/Doubles.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/tests/UxViewTestUtil.h"
#include "frontend/FeDB.h"
#include "platform/kernel/Clock.h"

namespace {

using namespace AdbWriter;
using namespace UxViewTest;

constexpr uint64_t kFrameCycles = Host::Clock::kCpuHz / 30;

class GameViews : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(1000);
    g_HyApp = new HyApp();
    g_HyApp->hwTimeMan.Reset();
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxStringMgr_Init();
    UxFontMgr_Init();
    UxViewDefMgr_InitAppViewObjectVTables(gGameViewObjectSizes, gGameViewAttrSizes, gGameViewObjectConstructors,
                                          gGameViewObjectDestructors, gGameViewObjectAssetHandlers);
  }
  void TearDown() override {
    UxViewDefMgr_SetTable(-1);
    UxAssetMgr_Init(nullptr);
    UxViewDefMgr_InitAppViewObjectVTables(nullptr, nullptr, nullptr, nullptr, nullptr);
    delete g_HyApp;
    g_HyApp = nullptr;
  }
  uxview* View(const std::vector<uint8_t>& record, std::vector<Asset> more = {}) {
    more.push_back(StringTable(500, {"Quit!", "Start", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Q"}));
    more.push_back(ColorTable(510, {{0, 0, 0, 255}, {255, 200, 0, 255}}));
    more.push_back(ViewDefTable(700, 1, {{1, {record}}}));
    UseDatabase(Write(1, more));
    UxStringMgr_SetTable(500);
    UxFontMgr_SetFontColorTable(510);
    if (!UxViewDefMgr_SetTable(700)) return nullptr;
    return UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), MakePool());
  }
};

UxTextWipeViewAttr Wipe(int32_t text1, int32_t text2) {
  UxTextWipeViewAttr w{};
  w.view = Head(cVlViewTextWipe, 1);
  w.view.selected = 0;
  w.textID1 = text1;
  w.textID2 = text2;
  w.textColorID1 = 1;
  w.textColorID2 = 1;
  return w;
}

// The lengths of the typed parts after each of n frames, as "t1/t2 ...".
std::string Frames(uxview* v, int n) {
  auto* w = reinterpret_cast<UxTextWipeView*>(v);
  std::string s;
  for (int i = 0; i < n; ++i) {
    UxTextWipeView_DrawProc(v);
    s += std::to_string(std::strlen(w->tempText1)) + "/" + std::to_string(std::strlen(w->tempText2)) + " ";
  }
  return s;
}

TEST_F(GameViews, TextWipeTypesInAndOutTwoCharactersAFrame) {
  uxview* v = View(Bytes(Wipe(0, 1)));
  ASSERT_NE(v, nullptr);
  UxViewAttr* a = UxView_Attr(v);
  // Not selected: text 1 types in and stays.
  EXPECT_EQ(Frames(v, 5), "0/0 2/0 4/0 5/0 5/0 ");
  // Selected: text 2 shows 0, 2, 4 and 5 characters and stays complete.
  a->selected = 1;
  EXPECT_EQ(Frames(v, 5), "5/0 5/2 5/4 5/5 5/5 ");
  // Deselected: 5, 3, 1, 0, and text 1 types in again on the next frame.
  a->selected = 0;
  auto* w = reinterpret_cast<UxTextWipeView*>(v);
  std::memset(w->tempText1, 0, sizeof w->tempText1);
  EXPECT_EQ(Frames(v, 7), "0/5 0/3 0/1 0/0 0/0 2/0 4/0 ");
  // Selected again during the wipe-out: the frame of the reselection clears
  // text 2, which then types in from the start.
  a->selected = 1;
  Frames(v, 5);
  a->selected = 0;
  Frames(v, 1);
  a->selected = 1;
  EXPECT_EQ(Frames(v, 4), "4/0 4/0 4/2 4/4 ");
}

TEST_F(GameViews, TextWipeShortAndLongTexts) {
  // A text of one character shows nothing on its first frame.
  uxview* v = View(Bytes(Wipe(3, 1)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Frames(v, 3), "0/0 1/0 1/0 ");
  // A disabled view draws text 1 with colour 0.
  UxView_Attr(v)->enabled = 0;
  Frames(v, 1);
  EXPECT_EQ(gPort->textColor, 0);
  UxView_Attr(v)->enabled = 1;
  Frames(v, 1);
  EXPECT_EQ(gPort->textColor, 1);

  // A text longer than the buffer is typed up to its 19th character.
  v = View(Bytes(Wipe(2, 2)));
  ASSERT_NE(v, nullptr);
  auto* w = reinterpret_cast<UxTextWipeView*>(v);
  EXPECT_EQ(w->textLength1, 19);
  Frames(v, 30);
  EXPECT_STREQ(w->tempText1, "ABCDEFGHIJKLMNOPQRS");
  UxView_Attr(v)->selected = 1;
  Frames(v, 30);
  EXPECT_STREQ(w->tempText2, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_STREQ(w->tempText1, "ABCDEFGHIJKLMNOPQRS");
}

UxCountdownViewAttr Countdown(int16_t start) {
  UxCountdownViewAttr c{};
  c.view = At(Head(cVlViewCountdown, 1), 320, 200);
  c.textColorID = 1;
  c.startNumber = start;
  c.interval = 1.0f;
  return c;
}

class Countdowns : public GameViews {
 protected:
  void SetUp() override {
    GameViews::SetUp();
    Doubles::TheLog() = Doubles::Log();
    g_HyApp->sound = &sound;
    game = new Doubles::Game(nullptr, &sound, cModeSingle, cRaceTypeCombo);
    g_HyApp->game = game;
    g_HyApp->gameTimeMan.Reset(30);
    g_HyApp->gameTimeMan.Update(0, -1);
    g_HyApp->gameTimeMan.Update(160, -1);
  }
  void TearDown() override {
    g_HyApp->game = nullptr;
    g_HyApp->sound = nullptr;
    delete game;
    GameViews::TearDown();
  }
  // One frame: the hardware clock moves a thirtieth of a second on.
  void Frame(uxview* v) {
    Host::Clock::Advance(kFrameCycles);
    UxCountdownView_DrawProc(v);
  }
  Doubles::Audio sound;
  Doubles::Game* game = nullptr;
};

TEST_F(Countdowns, LeadInThenNumbersThatShrinkAndFade) {
  uxview* v = View(Bytes(Countdown(3)));
  ASSERT_NE(v, nullptr);
  auto* c = reinterpret_cast<UxCountdownView*>(v);
  EXPECT_STREQ(c->number, "3");
  EXPECT_EQ(c->attr.textFlags & 0x1800u, 0x1800u);
  // The one-second lead-in draws nothing, not even the race display.
  int lead = 0;
  while (c->delay < 1.0f && lead < 40) Frame(v), ++lead;
  EXPECT_GE(lead, 30);
  EXPECT_LE(lead, 31);
  EXPECT_EQ(game->osdCount, 0u);
  // "3" at full size and fading for a second, then "2", "1" and go.
  Frame(v);
  EXPECT_STREQ(c->number, "3");
  EXPECT_EQ(c->textColor.a, 255 - 16);
  EXPECT_NEAR(gPort->fontScaleX, 2.0f - 1.0f / 30.0f, 1e-3f);
  EXPECT_EQ(game->osdCount, 1u);
  // Each number changes one second (thirty frames) after the last.
  const char* expect[] = {"2", "1", ""};
  int sinceChange = 1;
  for (const char* n : expect) {
    for (; sinceChange < 29; ++sinceChange) Frame(v);
    EXPECT_STRNE(c->number, n);
    Frame(v);
    sinceChange = 0;
    EXPECT_STREQ(c->number, n);
    EXPECT_EQ(c->num, *n ? *n - '0' : 0);
    EXPECT_EQ(c->textColor.a, *n ? 255 : 0);
    EXPECT_FLOAT_EQ(gPort->fontScaleY, 2.0f);
  }
  EXPECT_EQ(c->numIntervalsPassed, 4);
  Frame(v);
  EXPECT_EQ(c->numIntervalsPassed, 5);
  // A beep at the end of the lead-in and at each number, then the start.
  EXPECT_EQ(Doubles::TheLog().Calls("Sound::Play"),
            (std::vector<std::string>{"Sound::Play 7", "Sound::Play 7", "Sound::Play 7", "Sound::Play 8"}));
  EXPECT_STREQ(c->number, "");
}

TEST_F(Countdowns, NumberTextIsBounded) {
  uxview* v = View(Bytes(Countdown(12345)));
  ASSERT_NE(v, nullptr);
  auto* c = reinterpret_cast<UxCountdownView*>(v);
  EXPECT_STREQ(c->number, "123");
  EXPECT_EQ(c->num, 12345);
  EXPECT_FLOAT_EQ(c->delay, 0.0f);
}

TEST_F(GameViews, LoadingPictureOfTheCourse) {
  UxTextureViewAttr t{};
  t.view = Head(cVlViewLoading, 1);
  t.r = t.g = t.b = 128;
  t.translucent = 255;
  t.textureID = 1;
  t.clutID = -1;
  std::vector<uint8_t> texels(16 * 16 * 2, 0);
  g_HyAppFeDB.mode = cModeSingle;
  g_HyAppFeDB.track = cTrackCanyon;
  uxview* v = View(Bytes(t), {Texture(4056, c16BitTexture, 16, 16, 16, -1, texels)});
  ASSERT_NE(v, nullptr);
  auto* tv = reinterpret_cast<UxTextureView*>(v);
  EXPECT_EQ(tv->attr.textureID, 4056);
  EXPECT_NE(tv->asset, nullptr);
  EXPECT_EQ(reinterpret_cast<const UxTextureViewAttr*>(UxViewDefMgr_GetViewDefAttr(nullptr, 1))->textureID, 4056);
  UxReferencedAssetType list{};
  list.maxAssets = 8;
  UxAssetNode refs[8];
  list.assets = refs;
  VlLoadingView_AssetHandler(UxView_Attr(v), &list);
  ASSERT_EQ(list.numAssets, 1);
  EXPECT_EQ(refs[0].id, 4056);
  EXPECT_EQ(refs[0].type, static_cast<uint32_t>(cAsset16BitTexture));

  // Rescue mode's picture is absent here: nothing drawn, nothing listed.
  g_HyAppFeDB.mode = cModeRescue;
  v = View(Bytes(t), {Texture(4056, c16BitTexture, 16, 16, 16, -1, texels)});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(reinterpret_cast<UxTextureView*>(v)->asset, nullptr);
  list.numAssets = 0;
  VlLoadingView_AssetHandler(UxView_Attr(v), &list);
  EXPECT_EQ(list.numAssets, 0);
  g_HyAppFeDB.mode = cModeSingle;
  g_HyAppFeDB.track = cTrackFE;
}

}  // namespace
