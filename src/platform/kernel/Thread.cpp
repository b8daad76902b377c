#include "platform/kernel/Thread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/Intc.h"

namespace {

using Host::Kernel::ThreadTerminated;

enum class State { kDormant, kReady, kRunning, kWaiting };

struct Thread {
  int id = 0;
  ThreadParam param;
  int priority = 1;
  State state = State::kDormant;
  void* arg = nullptr;
  bool isGame = false;
  std::thread host;       // none for the game's thread, or before the first start
  bool killed = false;    // terminated: unwind at the wait point
  int resumeTo = 0;       // who takes the baton back once it has unwound
  int waitSema = 0;       // the semaphore waited for
  int waitResult = 0;     // what WaitSema returns when woken
  uint64_t roundMark = 0; // the idle round in which it last yielded
};

struct Sema {
  int count = 0;
  int max = 1;
  std::deque<int> waiters;
};

// Lives for the whole run (never destroyed): host threads still parked at
// exit wait on its condition variable.
struct KernelState {
  std::mutex m;
  std::condition_variable cv;
  int running = 0;  // the thread holding the baton (under m)

  std::map<int, std::unique_ptr<Thread>> threads;
  std::map<int, Sema> semas;
  std::deque<int> ready[kThreadPriorities];
  int gameId = 0;
  int nextThreadId = 1;
  int nextSemaId = 1;
  uint64_t generation = 1;  // bumped by ResetThreads: host threads' ids are then stale

  uint64_t round = 1;
  size_t yieldedInRound = 0;
  Host::Kernel::IdleHandler idle;
  uint64_t idleRuns = 0;
};

KernelState& K() {
  static KernelState* k = new KernelState;
  return *k;
}

thread_local int t_selfId = 0;
thread_local uint64_t t_generation = 0;

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "kernel: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

Thread* Find(int id) {
  auto it = K().threads.find(id);
  return it == K().threads.end() ? nullptr : it->second.get();
}

// The calling thread's record; the first host thread to call is the game's.
Thread& Self() {
  KernelState& k = K();
  if (t_generation != k.generation) t_selfId = 0;
  if (t_selfId) return *Find(t_selfId);
  if (k.gameId) Fatal("called from a host thread that is not a console thread");
  auto t = std::make_unique<Thread>();
  t->id = k.nextThreadId++;
  t->isGame = true;
  t->state = State::kRunning;
  Thread& self = *t;
  k.threads[self.id] = std::move(t);
  k.gameId = self.id;
  t_selfId = self.id;
  t_generation = k.generation;
  std::lock_guard lock(k.m);
  k.running = self.id;
  return self;
}

// Something other than a yield happened: a new idle round begins.
void NewRound() {
  ++K().round;
  K().yieldedInRound = 0;
}

void RunIdle() {
  KernelState& k = K();
  ++k.idleRuns;
  NewRound();
  if (k.idle) {
    auto idle = k.idle;  // the handler may replace itself
    idle();
  }
}

void MakeReady(Thread& t) {
  t.state = State::kReady;
  K().ready[t.priority].push_back(t.id);
  NewRound();
}

// The first ready thread of the highest priority, taken off its queue.
Thread* TakeNext() {
  for (auto& q : K().ready) {
    if (q.empty()) continue;
    Thread* t = Find(q.front());
    q.pop_front();
    return t;
  }
  return nullptr;
}

// Hands the baton to `to` and waits until it comes back to `self`.
void HandOver(Thread& self, int to) {
  KernelState& k = K();
  std::unique_lock lock(k.m);
  k.running = to;
  k.cv.notify_all();
  k.cv.wait(lock, [&] { return k.running == self.id; });
  lock.unlock();
  if (self.killed) throw ThreadTerminated{};
}

// The caller has left the running state (ready, waiting or dormant): runs
// the next thread, idling while none is ready; returns when the caller runs
// again.
void RunNext(Thread& self) {
  Thread* next = TakeNext();
  while (!next) {
    if (!K().idle) Fatal("every thread waits and no idle handler is set");
    RunIdle();
    next = TakeNext();
  }
  next->state = State::kRunning;
  if (next != &self) HandOver(self, next->id);
}

// A wake of a thread of higher priority than the running one switches to it,
// except inside an interrupt handler.
void MaybePreempt(Thread& self, const Thread& woken) {
  if (Host::Intc::InHandler() || self.state != State::kRunning || woken.priority >= self.priority) return;
  self.state = State::kReady;
  K().ready[self.priority].push_front(self.id);
  RunNext(self);
}

void RemoveFromQueues(Thread& t) {
  KernelState& k = K();
  if (t.state == State::kReady) {
    auto& q = k.ready[t.priority];
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (*it == t.id) { q.erase(it); break; }
    }
  } else if (t.state == State::kWaiting) {
    auto s = k.semas.find(t.waitSema);
    if (s != k.semas.end()) {
      auto& w = s->second.waiters;
      for (auto it = w.begin(); it != w.end(); ++it) {
        if (*it == t.id) { w.erase(it); break; }
      }
    }
  }
}

void Trampoline(int id, uint64_t generation) {
  KernelState& k = K();
  t_selfId = id;
  t_generation = generation;
  {
    std::unique_lock lock(k.m);
    k.cv.wait(lock, [&] { return k.running == id; });
  }
  Thread& t = *Find(id);
  if (!t.killed) {
    try {
      t.param.entry(t.arg);
    } catch (const ThreadTerminated&) {
    }
  }
  int to;
  if (t.killed) {
    to = t.resumeTo;  // the terminating thread waits for the baton
  } else {
    // The entry returned: dormant; the next ready thread runs.
    t.state = State::kDormant;
    NewRound();
    Thread* next = TakeNext();
    while (!next) {
      if (!k.idle) Fatal("every thread waits and no idle handler is set");
      RunIdle();
      next = TakeNext();
    }
    next->state = State::kRunning;
    to = next->id;
  }
  std::lock_guard lock(k.m);
  k.running = to;
  k.cv.notify_all();
}

// Unwinds a parked thread's host thread and joins it; the thread is dormant.
void EndHostThread(Thread& self, Thread& t) {
  if (t.host.joinable()) {
    if (t.state != State::kDormant) {
      t.killed = true;
      t.resumeTo = self.id;
      HandOver(self, t.id);
    }
    t.host.join();
  }
  t.state = State::kDormant;
  t.killed = false;
}

}  // namespace

int CreateThread(ThreadParam* param) {
  Self();
  if (!param || !param->entry || param->initPriority < 0 || param->initPriority >= kThreadPriorities)
    return kKeErrorNoSuch;
  KernelState& k = K();
  auto t = std::make_unique<Thread>();
  t->id = k.nextThreadId++;
  t->param = *param;
  t->priority = param->initPriority;
  int id = t->id;
  k.threads[id] = std::move(t);
  return id;
}

int StartThread(int threadId, void* arg) {
  Thread& self = Self();
  Thread* t = Find(threadId);
  if (!t) return kKeErrorNoSuch;
  if (t->isGame || t->state != State::kDormant) return kKeErrorState;
  if (t->host.joinable()) t->host.join();  // its last run has ended
  t->arg = arg;
  t->killed = false;
  t->priority = t->param.initPriority;
  MakeReady(*t);
  t->host = std::thread(Trampoline, t->id, K().generation);
  MaybePreempt(self, *t);
  return 0;
}

int TerminateThread(int threadId) {
  Thread& self = Self();
  Thread* t = Find(threadId);
  if (!t) return kKeErrorNoSuch;
  if (t == &self || t->isGame) return kKeErrorState;
  if (t->state == State::kDormant) {
    if (t->host.joinable()) t->host.join();
    return kKeErrorState;
  }
  RemoveFromQueues(*t);
  NewRound();
  EndHostThread(self, *t);
  return 0;
}

int DeleteThread(int threadId) {
  Thread& self = Self();
  Thread* t = Find(threadId);
  if (!t) return kKeErrorNoSuch;
  if (t == &self || t->isGame) return kKeErrorState;
  if (t->state != State::kDormant) {
    RemoveFromQueues(*t);
    NewRound();
  }
  EndHostThread(self, *t);
  K().threads.erase(threadId);
  return 0;
}

int RotateThreadReadyQueue(int priority) {
  Thread& self = Self();
  if (priority < 0 || priority >= kThreadPriorities) return kKeErrorNoSuch;
  KernelState& k = K();
  auto& q = k.ready[priority];
  if (priority != self.priority || Host::Intc::InHandler()) {
    if (!q.empty()) {
      q.push_back(q.front());
      q.pop_front();
    }
    return 0;
  }
  // The idle rule: every thread of this priority has yielded in turn.
  if (self.roundMark != k.round) {
    self.roundMark = k.round;
    ++k.yieldedInRound;
  }
  const bool idle = k.yieldedInRound >= q.size() + 1;
  self.state = State::kReady;
  q.push_back(self.id);
  if (idle) RunIdle();
  RunNext(self);
  return 0;
}

int GetThreadId() { return Self().id; }

int CreateSema(SemaParam* param) {
  Self();
  if (!param || param->maxCount < 1 || param->initCount < 0 || param->initCount > param->maxCount)
    return kKeErrorNoSuch;
  KernelState& k = K();
  int id = k.nextSemaId++;
  Sema& s = k.semas[id];
  s.count = param->initCount;
  s.max = param->maxCount;
  return id;
}

int WaitSema(int semaId) {
  Thread& self = Self();
  KernelState& k = K();
  auto it = k.semas.find(semaId);
  if (it == k.semas.end()) return kKeErrorNoSuch;
  Sema& s = it->second;
  if (s.count > 0) {
    --s.count;
    return semaId;
  }
  if (Host::Intc::InHandler()) return kKeErrorState;  // a handler cannot block
  self.state = State::kWaiting;
  self.waitSema = semaId;
  self.waitResult = semaId;
  s.waiters.push_back(self.id);
  NewRound();
  RunNext(self);
  return self.waitResult;
}

int PollSema(int semaId) {
  Self();
  auto it = K().semas.find(semaId);
  if (it == K().semas.end()) return kKeErrorNoSuch;
  if (it->second.count == 0) return kKeErrorWouldBlock;
  --it->second.count;
  return semaId;
}

int SignalSema(int semaId) {
  Thread& self = Self();
  auto it = K().semas.find(semaId);
  if (it == K().semas.end()) return kKeErrorNoSuch;
  Sema& s = it->second;
  if (s.waiters.empty()) {
    if (s.count >= s.max) return kKeErrorSemaOverflow;
    ++s.count;
    return semaId;
  }
  Thread& t = *Find(s.waiters.front());
  s.waiters.pop_front();
  t.waitResult = semaId;
  MakeReady(t);
  MaybePreempt(self, t);
  return semaId;
}

int DeleteSema(int semaId) {
  Thread& self = Self();
  KernelState& k = K();
  auto it = k.semas.find(semaId);
  if (it == k.semas.end()) return kKeErrorNoSuch;
  std::deque<int> waiters = std::move(it->second.waiters);
  k.semas.erase(it);
  const Thread* best = nullptr;
  for (int id : waiters) {
    Thread& t = *Find(id);
    t.waitResult = kKeErrorDeleted;
    MakeReady(t);
    if (!best || t.priority < best->priority) best = &t;
  }
  if (best) MaybePreempt(self, *best);
  return 0;
}

namespace Host::Kernel {

void SetIdleHandler(IdleHandler handler) { K().idle = std::move(handler); }

uint64_t IdleRounds() { return K().idleRuns; }

void ResetThreads() {
  KernelState& k = K();
  if (k.gameId) {
    Thread& self = Self();
    for (auto& [id, t] : k.threads) {
      if (t.get() == &self || t->isGame) continue;
      if (t->state != State::kDormant) RemoveFromQueues(*t);
      EndHostThread(self, *t);
    }
  }
  k.threads.clear();
  k.semas.clear();
  for (auto& q : k.ready) q.clear();
  k.gameId = 0;
  ++k.generation;
  k.round = 1;
  k.yieldedInRound = 0;
  k.idleRuns = 0;
  std::lock_guard lock(k.m);
  k.running = 0;
}

}  // namespace Host::Kernel
