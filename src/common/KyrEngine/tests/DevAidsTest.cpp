// The development pad's response curves and reads, and the assertion
// screen: nothing before it has all it draws with, then the failure drawn
// over the picture and the program halted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/SimplePad.h"
#include "common/KyrEngine/StandardRezavudize2001.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/tests/ImmediateTestKit.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Vsync.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadSource.h"

using KyrEngine::SimplePad;
using KyrEngine::StandardRezavudize2001;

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

// A booted render context, a font and an immediate context to draw with; the
// end of the program is an exception the test catches.
class AssertionScreen : public ImmTest::Booted {
 protected:
  struct Halted {
    int status;
  };
  void SetUp() override {
    Booted::SetUp();
    heap.SetHeap(objects + 0x10000, 0x10000);
    font = Make<KyrEngine::ZFont>(&metrics);
    font->txMan = Make<KyrEngine::TextureManager>(4, 0x300, &alloc, 0);
    gc = Make<KyrEngine::ZGC>(rc, font);
    Host::Video::SetExitHandler([](int status) { throw Halted{status}; });
    // The main VU1 program resident, as the frames before the failure leave it.
    KyrEngine::GetKyrVu1MicroCode();
    KyrEngine::RegisterKyrVu1MicroCode();
    sceDmaChan* ch = sceDmaGetChan(1);
    ch->chcr.TTE = 1;
    sceDmaSend(ch, KyrEngine::GetKyrVu1MicroCode());
    Host::Diag::Clear();
  }
  void TearDown() override {
    StandardRezavudize2001::Setup(nullptr, nullptr, nullptr);
    Host::Video::SetExitHandler(nullptr);
    Booted::TearDown();
  }
  static void TripAssertion() {
    StandardRezavudize2001::ZAssertScreenDumpCallback("x > 0", "file.cpp", 12, "a", "b");
  }

  ImmTest::TestMetrics metrics;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc{&heap};
  KyrEngine::ZFont* font = nullptr;
  KyrEngine::ZGC* gc = nullptr;
};

TEST_F(AssertionScreen, DoesNothingUntilItHasAllItDrawsWith) {
  struct Case {
    bool gc, rc, writer;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    StandardRezavudize2001::Setup(c.gc ? gc : nullptr, c.rc ? rc : nullptr, c.writer ? data : nullptr);
    const uint32_t frameIndex = rc->iFrame;
    const uint64_t blanks = Host::Vsync::Frame();
    EXPECT_NO_THROW(TripAssertion()) << c.gc << c.rc << c.writer;  // the program goes on
    EXPECT_TRUE(Added().empty());
    EXPECT_EQ(rc->iFrame, frameIndex);
    EXPECT_EQ(Host::Vsync::Frame(), blanks);
  }
}

TEST_F(AssertionScreen, DrawsTheFailureAndHalts) {
  StandardRezavudize2001::Setup(gc, rc, data);
  try {
    TripAssertion();
    FAIL() << "the assertion screen returned";
  } catch (const Halted& h) {
    EXPECT_EQ(h.status, StandardRezavudize2001::cAssertExitStatus);
  }
  EXPECT_EQ(Host::Diag::Count(), 0u);  // the frame was drawn and sent whole
  // The direct frame's list (after its drawing-environment head): four lines,
  // each a shadow then the text.
  listStart = reinterpret_cast<uint8_t*>(rc->packetFrame[0].dmaBase) + sizeof(KyrEngine::ZRefPacket);
  const std::vector<ImmTest::Entry> strings = Added(KyrEngine::cOpZFTS);
  ASSERT_EQ(strings.size(), 8u);
  for (size_t i = 0; i < strings.size(); ++i) {
    const auto* f = reinterpret_cast<const KyrEngine::ZFTS*>(strings[i].packet);
    EXPECT_EQ(uint32_t(f->color.A), i % 2 ? 128u : 64u) << i;
  }
}

}  // namespace
