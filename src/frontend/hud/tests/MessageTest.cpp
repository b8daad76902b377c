// The screen bounds and the message item.
#include "frontend/hud/tests/HudTestKit.h"

using hudtest::Game;
using Msg = PlayerFEMessage;

// Covers the split of the screen between players and the effects of a text item. Most message
// tests set a text, start an effect and then step it by hand, one StepEffects or DrawProc call per
// frame, with the Game double fixing the clock at 30 frames a second. Justification and text
// length do not depend on time, so those tests do without a Game.
TEST(ScreenBounds, OneOrTwoPlayersSplitTheScreen) {
  struct Case {
    int players;
    bool topBottom;
    int player;
    PlayerFEBounds want;
  } cases[] = {
      {1, true, 1, {0, 640, 0, 448, 1.0f, 1.0f}},
      {2, true, 0, {0, 640, 0, 224, 1.0f, 0.75f}},
      {2, true, 1, {0, 640, 224, 448, 1.0f, 0.75f}},
      {2, false, 0, {0, 320, 0, 448, 0.75f, 1.0f}},
      {2, false, 1, {320, 640, 0, 448, 0.75f, 1.0f}},
      {2, false, 5, {7, 8, 9, 10, 0.75f, 1.0f}},  // only the scales
  };
  for (const Case& c : cases) {
    Game g;
    g.options.numPlayers = c.players;
    g.options.splitTopBottom = c.topBottom;
    // Odd starting values reveal which fields are written: player 5 keeps its edges, but both
    // scales are replaced.
    PlayerFEBounds b{7, 8, 9, 10, 3.0f, 3.0f};
    PlayerFEObject::FindScreenBounds(&b, c.player);
    EXPECT_EQ(b.left, c.want.left) << c.players << c.topBottom << c.player;
    EXPECT_EQ(b.right, c.want.right);
    EXPECT_EQ(b.top, c.want.top);
    EXPECT_EQ(b.bottom, c.want.bottom);
    EXPECT_EQ(b.scaleX, c.want.scaleX);
    EXPECT_EQ(b.scaleY, c.want.scaleY);
  }
}

TEST(Message, TimeDecidesPermanenceAndWhenTheFadeOutStarts) {
  Game g;
  Msg m;
  m.SetMessage("GO!", 1.0f, 0.0f, 255, 255, 255, 0);
  EXPECT_TRUE(m.permanent);
  // Any time other than zero makes the message temporary; this one is shorter than a frame, so it
  // runs out during the first draw.
  m.SetMessage("GO!", 1.0f, 0.001f, 255, 255, 255, Msg::cMsgFadeOut);
  // 255 spread over the 15 frames of half a second.
  m.SetFadeOutRate(0.5f);  // 17 a frame
  EXPECT_EQ(m.fadeOutRate, 17);
  m.DrawProc();
  EXPECT_EQ(m.color.a, 255);  // still timed on the first frame
  m.DrawProc();
  EXPECT_EQ(m.color.a, 255 - 17);
  // Fourteen more steps of 17 use up the remaining 238; the extra draws check that alpha stays at
  // 0.
  for (int i = 0; i < 20; ++i) m.DrawProc();
  EXPECT_EQ(m.color.a, 0);
  EXPECT_FALSE(m.StepEffects());  // over: no longer drawn
}

TEST(Message, AFadeOutOnAPermanentMessageEndsTransparentAndStaysDrawn) {
  Game g;
  Msg m;
  m.SetMessage("1ST", 1.0f, 0.0f, 255, 255, 255, 0);
  // Three frames long, so four draws are enough to finish it and clear the flag.
  m.SetFadeOutRate(0.1f);
  for (int i = 0; i < 4; ++i) m.DrawProc();
  EXPECT_EQ(m.color.a, 0);
  EXPECT_EQ(m.flags & Msg::cMsgFadeOut, 0);
  EXPECT_TRUE(m.permanent);
  EXPECT_TRUE(m.StepEffects());
}

TEST(Message, RatesOverNoTimeActAtOnceAndAZeroFrameTimeStillEnds) {
  Game g;
  Msg m;
  m.SetMessage("x", 1.0f, 1.0f, 255, 255, 255, Msg::cMsgFadeIn);
  m.SetFadeInRate(0.0f);
  m.StepEffects();
  EXPECT_EQ(m.color.a, 255);
  m.SetResizeParams(3.0f, 0.0f);
  m.StepEffects();
  EXPECT_FLOAT_EQ(m.scaleX, 3.0f);
  // A zero frame time would give a step of zero and a fade that never ends, hence the expected
  // minimum of 1.
  g.clock.gameFrameTime = 0.0f;
  m.SetFadeOutRate(1.0f);
  EXPECT_EQ(m.fadeOutRate, 1);
}

TEST(Message, FlashPulsesOutAndBackOnce) {
  Game g;
  Msg m;
  m.SetMessage("250", 1.5f, 0.0f, 255, 255, 255, 0);
  m.SetFlashParams(1.75f, 0.2f);  // three frames out, three back
  float peak = 0.0f;
  // More frames than the six the pulse needs, to show that it does not start again.
  for (int i = 0; i < 10; ++i) {
    m.StepEffects();
    peak = std::max(peak, m.scaleX);
  }
  EXPECT_FLOAT_EQ(peak, 1.75f);
  EXPECT_FLOAT_EQ(m.scaleX, 1.5f);
  EXPECT_EQ(m.flags & Msg::cMsgFlash, 0);
}

TEST(Message, AMoveWhoseStepTruncatesToZeroNeverMovesAndAMoveStopsAtItsTarget) {
  Game g;
  Msg m;
  m.SetPosition(100, 50);
  // Fields are set directly to force a step of zero while the move flag is on.
  m.flags = Msg::cMsgMove;
  m.targetX = 300;
  m.dX = 0;
  for (int i = 0; i < 10; ++i) m.StepEffects();
  EXPECT_EQ(m.x, 100);
  // Three steps cover 180 of the 200 pixels and the fourth is cut short at the target. Unlike the
  // flash, the move keeps its flag afterwards.
  m.dX = 60;
  for (int i = 0; i < 10; ++i) m.StepEffects();
  EXPECT_EQ(m.x, 300);
  EXPECT_NE(m.flags & Msg::cMsgMove, 0);
}

TEST(Message, JustificationUsesTheScaledSize) {
  struct Case {
    int justify;
    int x, y;
  } cases[] = {
      {Msg::cMsgJustifyCenterX, 245, 200},
      {Msg::cMsgJustifyRight, 170, 200},
      {Msg::cMsgJustifyCenterX | Msg::cMsgJustifyRight, 245, 200},
      {Msg::cMsgJustifyLeft | Msg::cMsgJustifyTop, 320, 230},
      {Msg::cMsgJustifyCenter, 245, 215},
  };
  for (const Case& c : cases) {
    Msg m;
    m.SetPosition(320, 200);
    m.SetJustify(c.justify);
    int px = 0, py = 0;
    // The scaled size is 150 by 30, so centring gives 320 - 75 = 245 and right justification 320 -
    // 150 = 170. Centring wins when both are set.
    m.PenPosition(100, 20, 1.5f, 1.5f, &px, &py);
    EXPECT_EQ(px, c.x) << c.justify;
    EXPECT_EQ(py, c.y) << c.justify;
  }
}

TEST(Message, LongTextsAreCut) {
  Msg m;
  const std::string text(300, 'a');
  m.SetMessage(text.c_str(), 1.0f, 0.0f, 255, 255, 255, 0);
  EXPECT_EQ(std::string(m.message).size(), 127u);
}
