// Menus over item views (as a table of presses) and the modal dialog's life
// in its parent's pool.
#include <gtest/gtest.h>

#include "common/fw/PadMgr.h"
#include "common/fw/UxDialog.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxMenu.h"
#include "common/fw/UxScreenMgr.h"
#include "UxViewTestUtil.h"

namespace {

using namespace UxViewTest;

int gBeeps = 0;
void CountBeep() { ++gBeeps; }

class MenuDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    app = UxApp{};
    app.beepProc = CountBeep;
    saved = gApp;
    gApp = &app;
    gBeeps = 0;
  }
  void TearDown() override { gApp = saved; }

  // A menu of n generic item views; `enabled` gives each item's flag.
  void MakeMenu(std::vector<int> enabled, UxViewMenuProcessHook hook = nullptr) {
    views.assign(enabled.size(), UxGenericView{});
    items.assign(enabled.size(), uxviewmenuitem{});
    UxMenuMgr_InitViewMenu(&menu, items.data(), 0, static_cast<uint16_t>(items.size()), hook, nullptr);
    for (size_t i = 0; i < enabled.size(); ++i) {
      UxViewAttr a = Head(cViewGeneric, static_cast<uint16_t>(i));
      a.enabled = static_cast<uint8_t>(enabled[i]);
      UxGenericView_Init(&views[i].head, &a);
      items[i] = {&views[i].head, 10 + static_cast<int32_t>(i)};
    }
  }
  int SelectedCount() const {
    int n = 0;
    for (const UxGenericView& v : views) n += v.attr.selected;
    return n;
  }

  UxApp app{};
  UxApp* saved = nullptr;
  std::vector<UxGenericView> views;
  std::vector<uxviewmenuitem> items;
  uxviewmenu menu{};
};

uint16_t HookToItem0(uxviewmenu*, uint16_t candidate, int16_t dx, int16_t) { return dx ? 0 : candidate; }

TEST_F(MenuDialog, MenusMoveWrapAndSkipDisabledItems) {
  struct Case {
    const char* what;
    std::vector<int> enabled;
    int from;
    uint32_t pads;
    int to, beeps;
    UxViewMenuProcessHook hook;
  } cases[] = {
      {"down on the last wraps to the first", {1, 1, 1}, 2, PAD_DOWN, 0, 1, nullptr},
      {"up on the first wraps to the last", {1, 1, 1}, 0, PAD_UP, 2, 1, nullptr},
      {"down skips a disabled item", {1, 0, 1}, 0, PAD_DOWN, 2, 1, nullptr},
      {"left without a hook stays, silently", {1, 1, 1}, 1, PAD_LEFT, 1, 0, nullptr},
      {"right offered to the hook", {1, 1, 1}, 2, PAD_RIGHT, 0, 1, HookToItem0},
      {"no buttons", {1, 1, 1}, 1, 0, 1, 0, nullptr},
      {"no item enabled: bounded, no move", {0, 0, 0}, 1, PAD_DOWN, 1, 0, nullptr},
      {"a hook offering a disabled item: bounded", {0, 1, 1}, 2, PAD_RIGHT, 2, 0, HookToItem0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeMenu(c.enabled, c.hook);
    menu.curItem = static_cast<uint16_t>(c.from);
    UxMenuMgr_InitViewMenuItems(&menu);
    menu.curItem = static_cast<uint16_t>(c.from);  // even when disabled
    gBeeps = 0;
    EXPECT_EQ(UxMenuMgr_ProcessViewMenu(&menu, c.pads), c.to);
    EXPECT_EQ(gBeeps, c.beeps);
    if (c.enabled[c.to]) {
      EXPECT_EQ(views[c.to].attr.selected, 1);
      EXPECT_EQ(SelectedCount(), 1);
    }
  }
}

TEST_F(MenuDialog, SelectingByIdAndApplyingTheSelection) {
  MakeMenu({1, 1, 1});
  UxMenuMgr_SelectItemByID(&menu, 12);
  EXPECT_EQ(menu.curItem, 2);
  EXPECT_EQ(views[2].attr.selected, 1);
  UxMenuMgr_SelectItemByID(&menu, 99);  // no such id: item 0
  EXPECT_EQ(menu.curItem, 0);
  EXPECT_EQ(views[0].attr.selected, 1);
  EXPECT_EQ(SelectedCount(), 1);

  MakeMenu({0, 1, 1});  // a disabled current item passes the selection on
  UxMenuMgr_InitViewMenuItems(&menu);
  EXPECT_EQ(menu.curItem, 1);
  EXPECT_EQ(views[1].attr.selected, 1);
}

uint32_t gPads = 0;
uint32_t Pads() { return gPads; }

TEST_F(MenuDialog, ADialogClosesOnItsExitPadAndGivesItsMemoryBack) {
  const UxScreenInfo infos[] = {{sizeof(uxdialog), StdModalDialogInit, StdModalDialogDestroy, nullptr,
                                 StdModalDialogProcess, StdModalDialogDraw}};
  UxScreenMgr_SetScreenInfoTable(infos, 1);
  UxDialogMgr_Init(Pads);
  UxMemoryPool* pool = MakePool();
  uxscreen parent{};
  parent.pool = pool;
  UxMemoryMgr_AllocatePtr(pool, 64);  // the screen's own allocation
  UxMemoryPoolState before;
  UxMemoryMgr_GetState(pool, &before);

  EXPECT_EQ(UxDialogMgr_PoseDialog(1, 5, &parent, PAD_CROSS), nullptr);  // no such screen type
  uxdialog* d = UxDialogMgr_PoseDialog(1, 0, &parent, PAD_CROSS);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(UxDialogMgr_PosingDialog(), d);
  EXPECT_EQ(d->screen, &parent);

  UxNodeID next = 0;
  gPads = PAD_CIRCLE;
  for (int i = 0; i < 3; ++i) UxDialogMgr_DoDialog(d, 7, &next);  // entry, then process: not the exit pad
  EXPECT_EQ(next, cNodeIsProcessing);
  EXPECT_EQ(UxDialogMgr_PosingDialog(), d);
  EXPECT_EQ(gBeeps, 0);

  gPads = PAD_CROSS;
  UxDialogMgr_DoDialog(d, 7, &next);  // process: closes
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(d->exitPads, PAD_CROSS);
  UxDialogMgr_DoDialog(d, 7, &next);  // exit
  UxDialogMgr_DoDialog(d, 7, &next);  // done
  EXPECT_EQ(UxDialogMgr_PosingDialog(), nullptr);
  UxMemoryPoolState after;
  UxMemoryMgr_GetState(pool, &after);
  EXPECT_EQ(after.numBlocks, before.numBlocks);
  EXPECT_EQ(after.availSize, before.availSize);
  EXPECT_EQ(after.nextID, before.nextID);
  UxScreenMgr_SetScreenInfoTable(nullptr, 0);
}

}  // namespace
