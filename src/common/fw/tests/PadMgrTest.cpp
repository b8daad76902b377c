// The pad manager against the controller stand-in, fed by a test source.
#include <gtest/gtest.h>

#include <vector>

#include "common/fw/PadMgr.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadSource.h"

namespace {

using Host::Pad::Sample;

// Input set directly by the test.
class TestSource : public Host::Pad::Source {
 public:
  Sample pads[8];
  Sample Get(int pad, uint64_t, bool) override {
    Sample s = pads[pad];
    Host::Pad::DigitalPressure(&s);
    return s;
  }
};

class PadMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    source = std::make_shared<TestSource>();
    source->pads[0].connected = true;
    Host::Pad::SetSource(source);
  }
  void TearDown() override { Host::Pad::SetSource(nullptr); }

  // One game frame: two vertical blanks, then the pad procedure.
  void Frame() {
    sceGsSyncV(0);
    sceGsSyncV(0);
    mgr.Process();
  }
  void Start(int slots = 1) {
    mgr.Start(slots);
    Frame();  // modes set up from the first data
    Frame();
  }
  Sample& Pad(int p) { return source->pads[p]; }

  std::shared_ptr<TestSource> source;
  PadMgr mgr;
};

TEST_F(PadMgrTest, StartOpensPadsAndKeepsThemInAnalogPressureMode) {
  Pad(4).connected = true;
  Start();
  EXPECT_EQ(mgr._activePad, -1);
  EXPECT_EQ(mgr._padRepeatDelay, 2);
  EXPECT_EQ(mgr._padRepeatRate, 6);
  EXPECT_TRUE(mgr.GetCombineJoyLeftAndDPad());
  EXPECT_TRUE(mgr._controllers[0] && mgr._controllers[4]);
  EXPECT_FALSE(mgr._controllers[1]);
  EXPECT_TRUE(mgr.IsPadConneted(0));
  EXPECT_TRUE(mgr.IsPadConneted(4));
  EXPECT_EQ(mgr._controllers[0]->id, 0x79);
  EXPECT_EQ(mgr._controllers[4]->id, 0x79);
  EXPECT_TRUE(mgr._padCanPressModeFlag[0]);

  Pad(0).buttons = PAD_CROSS | PAD_L2;
  Frame();
  EXPECT_EQ(mgr.GetPadPressureState(0, 6), 255);  // cross
  EXPECT_EQ(mgr.GetPadPressureState(0, 10), 255);  // L2
  EXPECT_EQ(mgr.GetPadPressureState(0, 5), 0);
  EXPECT_EQ(mgr.GetPadPressureState(0, 12), 0);
  EXPECT_EQ(mgr.GetPadPressureState(0, -1), 0);
  EXPECT_EQ(mgr.GetPadPressureState(1, 6), 0);  // no buffer

  // Unplugged: modes forgotten; plugged again: set up again.
  Pad(4).connected = false;
  Frame();
  Frame();
  EXPECT_FALSE(mgr._padAnalogModeChangeFlag[4]);
  Pad(4).connected = true;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(mgr._controllers[4]->id, 0x79);
}

TEST_F(PadMgrTest, StickScalingDeadZoneAndFolding) {
  Start();
  EXPECT_EQ(PadMgr::ScaleAnalog(0), 0);
  struct Case {
    uint8_t lx, ly;
    uint16_t buttons;  // D-pad held on the controller
    uint8_t wantX, wantY;
    uint16_t wantBits;
  } cases[] = {
      {79, 128, 0, 126, 128, PAD_LEFT},
      {80, 128, 0, 128, 128, 0},
      {176, 176, 0, 128, 128, 0},
      {177, 128, 0, 129, 128, PAD_RIGHT},
      {128, 177, 0, 128, 129, PAD_DOWN},
      {255, 0, 0, 254, 0, PAD_RIGHT | PAD_UP},
      // The direction buttons override the stick.
      {200, 128, PAD_LEFT, 0, 128, PAD_LEFT | PAD_RIGHT},
      {128, 128, PAD_RIGHT | PAD_DOWN, 255, 255, PAD_RIGHT | PAD_DOWN},
  };
  for (const Case& c : cases) {
    Pad(0).lx = c.lx;
    Pad(0).ly = c.ly;
    Pad(0).rx = c.lx;
    Pad(0).buttons = c.buttons;
    Frame();
    const JoyStickState& j = mgr.GetJoyState(0);
    EXPECT_EQ(j.joyLeft & 0xFF, c.wantX) << int(c.lx) << "," << int(c.ly);
    EXPECT_EQ(j.joyLeft >> 8, c.wantY) << int(c.lx) << "," << int(c.ly);
    EXPECT_EQ(mgr.GetPadState(0), c.wantBits) << int(c.lx) << "," << int(c.ly);
    EXPECT_EQ(mgr.GetRawJoyState(0).joyLeft, c.lx | (c.ly << 8));
    EXPECT_EQ(j.joyRight & 0xFF, PadMgr::ScaleAnalog(c.lx));  // right stick: scaled, never folded
  }
  // Without folding: raw direction bits only, sticks scaled.
  mgr.SetCombineJoyLeftAndDPad(0);
  Pad(0).lx = 79;
  Pad(0).buttons = PAD_RIGHT;
  Frame();
  EXPECT_EQ(mgr.GetPadState(0), PAD_RIGHT);
  EXPECT_EQ(mgr.GetJoyState(0).joyLeft & 0xFF, 126);
  JoyStickState polled;
  EXPECT_EQ(mgr.PollPad(0, &polled, true), PAD_RIGHT | PAD_LEFT);
  EXPECT_EQ(polled.joyLeft & 0xFF, 255);
  EXPECT_EQ(mgr.PollPad(0, nullptr, true), PAD_RIGHT);
  EXPECT_EQ(mgr.PollPad(1, &polled, true), 0);
}

TEST_F(PadMgrTest, DirectionRepeatTiming) {
  Start();
  mgr.SetPadRepeatDelayRate(20, 7);
  Pad(0).buttons = PAD_DOWN | PAD_CROSS;
  std::vector<int> taps, releases, crossTaps;
  for (int f = 0; f < 40; ++f) {
    Frame();
    if (mgr.GetPadTapState(0) & PAD_DOWN) taps.push_back(f);
    if (mgr.GetPadReleaseState(0) & PAD_DOWN) releases.push_back(f);
    if (mgr.GetPadTapState(0) & PAD_CROSS) crossTaps.push_back(f);
    if (f == 21) {
      EXPECT_EQ(mgr.GetAllPadsTapState(), PAD_DOWN);
    }
  }
  EXPECT_EQ(taps, (std::vector<int>{0, 21, 29, 37}));
  EXPECT_EQ(releases, (std::vector<int>{21, 29, 37}));
  EXPECT_EQ(crossTaps, (std::vector<int>{0}));  // only directions repeat
  Pad(0).buttons = 0;
  Frame();
  EXPECT_EQ(mgr.GetPadReleaseState(0), PAD_DOWN | PAD_CROSS);

  mgr.SetPadRepeatFlag(0);
  Pad(0).buttons = PAD_UP;
  int count = 0;
  for (int f = 0; f < 30; ++f) {
    Frame();
    count += (mgr.GetPadTapState(0) & PAD_UP) != 0;
  }
  EXPECT_EQ(count, 1);
}

TEST_F(PadMgrTest, FocusedPadAndStart) {
  Pad(4).connected = true;
  Start();
  Pad(4).buttons = PAD_CROSS | PAD_START;
  Frame();
  EXPECT_EQ(mgr.GetFocusedPadTap(), PAD_CROSS | PAD_START);
  EXPECT_EQ(mgr.LastFocusedPad(), 4);
  EXPECT_EQ(mgr.GetStartPressedPad(), 4);
  Pad(0).buttons = PAD_START;
  Frame();
  EXPECT_EQ(mgr.GetStartPressedPad(), 0);  // pad 4's Start is held, not tapped
  EXPECT_EQ(mgr.GetFocusedPadState(), PAD_START);
  EXPECT_EQ(mgr.LastFocusedPad(), 0);
  Frame();
  EXPECT_EQ(mgr.GetStartPressedPad(), -1);

  mgr.FocusPad(4);
  EXPECT_EQ(mgr.GetFocusedPadState(), PAD_CROSS | PAD_START);
  mgr.SetPadConnected(4, 0);
  EXPECT_EQ(mgr.GetFocusedPadState(), 0);
  mgr.FocusPad(-1);
  mgr.GetFocusedPadState();  // pad 0 has bits: it becomes the last pad
  mgr.FocusLastPad();
  EXPECT_EQ(mgr._activePad, 0);
}

TEST_F(PadMgrTest, ConnectionChangeNeedsTwoDetections) {
  Pad(4).connected = true;
  Start();
  EXPECT_FALSE(mgr.ConnectionChanged(0));
  Pad(0).connected = false;
  EXPECT_TRUE(mgr.ConnectionChanged(0));  // seen at once on the pad itself
  EXPECT_FALSE(mgr.ConnectionChanged(1));  // no buffer

  // The per-frame check visits one pad per call: pad 0 is seen at call 0 and
  // again at call 8, which reports the change; the count starts over.
  mgr._padChangeIndex = 0;
  mgr._changedCnt = 0;
  std::vector<int> reported;
  for (int call = 0; call < 25; ++call)
    if (mgr.ConnectionChanged()) reported.push_back(call);
  EXPECT_EQ(reported, (std::vector<int>{8, 24}));

  // After a reset the flags agree again.
  mgr.Reset();
  EXPECT_FALSE(mgr.IsPadConneted(0));
  for (int call = 0; call < 16; ++call) EXPECT_FALSE(mgr.ConnectionChanged());

  // A network controller counts as connected.
  mgr.SetNetController(0, 1);
  EXPECT_TRUE(mgr.TestPadConnection(0));
}

TEST_F(PadMgrTest, FeedbackTimers) {
  Start();
  ASSERT_TRUE(mgr.CanShock(0));
  mgr.Feedback(0, 3, false, 200);
  EXPECT_TRUE(Host::Pad::GetMotors(0).small);
  EXPECT_EQ(Host::Pad::GetMotors(0).large, 200);
  mgr.Feedback(0, 50, false, 90);  // ignored while running
  EXPECT_EQ(Host::Pad::GetMotors(0).large, 200);
  Frame();
  Frame();
  EXPECT_EQ(mgr._feedbackMaster, 1);
  EXPECT_TRUE(Host::Pad::GetMotors(0).small);
  Frame();
  EXPECT_FALSE(Host::Pad::GetMotors(0).small);
  EXPECT_EQ(Host::Pad::GetMotors(0).large, 0);
  EXPECT_EQ(mgr._feedbackMaster, 0);

  // The option off: only forced vibration.
  mgr.EnableShock(0, 0);
  mgr.Feedback(0, 2, false, 100);
  EXPECT_FALSE(Host::Pad::GetMotors(0).small);
  mgr.Feedback(0, 2, true, 100);
  EXPECT_TRUE(Host::Pad::GetMotors(0).small);
  Frame();
  Frame();

  // No length: nothing starts (it would never be switched off).
  mgr.Feedback(0, 0, true, 100);
  EXPECT_FALSE(Host::Pad::GetMotors(0).small);
  EXPECT_EQ(mgr._padFeedbackTimer[0], 0);

  // Switching off fails while the pad is away: retried ten frames later.
  mgr.Feedback(0, 1, true, 100);
  Pad(0).connected = false;
  Frame();
  EXPECT_EQ(mgr._padFeedbackTimer[0], 10);
  EXPECT_EQ(mgr._feedbackMaster, 10);
}

TEST_F(PadMgrTest, DevicesWithoutMotorsCannotShock) {
  Pad(0).actuators = 0;
  Start();
  EXPECT_FALSE(mgr.CanShock(0));
  mgr.Feedback(0, 5, true, 255);
  EXPECT_EQ(mgr._padFeedbackTimer[0], 0);
  EXPECT_FALSE(mgr.TestFeedbackType(4, false));  // nothing on pad 4
}

TEST_F(PadMgrTest, MultitapSlots) {
  Start(1);
  EXPECT_FALSE(mgr.IsMultiTapConnected(0));
  Pad(1).connected = true;
  EXPECT_FALSE(mgr.IsMultiTapConnected(0));  // started with one slot per port
  Start(4);
  EXPECT_TRUE(mgr.IsMultiTapConnected(0));
  EXPECT_FALSE(mgr.IsMultiTapConnected(1));
  EXPECT_TRUE(mgr._controllers[1] && mgr._controllers[7]);
  Pad(1).buttons = PAD_TRIANGLE;
  Frame();
  EXPECT_EQ(mgr.GetPadState(1), PAD_TRIANGLE);
}

TEST_F(PadMgrTest, ProcessReadAndSetSplitTheFrame) {
  Start();
  Pad(0).buttons = PAD_SQUARE;
  ButtonState states[8];
  JoyStickState joys[8];
  sceGsSyncV(0);
  mgr.ProcessRead(states, joys);
  EXPECT_EQ(states[0], PAD_SQUARE);
  EXPECT_EQ(mgr.GetPadState(0), 0);  // not applied yet
  states[0] = PAD_CIRCLE;           // e.g. input from elsewhere
  mgr.ProcessSet(states, joys);
  EXPECT_EQ(mgr.GetPadTapState(0), PAD_CIRCLE);
}

}  // namespace
