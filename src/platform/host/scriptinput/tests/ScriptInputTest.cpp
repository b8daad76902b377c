// Input scripts: bad lines are named; states hold from their frame on, short
// presses are kept, pads are plugged and unplugged.
#include <gtest/gtest.h>

#include "platform/host/scriptinput/ScriptInput.h"

using namespace Host::Pad;

namespace {

TEST(ScriptInput, BadScriptsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"x 0 Cross", "test:1: not a frame number: x"},
      {"5 0 Cross\n# fine\n4 0 -", "test:3: frame 4 comes before frame 5"},
      {"0 8 Cross", "test:1: not a pad index 0..7: 8"},
      {"0 0 Cross+Jump", "test:1: unknown button: Jump"},
      {"0 0 Cross lx=256", "test:1: expected lx=, ly=, rx= or ry= with a value 0..255: lx=256"},
      {"0 0 Cross lz=3", "test:1: unknown stick axis: lz"},
      {"0 0 plug now", "test:1: nothing may follow plug"},
      {"0 0", "test:1: expected FRAME PAD and buttons, plug or unplug"},
      {"-1 0 Cross", "test:1: not a frame number: -1"},
      {"0 card 3 insert", "test:1: not a card slot 1 or 2: 3"},
      {"0 card 0 insert", "test:1: not a card slot 1 or 2: 0"},
      {"0 card 1", "test:1: expected FRAME card SLOT and one control"},
      {"0 card 1 eject", "test:1: expected insert, remove, unformat, foreign, full=N or fail=CALL: eject"},
      {"9 card 1 remove\n8 0 -", "test:2: frame 8 comes before frame 9"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ScriptSource::Parse(c.text, "test", &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
  std::string error;
  // A file that cannot be opened has no line to name, so just a part of the message is checked.
  EXPECT_FALSE(ScriptSource::Load("/nonexistent/input.txt", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// All reads go to one source and move its clock, so their order matters, as does which of them
// consume presses.
TEST(ScriptInput, StatesHoldFromTheirFrameAndShortPressesAreKept) {
  std::string error;
  auto s = ScriptSource::Parse(
      "# demo\n"
      "10 0 cross+START rx=3   # any case\n"
      "12 0 -\n"
      "20 0 Square\n"
      "21 0 -\n"
      "30 4 plug\n"
      "30 4 Triangle ly=0\n"
      "40 4 unplug\n",
      "demo", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_TRUE(s->Get(0, 0, false).connected);
  EXPECT_FALSE(s->Get(4, 0, false).connected);
  EXPECT_EQ(s->Get(0, 9, true).buttons, 0);
  Sample a = s->Get(0, 10, true);
  EXPECT_EQ(a.buttons, kCross | kStart);
  EXPECT_EQ(a.rx, 3);
  EXPECT_EQ(a.lx, 128);
  EXPECT_EQ(a.pressure[kPrCross], 255);
  // The read at 10 consumed Cross and Start, so the release shows at once. Had that read not
  // consumed them, this one would still return both.
  EXPECT_EQ(s->Get(0, 12, true).buttons, 0);
  // Square held for frame 20 only; a read at 22 still sees it once.
  EXPECT_EQ(s->Get(0, 22, true).buttons, kSquare);
  EXPECT_EQ(s->Get(0, 24, true).buttons, 0);
  // Hot-plug of pad 4.
  EXPECT_FALSE(s->Get(4, 29, false).connected);
  // Both lines for frame 30 apply in file order: the plug connects an idle pad, then the state
  // line presses Triangle. The other way round, the plug would wipe the state.
  Sample b = s->Get(4, 30, true);
  EXPECT_TRUE(b.connected);
  EXPECT_EQ(b.buttons, kTriangle);
  EXPECT_EQ(b.ly, 0);
  EXPECT_FALSE(s->Get(4, 40, true).connected);
  // Going back in time replays from the start.
  EXPECT_EQ(s->Get(0, 10, false).buttons, kCross | kStart);
}

TEST(ScriptInput, CardLinesBecomeCardControls) {
  std::string error;
  auto s = ScriptSource::Parse(
      "10 card 1 remove\n"
      "20 0 Cross\n"
      "30 CARD 2 insert   # slot 2\n"
      "40 card 1 full=0\n"
      "50 card 1 fail=Write\n",
      "cards", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->Events().size(), 1u) << "card lines are not pad events";
  using Host::Mc::Control;
  const std::vector<Control>& c = s->CardControls();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].frame, 10u);
  // Slots are written from 1 but ports count from 0, so card 1 is port 0 and card 2 is port 1.
  EXPECT_EQ(c[0].port, 0);
  EXPECT_EQ(c[0].kind, Control::kRemove);
  EXPECT_EQ(c[1].port, 1);
  EXPECT_EQ(c[1].kind, Control::kInsert);
  EXPECT_EQ(c[2].kind, Control::kFull);
  EXPECT_EQ(c[2].value, 0);
  EXPECT_EQ(c[3].kind, Control::kFail);
  // The failing call is kept as a bit mask, with the call's number as the bit position.
  EXPECT_EQ(c[3].calls, 1u << kMcCallWrite);
}

}  // namespace
