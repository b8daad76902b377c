// Kernel threads and semaphores stand-in.
//
// Console threads run one at a time and switch only where the running one
// yields (RotateThreadReadyQueue at its own priority) or blocks (WaitSema on
// a semaphore with no count). Each thread started here runs on a host thread
// of its own, which runs only while it holds the baton (one mutex and
// condition variable shared by all); the stack given at CreateThread is
// recorded and not used. The host thread that first calls into this file is
// the game's own thread: it gets a thread record (priority 1) but keeps its
// stack, and cannot be terminated or deleted.
//
// Scheduling: a ready queue per priority (0 highest, 127 lowest); the thread
// that runs is the first ready thread of the highest priority. A thread that
// becomes ready goes to the end of its queue; a wake of a thread of higher
// priority than the running one switches to it at once, except inside an
// interrupt handler (it then runs at the next yield or block).
//
// The idle rule: when a whole round of the running priority's ready threads
// has yielded, one after another, with no thread becoming ready, blocking,
// starting or ending in between, the console would sit in its idle loop
// waiting for an interrupt: the idle handler runs (the program's devices set
// it to sceGsSyncV: in virtual time the clock moves to the next field and the
// vertical blank is raised; in real time it sleeps until that field starts).
// So with three threads yielding in turn, every third yield is one field.
// When the running thread blocks and no thread is ready, the idle handler
// runs until an interrupt handler makes one ready. Without an idle handler
// (a test that sets none) a yield round moves nothing, and blocking with no
// thread ready is a fatal "kernel:" error.
//
// Ending threads: TerminateThread on a thread that is ready, blocked or not
// yet run makes it dormant; its host thread unwinds (a ThreadTerminated
// exception thrown at the point where it waits; nothing may catch it and go
// on) and ends before the call returns. DeleteThread on a thread that is not
// dormant terminates it first. A thread whose entry returns is dormant and
// can be started again. Host::Kernel::ResetThreads ends every thread.
//
// Errors are negative: kKeErrorNoSuch (no such thread or semaphore, a bad
// argument), kKeErrorState (the thread is in the wrong state, e.g. starting
// a thread that runs, terminating oneself), kKeErrorSemaOverflow (a signal
// past the semaphore's maximum), kKeErrorWouldBlock (PollSema with no count),
// kKeErrorDeleted (WaitSema ended by the semaphore's deletion).
#pragma once

#include <cstdint>
#include <functional>

enum {
  kKeErrorNoSuch = -1,
  kKeErrorState = -2,
  kKeErrorSemaOverflow = -3,
  kKeErrorWouldBlock = -4,
  kKeErrorDeleted = -5,
};

// CreateThread's record: the entry gets StartThread's argument. stack,
// stackSize and gpReg are recorded only.
struct ThreadParam {
  void (*entry)(void* arg) = nullptr;
  void* stack = nullptr;
  int stackSize = 0;
  void* gpReg = nullptr;
  int initPriority = 1;
};

// CreateSema's record: the count starts at initCount (0..maxCount).
struct SemaParam {
  int initCount = 0;
  int maxCount = 1;
  uint32_t option = 0;
};

constexpr int kThreadPriorities = 128;

// A dormant thread; returns its id (> 0) or kKeErrorNoSuch (no entry, a
// priority outside 0..127).
int CreateThread(ThreadParam* param);
// Makes a dormant thread ready with its argument; 0 or an error.
int StartThread(int threadId, void* arg);
// Makes a thread other than the caller dormant; 0 or an error.
int TerminateThread(int threadId);
// Forgets a thread (terminating it first when it has not ended); 0 or an
// error (the caller, the game's thread).
int DeleteThread(int threadId);
// Moves the first ready thread of a priority to the end of its queue; at the
// caller's own priority the caller yields to the next ready thread. 0 or an
// error (a priority outside 0..127).
int RotateThreadReadyQueue(int priority);
// The running thread's id.
int GetThreadId();

// Returns the semaphore's id (> 0) or kKeErrorNoSuch (a bad count).
int CreateSema(SemaParam* param);
// Takes one count, blocking while there is none; the id or an error.
int WaitSema(int semaId);
// Takes one count if there is one; the id, or kKeErrorWouldBlock.
int PollSema(int semaId);
// Wakes the first waiter or adds a count; the id or an error.
int SignalSema(int semaId);
// Waiters are released with kKeErrorDeleted; 0 or an error.
int DeleteSema(int semaId);

namespace Host::Kernel {

// Thrown at a terminated thread's wait point to unwind its host thread.
struct ThreadTerminated {};

// What the console does when every thread waits: the program's devices set
// sceGsSyncV (one field). Null: none.
using IdleHandler = std::function<void()>;
void SetIdleHandler(IdleHandler handler);

// Times the idle handler ran (tests).
uint64_t IdleRounds();

// Ends every thread started here (their host threads unwind and are
// joined), deletes every semaphore and forgets the game's thread. Call from
// the game's thread (tests, shutdown). Keeps the idle handler.
void ResetThreads();

}  // namespace Host::Kernel
