/*
 * Steps resumable tasks and places them in pool elements. Creation runs in two halves: operator
 * new takes an element and notes it in file-level state, and the constructor picks that note up to
 * turn the element's unused tail into the unit's stack heap. After that, run drives process once
 * per step until a state other than _none_ is reached, and reset makes the unit runnable again.
 */
#include "game/ai/Unit.h"

#include <cstdint>

#include "game/ai/AIHeaps.h"

namespace ZAI {

bool Unit::traceStack[kTraceStackSize] = {};
int Unit::traceStackPos = 0;
Log& Unit::log = Log::none;
AIHeapMgr* Unit::aiHeapMgr = nullptr;

namespace {

// The element `operator new` handed out last, for the constructor to find
// its size and private heap; cleared once the constructor has taken it.
void* g_pendingElement = nullptr;
int g_pendingSize = 0;

}  // namespace

// Being noexcept, a null result makes the new expression skip the constructor and yield null.
void* Unit::operator new(std::size_t size) noexcept {
  AIHeapMgr* mgr = aiHeapMgr;
  if (!mgr || size > static_cast<std::size_t>(mgr->maxSizeUnit)) return nullptr;
  void* p = mgr->unitAllocator.zmalloc(static_cast<unsigned>(size));
  if (!p) return nullptr;
  g_pendingElement = p;
  g_pendingSize = static_cast<int>(size);
  return p;
}

void Unit::operator delete(void* p) noexcept {
  if (p && aiHeapMgr) aiHeapMgr->unitAllocator.zfree(p);
}

Unit::Unit(const char* cls, const char* obj) : className(cls), objectName(obj) {
  auto* self = reinterpret_cast<uint8_t*>(this);
  auto* element = static_cast<uint8_t*>(g_pendingElement);
  // A range test is used because the Unit part need not sit at the element's start. With
  // maxSizeUnit 1024 and a 300-byte object, the heap gets the remaining 724 bytes.
  if (element && self >= element && self < element + g_pendingSize) {
    allocSize = g_pendingSize;
    int rest = aiHeapMgr->maxSizeUnit - allocSize;
    if (rest > 0) stackHeap.SetHeap(element + allocSize, rest);
    g_pendingElement = nullptr;
  }
  stackAllocator.Init(&stackHeap);
}

Unit::~Unit() = default;

int Unit::process() { return state; }

int Unit::run() {
  if (state != _none_) return state;
  if (!active) return state;
  // Read once, so the indentation is restored even if process pushes or pops tracing.
  bool tracing = tracingOn();
  if (tracing) {
    log.currentIndent += 2;
    trace();
  }
  preprocess();
  state = process();
  postprocess();
  if (tracing) {
    postTrace();
    log.currentIndent -= 2;
  }
  ++tick;
  return state;
}

void Unit::trace() {
  if (objectName) {
    log("%s:  %s", objectName, className);
  } else {
    log("%s", className);
  }
}

void Unit::reset() {
  tick = 0;
  state = _none_;
}

// The order lets init override what reset has just set.
void Unit::reinit() {
  reset();
  init();
}

void Unit::dump(Log& l, bool, bool leadingNewline) {
  if (leadingNewline) l.newline(1);
  l.pr("%s: state(%s), tick(%d), %s", className, stateFormat(state), tick, activeFormat(active));
  l.newline(1);
}

const char* Unit::stateFormat(int s) {
  switch (s) {
    case _false_: return "_false_";
    case _true_: return "_true_";
    case _none_: return "_none_";
    default: return "INVALID";
  }
}

const char* Unit::activeFormat(int a) { return a ? "" : "inactive"; }

void Unit::setTracing(bool on) {
  // Entry 0 is the base setting, so 29 pushes fit; further ones are ignored.
  if (traceStackPos >= kTraceStackSize - 1) return;
  traceStack[++traceStackPos] = on;
}

void Unit::restoreTracing() {
  if (traceStackPos > 0) --traceStackPos;
}

void Unit::setLog(Log& l) {
  // log is a reference and cannot be rebound, so the fields are copied into the object it names.
  log.logOut = l.logOut;
  log.currentIndent = l.currentIndent;
}

}  // namespace ZAI
