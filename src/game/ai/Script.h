// ZAI::Script: a unit that runs a small program of slots. Each slot names a
// child unit, a member function (a local slot) or a bare opcode, and carries
// an action: four opcodes, one per result of the slot (false, true, none,
// error), that tell the interpreter what to do next (go on, jump, finish,
// reset or re-initialise the children) and whether to end the tick.
//
// Behaviour classes build their script trees in code with brackets:
//   begin("(") ... append("name") ... begin("[", "race") ... end("]") ... end(")")
// "<" ordered spray, "[" spray, "(" procedure, "{" choice (see `begin`).
// Every named slot of a tree is registered in the dictionary of the script the
// building calls are made on (the root), so names are unique across the tree
// and a tree holds at most `maxLnScript` named slots.
//
// Slots and the two slot arrays of each script come from the AI pools
// (AIHeapMgr); the root's name table lives in its private stack heap. A failed
// building call returns false or null, leaves the program as it was and
// records the cause in `errCode`. A slot of a child unit owns that unit:
// destroying the script destroys every slot of its dictionary and their units.
// Main thread only.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "game/ai/Unit.h"

namespace ZAI {

class Script;

// An insertion-ordered table from names to values, its records in an
// allocator (a script's private stack heap). Linear search, exact and
// case-sensitive; `add` fails (false) when the allocator has no room.
template <typename T>
class StringTable {
 public:
  struct Record {
    T value;
    uint16_t next;  // offset from `table` of the next record, 0 at the end
    char name[1];   // the name and its terminating zero follow
  };

  bool init(KyrCore::ZStackAllocator* allocator);
  // Overwrites the value of an existing name, else appends a record.
  bool add(const char* name, const T& value);
  Record* find(const char* name) const;
  int numberStrings = 0;

 private:
  void* take(unsigned size, unsigned alignLog2);
  KyrCore::ZStackAllocator* alloc_ = nullptr;
  uint8_t* table_ = nullptr;
  uint16_t first_ = 0;
  uint16_t* next_ = nullptr;  // where the link to the next record is written
};

struct Opcode {
  int opcode = 0;  // the letter
  int yield = 0;   // non-zero: end the tick after this opcode ("!")
  int jump = -1;   // program index of "j"
};

struct Action {
  Opcode ops[4];  // indexed by the slot's result: _false_, _true_, _none_, cErr
};

using Local = int (Unit::*)();

enum SlotType { cSlotUnit = 0, cSlotLocal = 1, cSlotUnconditional = 2 };

class Slot {
 public:
  // A fresh slot from the slot pool, or null when it is exhausted.
  static Slot* create();
  // Returns the slot to the pool; a unit slot destroys its unit first.
  static void destroy(Slot* slot);

  // Runs the unit or the local function once; returns `state`.
  int run();

  const char* name = nullptr;
  Unit* unit = nullptr;
  Local local = nullptr;
  Action action;
  bool active = true;
  int state = _none_;
  int tick = 0;
  int type = cSlotUnit;
  Script* owner = nullptr;
  int scriptIndex = -1;
  const char* tmpAction = nullptr;
  uint32_t runMark = 0;  // the owner's interpreter call that last ran it
};

class Script : public Unit {
 public:
  enum ErrCode {
    cAllocationErr = 0,
    cTooManySlots = 1,
    cDuplicateNames = 2,
    cNoName = 3,
    cSlotInUse = 4,
    cInvalidOpcode = 5,
    cSlotNotInScript = 6,
  };
  static constexpr int kMaxDepth = 10;       // open brackets at once
  static constexpr int kMaxActionText = 31;  // characters of an action text or jump target

  struct SlotArray {
    Slot** slots = nullptr;
    int maxNumber = 0;
    int number = 0;
  };
  struct _Script {
    enum Type { cNonSpecific = 0, cProcedure = 1, cSpray = 2, cOrder = 3 };
    Slot** slots = nullptr;
    int maxNumber = 0;
    int number = 0;
    int numberSlotsResolved = 0;
    int numberOpcodeSlots = 0;
    int completionState = _true_;
    Action defaultAction;
    char brackets[2] = {0, 0};
    int type = cNonSpecific;
  };

  explicit Script(const char* className, const char* objectName = nullptr);
  ~Script() override;

  // plan(), then the program when plan has no decision.
  int process() override;
  // pi 0, state _none_, tick 0; the slots are untouched.
  void reset() override;
  void reinit() override;
  void dump(Log& log, bool detail, bool leadingNewline) override;
  // Run before the program each step; anything but _none_ ends the step
  // with that state.
  virtual int plan() { return _none_; }
  // Called just before an unresolved slot is run.
  virtual void examine(const char* name, Slot* slot) { (void)name; (void)slot; }

  // Resets or re-initialises every child (child scripts recursively when
  // `recursive`), the slots' results and the script.
  void reset(bool recursive);
  void reinit(bool recursive);

  // The interpreter: runs the program from `pi` until an opcode yields, the
  // script finishes or every unit and local slot has resolved. No slot is run
  // (and no opcode slot acted on) twice in one call: the call ends there.
  int processScript();
  // Executes one opcode; returns its yield.
  int actOnOpcode(const Opcode& op);

  // Dictionary: a new slot registered under `name` (null on failure).
  Slot* dictAdd(const char* name, Unit* unit);
  Slot* dictAdd(Unit* unit);  // named by the unit's class name
  Slot* dictAdd(const char* name, Local local);  // a local slot on this script
  Slot* dictAdd(const char* name, Unit* unit, Local local);
  Slot* dictLookup(const char* name) const;
  Slot* lookup(const char* name) const { return dictLookup(name); }

  // Opens a bracket ("<", "[", "(", "{"; below the root a new script of
  // `className` in the unit pool) or, for any other text, parses it as this
  // level's default action. False when nesting is too deep, the new script
  // cannot be made or the text is invalid.
  bool begin(const char* bracket, const char* className = nullptr);
  // Closes the innermost bracket: a spray gets its terminator, pending action
  // texts are parsed, and a nested script is appended to its parent as a unit
  // slot (with `actionText` to parse at the parent's end). Returns that slot;
  // null for the root or on failure.
  Slot* end(const char* bracket, const char* actionText = nullptr);

  Slot* append(const char* name);
  Slot* append(const char* name, const Action& action);
  Slot* append(const char* name, const char* actionText);
  Slot* append(const char* name, const Opcode& op);
  Script* append(Script* s, const char* name);
  Script* append(Script* s, const char* name, const Action& action);
  Script* append(Script* s, const char* name, const char* actionText);

  // Parses an action text (tokens in the order true, false, none, error) into
  // `action`; jump names are looked up in this script's dictionary when
  // `names` is set. False, with `action` unchanged, when the text is invalid.
  bool parseAction(const char* text, Action& action, bool names) const;
  bool parseOpcode(const char* token, int length, Opcode& op, bool names) const;
  // `base` and the letter "A" + n, in a buffer the next call overwrites.
  static const char* anonName(const char* base, int n);
  virtual void constructionFailure() {}

  using Unit::setActive;
  void setActive(Slot* slot, bool on) { slot->active = on; }
  Slot* operator[](int i) const { return i >= 0 && i < script.number ? script.slots[i] : nullptr; }
  int len() const { return script.number; }
  int maxLen() const { return script.maxNumber; }
  void setCompletionState(int s) { script.completionState = s; }
  bool choose(Slot* slot);
  bool choose(const char* name);

  int errCode = cAllocationErr;
  int pi = 0;
  StringTable<int> dictionaryNames;
  SlotArray dictionary;
  _Script script;
  Script* scriptStack[kMaxDepth] = {};
  int scriptDepth = 0;
  Script* currentScript = nullptr;
  int numberAnonNames = 0;

 private:
  Slot* newSlot(const char* name);
  Slot* appendSlot(Slot* slot, const Action& action, const char* actionText);
  void resetChildren(int how);
  uint32_t callSerial_ = 0;
};

}  // namespace ZAI
