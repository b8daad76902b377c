// The controller stand-in: receive buffers, states, modes and actuators,
// fed by an input script.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gs/Vsync.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"

using namespace Host::Pad;

namespace {

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    scePadInit(0);
  }
  void TearDown() override { SetSource(nullptr); }

  void UseScript(const std::string& text) {
    std::string error;
    auto s = ScriptSource::Parse(text, "test", &error);
    ASSERT_TRUE(s) << error;
    SetSource(std::move(s));
  }
  static void Blanks(int n) {
    for (int i = 0; i < n; ++i) sceGsSyncV(0);
  }
  unsigned char buf[32];
  int Read(int port = 0, int slot = 0) { return scePadRead(port, slot, buf); }
};

TEST_F(PadTest, BufferFollowsModesDigitalAnalogPressure) {
  UseScript("0 0 Cross+Up+L2+Select lx=10 ly=250 rx=0 ry=255\n");
  alignas(64) static uint8_t dma[256];
  ASSERT_EQ(scePadPortOpen(0, 0, dma), 1);
  EXPECT_EQ(scePadPortOpen(0, 0, dma), 0);  // already open
  Blanks(1);

  // Power-up: digital, sticks not reported.
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0x41);
  // Active low: byte 2 Select(0x01) Up(0x10); byte 3 L2(0x01) Cross(0x40).
  EXPECT_EQ(buf[2], static_cast<unsigned char>(~(0x01 | 0x10)));
  EXPECT_EQ(buf[3], static_cast<unsigned char>(~(0x01 | 0x40)));
  EXPECT_EQ(buf[6], 0x80);
  EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurID, 0), 4);
  EXPECT_EQ(scePadInfoMode(0, 0, InfoModeIdTable, -1), 2);

  ASSERT_EQ(scePadSetMainMode(0, 0, 1, SCE_PAD_MMODE_LOCK), 1);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateStable);  // settles at once
  EXPECT_EQ(scePadGetReqState(0, 0), scePadReqStateComplete);
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[1], 0x73);
  EXPECT_EQ(buf[4], 0);    // right x
  EXPECT_EQ(buf[5], 255);  // right y
  EXPECT_EQ(buf[6], 10);   // left x
  EXPECT_EQ(buf[7], 250);  // left y
  EXPECT_EQ(buf[8 + kPrCross], 0);  // no pressure outside pressure mode

  ASSERT_EQ(scePadInfoPressMode(0, 0), 1);
  ASSERT_EQ(scePadEnterPressMode(0, 0), 1);
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[1], 0x79);
  EXPECT_EQ(buf[8 + kPrCross], 255);
  EXPECT_EQ(buf[8 + kPrUp], 255);
  EXPECT_EQ(buf[8 + kPrL2], 255);
  EXPECT_EQ(buf[8 + kPrCircle], 0);
}

TEST_F(PadTest, StatesSearchingStableDisconnectedAndHotPlug) {
  UseScript(
      "0 4 plug\n"
      "3 4 Circle\n"
      "6 0 unplug\n"
      "8 0 plug\n");
  alignas(64) static uint8_t dma[2][256];
  EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);  // not open
  scePadPortOpen(0, 0, dma[0]);
  scePadPortOpen(1, 0, dma[1]);
  // Found at open: searching until the next vertical blank.
  EXPECT_EQ(scePadGetState(1, 0), scePadStateFindCTP1);
  EXPECT_EQ(Read(1, 0), 0);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 0xFF);  // nothing there reads as released
  Blanks(1);
  EXPECT_EQ(scePadGetState(1, 0), scePadStateStable);
  EXPECT_EQ(scePadGetState(1, 1), scePadStateDiscon);  // no multitap
  EXPECT_EQ(scePadGetSlotMax(1), 1);
  Blanks(3);  // frame 4
  ASSERT_EQ(Read(1, 0), 32);
  EXPECT_EQ(buf[3], static_cast<unsigned char>(~0x20));

  // Pad 0 unplugged at frame 6, back at frame 8: searching for one blank,
  // then stable in digital mode again.
  scePadSetMainMode(0, 0, 1, SCE_PAD_MMODE_LOCK);
  Blanks(2);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);
  EXPECT_EQ(Read(0, 0), 0);
  Blanks(2);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateFindCTP1);
  Blanks(1);
  ASSERT_EQ(Read(0, 0), 32);
  EXPECT_EQ(buf[1], 0x41);
}

TEST_F(PadTest, MultitapWhenASecondSlotIsPlugged) {
  UseScript("0 1 plug\n");
  EXPECT_EQ(scePadGetSlotMax(0), 4);
  EXPECT_EQ(scePadGetSlotMax(1), 1);
}

TEST_F(PadTest, ActuatorsFollowTheAlignment) {
  UseScript("");
  alignas(64) static uint8_t dma[256];
  scePadPortOpen(0, 0, dma);
  Blanks(1);
  EXPECT_EQ(scePadInfoAct(0, 0, -1, 0), 2);
  const unsigned char on[6] = {1, 200, 0, 0, 0, 0};
  // Not aligned yet: nothing moves.
  EXPECT_EQ(scePadSetActDirect(0, 0, on), 1);
  EXPECT_FALSE(GetMotors(0).small);
  const unsigned char align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(scePadSetActAlign(0, 0, align), 1);
  EXPECT_EQ(scePadSetActDirect(0, 0, on), 1);
  EXPECT_TRUE(GetMotors(0).small);
  EXPECT_EQ(GetMotors(0).large, 200);
  // Swapped alignment: the small motor reads byte 1, the large one byte 0.
  const unsigned char swapped[6] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  scePadSetActAlign(0, 0, swapped);
  const unsigned char data[6] = {7, 0, 0, 0, 0, 0};
  scePadSetActDirect(0, 0, data);
  EXPECT_FALSE(GetMotors(0).small);
  EXPECT_EQ(GetMotors(0).large, 7);
  // An absent pad refuses.
  EXPECT_EQ(scePadSetActDirect(1, 0, data), 0);
}

}  // namespace
