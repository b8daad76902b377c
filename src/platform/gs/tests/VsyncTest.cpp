// The field clock: field starts without drift, one field per wait in virtual
// time, the next field in real time, and the vertical-blank interrupts around
// the frame hook.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/kernel/Thread.h"

using namespace Host;

namespace {

class VsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetMode(Clock::Mode::Virtual);
    Clock::Set(0);
    Vsync::Reset();
    Intc::Reset();
  }
  void TearDown() override {
    Kernel::ResetThreads();
    Kernel::SetIdleHandler(nullptr);
    Vsync::Reset();
    Intc::Reset();
  }
};

std::vector<int> g_order;

TEST_F(VsyncTest, VirtualTimeMovesOneFieldPerWait) {
  // Field starts: floor(n * 294912000 / 59.94).
  EXPECT_EQ(Vsync::FieldStart(1), 4920120u);
  EXPECT_EQ(Vsync::FieldStart(2), 9840240u);
  EXPECT_EQ(Vsync::FieldStart(3), 14760360u);
  EXPECT_EQ(Vsync::FieldStart(5994), 294912000ull * 100);  // 100 s, no drift
  for (uint64_t n : {0ull, 1ull, 2ull, 25ull, 5993ull, 5994ull, 1000000007ull}) {
    EXPECT_EQ(Vsync::FieldAt(Vsync::FieldStart(n)), n);
    if (n) {
      EXPECT_EQ(Vsync::FieldAt(Vsync::FieldStart(n) - 1), n - 1);
    }
  }

  std::vector<int> parities;
  std::vector<uint64_t> cycles;
  for (int i = 0; i < 6; ++i) {
    parities.push_back(sceGsSyncV(0));
    cycles.push_back(Clock::Cycles());
  }
  EXPECT_EQ(parities, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cycles[i], Vsync::FieldStart(i + 1));
  EXPECT_EQ(Vsync::Frame(), 6u);
  EXPECT_EQ(Vsync::Field(), 0);

  // Time moved on by someone else: the wait goes to the next field start.
  Clock::Advance(Vsync::FieldStart(1) / 2);
  EXPECT_EQ(sceGsSyncV(0), 1);
  EXPECT_EQ(Clock::Cycles(), Vsync::FieldStart(7));
  Clock::Advance(Vsync::FieldStart(3));
  EXPECT_EQ(sceGsSyncV(0), 0);
  EXPECT_EQ(Clock::Cycles(), Vsync::FieldStart(10));
}

TEST_F(VsyncTest, BlankRaisesInterruptsAroundTheHook) {
  g_order.clear();
  AddIntcHandler(INTC_VBLANK_S, [](int) { g_order.push_back(1); return 0; }, 0);
  AddIntcHandler(INTC_VBLANK_E, [](int) { g_order.push_back(3); return 0; }, 0);
  EnableIntc(INTC_VBLANK_S);
  EnableIntc(INTC_VBLANK_E);
  std::vector<uint64_t> frames;
  Vsync::SetHook([&](uint64_t frame, int field) {
    g_order.push_back(2);
    frames.push_back(frame);
    EXPECT_EQ(field, static_cast<int>((frame + 1) & 1));
  });
  sceGsSyncV(0);
  sceGsSyncV(0);
  EXPECT_EQ(g_order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1}));
  // The sound hook runs first, so a run that ends in the frame hook has the
  // sound of its last field.
  g_order.clear();
  Vsync::SetSoundHook([](uint64_t, int) { g_order.push_back(0); });
  sceGsSyncV(0);
  EXPECT_EQ(g_order, (std::vector<int>{1, 0, 2, 3}));
  Vsync::SetSoundHook(nullptr);
}

int g_spins[2];
void Spin(void* arg) {
  int& n = *static_cast<int*>(arg);
  for (;;) {
    ++n;
    RotateThreadReadyQueue(1);
  }
}

TEST_F(VsyncTest, EachIdleRoundOfThreadsIsOneField) {
  Kernel::ResetThreads();
  Kernel::SetIdleHandler([] { sceGsSyncV(0); });
  for (int& n : g_spins) {
    n = 0;
    ThreadParam p;
    p.entry = Spin;
    ASSERT_EQ(StartThread(CreateThread(&p), &n), 0);
  }
  std::vector<int> fields;
  for (uint64_t i = 1; i <= 5; ++i) {
    RotateThreadReadyQueue(1);  // we, then both spinners, yielded: one field
    EXPECT_EQ(Vsync::Frame(), i);
    EXPECT_EQ(Clock::Cycles(), Vsync::FieldStart(i));
    fields.push_back(Vsync::Field());
  }
  EXPECT_EQ(g_spins[0], 5);
  EXPECT_EQ(g_spins[1], 5);
  EXPECT_EQ(fields, (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(VsyncTest, RealTimeWaitReachesTheNextField) {
  Clock::SetMode(Clock::Mode::Real);
  uint64_t before = Vsync::FieldAt(Clock::Cycles());
  int parity = sceGsSyncV(0);
  uint64_t after = Vsync::FieldAt(Clock::Cycles());
  EXPECT_GT(after, before);
  EXPECT_EQ(parity, static_cast<int>((before + 1) & 1));
  Clock::SetMode(Clock::Mode::Virtual);
}

}  // namespace
