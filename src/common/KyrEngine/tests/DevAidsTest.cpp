// The development pad's response curves and reads, and the assertion
// screen's callback before it has anything to draw with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/KyrEngine/SimplePad.h"
#include "common/KyrEngine/StandardRezavudize2001.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadSource.h"

using KyrEngine::SimplePad;

namespace {

TEST(SimplePad, ResponseCurves) {
  struct Case {
    float x;
    int n;
    float pow2, square;
  } cases[] = {
      {0.2f, 1, 0.0f, 0.0f},      {1.0f, 3, 1.0f, 1.0f},          {-0.625f, 1, -0.25f, -0.25f},
      {0.625f, 0, 0.5f, 0.25f},   {-1.0f, 2, -1.0f, -1.0f},       {0.25f, 1, 0.0f, 0.0f},
      {0.8125f, 2, 0.31640625f, 0.5625f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(SimplePad::AnalogPow2(c.x, c.n), c.pow2) << c.x << " " << c.n;
    EXPECT_FLOAT_EQ(SimplePad::SquareAnalog(c.x), c.square) << c.x;
  }
  EXPECT_TRUE(std::signbit(SimplePad::SquareAnalog(-0.1f)));  // -0 for small negative values
}

class OnePad : public Host::Pad::Source {
 public:
  Host::Pad::Sample Get(int pad, uint64_t, bool) override {
    Host::Pad::Sample s;
    s.connected = pad == 0 && connected;
    s.buttons = buttons;
    s.rx = 255;
    s.ly = 0;
    s.pressure[3] = 255;
    return s;
  }
  bool connected = true;
  uint16_t buttons = 0;
};

TEST(SimplePad, OpensToAnalogueAndPollsButtonsSticksAndPressures) {
  Host::Clock::SetMode(Host::Clock::Mode::Virtual);
  Host::Clock::Set(0);
  Host::Vsync::Reset();
  auto source = std::make_shared<OnePad>();
  Host::Pad::SetSource(source);
  scePadEnd();
  SimplePad pad;
  pad.Open(0, 0);
  EXPECT_TRUE(pad.Connected());
  EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurID, 0), 7);  // analogue

  source->buttons = 0x0008;  // one button down
  uint32_t changed = pad.Poll();
  EXPECT_NE(pad.paddata, 0u);
  EXPECT_EQ(changed, pad.paddata);
  EXPECT_NEAR(pad.ra.x, 1.0f, 1e-6);
  EXPECT_NEAR(pad.ra.y, 0.0039216f, 1e-6);  // 128 is not quite the middle
  EXPECT_NEAR(pad.la.x, 0.0039216f, 1e-6);
  EXPECT_NEAR(pad.la.y, -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(pad.pressure[3], 1.0f);
  EXPECT_EQ(pad.Poll(), 0u);  // nothing changed

  source->connected = false;
  sceGsSyncV(0);
  changed = pad.Poll();
  EXPECT_EQ(pad.paddata, 0u);
  EXPECT_NE(changed, 0u);  // the release
  EXPECT_EQ(pad.ra.x, 0.0f);
  EXPECT_FLOAT_EQ(pad.pressure[3], 1.0f);  // left as it was
  EXPECT_FALSE(pad.Connected());

  // A pad missing on another port ends Open.
  SimplePad other;
  other.Open(1, 0);
  EXPECT_FALSE(other.Connected());
  Host::Pad::SetSource(nullptr);
  Host::Clock::SetMode(Host::Clock::Mode::Real);
}

TEST(AssertionScreen, DoesNothingBeforeItIsSetUp) {
  KyrEngine::StandardRezavudize2001::Setup(nullptr, nullptr, nullptr);
  KyrEngine::StandardRezavudize2001::ZAssertScreenDumpCallback("x > 0", "file.cpp", 12, "a", "b");
  SUCCEED();  // the program goes on
}

}  // namespace
