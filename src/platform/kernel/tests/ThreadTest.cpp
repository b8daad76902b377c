// Console threads on host threads: who runs when threads yield, block, wake,
// end and are deleted, and when the idle handler runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Intc.h"
#include "platform/kernel/Thread.h"

namespace {

std::string g_log;
int g_sema = 0;

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Kernel::ResetThreads();
    Host::Intc::Reset();
    g_log.clear();
    idles = 0;
    Host::Kernel::SetIdleHandler([this] { ++idles; g_log += '.'; });
  }
  void TearDown() override {
    Host::Kernel::ResetThreads();
    Host::Kernel::SetIdleHandler(nullptr);
    Host::Intc::Reset();
  }
  static int Start(void (*entry)(void*), void* arg = nullptr, int priority = 1) {
    ThreadParam p;
    p.entry = entry;
    p.initPriority = priority;
    int id = CreateThread(&p);
    EXPECT_GT(id, 0);
    EXPECT_EQ(StartThread(id, arg), 0);
    return id;
  }
  static int Sema(int init, int max) {
    SemaParam p;
    p.initCount = init;
    p.maxCount = max;
    return CreateSema(&p);
  }
  int idles = 0;
};

// Writes its letter and yields, three times.
void Yielder(void* arg) {
  for (int i = 0; i < 3; ++i) {
    g_log += *static_cast<const char*>(arg);
    RotateThreadReadyQueue(1);
  }
}

TEST_F(ThreadTest, YieldsGoRoundRobinAndEachFullRoundIdlesOnce) {
  static const char a = 'a', b = 'b';
  Start(Yielder, const_cast<char*>(&a));
  Start(Yielder, const_cast<char*>(&b));
  EXPECT_EQ(g_log, "");  // started threads wait for the caller to yield
  for (int i = 0; i < 5; ++i) {
    g_log += 'm';
    RotateThreadReadyQueue(1);
  }
  // Three threads yielding in turn: one idle per round. a and b end after
  // the fourth round's first yield (a new round); then every yield of the
  // game's thread alone is a round.
  EXPECT_EQ(g_log, "mab.mab.mab.mm.");
  EXPECT_EQ(idles, 4);
  EXPECT_EQ(Host::Kernel::IdleRounds(), 4u);

  // A rotation of another priority's queue does not yield.
  g_log.clear();
  Start(Yielder, const_cast<char*>(&a), 5);
  EXPECT_EQ(RotateThreadReadyQueue(5), 0);
  EXPECT_EQ(g_log, "");
  EXPECT_EQ(RotateThreadReadyQueue(128), kKeErrorNoSuch);
}

void Waiter(void* arg) {
  g_log += 'w';
  int r = WaitSema(g_sema);
  g_log += r == g_sema ? 'W' : 'X';
  if (arg) {
    r = WaitSema(g_sema);
    g_log += r == kKeErrorDeleted ? 'D' : 'X';
  }
}

TEST_F(ThreadTest, WaitSemaBlocksAndSignalSemaWakes) {
  g_sema = Sema(0, 1);
  Start(Waiter);
  RotateThreadReadyQueue(1);  // the waiter blocks: back to us with no idle
  EXPECT_EQ(g_log, "w");
  EXPECT_EQ(SignalSema(g_sema), g_sema);  // ready, runs at our next yield
  EXPECT_EQ(g_log, "w");
  RotateThreadReadyQueue(1);
  EXPECT_EQ(g_log, "wW");
  EXPECT_EQ(idles, 0);  // a blocked thread and a wake break the rounds

  // Counts: signals add up to the maximum, polls take them.
  const int s = Sema(1, 2);
  EXPECT_EQ(PollSema(s), s);
  EXPECT_EQ(PollSema(s), kKeErrorWouldBlock);
  EXPECT_EQ(SignalSema(s), s);
  EXPECT_EQ(SignalSema(s), s);
  EXPECT_EQ(SignalSema(s), kKeErrorSemaOverflow);
  EXPECT_EQ(WaitSema(s), s);  // a count: no block
  struct { int init, max; } bad[] = {{-1, 1}, {2, 1}, {0, 0}};
  for (auto b : bad) EXPECT_EQ(Sema(b.init, b.max), kKeErrorNoSuch) << b.init << "/" << b.max;
  EXPECT_EQ(CreateSema(nullptr), kKeErrorNoSuch);
  EXPECT_EQ(WaitSema(9999), kKeErrorNoSuch);
  EXPECT_EQ(SignalSema(9999), kKeErrorNoSuch);

  // Deleting a semaphore releases its waiter with an error.
  g_log.clear();
  g_sema = Sema(0, 1);
  Start(Waiter, &g_log);
  RotateThreadReadyQueue(1);
  SignalSema(g_sema);
  RotateThreadReadyQueue(1);  // W, then blocks again
  EXPECT_EQ(g_log, "wW");
  EXPECT_EQ(DeleteSema(g_sema), 0);
  RotateThreadReadyQueue(1);
  EXPECT_EQ(g_log, "wWD");
  EXPECT_EQ(DeleteSema(g_sema), kKeErrorNoSuch);
}

TEST_F(ThreadTest, AWakeOfAHigherPriorityThreadSwitchesAtOnce) {
  g_sema = Sema(0, 1);
  Start(Waiter, nullptr, 0);  // higher than ours: runs at once, blocks
  EXPECT_EQ(g_log, "w");
  SignalSema(g_sema);
  EXPECT_EQ(g_log, "wW");
}

// Blocks holding a guard whose destructor notes the unwinding.
struct Guard {
  ~Guard() { g_log += '~'; }
};
void BlockedForever(void*) {
  Guard g;
  g_log += 'b';
  WaitSema(g_sema);
  g_log += 'X';  // never: the thread is ended while it waits
}

TEST_F(ThreadTest, ThreadsEndedWhileBlockedUnwindAndCanRunAgain) {
  g_sema = Sema(0, 1);
  const int t = Start(BlockedForever);
  RotateThreadReadyQueue(1);
  EXPECT_EQ(g_log, "b");
  EXPECT_EQ(TerminateThread(t), 0);
  EXPECT_EQ(g_log, "b~");
  // It left the semaphore's queue: a signal now counts.
  EXPECT_EQ(SignalSema(g_sema), g_sema);
  EXPECT_EQ(PollSema(g_sema), g_sema);
  EXPECT_EQ(TerminateThread(t), kKeErrorState);  // dormant already

  // Started again, blocked again, deleted without terminating first.
  EXPECT_EQ(StartThread(t, nullptr), 0);
  EXPECT_EQ(StartThread(t, nullptr), kKeErrorState);
  RotateThreadReadyQueue(1);
  EXPECT_EQ(g_log, "b~b");
  EXPECT_EQ(DeleteThread(t), 0);
  EXPECT_EQ(g_log, "b~b~");
  EXPECT_EQ(StartThread(t, nullptr), kKeErrorNoSuch);

  // A thread ended before it ever ran, and one ended while ready.
  const int r = Start(BlockedForever);
  EXPECT_EQ(TerminateThread(r), 0);
  EXPECT_EQ(g_log, "b~b~");
  EXPECT_EQ(DeleteThread(r), 0);
  // The caller cannot end itself.
  EXPECT_EQ(TerminateThread(GetThreadId()), kKeErrorState);
  EXPECT_EQ(DeleteThread(GetThreadId()), kKeErrorState);
  // A thread still blocked at the reset is ended by it (no hang, no leak).
  Start(BlockedForever);
  RotateThreadReadyQueue(1);
  Host::Kernel::ResetThreads();
  EXPECT_EQ(g_log, "b~b~b~");
}

int g_handlerSignals = 0;
int SignalFromHandler(int) {
  if (++g_handlerSignals == 3) SignalSema(g_sema);
  return 0;
}

TEST_F(ThreadTest, BlockingWithNothingReadyIdlesUntilAnInterruptWakes) {
  // The idle handler raises a cause; its handler signals on the third.
  Host::Kernel::SetIdleHandler([this] {
    ++idles;
    Host::Intc::Raise(INTC_VBLANK_S);
  });
  AddIntcHandler(INTC_VBLANK_S, SignalFromHandler, 0);
  EnableIntc(INTC_VBLANK_S);
  g_handlerSignals = 0;
  g_sema = Sema(0, 1);
  EXPECT_EQ(WaitSema(g_sema), g_sema);
  EXPECT_EQ(idles, 3);
}

}  // namespace
