// ZAI::Unit, the base of every piece of AI behaviour: a resumable task that is
// stepped once per AI tick (`run`) and reports whether it finished with
// success (`_true_`), failure (`_false_`) or is still running (`_none_`).
// Scripts, the arena, the race and every racer behaviour derive from it; every
// unit is an event receiver.
//
// Units made with `new` live in the unit pool (AIHeapMgr): one element holds
// the object and, behind it, the unit's private stack heap. `new` returns null
// and constructs nothing when the pool is exhausted, there is no pool, or the
// object is larger than the pool's unit size; callers check. A race reset
// empties the pool without running destructors, so no unit may own memory
// a destructor must free. A unit made in other memory has an empty private
// heap.
//
// The tracing stack and the shared log are class-wide: main thread only.
#pragma once

#include <cstddef>

#include "common/KyrCore/Allocators.h"
#include "game/ai/Event.h"
#include "game/ai/Log.h"

namespace ZAI {

class AIHeapMgr;

enum State { _false_ = 0, _true_ = 1, _none_ = 2, cErr = 3 };

class Unit : public ZEvent::Receiver {
 public:
  static constexpr int kTraceStackSize = 30;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  explicit Unit(const char* className, const char* objectName = nullptr);
  ~Unit() override;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // One step's work; the base returns `state`.
  virtual int process();
  // One step: a resolved or inactive unit returns its state untouched;
  // otherwise preprocess, process, postprocess (traced when tracing is on)
  // and one more tick.
  virtual int run();
  // "className" or "objectName:  className" on the shared log.
  virtual void trace();
  virtual void postTrace() {}
  // tick 0, state _none_.
  virtual void reset();
  // reset() then init().
  virtual void reinit();
  virtual void init() {}
  virtual void preprocess() {}
  virtual void postprocess() {}
  // "className: state(..), tick(..), activity" as a line of its own.
  virtual void dump(Log& log, bool detail, bool leadingNewline);

  static const char* stateFormat(int state);
  static const char* activeFormat(int active);

  bool onfirst() const { return tick == 0; }
  bool resolved() const { return state != _none_; }
  void setState(bool b) { state = b ? _true_ : _false_; }
  void setActive(bool on) { active = on; }
  void setObjectName(const char* name) { objectName = name; }

  // The tracing stack: push, pop (never below entry 0), read the top.
  static void setTracing(bool on);
  static void restoreTracing();
  static bool tracingOn() { return traceStack[traceStackPos]; }

  // Installs `l`'s output and indentation in the shared log.
  static void setLog(Log& l);
  static void setAIHeapMgr(AIHeapMgr* mgr) { aiHeapMgr = mgr; }

  int state = _none_;
  int tick = 0;
  bool active = true;
  const char* className = nullptr;
  const char* objectName = nullptr;
  int allocSize = 0;
  KyrCore::StackHeap stackHeap;
  KyrCore::ZStackAllocator stackAllocator;
  bool isscript = false;

  static bool traceStack[kTraceStackSize];
  static int traceStackPos;
  static Log& log;
  static AIHeapMgr* aiHeapMgr;
};

}  // namespace ZAI
