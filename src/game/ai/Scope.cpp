/*
 * Turns the driving state of one computer racer into short text for the logs. registerUnit picks
 * out three units by name, and update caches the current path and pace frame. pr does not depend
 * on update: it reads the racer, its accelerators and the registered units live and writes three
 * indented lines through prCustom and the free helpers, which append to the line already open.
 * AIGuy::prPrimStats writes a separate line from the guy's own statistics and takes only
 * scriptPrim from the scope. ScriptPrim::raceLabEval sets up a fixed pacing target for the lab.
 */
#include "game/ai/Scope.h"

#include <cstring>

#include "game/ai/PathSwitcher.h"
#include "game/ai/ScriptPrim.h"
#include "game/ai/UnitFollowPath.h"

namespace AI {

namespace {

// A command other than cruise and pace shows as '?', so a new command needs its own letter here.
char CommandLetter(int command) { return command == PrimTarget::cCruise ? 'C' : command == PrimTarget::cPace ? 'P' : '?'; }

const char* ModeName(int mode) {
  switch (mode) {
    case ZAI::Accelerator::State::cUnset: return "cUnset";
    case ZAI::Accelerator::State::cClosing: return "cClosing";
    case ZAI::Accelerator::State::cCatch: return "cCatch";
    case ZAI::Accelerator::State::cSync: return "cSync";
    case ZAI::Accelerator::State::cDock: return "cDock";
    case ZAI::Accelerator::State::cVelocityOnly: return "cVOnly";
    default: return "?";
  }
}

// "<<X" braking for X or "X>>" boosting for X, then the direction.
void PrAvoidMarks(ZAI::Log& log, const ScriptPrim* prim) {
  // Braking wins when both flags are set, and with neither nothing is written. For a guy whose
  // name starts with R, avoided at the side, braking gives "<<Rs", or "<<Rn" when tooNearHuman is
  // set; boosting gives "R>>s".
  if (!prim || !(prim->brake.braking || prim->boost.boosting)) return;
  char letter = GuyLetter(prim->avoid.avoidingGuy, false);
  if (prim->brake.braking)
    log.pr("<<%c", letter);
  else
    log.pr("%c>>", letter);
  switch (prim->avoid.dirIndex) {
    case Personality::Avoid::cFront: log.pr("f"); break;
    case Personality::Avoid::cSide: log.pr(prim->avoid.tooNearHuman ? "n" : "s"); break;
    case Personality::Avoid::cBack: log.pr("r"); break;
    default: log.pr("co"); break;
  }
}

}  // namespace

char GuyLetter(const Guy* guy, bool humanAsH) {
  if (!guy) return '?';
  // Tested before the name, so a human without a name still shows as 'H' when the caller asks for
  // it.
  if (humanAsH && guy->isHuman()) return 'H';
  const char* n = guy->getName();
  return n && n[0] ? n[0] : '?';
}

// The reference members are bound to the guy's own fields and the name is kept as a pointer, so
// the scope sees later changes without copying but must not be used once its guy is gone.
Scope::Scope(AIGuy* guy)
    : name(guy->getName()),
      pc(guy->pc),
      sacc(guy->pc.sacc),
      uacc(guy->pc.uacc),
      aiGuy(guy),
      primStats(guy->primStats),
      pathStats(guy->pathStats) {}

// The name alone decides the cast, so a unit registered under one of these names must really be of
// that class. Registering the same name again replaces the earlier pointer.
void Scope::registerUnit(ZAI::Script*, const char* unitName, ZAI::Unit* unit) {
  if (!unitName) return;
  if (std::strcmp(unitName, "followPath") == 0)
    unitFollowPath = static_cast<UnitFollowPath*>(unit);
  else if (std::strcmp(unitName, "pathSwitcher") == 0)
    unitPathSwitcher = static_cast<UnitPathSwitcher*>(unit);
  else if (std::strcmp(unitName, "prim") == 0)
    scriptPrim = static_cast<ScriptPrim*>(unit);
}

// These are snapshots and go stale when the racer changes path or pace target, until the next
// call. pathName is set to "none" when there is no cursor, path or name, so readers need no null
// test after an update.
void Scope::update() {
  path = aiGuy->pathCursor ? aiGuy->pathCursor->path : nullptr;
  pathName = path && path->getName() ? path->getName() : "none";
  paceGuyRadarFrame = unitFollowPath ? unitFollowPath->paceGuyRadarFrame : nullptr;
}

void Scope::pr(ZAI::Log& log) {
  // prCustom starts its second and third lines with indent, so the deeper indent has to stay in
  // force until it returns; the saved value is then put back for whoever logs next.
  int saved = log.currentIndent;
  log.currentIndent += 2;
  log.indent();
  float delta = aiGuy->boatController ? aiGuy->boatController->delta : 0.0f;
  log.pr("%c (%.1f) ", GuyLetter(aiGuy, false), static_cast<double>(delta));
  prCustom(log);
  log.newline(1);
  log.currentIndent = saved;
}

void Scope::prCustom(ZAI::Log& log) {
  if (scriptPrim && scriptPrim->avoid.avoiding) log.pr("Avoid ");
  if (scriptPrim && scriptPrim->pass.passing) log.pr("Passing ");
  log.pr("PrimTarget{");
  // Only the attributes of the active command are printed. A missing target and an unknown command
  // both show as "PrimTarget{?}".
  if (primTarget && primTarget->command == PrimTarget::cCruise)
    prCruiseAttrs(log, primTarget->cruise);
  else if (primTarget && primTarget->command == PrimTarget::cPace)
    prPaceAttrs(log, primTarget->pace);
  else
    log.pr("?");
  log.pr("} ");
  prFollowPath(log, unitFollowPath);
  log.pr(" ");
  prMiscPrimStats(log, primStats);
  log.pr(" ");
  log.newline(1);
  log.indent();
  prAccelerator(log, 's', sacc);
  log.pr(" ");
  log.newline(1);
  log.indent();
  prAccelerator(log, 'u', uacc);
}

void prCruiseAttrs(ZAI::Log& log, const CruiseAttrs& c) {
  const char* a = c.speedAbsolute ? "A" : "";
  // An unset u prints as "*". A speedFactor of 1.0 with speedAbsolute and no u gives
  // "C(sf(1.0A),u(*))"; without speedAbsolute and with u at 2.5 it gives "C(sf(1.0),u(2.50))".
  if (c.u == unset)
    log.pr("C(sf(%.1f%s),u(*))", static_cast<double>(c.speedFactor), a);
  else
    log.pr("C(sf(%.1f%s),u(%.2f))", static_cast<double>(c.speedFactor), a, static_cast<double>(c.u));
}

void prPaceAttrs(ZAI::Log& log, const PaceAttrs& p) {
  const char* r = p.urelative ? "R" : "";
  char who = GuyLetter(p.guy, true);
  if (p.u == unset)
    log.pr("P(%c,sd(%.1f),u(*%s)", who, static_cast<double>(p.sdelta), r);
  else
    log.pr("P(%c,sd(%.1f),u(%.2f%s)", who, static_cast<double>(p.sdelta), static_cast<double>(p.u), r);
}

void prFrame(ZAI::Log& log, const DeltaFrame* f, bool, bool) {
  if (!f) return;
  log.pr("(%c,sd(%.1f),sv(%.2f),u(%.2f),uv(%.2f))", GuyLetter(f->targetGuy, true), static_cast<double>(f->sdelta),
         static_cast<double>(f->sv), static_cast<double>(f->udelta), static_cast<double>(f->uv));
}

void prFollowPath(ZAI::Log& log, const UnitFollowPath* unit) {
  log.pr("FollowPath{");
  if (unit) {
    switch (unit->state) {
      case UnitFollowPath::cColliding: log.pr("Collide"); break;
      case UnitFollowPath::cInAir: log.pr("Air"); break;
      case UnitFollowPath::cIsSinking: log.pr("Sink"); break;
      case UnitFollowPath::cCruising: log.pr("Cruise(tv(%.1f)", static_cast<double>(unit->targetSpeed)); break;
      case UnitFollowPath::cPacing:
        log.pr("Pace(");
        // In fast pace the second number is fastPaceSpeed, marked "++" for catching up and "--"
        // otherwise; in normal pace it is sDeltaVTarget, so the two forms must not be compared.
        if (unit->fastPace != UnitFollowPath::cOff)
          log.pr("%s sd(%.1f),tv(%.2f)) ", unit->fastPace == UnitFollowPath::cCatchUp ? "++" : "--", static_cast<double>(unit->sDeltaTarget),
                 static_cast<double>(unit->fastPaceSpeed));
        else
          log.pr("sd(%.1f),sv(%.2f)) ", static_cast<double>(unit->sDeltaTarget),
                 static_cast<double>(unit->sDeltaVTarget));
        // A null frame adds nothing here, so a pace entry without the trailing group means the
        // paced guy had no radar frame.
        prFrame(log, unit->paceGuyRadarFrame, false, false);
        break;
    }
  }
  log.pr("}");
}

void prAccelerator(ZAI::Log& log, char letter, const ZAI::Accelerator& acc) {
  log.pr("%cacc(", letter);
  const char* mode = ModeName(acc.state.mode);
  // With vOnly set the target x is left out. In the state part, "CV" stands for either of two
  // speed clamps, so it does not tell which one acted.
  if (acc.target.vOnly)
    log.pr("%s, T(v(%.2f)),", mode, static_cast<double>(acc.target.v));
  else
    log.pr("%s, T(x(%.1f),v(%.2f)),", mode, static_cast<double>(acc.target.x), static_cast<double>(acc.target.v));
  log.pr("S(x(%.1f),v(%.2f),a(%.2f),t(%.1f),%s%s)", static_cast<double>(acc.state.x), static_cast<double>(acc.state.v),
         static_cast<double>(acc.state.a), static_cast<double>(acc.state.throttle), acc.state.clampedMaxA ? "CA" : "",
         acc.state.clampedMaxV || acc.state.clampedTargetV ? "CV" : "");
}

void prMiscPrimStats(ZAI::Log& log, const PrimStats& s) {
  if (s.pass.passing) log.pr("p%c ", GuyLetter(s.pass.guy, true));
  if (s.blocked) log.pr("X ");
  if (s.clampedU) log.pr("b ");
  if (s.computedU) log.pr("c ");
}

bool ScriptPrim::raceLabEval() {
  // Only the first computer racer of the arena gets the lab target; the others leave their
  // primTarget alone. The result is false on every path, so a caller cannot tell from it whether
  // the target was set.
  if (!AiParams::inLab || arena->numberAiGuys < 1 || arena->aiGuys[0] != guy) return false;
  Guy* human = arena->getAsHuman(0);
  if (!human) return false;
  primTarget.command = PrimTarget::cPace;
  primTarget.pace.guy = human;
  primTarget.pace.sdelta = 20.0f;
  primTarget.pace.u = 0.0f;
  primTarget.pace.urelative = true;
  return false;
}

// The per-tick line of a computer racer.
void AIGuy::prPrimStats(ZAI::Log& l) {
  if (!l.logOut) return;
  const ScriptPrim* prim = scope ? scope->scriptPrim : nullptr;
  float delta = boatController ? boatController->delta : 0.0f;
  bool onStich = pc.path && pc.path->dynamic == AiParams::stichPathIndicator;
  // The newline comes first and none follows at the end, so the line stays open and later output
  // on this log continues it.
  l.newline(1);
  l.pr("%d %.1f %c v(%.0f)%s: ", tick, static_cast<double>(delta), GuyLetter(this, false),
       static_cast<double>(primStats.actual.sv), onStich ? "#" : "");
  // While passing, braking or boosting, the target part is skipped and only the marks between the
  // quotes are written.
  bool special = prim && (prim->pass.passing || prim->brake.braking || prim->boost.boosting);
  if (!special) {
    char cmd = CommandLetter(primStats.command);
    // When the command differs from the previous target's, the entry also shows whether it was
    // blocked and which command came in: a pace input blocked into a cruise reads "CX/P ".
    if (prim && primStats.command != prim->prevPrimTarget.command)
      l.pr("%c%c/%c ", cmd, primStats.blocked ? 'X' : ' ', CommandLetter(primStats.inputCommand));
    else
      l.pr("%c ", cmd);
    if (primStats.command == PrimTarget::cCruise) {
      l.pr("u(%.1f), %s%s", static_cast<double>(primStats.cruise.u), primStats.clampedU ? "b" : "",
           primStats.computedU ? "c" : "");
    } else if (primStats.command == PrimTarget::cPace) {
      char who = GuyLetter(primStats.pace.guy, true);
      const char* fast = primStats.pace.fastPace ? "*" : "";
      const DeltaFrame* f = primStats.pace.frame;
      if (f)
        l.pr("%c%s sd(%.1f,@%.1f), u(%.1f%s@%.1f), %s%s%s", who, fast, static_cast<double>(primStats.pace.sdelta),
             static_cast<double>(f->sdelta), static_cast<double>(primStats.pace.u), "",
             static_cast<double>(primStats.actual.u), primStats.clampedU ? "b" : "", primStats.computedU ? "c" : "",
             primStats.pace.fastPace ? "+" : "");
      else
        l.pr("%c%s NO RADAR", who, fast);
    }
  }
  l.pr("'");
  PrAvoidMarks(l, prim);
  l.pr("' ");
}

}  // namespace AI
