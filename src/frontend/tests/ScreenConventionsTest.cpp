/*
 * Checks the fade, slide, menu and exit behaviour that front-end screens share, using views built
 * in memory. The timing tests call a screen function once per frame, count the calls until it
 * reports the end, then compare the position, alpha or node that is left. Button taps go into the
 * global pad manager and previous nodes into the screen manager, so both outlive a test, while
 * views, menus and flags are local or rebuilt. The fixture at the end joins the pieces: a tap
 * starts the exit, and a node comes out after the fade and the slide.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMenu.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/screens/ScreenConventions.h"

namespace {

// A flat view made by hand: the fade quad, or a menu item with its slide.
UxFlatView MakeFlat(int16_t startX, int16_t targetX, int16_t accelX, uint8_t alpha = 0) {
  UxFlatView v;
  std::memset(&v, 0, sizeof v);
  v.attr.view.type = cViewFlat;
  v.attr.view.startX = startX;
  v.attr.view.targetX = targetX;
  v.attr.view.accelX = accelX;
  v.attr.view.enabled = 1;
  v.attr.view.visible = 1;
  v.attr.translucent = alpha;
  // The view begins at its off-screen end; tests that need a menu at rest move it to 210
  // themselves.
  v.head.x = startX;
  return v;
}

// The pointer refers into the caller's view, so that view must stay in place while a menu item
// holds it.
uxview* V(UxFlatView& f) { return &f.head; }

void Tap(uint32_t bits) {
  gPadMgr.SetPadConnected(0, 1);
  gPadMgr.FocusPad(0);
  // The pad manager is global, so a tap left here can reach a later frame or test; Tap(0) clears
  // it.
  gPadMgr._padTapState[0] = static_cast<uint16_t>(bits);
}

TEST(ScreenFade, FadeOutTakesElevenFramesOfStayingThenGivesTheNodeFromAnyStart) {
  struct Case {
    int start;
    int stayFrames;  // frames of -2 before the node
  } cases[] = {{0, 11}, {23, 10}, {230, 1}, {250, 1}, {253, 0}};
  for (const Case& c : cases) {
    UxFlatView quad = MakeFlat(0, 0, 0, static_cast<uint8_t>(c.start));
    int stays = 0;
    while (!Screen_FadeOut(V(quad))) {
      ++stays;
      ASSERT_LE(Screen_GetFade(V(quad)), kFadeOpaque) << c.start;
      // Ends the test if the fade never finishes, instead of looping for ever.
      ASSERT_LT(stays, 20);
    }
    EXPECT_EQ(stays, c.stayFrames) << "from " << c.start;
    EXPECT_EQ(Screen_GetFade(V(quad)), kFadeOpaque) << "clamped to 253 from " << c.start;
  }
}

TEST(ScreenFade, FadeInFromBlackClearsInElevenFramesAndNeverGoesBelowZero) {
  struct Case {
    int start;
    int frames;
  } cases[] = {{253, 11}, {250, 11}, {12, 1}, {0, 0}};
  for (const Case& c : cases) {
    UxFlatView quad = MakeFlat(0, 0, 0, static_cast<uint8_t>(c.start));
    int frames = 0;
    while (Screen_GetFade(V(quad)) != 0 && frames < 20) {
      Screen_FadeIn(V(quad));
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << "from " << c.start;
    // One more step on a clear quad must leave it at 0.
    Screen_FadeIn(V(quad));
    EXPECT_EQ(Screen_GetFade(V(quad)), 0);
  }
  EXPECT_TRUE(Screen_FadeOut(nullptr)) << "no quad: nothing to wait for";
}

TEST(ScreenSlide, AViewStepsByItsAccelerationAndStopsOnTheGoal) {
  UxFlatView v = MakeFlat(850, 210, 64);
  int frames = 0;
  while (!Screen_SlideView(V(v), true)) ++frames;
  EXPECT_EQ(v.head.x, 210);
  EXPECT_EQ(frames, 9) << "640 pixels at 64 a frame, the tenth step arrives";
  // With false the same view runs back to its startX.
  while (!Screen_SlideView(V(v), false)) {
  }
  EXPECT_EQ(v.head.x, 850);
  UxFlatView jump = MakeFlat(850, 210, 0);
  EXPECT_TRUE(Screen_SlideView(V(jump), true)) << "no acceleration: there at once";
  EXPECT_EQ(jump.head.x, 210);
}

TEST(ScreenSlide, StaggeredSlideOutMovesTheLowestItemFirstAndEndsWhenTheFirstIsOut) {
  // The items will hold pointers into this vector, so it must not grow once they are set.
  std::vector<UxFlatView> views = {MakeFlat(850, 210, 64), MakeFlat(850, 210, 64), MakeFlat(850, 210, 64)};
  uxviewmenuitem items[3];
  uxviewmenu menu;
  UxMenuMgr_InitViewMenu(&menu, items, 0, 3, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    views[i].head.x = 210;
    items[i] = {V(views[i]), i};
  }
  ScreenMenuFlags flags;
  // The flags carry the slide's progress from one call to the next and need a known start.
  Screen_ClearFlags(&flags);
  EXPECT_FALSE(Screen_StaggeredSlideOut(&menu, &flags, kStaggerFixedThreshold, kMenuRestX));
  EXPECT_EQ(views[2].head.x, 274) << "the lowest item leaves first";
  EXPECT_EQ(views[1].head.x, 210);
  // The gap is taken from where the lower item stood before this call: 64 now, 128 on the third
  // call.
  EXPECT_FALSE(Screen_StaggeredSlideOut(&menu, &flags, kStaggerFixedThreshold, kMenuRestX));
  EXPECT_EQ(views[1].head.x, 210) << "64 is not past the threshold of 76";
  EXPECT_FALSE(Screen_StaggeredSlideOut(&menu, &flags, kStaggerFixedThreshold, kMenuRestX));
  EXPECT_EQ(views[1].head.x, 274) << "128 is: the next item follows";
  // Three calls were already made above.
  int frames = 3;
  while (!Screen_StaggeredSlideOut(&menu, &flags, kStaggerFixedThreshold, kMenuRestX)) ASSERT_LT(++frames, 40);
  for (const UxFlatView& v : views) EXPECT_EQ(v.head.x, 850);
  EXPECT_EQ(flags.menuItem_dX, kSlideOffset);
}

TEST(ScreenMenu, MarkingColoursTheCurrentItemAloneAndSkipsAMissingView) {
  UxStaticTextView texts[2];
  std::memset(texts, 0, sizeof texts);
  for (UxStaticTextView& v : texts) v.attr.view.type = cViewStaticText;
  // The middle item has no view, so texts[1] belongs to item 2, not item 1.
  uxviewmenuitem items[3] = {{&texts[0].head, 0}, {nullptr, 1}, {&texts[1].head, 2}};
  uxviewmenu menu{};
  menu.items = items;
  menu.numItems = 3;
  for (uint16_t current : {uint16_t{0}, uint16_t{2}}) {
    menu.curItem = current;
    Screen_MarkMenuItems(&menu);
    EXPECT_EQ(texts[0].attr.textColorID, current == 0 ? kMenuColorCurrent : kMenuColorOther);
    EXPECT_EQ(texts[1].attr.textColorID, current == 2 ? kMenuColorCurrent : kMenuColorOther);
  }
}

TEST(ScreenMenu, SelectingByThePreviousNodeFallsBackToTheFirstItemAndTheOptionMenuStartsBlack) {
  std::vector<UxFlatView> views(3, MakeFlat(210, 210, 0));
  uxviewmenuitem items[3];
  uxviewmenu menu;
  UxMenuMgr_InitViewMenu(&menu, items, 0, 3, nullptr, nullptr);
  const int32_t ids[3] = {cNodeFESaveConfirmID, cNodeLoadPlayerFileID, cNodeDeleteFilesID};
  for (int i = 0; i < 3; ++i) items[i] = {V(views[i]), ids[i]};
  UxFlatView quad = MakeFlat(0, 0, 0, 0);

  // The second argument is the node the player came from; the selection looks for the item that
  // carries it. Item 2 is used because a fallback to item 0 could not pass for a match.
  UxScreenMgr_SetNodeState(cNodeMemCardOptID, cNodeDeleteFilesID);
  EXPECT_EQ(Screen_SelectByPreviousNode(&menu, V(quad)), cNodeDeleteFilesID);
  EXPECT_EQ(menu.curItem, 2);
  EXPECT_EQ(Screen_GetFade(V(quad)), 0);

  UxScreenMgr_SetNodeState(cNodeMemCardOptID, cNodeOptionMenuID);
  Screen_SelectByPreviousNode(&menu, V(quad));
  EXPECT_EQ(menu.curItem, 0) << "no item carries node 14";
  EXPECT_EQ(Screen_GetFade(V(quad)), kFadeOpaque) << "from the option menu: black, then fading in";
}

// A menu of three items at rest with a clear quad and cleared flags. Item i leads to node 100 + i,
// so a returned node tells which item was chosen.
class MenuFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    views.assign(3, MakeFlat(850, 210, 64));
    for (auto& v : views) v.head.x = 210;
    UxMenuMgr_InitViewMenu(&menu, items, 0, 3, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) items[i] = {V(views[i]), 100 + i};
    UxMenuMgr_InitViewMenuItems(&menu);
    quad = MakeFlat(0, 0, 0, 0);
    Screen_ClearFlags(&flags);
  }
  // Keeps a tap from leaking into the next test through the global pad manager.
  void TearDown() override { Tap(0); }
  // Frames until the frame returns something other than -2.
  UxNodeID Run(int* frames) {
    *frames = 0;
    for (;;) {
      // The forward node is worked out before the call, from the item current at that moment.
      const UxNodeID n = Screen_MenuFrame(&menu, &flags, V(quad), nullptr, 100 + menu.curItem);
      // The tap lasts for the first frame only; the later frames run without input.
      Tap(0);
      if (n != cNodeIsProcessing) return n;
      // Gives up on the 101st waiting frame, so an exit that never ends fails the comparison
      // instead of hanging.
      if (++*frames > 100) return cNodeUndefined;
    }
  }
  std::vector<UxFlatView> views;
  uxviewmenuitem items[3];
  uxviewmenu menu;
  UxFlatView quad;
  ScreenMenuFlags flags;
};

TEST_F(MenuFrame, CrossSlidesAndFadesOutThenGivesTheForwardNodeAndIgnoresLaterInput) {
  Tap(PAD_DOWN);
  EXPECT_EQ(Screen_MenuFrame(&menu, &flags, V(quad), nullptr, 0), cNodeIsProcessing);
  EXPECT_EQ(menu.curItem, 1);
  Tap(PAD_CROSS);
  int frames = 0;
  EXPECT_EQ(Run(&frames), 101);
  EXPECT_EQ(flags.buttonPressed, cButtonCross);
  // The quad starts at 0, and a fade from there stays for 11 frames.
  EXPECT_GE(frames, 11) << "at least the fade";
  for (const UxFlatView& v : views) EXPECT_EQ(v.head.x, 850) << "the items have left";
  EXPECT_NE(flags.disableInput, 0);
}

TEST_F(MenuFrame, TriangleGoesBackAndAMenuOfOneEnabledItemDoesNotMove) {
  views[0].attr.view.enabled = 0;
  views[2].attr.view.enabled = 0;
  menu.curItem = 1;
  // Run again because the enabled bits and the current item have changed since SetUp.
  UxMenuMgr_InitViewMenuItems(&menu);
  // Both directions are tried, since either could step or wrap onto a disabled item.
  for (uint32_t pad : {PAD_UP, PAD_DOWN}) {
    Tap(pad);
    Screen_MenuFrame(&menu, &flags, V(quad), nullptr, 0);
    EXPECT_EQ(menu.curItem, 1);
  }
  Tap(PAD_TRIANGLE);
  int frames = 0;
  // Run offers 101 as the forward node, so this also shows that triangle does not take it.
  EXPECT_EQ(Run(&frames), cNodeGoBack);
}

}  // namespace
