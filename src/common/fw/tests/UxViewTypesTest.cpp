// The input of the standard view types (menu items, lists, edit text) as
// tables of cases, the bounds that keep bad records safe, and the
// translucency command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fw/PadMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxViewMgr.h"
#include "UxViewTestUtil.h"

namespace {

using namespace UxViewTest;

int gBeeps = 0;
void CountBeep() { ++gBeeps; }

class ViewTypes : public ::testing::Test {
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
  UxApp app{};
  UxApp* saved = nullptr;
};

TEST_F(ViewTypes, TextMenuItemsWrapAndTick) {
  UxTextMenuItemView v{};
  UxTextMenuItemViewAttr a{};
  a.flat.view = Head(cViewTextMenuItem, 1);
  a.numItems = 3;
  struct Case {
    int from, step, to, beeps;
  } cases[] = {{2, 1, 0, 1}, {0, -1, 2, 1}, {1, 1, 2, 1}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    a.defaultItem = static_cast<uint8_t>(c.from);
    UxTextMenuItemView_Init(&v.head, &a.flat.view);
    gBeeps = 0;
    EXPECT_EQ(UxTextMenuItemView_Process(&v.head, c.step), c.to) << c.from << " by " << c.step;
    EXPECT_EQ(gBeeps, c.beeps);
  }
  a.numItems = 0;  // a label alone takes no steps
  UxTextMenuItemView_Init(&v.head, &a.flat.view);
  EXPECT_EQ(UxTextMenuItemView_Process(&v.head, 1), a.defaultItem);
}

TEST_F(ViewTypes, NumericMenuItemsClampSilently) {
  UxNumericMenuItemView v{};
  UxNumericMenuItemViewAttr a{};
  a.flat.view = Head(cViewNumericMenuItem, 1);
  a.min = -2;
  a.max = 5;
  struct Case {
    int16_t from;
    int step, to, beeps;
  } cases[] = {{5, 1, 5, 0}, {4, 1, 5, 1}, {-2, -1, -2, 0}, {0, 3, 3, 1}, {3, 10, 5, 0}, {2, 0, 2, 0}};
  for (const Case& c : cases) {
    a.defaultValue = c.from;
    UxNumericMenuItemView_Init(&v.head, &a.flat.view);
    gBeeps = 0;
    EXPECT_EQ(UxNumericMenuItemView_Process(&v.head, c.step), c.to) << c.from << " by " << c.step;
    EXPECT_EQ(gBeeps, c.beeps);
  }
}

TEST_F(ViewTypes, ListsScrollToKeepTheSelectionVisible) {
  UxListView v{};
  UxListViewAttr a{};
  a.view = Head(cViewList, 1, 100, 80);
  a.cellH = 20;
  a.numCells = 10;
  UxListView_Init(&v.head, &a.view);
  EXPECT_EQ(v.attr.numVisCells, 4);  // 80 / 20
  EXPECT_EQ(v.curSel, -1);
  EXPECT_EQ(UxListView_Process(&v.head, 1), -1);  // no selection: no move

  struct Case {
    int scrollTo, step, sel, origin;
  } cases[] = {
      {3, 1, 4, 1},   // down from cell 3 scrolls the origin to 1
      {9, 1, 9, 6},   // down at the last cell does nothing
      {0, -1, 0, 0},  // up at the first cell does nothing
      {6, -1, 5, 5},  // up above the origin scrolls it up
      {8, 0, 8, 6},   // ScrollTo(8) gives origin 6
      {20, 0, 9, 6},  // beyond the end: the last cell
  };
  for (const Case& c : cases) {
    UxListView_ScrollTo(&v.head, c.scrollTo);
    if (c.step) UxListView_Process(&v.head, c.step);
    EXPECT_EQ(v.curSel, c.sel) << "from " << c.scrollTo << " by " << c.step;
    EXPECT_EQ(v.origin, c.origin) << "from " << c.scrollTo << " by " << c.step;
  }
}

TEST_F(ViewTypes, AListWithoutACellPitchShowsOneCell) {
  UxListView v{};
  UxListViewAttr a{};
  a.view = Head(cViewList, 1, 100, 80);
  a.numCells = 5;
  UxListView_Init(&v.head, &a.view);
  EXPECT_EQ(v.attr.numVisCells, 1);
  UxListView_ScrollTo(&v.head, 0);
  for (int i = 0; i < 10; ++i) UxListView_Process(&v.head, 1);
  EXPECT_EQ(v.curSel, 4);
  EXPECT_EQ(v.origin, 4);
}

// Edit text as a table of pad sequences: the text (end mark shown as '#'),
// the position and the result of the last press.
TEST_F(ViewTypes, EditTextFollowsItsPads) {
  struct Case {
    const char* what;
    int32_t maxChars;
    const char* start;
    bool endMark;
    std::vector<uint32_t> pads;
    const char* text;
    int pos, result;
  } cases[] = {
      {"right picks the next letter", 7, "", false, {PAD_RIGHT, PAD_RIGHT}, "C", 0, 0},
      {"left wraps to the end mark", 7, "", false, {PAD_LEFT}, "#", 0, 0},
      {"cross moves on with the letter", 7, "", false, {PAD_RIGHT, PAD_CROSS}, "BB", 1, 0},
      {"cross at 6 puts the end mark at 7", 7, "ABCDEF", false, {PAD_RIGHT, PAD_CROSS}, "ABCDEFB#", 7, 0},
      {"the next cross finishes", 7, "ABCDEF", false, {PAD_RIGHT, PAD_CROSS, PAD_CROSS}, "ABCDEFB", 7, 1},
      {"no letters at maxChars", 7, "ABCDEF", false, {PAD_RIGHT, PAD_CROSS, PAD_RIGHT}, "ABCDEFB#", 7, 0},
      {"square steps back", 7, "AB", true, {PAD_SQUARE}, "AB", 1, 0},
      {"circle finishes without the mark", 7, "AB", true, {PAD_CIRCLE}, "AB", 2, 1},
      {"maxChars beyond the buffer is bounded", 1000, "", false,
       std::vector<uint32_t>(31, PAD_CROSS), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 30, 1},
      {"negative maxChars takes nothing", -5, "", false, {PAD_RIGHT, PAD_CROSS, PAD_CROSS}, "A", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UxEditTextView v{};
    UxEditTextViewAttr a{};
    a.view = Head(cViewEditText, 1);
    a.maxChars = c.maxChars;
    UxEditTextView_Init(&v.head, &a.view);
    UxEditTextView_SetText(&v.head, c.start, c.endMark, false);
    if (!c.start[0]) v.text[0] = 'A';
    int result = -1;
    for (uint32_t p : c.pads) result = UxEditTextView_Process(&v.head, static_cast<int32_t>(p));
    std::string text(v.text);
    for (char& ch : text)
      if (ch == cUxEditTextEndMark) ch = '#';
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(v.curPos, c.pos);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(v.text[cUxViewTextBufferSize - 1], 0);
  }
  EXPECT_EQ(Letter2Index('Z'), 25);
  EXPECT_EQ(Letter2Index('?'), 0);
}

TEST_F(ViewTypes, DynamicTextStaysInsideItsBuffer) {
  UxDynamicTextView v{};
  UxDynamicTextViewAttr a{};
  a.view = Head(cViewDynamicText, 1);
  UxDynamicTextView_Init(&v.head, &a.view);
  UxDynamicTextView_SetText(&v.head, "0123456789012345678901234567890123456789");
  EXPECT_EQ(std::string(v.text), "0123456789012345678901234567890");
  UxDynamicTextView_SetText(&v.head, "LAP ");
  UxDynamicTextView_CatText(&v.head, "0123456789012345678901234567890123456789");
  EXPECT_EQ(std::string(v.text).size(), 31u);
  UxDynamicTextView_SetValue(&v.head, -12);
  EXPECT_EQ(std::string(v.text), "-12");
}

TEST_F(ViewTypes, TheTranslucencyCommandSetsThePortsAlpha) {
  UxTranslucencyCmd v{};
  UxTranslucencyCmdAttr a{};
  a.view = Head(cCmdTranslucencyMode, 1);
  a.transMode = 128;
  UxTranslucencyCmd_Init(&v.head, &a.view);
  UxViewMgr_DrawView(&v.head);
  EXPECT_EQ(gPort->alpha, 128);
  EXPECT_EQ(gPort->transMode, 128);
}

TEST_F(ViewTypes, BackgroundsFinishTheirTransitionsAtOnce) {
  UxTextureView v{};
  UxTextureViewAttr a{};
  a.view = Head(cViewBkgnd, 1);
  a.view.startX = -300;
  a.view.accelX = 10;
  UxBkgndView_Init(&v.head, &a.view);
  EXPECT_TRUE(v.head.entryProc(&v.head));
  EXPECT_EQ(v.head.x, -300);
  EXPECT_EQ(v.head.locateProc, nullptr);
}

TEST_F(ViewTypes, AFlatViewsShadeSetsBothColourCopies) {
  UxFlatView v{};
  UxFlatViewAttr a{};
  a.view = Head(cViewFlat, 1);
  UxFlatView_Init(&v.head, &a.view);
  UxFlatView_SetShade(&v, 10, 20, 30, 200);
  EXPECT_EQ((std::vector<int>{v.attr.r, v.attr.g, v.attr.b, v.attr.translucent}), (std::vector<int>{10, 20, 30, 200}));
  EXPECT_EQ((std::vector<int>{v.color.r, v.color.g, v.color.b, v.color.a}), (std::vector<int>{10, 20, 30, 200}));
}

}  // namespace
