/*
 * Builds and runs small behaviour scripts: ordered lists of slots, each a unit, a member function
 * or a bare opcode. Between begin and end, slots are registered in the outer script's dictionary
 * and appended to the innermost open script; end resolves the action texts and hooks a finished
 * child into its parent. process then walks the slots from pi: each result selects an opcode from
 * the slot's action, which moves pi, settles the script's state or resets it, and may end the
 * call. Slot results persist between calls, so a settled slot is not run again until a reset.
 * Slots and their arrays come from the shared AIHeapMgr, which must be set before a script is
 * constructed.
 */
#include "game/ai/Script.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "game/ai/AIHeaps.h"

namespace ZAI {

namespace {

// The plain row: "+" on false, true and none, "f" on error.
Action PlainAction() {
  Action a;
  a.ops[_false_] = Opcode{'+', 0, -1};
  a.ops[_true_] = Opcode{'+', 0, -1};
  a.ops[_none_] = Opcode{'+', 0, -1};
  a.ops[cErr] = Opcode{'f', 0, -1};
  return a;
}

// The default action of a bracket kind, false for a plain text.
bool BracketAction(char c, Action& a, char brackets[2]) {
  // The brackets differ in what an unsettled slot does. '<' resets the script and ends the call,
  // so the next call starts again at the first slot; '[' moves on to the next slot; '(' stays and
  // retries next call. '(' also ends the call after each settled slot, and '{' stays on its slot
  // whether settled or not, until choose moves pi.
  a = PlainAction();
  switch (c) {
    case '<':
      brackets[0] = '<', brackets[1] = '>';
      a.ops[_none_] = Opcode{'r', 1, -1};
      return true;
    case '[':
      brackets[0] = '[', brackets[1] = ']';
      return true;
    case '(':
      brackets[0] = '(', brackets[1] = ')';
      a.ops[_false_] = Opcode{'+', 1, -1};
      a.ops[_true_] = Opcode{'+', 1, -1};
      a.ops[_none_] = Opcode{'.', 1, -1};
      return true;
    case '{':
      brackets[0] = '{', brackets[1] = '}';
      a.ops[_false_] = Opcode{'.', 1, -1};
      a.ops[_true_] = Opcode{'.', 1, -1};
      a.ops[_none_] = Opcode{'.', 1, -1};
      return true;
    default:
      brackets[0] = 0, brackets[1] = 0;
      return false;
  }
}

// The action entry a result selects; a result outside the four states is
// taken as an error.
int ResultIndex(int result) { return result >= _false_ && result <= cErr ? result : cErr; }

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

Slot** NewSlotArray() {
  AIHeapMgr* mgr = Unit::aiHeapMgr;
  if (!mgr) return nullptr;
  auto** a = static_cast<Slot**>(mgr->slotArrayAllocator.zmalloc(static_cast<unsigned>(mgr->slotArrayAllocatorSize)));
  if (a) std::memset(a, 0, static_cast<size_t>(mgr->slotArrayAllocatorSize));
  return a;
}

// The All kinds pass the reset down through child scripts and their slots. The plain kinds only
// rewind a child's own pi, state and tick, and leave its slot results standing.
enum ResetKind { kReset, kResetAll, kReinit, kReinitAll };

}  // namespace

// ---- StringTable

template <typename T>
void* StringTable<T>::take(unsigned size, unsigned alignLog2) {
  if (!alloc_ || !alloc_->sHeap) return nullptr;
  // The stack allocator treats an overrun as fatal: check the fit first.
  const KyrCore::StackHeap& h = *alloc_->sHeap;
  // Rounds the top up to the alignment before testing the end: with a top of 13 and alignLog2 of
  // 2, start is 16. The sums are done in 64 bits so that they cannot wrap near the end of a 32-bit
  // range.
  uint64_t a = uint64_t{1} << alignLog2;
  uint64_t start = (uint64_t{h.tos} + a - 1) / a * a;
  if (h.size <= 0 || start + size > uint64_t{h.heap} + static_cast<uint32_t>(h.size)) return nullptr;
  return alloc_->zmallocAligned(size, alignLog2);
}

template <typename T>
bool StringTable<T>::init(KyrCore::ZStackAllocator* allocator) {
  alloc_ = allocator;
  numberStrings = 0;
  first_ = 0;
  next_ = &first_;
  // These four bytes hold no record. They fix the base for all offsets and keep every record off
  // offset 0, which marks the end of the chain.
  table_ = static_cast<uint8_t*>(take(4, 2));
  return table_ != nullptr;
}

template <typename T>
typename StringTable<T>::Record* StringTable<T>::find(const char* name) const {
  if (!table_ || !name) return nullptr;
  for (uint16_t off = first_; off != 0;) {
    auto* r = reinterpret_cast<Record*>(table_ + off);
    if (std::strcmp(reinterpret_cast<const char*>(r) + offsetof(Record, name), name) == 0) return r;
    off = r->next;
  }
  return nullptr;
}

template <typename T>
bool StringTable<T>::add(const char* name, const T& value) {
  if (!table_ || !name) return false;
  // A known name only gets its value replaced, so record addresses and the names inside them stay
  // put.
  if (Record* r = find(name)) {
    r->value = value;
    return true;
  }
  size_t length = std::strlen(name);
  auto* r = static_cast<Record*>(take(static_cast<unsigned>(offsetof(Record, name) + length + 1), 2));
  if (!r) return false;
  ptrdiff_t off = reinterpret_cast<uint8_t*>(r) - table_;
  // Links are 16 bits wide, so a record more than 65535 bytes past the base cannot be chained. The
  // add then fails, though its bytes stay taken from the stack.
  if (off <= 0 || off > 0xFFFF) return false;
  r->value = value;
  r->next = 0;
  std::memcpy(reinterpret_cast<char*>(r) + offsetof(Record, name), name, length + 1);
  *next_ = static_cast<uint16_t>(off);
  // next_ points at the link to fill next, first_ for an empty table and the last record's next
  // afterwards. New records therefore go to the tail without a walk.
  next_ = &r->next;
  ++numberStrings;
  return true;
}

template class StringTable<int>;

namespace {
const char* RecordName(StringTable<int>::Record* r) {
  return reinterpret_cast<const char*>(r) + offsetof(StringTable<int>::Record, name);
}
}  // namespace

// ---- Slot

Slot* Slot::create() {
  AIHeapMgr* mgr = Unit::aiHeapMgr;
  if (!mgr) return nullptr;
  void* p = mgr->slotAllocator.zmalloc(sizeof(Slot));
  return p ? new (p) Slot() : nullptr;
}

void Slot::destroy(Slot* slot) {
  if (!slot) return;
  // Only a unit slot owns its unit. A local slot borrows it, and often it is the very script being
  // destroyed, so deleting it here would destroy that script twice.
  if (slot->type == cSlotUnit && slot->unit) delete slot->unit;
  slot->~Slot();
  if (Unit::aiHeapMgr) Unit::aiHeapMgr->slotAllocator.zfree(slot);
}

// A settled result is kept in the slot's state, which processScript reads on later calls. A slot
// lacking its unit or function returns its state unchanged.
int Slot::run() {
  switch (type) {
    case cSlotLocal: {
      if (!unit || !local) return state;
      bool tracing = Unit::tracingOn();
      if (tracing) {
        Unit::log.currentIndent += 2;
        Unit::log("local: %s", name);
      }
      state = (unit->*local)();
      ++tick;
      if (tracing) Unit::log.currentIndent -= 2;
      return state;
    }
    case cSlotUnit:
      if (unit) state = unit->run();
      return state;
    default:
      return state;
  }
}

// ---- Script: construction

Script::Script(const char* cls, const char* obj) : Unit(cls, obj) {
  isscript = true;
  dictionaryNames.init(&stackAllocator);
  int n = aiHeapMgr ? aiHeapMgr->maxLnScript : 0;
  dictionary.slots = NewSlotArray();
  // Without an array the capacity is 0, so the first newSlot fails with cTooManySlots instead of
  // writing through null.
  dictionary.maxNumber = dictionary.slots ? n : 0;
  script.slots = NewSlotArray();
  script.maxNumber = script.slots ? n : 0;
  script.defaultAction = PlainAction();
  currentScript = this;
}

Script::~Script() {
  // The dictionary owns the slots, including those of child scripts, which end registers here.
  // script.slots points at the same slots, so only its array is freed.
  for (int i = 0; i < dictionary.number; ++i) Slot::destroy(dictionary.slots[i]);
  dictionary.number = 0;
  if (aiHeapMgr) {
    aiHeapMgr->slotArrayAllocator.zfree(dictionary.slots);
    aiHeapMgr->slotArrayAllocator.zfree(script.slots);
  }
  dictionary.slots = nullptr;
  script.slots = nullptr;
}

// ---- Dictionary

Slot* Script::newSlot(const char* name) {
  if (!name) {
    errCode = cNoName;
    return nullptr;
  }
  if (dictionary.number >= dictionary.maxNumber) {
    errCode = cTooManySlots;
    return nullptr;
  }
  if (dictionaryNames.find(name)) {
    errCode = cDuplicateNames;
    return nullptr;
  }
  Slot* slot = Slot::create();
  // The value stored with the name is the index the slot takes in the dictionary below, so number
  // must not change in between. If the slot could not be created, the name is not added either.
  if (!slot || !dictionaryNames.add(name, dictionary.number)) {
    Slot::destroy(slot);
    errCode = cAllocationErr;
    return nullptr;
  }
  slot->name = RecordName(dictionaryNames.find(name));  // the table's own copy
  dictionary.slots[dictionary.number++] = slot;
  return slot;
}

// On success the slot owns the unit and deletes it with the script; on null the unit still belongs
// to the caller.
Slot* Script::dictAdd(const char* name, Unit* unit) {
  Slot* slot = newSlot(name);
  if (!slot) return nullptr;
  slot->unit = unit;
  slot->type = cSlotUnit;
  return slot;
}

// The class name serves as the slot name, so a second unit of the same class fails with
// cDuplicateNames; give it a name of its own instead.
Slot* Script::dictAdd(Unit* unit) { return dictAdd(unit ? unit->className : nullptr, unit); }

Slot* Script::dictAdd(const char* name, Local local) { return dictAdd(name, this, local); }

Slot* Script::dictAdd(const char* name, Unit* unit, Local local) {
  Slot* slot = newSlot(name);
  if (!slot) return nullptr;
  slot->unit = unit;
  slot->local = local;
  slot->type = cSlotLocal;
  return slot;
}

Slot* Script::dictLookup(const char* name) const {
  StringTable<int>::Record* r = dictionaryNames.find(name);
  return r ? dictionary.slots[r->value] : nullptr;
}

// ---- Building

bool Script::begin(const char* bracket, const char* cls) {
  if (!bracket) return false;
  if (scriptDepth >= kMaxDepth) return false;
  Action action;
  char brackets[2];
  // Text that is not a bracket is read as an action and laid over the plain row. Jump targets must
  // be numbers here, since names are not looked up.
  if (!BracketAction(bracket[0], action, brackets) && !parseAction(bracket, action, false)) {
    errCode = cInvalidOpcode;
    return false;
  }
  Script* s = this;
  // The outermost begin configures this script itself; only deeper ones create a child, which gets
  // its slot name at end.
  if (scriptDepth > 0) {
    s = new Script(cls, nullptr);
    if (!s) {
      errCode = cAllocationErr;
      constructionFailure();
      return false;
    }
  }
  s->script.brackets[0] = brackets[0];
  s->script.brackets[1] = brackets[1];
  s->script.defaultAction = action;
  scriptStack[scriptDepth++] = s;
  currentScript = s;
  return true;
}

Slot* Script::end(const char* bracket, const char* actionText) {
  if (scriptDepth == 0) return nullptr;
  Script* s = currentScript;
  if (bracket && bracket[0] == ']') {
    // Closes a '[' list with an opcode slot that wraps to the first slot and ends the call, so
    // unsettled slots are retried on the next call rather than in a loop.
    Opcode term{'+', 1, -1};
    if (!append(anonName("_sprayTerm", numberAnonNames++), term)) return nullptr;
  }
  // Action texts wait until here because a jump may name a slot appended later, whose index is not
  // known earlier.
  for (int i = 0; i < s->script.number; ++i) {
    Slot* slot = s->script.slots[i];
    if (!slot->tmpAction) continue;
    if (!parseAction(slot->tmpAction, slot->action, true)) {
      errCode = cInvalidOpcode;
      return nullptr;
    }
    slot->tmpAction = nullptr;
  }
  --scriptDepth;
  currentScript = scriptDepth > 0 ? scriptStack[scriptDepth - 1] : this;
  // The outermost end returns null on success too, so null alone is no sign of failure there.
  if (s == this) {
    if (!className) className = "anonScript";
    return nullptr;
  }
  const char* name = s->className ? s->className : anonName("anon", numberAnonNames++);
  // The child is registered with this outer script, while appendSlot puts it in the parent, which
  // is already current again. Its actionText is parsed when that parent ends.
  Slot* slot = dictAdd(name, s);
  if (!slot) return nullptr;
  return appendSlot(slot, currentScript->script.defaultAction, actionText);
}

Slot* Script::appendSlot(Slot* slot, const Action& action, const char* actionText) {
  Script* s = currentScript;
  if (!slot) {
    errCode = cNoName;
    return nullptr;
  }
  // A slot has one owner, index and action, so it can stand in only one script and only once.
  if (slot->owner) {
    errCode = cSlotInUse;
    return nullptr;
  }
  if (s->script.number >= s->script.maxNumber) {
    errCode = cTooManySlots;
    return nullptr;
  }
  slot->action = action;
  // Only the pointer is kept, so the text must stay alive until the matching end has parsed it.
  slot->tmpAction = actionText;
  slot->owner = s;
  slot->scriptIndex = s->script.number;
  slot->state = _none_;
  s->script.slots[s->script.number++] = slot;
  if (slot->type == cSlotUnconditional) ++s->script.numberOpcodeSlots;
  return slot;
}

Slot* Script::append(const char* name) { return appendSlot(lookup(name), currentScript->script.defaultAction, nullptr); }

Slot* Script::append(const char* name, const Action& action) { return appendSlot(lookup(name), action, nullptr); }

Slot* Script::append(const char* name, const char* actionText) {
  return appendSlot(lookup(name), currentScript->script.defaultAction, actionText);
}

Slot* Script::append(const char* name, const Opcode& op) {
  if (!name || lookup(name)) return nullptr;  // already registered: no code set
  Slot* slot = newSlot(name);
  if (!slot) return nullptr;
  slot->type = cSlotUnconditional;
  Action action;
  // An opcode slot has no result to select by, so processScript reads entry 0 only.
  action.ops[0] = op;
  return appendSlot(slot, action, nullptr);
}

Script* Script::append(Script* s, const char* name) {
  return append(s, name, currentScript->script.defaultAction);
}

Script* Script::append(Script* s, const char* name, const Action& action) {
  if (!s) {
    errCode = cAllocationErr;
    return nullptr;
  }
  Slot* slot = dictAdd(name, s);
  // If appending fails after dictAdd succeeded, the dictionary already owns s, so the caller must
  // not delete it even though null comes back.
  return slot && appendSlot(slot, action, nullptr) ? s : nullptr;
}

Script* Script::append(Script* s, const char* name, const char* actionText) {
  if (!s) {
    errCode = cAllocationErr;
    return nullptr;
  }
  Slot* slot = dictAdd(name, s);
  return slot && appendSlot(slot, currentScript->script.defaultAction, actionText) ? s : nullptr;
}

bool Script::choose(Slot* slot) {
  if (!slot) return false;
  if (slot->scriptIndex == pi) return true;
  if (slot->scriptIndex < 0) return false;
  // Called from inside a running slot, this is followed by that slot's own opcode: '+' steps on
  // from the new pi, while '.' leaves the choice in place.
  pi = slot->scriptIndex;
  return true;
}

bool Script::choose(const char* name) {
  Slot* slot = lookup(name);
  return slot ? choose(slot) : false;
}

// ---- Action texts

bool Script::parseOpcode(const char* token, int length, Opcode& op, bool names) const {
  if (length <= 0 || !std::strchr("tf.+rxjea*", token[0])) return false;
  Opcode o{token[0], 0, -1};
  if (length == 2) {
    if (token[1] != '!') return false;
    o.yield = 1;
  } else if (length > 2) {
    if (token[0] != 'j' || token[1] != '(') return false;
    const char* close = static_cast<const char*>(std::memchr(token, ')', static_cast<size_t>(length)));
    if (!close) return false;
    // Counts what follows the bracket. For "j(12)!" the length is 6 and the bracket is at 4, so
    // after is 1 and the opcode yields; the target is 6 - 1 - 1 - 2 = 2 characters, "12".
    int after = length - static_cast<int>(close - token) - 1;
    if (after > 1 || (after == 1 && close[1] != '!')) return false;
    o.yield = after == 1;
    int targetLength = static_cast<int>(close - token) - 2;
    if (targetLength <= 0 || targetLength > kMaxActionText) return false;
    char target[kMaxActionText + 1];
    std::memcpy(target, token + 2, static_cast<size_t>(targetLength));
    target[targetLength] = 0;
    // A leading digit means an index, so a slot whose name starts with a digit cannot be reached
    // by name.
    if (std::isdigit(static_cast<unsigned char>(target[0]))) {
      o.jump = std::atoi(target);
    } else {
      Slot* slot = names ? lookup(target) : nullptr;
      if (!slot) return false;
      o.jump = slot->scriptIndex;
    }
  }
  op = o;
  return true;
}

bool Script::parseAction(const char* text, Action& action, bool names) const {
  if (!text) return true;
  if (std::strlen(text) > static_cast<size_t>(kMaxActionText)) return false;
  // Tokens come in the order true, false, none, error.
  static constexpr int kOrder[4] = {_true_, _false_, _none_, cErr};
  // Works on a copy, so a bad token leaves the caller's action untouched. Entries not given, or
  // after a '*', keep their defaults: "+! f" sets true to '+' with yield and false to 'f', and
  // leaves none and error alone.
  Action a = action;
  const char* p = text;
  for (int pos = 0; pos < 4; ++pos) {
    while (*p && IsSeparator(*p)) ++p;
    if (!*p || *p == '*') break;
    const char* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    if (!parseOpcode(start, static_cast<int>(p - start), a.ops[kOrder[pos]], names)) return false;
  }
  action = a;
  return true;
}

const char* Script::anonName(const char* base, int n) {
  // One buffer serves every call and the next call overwrites it, which is harmless only because
  // newSlot keeps the table's copy. Base "anon" with n of 2 gives "anonC".
  static char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%c", base, 'A' + n);
  return buffer;
}

// ---- Interpreter

int Script::process() {
  // A settled result from plan goes straight back without running a slot or being stored in state,
  // so plan is asked again on the next call.
  int r = plan();
  if (r != _none_) return r;
  return processScript();
}

// Rewinds the script only; slot results and numberSlotsResolved stay. resetChildren clears those
// as well.
void Script::reset() {
  pi = 0;
  state = _none_;
  tick = 0;
}

void Script::reinit() {
  reset();
  init();
}

int Script::processScript() {
  if (state != _none_) return state;
  const int n = script.number;
  // A fresh mark for this call; a slot carrying it has been run in it.
  if (++callSerial_ == 0) ++callSerial_;
  const uint32_t mark = callSerial_;
  for (;;) {
    if (state != _none_) return state;
    // Opcode slots never settle, so they are left out of the count. Two settled slots and a
    // "_sprayTerm" give 2 == 3 - 1. An empty script completes here at once, which keeps the code
    // below from indexing an empty list.
    if (script.numberSlotsResolved == n - script.numberOpcodeSlots) {
      state = script.completionState;
      return state;
    }
    if (pi < 0 || pi >= n) pi = 0;
    Slot* slot = script.slots[pi];
    // An inactive slot ends the call with pi still on it, so the script waits there until the slot
    // is activated.
    if (!slot->active) return state;
    int yield;
    if (slot->type == cSlotUnconditional) {
      if (slot->runMark == mark) return state;  // a jump cycle: end the call
      slot->runMark = mark;
      yield = actOnOpcode(slot->action.ops[0]);
    } else if (slot->state != _none_) {
      // A settled slot is passed over without repeating its opcode, except that '.' keeps the
      // script standing on it.
      if (slot->action.ops[ResultIndex(slot->state)].opcode == '.') return state;
      pi = (pi + 1) % n;
      continue;
    } else {
      if (slot->runMark == mark) return state;  // no slot runs twice in one call
      slot->runMark = mark;
      examine(objectName, slot);
      int result = slot->run();
      // This branch is entered only with an unsettled slot, so each slot is counted once between
      // resets.
      if (slot->state != _none_) ++script.numberSlotsResolved;
      yield = actOnOpcode(slot->action.ops[ResultIndex(result)]);
    }
    if (yield) return state;
  }
}

// Covers the slots appended to this script; dictionary units that were never appended are not
// reset. The count is cleared together with the slot states it sums up, and the script itself
// comes last, so init sees cleared slots.
void Script::resetChildren(int how) {
  for (int i = 0; i < script.number; ++i) {
    Slot* slot = script.slots[i];
    if (slot->type == cSlotUnit && slot->unit) {
      Unit* u = slot->unit;
      if (u->isscript) {
        auto* child = static_cast<Script*>(u);
        switch (how) {
          case kReset: child->reset(); break;
          case kResetAll: child->reset(true); break;
          case kReinit: child->reinit(); break;
          default: child->reinit(true); break;
        }
      } else {
        u->reset();
      }
    }
    slot->state = _none_;
    slot->tick = 0;
  }
  script.numberSlotsResolved = 0;
  if (how == kReset || how == kResetAll) {
    reset();
  } else {
    reinit();
  }
}

int Script::actOnOpcode(const Opcode& op) {
  const int n = script.number;
  switch (op.opcode) {
    case 'j':
      // A target outside the list, such as the -1 of a bare "j", leaves pi where it is.
      if (op.jump >= 0 && op.jump < n) pi = op.jump;
      break;
    case '+':
      pi = n > 0 ? (pi + 1) % n : 0;
      break;
    case 't':
      state = _true_;
      break;
    case 'f':
    case 'a':
      state = _false_;
      break;
    case 'e':
      if (objectName) {
        log("error opcode:  %s:  %s", objectName, className);
      } else {
        log("error opcode:  %s", className);
      }
      state = _false_;
      break;
    case 'r': resetChildren(kReset); break;
    // parseOpcode does not accept 'R' or 'X', so the recursive kinds can only come from an Opcode
    // built in code.
    case 'R': resetChildren(kResetAll); break;
    case 'x': resetChildren(kReinit); break;
    case 'X': resetChildren(kReinitAll); break;
    default:
      break;
  }
  return op.yield;
}

// Unlike reset(), this clears the script's own slot results even when recursive is false; the flag
// only decides how far child scripts are reset.
void Script::reset(bool recursive) { resetChildren(recursive ? kResetAll : kReset); }

void Script::reinit(bool recursive) { resetChildren(recursive ? kReinitAll : kReinit); }

void Script::dump(Log& l, bool detail, bool leadingNewline) {
  if (leadingNewline) l.newline(1);
  l.pr("%s: state(%s), pi(%d), tick(%d), %s", className, stateFormat(state), pi, tick, activeFormat(active));
  l.newline(1);
  l("%c", script.brackets[0]);
  l.currentIndent += 2;
  for (int i = 0; i < script.number; ++i) {
    Slot* slot = script.slots[i];
    l.indent();
    if (slot->type == cSlotLocal) {
      l.pr("'%s' = ", slot->name);
      l.pr("local: state(%s)", stateFormat(slot->state));
      l.newline(1);
    } else if (slot->type == cSlotUnit && slot->unit) {
      l.pr("'%s' = ", slot->name);
      // A child prints on the line its name has just opened, hence no leading newline; the shared
      // indent makes nested scripts step in by 2.
      slot->unit->dump(l, detail, false);
    } else {
      l.pr("'op'");
      l.newline(1);
    }
  }
  l.currentIndent -= 2;
  l("%c", script.brackets[1]);
}

}  // namespace ZAI
