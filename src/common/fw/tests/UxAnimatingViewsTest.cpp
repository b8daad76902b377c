// The animating views: movers, sizers, faders and the text animator, run
// frame by frame on a chain made from a view-definition table.
#include <gtest/gtest.h>

#include <string>

#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextAnimatorView.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewFader.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewMover.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxViewSizer.h"
#include "UxViewTestUtil.h"

namespace {

using namespace AdbWriter;
using namespace UxViewTest;

class AnimatingViews : public ::testing::Test {
 protected:
  void SetUp() override {
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxStringMgr_Init();
    UxFontMgr_Init();
    UxViewDefMgr_InitAppViewObjectVTables(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    UxViewDefMgr_SetTable(-1);
    UxAssetMgr_Init(nullptr);
  }
  // A chain of the target (a flat view, id 1, 100 x 20 at (50, 60)) and the
  // animator (id 2); the animator.
  uxview* Chain(const std::vector<uint8_t>& animator, std::vector<Asset> more = {}) {
    std::vector<uint8_t> target = Flat(1, 200, 100, 50);
    reinterpret_cast<UxFlatViewAttr*>(target.data())->view = At(Head(cViewFlat, 1), 50, 60);
    more.push_back(StringTable(500, {"ABC", ""}));
    more.push_back(ViewDefTable(700, 1, {{1, {target, animator}}}));
    UseDatabase(Write(1, more));
    UxStringMgr_SetTable(500);
    if (!UxViewDefMgr_SetTable(700)) return nullptr;
    first = UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), MakePool());
    return first ? first->nextView : nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) UxViewMgr_DrawViews(first);
  }
  uxview* Target() { return first; }
  uxview* first = nullptr;
};

UxMoverViewAttr Mover(int16_t xIncr, int16_t count, int16_t flags) {
  UxMoverViewAttr m{};
  m.view = Head(cViewMover, 2);
  m.viewID = 1;
  m.xIncr = xIncr;
  m.xMin = 0;
  m.xMax = 100;
  m.yMin = 0;
  m.yMax = 400;
  m.count = count;
  m.flags = flags;
  return m;
}

TEST_F(AnimatingViews, MoverWrapsBouncesAndCountsBoundHits) {
  // Count 0 never moves the target.
  ASSERT_NE(Chain(Bytes(Mover(10, 0, 0))), nullptr);
  Frames(5);
  EXPECT_EQ(Target()->x, 50);

  // Wrapping with count -1 moves for ever: 50 60 ... 100, then past xMax to xMin.
  ASSERT_NE(Chain(Bytes(Mover(10, -1, 0))), nullptr);
  Frames(5);
  EXPECT_EQ(Target()->x, 100);
  Frames(1);
  EXPECT_EQ(Target()->x, 0);
  Frames(11 * 20);
  EXPECT_EQ(Target()->x, 0);

  // Bouncing: the step past xMax is taken, then the mover comes back.
  ASSERT_NE(Chain(Bytes(Mover(30, -1, cUxAnimPingPong))), nullptr);
  Frames(2);
  EXPECT_EQ(Target()->x, 110);
  Frames(1);
  EXPECT_EQ(Target()->x, 80);

  // One hit allowed, hiding at the end: the target is disabled and hidden,
  // and the mover stops.
  ASSERT_NE(Chain(Bytes(Mover(30, 1, cUxAnimHideAtEnd))), nullptr);
  Frames(2);
  EXPECT_EQ(Target()->x, 0);
  EXPECT_EQ(UxView_Attr(Target())->visible, 0);
  EXPECT_EQ(UxView_Attr(Target())->enabled, 0);
  UxView_Attr(Target())->visible = 1;
  Frames(3);
  EXPECT_EQ(Target()->x, 0);
}

TEST_F(AnimatingViews, MoverWaitsForDelaysAndSlides) {
  UxMoverViewAttr m = Mover(1, -1, 0);
  m.initialDelay = 2;
  m.delay = 1;
  uxview* mover = Chain(Bytes(m));
  ASSERT_NE(mover, nullptr);
  const int expect[] = {50, 50, 50, 51, 51, 52};
  for (int x : expect) {
    Frames(1);
    EXPECT_EQ(Target()->x, x);
  }
  Target()->transitionFlag = 1;
  Frames(4);
  EXPECT_EQ(Target()->x, 52);
  Target()->transitionFlag = 0;
  mover->transitionFlag = 1;
  Frames(4);
  EXPECT_EQ(Target()->x, 52);
}

UxSizerViewAttr Sizer(int32_t anchor, float dx, float dy, int32_t count, int32_t loops, uint32_t flags) {
  UxSizerViewAttr s{};
  s.view = Head(cViewSizer, 2);
  s.viewID = 1;
  s.dx = dx, s.dy = dy;
  s.dxyCount = count;
  s.loopCount = loops;
  s.anchorType = anchor;
  s.flags = flags;
  return s;
}

TEST_F(AnimatingViews, SizerKeepsItsAnchor) {
  struct Case {
    int32_t anchor;
    int x, y;
  } cases[] = {{0, 48, 58}, {1, 50, 60}, {2, 46, 60}, {3, 50, 56}, {4, 46, 56}, {9, 50, 60}};
  for (const Case& c : cases) {
    ASSERT_NE(Chain(Bytes(Sizer(c.anchor, 2.0f, 2.0f, 10, 1, 0))), nullptr);
    Frames(2);
    EXPECT_EQ(UxView_Attr(Target())->width, 104) << c.anchor;
    EXPECT_EQ(UxView_Attr(Target())->height, 24) << c.anchor;
    EXPECT_EQ(Target()->x, c.x) << c.anchor;
    EXPECT_EQ(Target()->y, c.y) << c.anchor;
  }
  // The centre anchor: one step of dx 2 makes it one pixel further left.
  ASSERT_NE(Chain(Bytes(Sizer(0, 2.0f, 0.0f, 10, 1, 0))), nullptr);
  Frames(1);
  EXPECT_EQ(UxView_Attr(Target())->width, 102);
  EXPECT_EQ(Target()->x, 49);
}

TEST_F(AnimatingViews, SizerLoopsRestoreOrReverseAndEnd) {
  // Restoring: after three steps the target is back at its start.
  UxSizerViewAttr s = Sizer(1, 5.0f, 0.0f, 3, 2, cUxAnimHideAtEnd);
  s.loopDelay = 1;
  uxview* sizer = Chain(Bytes(s));
  ASSERT_NE(sizer, nullptr);
  Frames(2);
  EXPECT_EQ(UxView_Attr(Target())->width, 110);
  Frames(1);
  EXPECT_EQ(UxView_Attr(Target())->width, 100);
  Frames(1);  // the loop delay
  EXPECT_EQ(UxView_Attr(Target())->width, 100);
  Frames(3);
  EXPECT_EQ(UxView_Attr(Target())->width, 115);
  EXPECT_EQ(UxView_Attr(sizer)->enabled, 0);
  EXPECT_EQ(UxView_Attr(Target())->visible, 0);

  // Ping-pong: three steps out, three back.
  ASSERT_NE(Chain(Bytes(Sizer(1, 5.0f, 0.0f, 3, 2, cUxAnimPingPong))), nullptr);
  Frames(3);
  EXPECT_EQ(UxView_Attr(Target())->width, 115);
  Frames(3);
  EXPECT_EQ(UxView_Attr(Target())->width, 100);
  EXPECT_EQ(UxView_Attr(Target())->visible, 1);

  // The initial delay shows a hidden target when it runs out.
  s = Sizer(1, 5.0f, 0.0f, 3, -1, 0);
  s.initialDelay = 2;
  ASSERT_NE(Chain(Bytes(s)), nullptr);
  UxView_Attr(Target())->visible = 0;
  Frames(1);
  EXPECT_EQ(UxView_Attr(Target())->visible, 0);
  Frames(1);
  EXPECT_EQ(UxView_Attr(Target())->visible, 1);
  EXPECT_EQ(UxView_Attr(Target())->width, 100);
}

UxFaderViewAttr Fader(float da, int32_t count, int32_t loops, uint32_t flags) {
  UxFaderViewAttr f{};
  f.view = Head(cViewFader, 2);
  f.viewID = 1;
  f.da = da;
  f.fadeCount = count;
  f.loopCount = loops;
  f.flags = flags;
  return f;
}

TEST_F(AnimatingViews, FaderRampsRestoresAndReverses) {
  uxview* fader = Chain(Bytes(Fader(-16.0f, 8, 2, 0)));
  ASSERT_NE(fader, nullptr);
  auto color = [&] { return reinterpret_cast<UxFlatView*>(Target())->color; };
  Frames(7);
  EXPECT_EQ(color().a, 255 - 7 * 16);
  EXPECT_EQ(color().r, 200);
  Frames(1);  // 127, and the end of the first loop puts 255 back
  EXPECT_EQ(color().a, 255);
  Frames(8);
  EXPECT_EQ(color().a, 127);
  EXPECT_EQ(UxView_Attr(fader)->enabled, 0);
  Frames(3);
  EXPECT_EQ(color().a, 127);

  // Ping-pong, with clamping: red steps up past 255 and stays there.
  UxFaderViewAttr f = Fader(-16.0f, 8, 2, cUxAnimPingPong | cUxAnimHideAtEnd);
  f.dr = 20.0f;
  ASSERT_NE(Chain(Bytes(f)), nullptr);
  Frames(8);
  EXPECT_EQ(color().a, 127);
  EXPECT_EQ(color().r, 255);
  Frames(8);
  EXPECT_EQ(color().a, 255);
  EXPECT_EQ(color().r, 95);
  EXPECT_EQ(UxView_Attr(Target())->visible, 0);
}

TEST_F(AnimatingViews, FaderOfAViewWithoutColoursDoesNothing) {
  UxFaderViewAttr f = Fader(-16.0f, 8, 2, 0);
  f.viewID = 2;  // itself: a fader has no colour procedure
  uxview* fader = Chain(Bytes(f));
  ASSERT_NE(fader, nullptr);
  Frames(20);
  EXPECT_EQ(reinterpret_cast<UxViewFader*>(fader)->fadeCntr, 8);
  EXPECT_EQ(UxView_Attr(fader)->enabled, 1);
}

UxTextAnimatorViewAttr Animator(int32_t textID, int32_t initial, int32_t loop, int32_t rate) {
  UxTextAnimatorViewAttr t{};
  t.view = Head(cViewTextAnimator, 2);
  t.textID = textID;
  t.initialDelay = initial;
  t.loopDelay = loop;
  t.frameRateDelay = rate;
  return t;
}

// The character each frame shows ('-' for none).
std::string Shown(uxview* first, uxview* view, int frames) {
  auto* v = reinterpret_cast<UxTextAnimatorView*>(view);
  std::string s;
  for (int i = 0; i < frames; ++i) {
    const bool shows = v->text && v->initialCntr < 1 && v->delayCntr < 1 && UxView_Attr(view)->visible && *v->rover;
    s += shows ? *v->rover : '-';
    UxViewMgr_DrawViews(first);
  }
  return s;
}

TEST_F(AnimatingViews, TextAnimatorShowsOneCharacterAtATime) {
  uxview* v = Chain(Bytes(Animator(0, 1, 3, 2)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Shown(first, v, 17), "----AABBCC---AABB");

  // Rate 0 keeps the first character.
  v = Chain(Bytes(Animator(0, 0, 0, 0)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Shown(first, v, 6), "AAAAAA");

  // An empty string shows nothing (a table naming an absent string is
  // refused when it is selected).
  v = Chain(Bytes(Animator(1, 0, 0, 1)));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Shown(first, v, 4), "----");
}

TEST_F(AnimatingViews, TextAnimatorShowsItselfAfterItsInitialDelay) {
  uxview* v = Chain(Bytes(Animator(0, 2, 0, 1)));
  ASSERT_NE(v, nullptr);
  UxView_Attr(v)->visible = 1;
  auto* t = reinterpret_cast<UxTextAnimatorView*>(v);
  UxTextAnimatorView_DrawProc(v);
  EXPECT_EQ(t->initialCntr, 1);
  UxTextAnimatorView_DrawProc(v);
  EXPECT_EQ(UxView_Attr(v)->visible, 1);
  UxColor* colors = nullptr;
  int32_t n = 0;
  UxViewMgr_RGBA(v, &colors, &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(colors, &t->color);
}

UxPathMoverViewAttr PathMover(int32_t loops, uint32_t flags, int32_t pathID = 60) {
  UxPathMoverViewAttr p{};
  p.view = Head(cViewPathMover, 2);
  p.viewID = 1;
  p.loopCount = loops;
  p.flags = flags;
  p.step = 0.25f;
  p.pathID = pathID;
  return p;
}

TEST_F(AnimatingViews, PathMoverFollowsThePathsVertices) {
  const Asset path = Path(60, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
  struct Case {
    const char* what;
    UxPathMoverViewAttr attr;
    std::vector<std::pair<int, int>> positions;
    bool enabledAfter;
  } cases[] = {
      {"one loop", PathMover(1, 0), {{50, 60}, {100, 60}, {150, 60}, {150, 85}, {150, 110}, {150, 110}}, false},
      {"two loops, restoring", PathMover(2, 0), {{50, 60}, {100, 60}, {150, 60}, {150, 85}, {50, 60}, {50, 60}},
       true},
      {"two loops, back along the path", PathMover(2, cUxAnimPingPong),
       {{50, 60}, {100, 60}, {150, 60}, {150, 85}, {150, 110}, {150, 85}, {150, 60}, {100, 60}, {50, 60}}, false},
      {"no such path", PathMover(1, 0, 61), {{50, 60}, {50, 60}}, true},
  };
  for (Case& c : cases) {
    uxview* m = Chain(Bytes(c.attr), {path});
    ASSERT_NE(m, nullptr) << c.what;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      Frames(1);
      EXPECT_EQ(Target()->x, c.positions[i].first) << c.what << " frame " << i;
      EXPECT_EQ(Target()->y, c.positions[i].second) << c.what << " frame " << i;
    }
    EXPECT_EQ(UxView_Attr(m)->enabled != 0, c.enabledAfter) << c.what;
  }
}

}  // namespace
