// AI::Scope, the inspection record of one computer racer, and the one-line
// summaries that lab mode writes of a racer's driving.
//
// Every AI guy makes its scope when it is constructed; the race scripts
// register their units with it (registerUnit keeps the primitive script, the
// path switcher and the follow-path unit) and hand it the racer's Loc and
// targets. On a scoped tick in lab mode the guy brings the scope up to date
// and writes it to the AI log (output); in lab mode every AI tick of a guy
// also ends with its per-tick line (AIGuy::prPrimStats) on its print log.
// Outside lab mode nothing here writes anything.
//
// The scope refers to the guy's members and owns nothing; a missing unit or
// target is simply left out of the lines. Main thread only.
#pragma once

#include <cstdint>

#include "game/ai/Accelerator.h"
#include "game/ai/Guy.h"
#include "game/ai/Log.h"
#include "game/ai/RacerRecords.h"

namespace AI {

class ScriptPrim;
class UnitFollowPath;
class UnitPathSwitcher;

struct Scope {
  static constexpr int kMaxFollowPathMarks = 20;

  explicit Scope(AIGuy* guy);

  // Keeps "followPath", "pathSwitcher" and "prim"; ignores other names.
  void registerUnit(ZAI::Script* script, const char* unitName, ZAI::Unit* unit);
  void update();
  void output(ZAI::Log& log) { pr(log); }
  void pr(ZAI::Log& log);
  void prCustom(ZAI::Log& log);

  const char* name;
  Path* path = nullptr;
  const char* pathName = nullptr;
  ScriptPrim* scriptPrim = nullptr;
  UnitFollowPath* unitFollowPath = nullptr;
  UnitPathSwitcher* unitPathSwitcher = nullptr;
  const char* followPathMarks[kMaxFollowPathMarks] = {};
  int32_t numberFollowPathMarks = 0;
  PathController& pc;
  ZAI::Accelerator& sacc;
  ZAI::Accelerator& uacc;
  Loc* loc = nullptr;
  PrimTarget* primTarget = nullptr;
  PathTarget* pathTarget = nullptr;
  DeltaFrame* paceGuyRadarFrame = nullptr;
  AIGuy* aiGuy;
  PrimStats& primStats;
  PathStats& pathStats;
};

// The letter a line shows for a guy: the first of its name ('?' for none),
// or 'H' for a human when `humanAsH`.
char GuyLetter(const Guy* guy, bool humanAsH);

void prCruiseAttrs(ZAI::Log& log, const CruiseAttrs& cruise);
void prPaceAttrs(ZAI::Log& log, const PaceAttrs& pace);
void prFrame(ZAI::Log& log, const DeltaFrame* frame, bool, bool);
void prFollowPath(ZAI::Log& log, const UnitFollowPath* unit);
void prAccelerator(ZAI::Log& log, char letter, const ZAI::Accelerator& acc);
void prMiscPrimStats(ZAI::Log& log, const PrimStats& stats);

}  // namespace AI
