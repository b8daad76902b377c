// The computer racers' script trees: the race script, the role scripts and
// their decisions (RaceScript.h). The simulator may still ask for the
// autopilot instead: it cruises the main line (path 0) of its segment at its
// top speed, takes out-segment (id mod n) at every node, reports its finish
// when it passes a finish node and stops at the end of the run-out.
#include <cstring>

#include "game/ai/AIHeaps.h"
#include "game/ai/Branches.h"
#include "game/ai/Race.h"
#include "game/ai/RaceScript.h"
#include "game/ai/RaceUnits.h"
#include "game/ai/Scope.h"
#include "game/ai/ScriptPrim.h"

namespace AI {

namespace {

// Read when a script is created, so a change affects the next Race::init and not trees that
// already exist.
bool useAutopilot = false;

// Drives the path controller directly, without Loc or RaceTarget. It keeps its own segment, and
// nextSegment moves the controller to the following path whenever a move runs off the current one.
class Autopilot : public ZAI::Unit {
 public:
  Autopilot(Race& race, Racer& racer, AIGuy& guy, const StartingInfo& start)
      : ZAI::Unit("Autopilot", guy.getName()), race_(race), racer_(racer), guy_(guy), start_(start) {}

  // Starts again from the stored starting info, so running it anew puts the drive back on the
  // grid.
  void init() override {
    segment_ = start_.segment;
    PathController& pc = guy_.pc;
    pc.init(start_.path, start_.u0, start_.s0, 0.0f, 0.0f);
    pc.setMaxSpeed(guy_.maxSpeeds.straights, guy_.maxSpeeds.u);
    pc.setMaxAcceleration(guy_.maxSpeeds.acceleration, guy_.maxSpeeds.uacceleration);
    stopped_ = false;
    record();
  }

  int process() override {
    PathController& pc = guy_.pc;
    if (!stopped_) {
      // Along the path just a speed is asked for; across it the target is position 0 at rest.
      pc.sTarget().vOnly = true;
      pc.sTarget().v = guy_.maxSpeed;
      pc.uTarget().vOnly = false;
      pc.uTarget().x = 0.0f;
      pc.uTarget().v = 0.0f;
      pc.integrate();
      if (!pc.move()) nextSegment();
    }
    int n = 0;
    // Once stopped, the boat gets the last path position and no points to look ahead to.
    Vector2* points = stopped_ ? nullptr : pc.lookAhead(AiParams::numberLookAheadPoints, &n);
    if (guy_.boatController) {
      guy_.boatController->moveBoat(pc.pos, points, n);
      // The guy takes the place the boat really reached, which may differ from the path
      // controller's; without a boat it sits exactly on the path.
      guy_.pos = guy_.boatController->actualPos;
      guy_.dir = guy_.boatController->dir;
      guy_.speed = guy_.boatController->speed;
    } else {
      guy_.pos = pc.pos;
      guy_.dir = pc.dir;
      guy_.speed = pc.speed;
    }
    record();
    return stopped_ ? ZAI::_true_ : ZAI::_none_;
  }

 private:
  void nextSegment() {
    SegmentNode* end = segment_ ? segment_->getEndNode() : nullptr;
    // The flag makes the report happen once. It is set here because aiGuyFinished records the
    // place and time but leaves the flag alone.
    if (IsFinishNode(end) && !racer_.finished) {
      racer_.finished = true;
      race_.aiGuyFinished(&guy_);
    }
    int n = end ? end->getNumberOut() : 0;
    // Guy 5 at a node with three ways out takes segment 2. The test on n keeps the modulo from
    // dividing by zero.
    Segment* next = n > 0 ? end->getSegmentOut(guy_.id() % n) : nullptr;
    Path* path = next ? next->getPath(0) : nullptr;
    if (!path) {
      stopped_ = true;
      return;
    }
    PathController& pc = guy_.pc;
    float u = pc.u;
    // The distance overshot on the old path becomes the start on the new one, and both speeds
    // carry over, so the racer crosses the node without a jump or a halt. A leftover of 0.4 starts
    // at s = 0.4; a negative one starts at 0.
    pc.init(path, u, pc.leftover > 0.0f ? pc.leftover : 0.0f, pc.uacc.state.v, pc.sacc.state.v);
    // Keeps the integrator's position in step with the new path, whose distance starts afresh.
    pc.sacc.state.x = pc.sc;
    segment_ = next;
  }

  void record() {
    guy_.segment = segment_;
    guy_.path = guy_.pc.path;
    guy_.s = guy_.pc.sc;
    guy_.u = guy_.pc.u;
  }

  Race& race_;
  Racer& racer_;
  AIGuy& guy_;
  StartingInfo start_;
  Segment* segment_ = nullptr;
  bool stopped_ = false;
};
// A unit that outgrows the pool's block size stops the build here instead of failing when a race
// is set up.
static_assert(ZAI::FitsUnitPool<Autopilot>());

}  // namespace

void SetRacerAutopilot(bool on) { useAutopilot = on; }

// Looks the guy up among the computer racers, so a human's record yields null, as does a start
// without a path.
ZAI::Unit* CreateRacerScript(Race& race, Racer& racer, const StartingInfo& start) {
  AIGuy* guy = nullptr;
  for (int i = 0; i < race.numberAiGuys; ++i)
    if (race.aiGuys[i] == racer.guy) guy = race.aiGuys[i];
  if (!guy || !start.path) return nullptr;
  if (useAutopilot) return new Autopilot(race, racer, *guy, start);
  Loc loc;
  loc.s0 = start.s0;
  loc.u0 = start.u0;
  loc.map = start.map;
  loc.segment = start.segment;
  loc.path = start.path;
  // ScriptRace copies loc into its own member, so this local may go out of scope.
  return new ScriptRace(&racer, &race, loc);
}

// ScriptRace --------------------------------------------------------------

static_assert(ZAI::FitsUnitPool<ScriptRace>());
static_assert(ZAI::FitsUnitPool<ScriptRacing>());
static_assert(ZAI::FitsUnitPool<ScriptLeader>());
static_assert(ZAI::FitsUnitPool<ScriptFollower>());

ScriptRace::ScriptRace(Racer* r, Race* rc, const Loc& l)
    : BaseRaceScript(r, rc, "ScriptRace"), loc(l), pc(guy->pc) {
  errCode = kNoScriptError;
  // Runs before the units are built, so they are constructed with a path controller and a loc that
  // already hold the starting place.
  init();
  // The units share this script's loc and raceTarget by reference: what one writes, the others
  // read in the same tree. Both members must therefore outlive the units.
  add("crashed", new UnitCrashed(r, rc, loc, raceTarget));
  add("starting", new UnitStarting(r, rc, loc, raceTarget));
  dictAdd("initRacing", static_cast<ZAI::Local>(&ScriptRace::initRacing));
  dictAdd("evalRacing", static_cast<ZAI::Local>(&ScriptRace::evalRacing));
  add("racing", new ScriptRacing(r, rc, loc, raceTarget));
  add("finish", new UnitFinish(r, rc, loc, raceTarget));
  scriptPrim = new ScriptPrim(guy, rc, loc, raceTarget.primTarget);
  add("prim", scriptPrim);
  add("bookKeeping", new UnitBookKeeping(r, rc, loc, raceTarget));

  // The appends below refer to units by name, so the dictionary must be filled first, and begin
  // and end have to stay paired for the nesting to hold.
  begin("<");
  append("crashed");
  begin("[", "race");
  begin("(", "raceStages");
  append("starting");
  append("initRacing");
  begin("[", "whileRacing");
  append("evalRacing", "t");
  append("racing");
  end("]");
  append("finish");
  end(")", "t");
  append("prim");
  append("bookKeeping");
  end("]");
  end(">");

  guy->loc = &loc;
  // With the pool full there is no ScriptPrim, and the guy's target pointers are left as they
  // were.
  if (scriptPrim) {
    guy->primTarget = &scriptPrim->primTarget;
    guy->pathTarget = &scriptPrim->pathTarget;
  }
  if (guy->scope) {
    guy->scope->loc = &loc;
    guy->scope->primTarget = guy->primTarget;
    guy->scope->pathTarget = guy->pathTarget;
  }
}

// A null unit records the error and is skipped, so the remaining parts are still added.
ZAI::Slot* ScriptRace::add(const char* slotName, ZAI::Unit* unit) {
  if (!unit) {
    errCode = cAllocationErr;
    return nullptr;
  }
  if (guy->scope) guy->scope->registerUnit(this, slotName, unit);
  return Script::dictAdd(slotName, unit);
}

void ScriptRace::init() {
  pc.init(loc.path, loc.u0, loc.s0, loc.uv0, loc.sv0);
  pc.setLog(ZAI::Log::none);
  pc.setMaxAcceleration(guy->maxSpeeds.acceleration, guy->maxSpeeds.uacceleration);
  pc.setMaxSpeed(guy->maxSpeed, guy->maxSpeeds.u);
  // Read back from the controller, so that loc starts from the position the controller really
  // holds.
  loc.sc = loc.sTotal = pc.sc;
  loc.u = pc.u;
  loc.pathSpeedFactor = 0.0f;
}

int ScriptRace::initRacing() {
  int id = per.pace.guyIdDefault;
  // An id of -1, or one beyond the table, leaves defaultPaceRacer untouched.
  if (id >= 0 && id < Race::kMaxRacers) raceTarget.defaultPaceRacer = &race->racers[id];
  raceTarget.primTarget.cruise.u = unset;
  // Finishes in one call, letting the stages move on to whileRacing.
  return ZAI::_true_;
}

// Runs beside the racing script and ends that stage by returning true; until then it returns none.
int ScriptRace::evalRacing() {
  if (loc.noPaths) return ZAI::_true_;
  SegmentNode* end = loc.segment ? loc.segment->getEndNode() : nullptr;
  int n = end ? end->getNumberOut() : 0;
  // One segment ahead of the finish the last branch is fixed by guy id, which spreads the racers
  // over the final lanes: with two ways, id 5 takes segment 1. onRequestPath finds this pending
  // segment and keeps it.
  if (n > 0 && end->getSegmentOut(0) && IsFinishNode(end->getSegmentOut(0)->getEndNode())) {
    Segment* last = end->getSegmentOut(guy->id() % n);
    PrimTarget& p = raceTarget.primTarget;
    p.pendingSegment = last;
    p.pendingPath = last ? last->getPath(0) : nullptr;
  }
  if (IsFinishNode(end) && loc.isStichPath) return ZAI::_true_;
  // A stitch of no length is crossed within one tick: a racer already on
  // the segment after the finish node has finished too.
  if (loc.segment && IsFinishNode(loc.segment->getStartNode())) return ZAI::_true_;
  return ZAI::_none_;
}

// ScriptRacing ------------------------------------------------------------

ScriptRacing::ScriptRacing(Racer* r, Race* rc, Loc& l, RaceTarget& t)
    : BaseRaceScript(r, rc, "ScriptRacing"), loc(l), raceTarget(t) {
  errCode = kNoScriptError;
  // The three role scripts are built up front and kept, so changing role in plan is a matter of
  // choosing a slot and allocates nothing.
  ZAI::Unit* units[3] = {new ScriptLeader(r, rc, loc, raceTarget), new ScriptFollower(r, rc, loc, raceTarget),
                         new UnitCruiser(r, rc, loc, raceTarget)};
  const char* names[3] = {"leader", "follower", "cruiser"};
  for (int i = 0; i < 3; ++i) {
    if (!units[i]) {
      errCode = cAllocationErr;
      continue;
    }
    if (guy->scope) guy->scope->registerUnit(this, names[i], units[i]);
    dictAdd(names[i], units[i]);
  }
  begin("{");
  leader = append("leader");
  follower = append("follower");
  cruiser = append("cruiser");
  end("}");
  choose(cruiser);
}

// Decides in two steps: a human seen by the radar is judged by speed, and without one the distance
// class from Race::process decides.
int ScriptRacing::plan() {
  Radar& radar = guy->radar;
  DeltaFrame* inRange[Radar::kMaxHumans] = {};
  int n = 0;
  for (int i = 0; i < radar.numberHumanTrackers && i < Radar::kMaxHumans; ++i) {
    DeltaFrame* f = radar.returnFrame(radar.humanTrackers[i]);
    if (f && f->targetGuy) inRange[n++] = f;
  }
  PrimTarget& p = raceTarget.primTarget;
  if (n > 0) {
    // One of the humans in range is drawn afresh on each call, so with two in range the paced one
    // can change from tick to tick.
    DeltaFrame* f = inRange[Arena::prand.IFast() % static_cast<uint32_t>(n)];
    p.pace.guy = f->targetGuy;
    raceTarget.paceRacer = race->getRacer(f->targetGuy);
    // The frame's sv is added to the racer's own speed. At 20 with sv = -5 he does 15; with a
    // maxSpeed of 30 and a factor of 0.6 the threshold is 18, so the racer cruises instead of
    // pacing a slow human.
    float hisSpeed = guy->pc.sacc.state.v + f->sv;
    float threshold = guy->maxSpeed * per.pace.minSpeedFactor;
    if (racer->role.role == Role::cLeader && hisSpeed > threshold)
      choose(leader);
    else
      choose(hisSpeed > threshold ? follower : cruiser);
    p.cruise.speedFactor = 1.0f;
    return ZAI::_none_;
  }
  int d = guy->distanceRelativeToHuman;
  int humans = race->numberHumanOrPretendGuys;
  // Out of radar range, only the extreme classes react: far ahead leads, far behind follows. The
  // check on humans also protects the modulo below.
  if ((d == 4 || d == 0) && humans > 0) {
    int r = static_cast<int>(Arena::prand.IFast() % static_cast<uint32_t>(humans));
    // Indexes the records directly, which relies on the humans, or those pretending to be, holding
    // the lowest ids.
    raceTarget.paceRacer = &race->racers[r];
    p.pace.guy = race->racers[r].guy;
    choose(d == 4 ? leader : follower);
  } else {
    choose(cruiser);
  }
  return ZAI::_none_;
}

// ScriptRaceGuy -----------------------------------------------------------

int RaceBranchWeight(const SegmentNode* node, int i, int difficulty, float intelligence) {
  int n = node->getNumberOut();
  if (n < 1) return 0;
  int w = BranchFrequency(node, i);
  float factor = difficulty == 0 ? 1.125f : difficulty == 1 ? 1.0f : 0.1f;
  // With three ways 100 / n is 33. A frequency of 20 at intelligence 0.5 weighs 10; a frequency of
  // 50 weighs 56 on easy and 5 on difficult, so rare branches gain ground as the difficulty rises.
  float weight = w < 100 / n ? static_cast<float>(w) * intelligence : static_cast<float>(w) * factor;
  return static_cast<int>(weight);
}

namespace {

struct RaceDraw {
  int difficulty;
  float intelligence;
};

int RaceDrawWeight(const SegmentNode* node, int i, const void* context) {
  // The context must point to a RaceDraw; onRequestPath passes one that lives on its stack during
  // the draw.
  const auto* d = static_cast<const RaceDraw*>(context);
  return RaceBranchWeight(node, i, d->difficulty, d->intelligence);
}

// Up to n draws of an out-segment whose zone segment is named `name`.
Segment* DrawByZoneName(SegmentNode* node, const char* name) {
  int n = node->getNumberOut();
  if (!name) return nullptr;
  // Draws may repeat, so a match can be missed: with two ways and one match, one time in four none
  // is found and the result is null.
  for (int k = 0; k < n; ++k) {
    Segment* seg = node->getSegmentOut(static_cast<int>(Arena::prand.IFast() % static_cast<uint32_t>(n)));
    const char* zoneName = seg ? seg->zoneSegmentName.get() : nullptr;
    if (zoneName && std::strcmp(zoneName, name) == 0) return seg;
  }
  return nullptr;
}

}  // namespace

ScriptRaceGuy::ScriptRaceGuy(Racer* r, Race* rc, Loc& l, RaceTarget& t, const char* cls)
    : BaseRaceScript(r, rc, cls), loc(l), raceTarget(t) {
  errCode = kNoScriptError;
  dictAdd("catchUp", static_cast<ZAI::Local>(&ScriptRaceGuy::catchUp));
  dictAdd("allowCatchUp", static_cast<ZAI::Local>(&ScriptRaceGuy::allowCatchUp));
  // The pointer names a virtual method, so the leader's and the follower's own pace runs through
  // this entry.
  dictAdd("pace", static_cast<ZAI::Local>(&ScriptRaceGuy::pace));
  begin("{");
  catchUpSlot = append("catchUp");
  allowCatchUpSlot = append("allowCatchUp");
  paceSlot = append("pace");
  end("}");
  choose(paceSlot);
  // Leader and follower are both wired to the same guy, whichever of them is chosen, so a request
  // is answered in either role.
  ZEvent::wire(&guy->caster, this, static_cast<ZEvent::Handler>(&ScriptRaceGuy::onRequestPath), eRequestPath, true);
}

int ScriptRaceGuy::plan() {
  int d = guy->distanceRelativeToHuman;
  int t = guy->giveUpTimer;
  int giveUp = per.catchup.giveUpTimer;
  if (d < 2)
    choose(t < giveUp * 30 ? catchUpSlot : paceSlot);
  else if (d >= 3)
    choose(t < giveUp / (race->difficulty + 1) * 30 ? allowCatchUpSlot : paceSlot);
  else
    choose(paceSlot);
  return ZAI::_none_;
}

int ScriptRaceGuy::catchUp() {
  PrimTarget& p = raceTarget.primTarget;
  p.command = PrimTarget::cCruise;
  p.cruise.speedFactor = per.cruise.speedFactor * per.catchup.maxSpeedFactor;
  p.cruise.squiggleAmp = 0.0f;
  p.cruise.u = unset;
  return ZAI::_none_;
}

int ScriptRaceGuy::allowCatchUp() {
  PrimTarget& p = raceTarget.primTarget;
  float f = per.catchup.minSpeedFactor;
  // In class 3 the slowdown is halved: a factor of 0.8 becomes 0.9, while class 4 uses the full
  // 0.8.
  if (guy->distanceRelativeToHuman != 4) f = (f + 1.0f) / 2.0f;
  p.command = PrimTarget::cCruise;
  p.cruise.speedFactor = per.cruise.speedFactor * f;
  p.cruise.squiggleAmp = 0.0f;
  p.cruise.u = unset;
  return ZAI::_none_;
}

int ScriptRaceGuy::pace() {
  PrimTarget& p = raceTarget.primTarget;
  p.command = PrimTarget::cPace;
  // Paces the default racer, or nobody when none was set by initRacing.
  p.pace.guy = raceTarget.defaultPaceRacer ? raceTarget.defaultPaceRacer->guy : nullptr;
  p.pace.sdelta = 10.0f;
  p.pace.urelative = true;
  p.cruise.speedFactor = per.cruise.speedFactor;
  return ZAI::_none_;
}

// Leaves the paced guy as ScriptRacing::plan set it and asks for a place 15 to 24 ahead, the
// distance drawn in initRole.
int ScriptLeader::pace() {
  PrimTarget& p = raceTarget.primTarget;
  p.command = PrimTarget::cPace;
  p.pace.sdelta = racer->role.leader.dist;
  p.pace.urelative = true;
  p.cruise.speedFactor = 1.0f;
  return ZAI::_none_;
}

// As for the leader, but the drawn distance is negative, which asks for a place behind the paced
// guy.
int ScriptFollower::pace() {
  PrimTarget& p = raceTarget.primTarget;
  p.command = PrimTarget::cPace;
  p.pace.sdelta = racer->role.follower.dist;
  p.pace.urelative = true;
  p.cruise.speedFactor = 1.0f;
  return ZAI::_none_;
}

bool ScriptRaceGuy::onRequestPath(ZEvent::Event&) {
  SegmentNode* node = loc.segment ? loc.segment->getEndNode() : nullptr;
  int n = node ? node->getNumberOut() : 0;
  PrimTarget& p = raceTarget.primTarget;
  // A choice already made for this node stands, so repeated requests do not draw again; a segment
  // left over from another node is replaced.
  if (p.pendingSegment && IsOutSegment(node, p.pendingSegment)) return true;
  if (n == 0) return true;
  Segment* chosen = nullptr;
  SegmentNode* start = loc.segment->getStartNode();
  if (n == 1) {
    chosen = node->getSegmentOut(0);
  } else if (start && start->getNumberIn() > 0) {
    if (race->difficulty == 0 && AiParams::enableAItoZone) {
      Segment* human = pickPath(node, raceTarget.paceRacer);
      if (IsOutSegment(node, human)) chosen = human;
    }
    if (!chosen) {
      // A branch that is certain is taken without a draw, so the weights play no part there.
      int certain = CertainBranch(node);
      if (certain >= 0) {
        chosen = node->getSegmentOut(certain);
      } else {
        RaceDraw draw{race->difficulty, per.intelligence};
        chosen = node->getSegmentOut(DrawBranch(node, RaceDrawWeight, &draw));
      }
    }
  } else {
    // The first segment of the race has nothing leading into it. Here the branch follows from the
    // grid slot and not from chance; guy 0, for instance, is looked up as slot 3.
    chosen = node->getSegmentOut(FirstNodeBranch(Race::guyIndexToStartingSlot(guy->id()), n));
  }
  p.pendingSegment = chosen;
  // The racer is already on a stitch path, so it is told to change to one that suits the new
  // choice.
  if (loc.isStichPath) loc.changeStichPath = true;
  return true;
}

Segment* ScriptRaceGuy::pickPath(SegmentNode* node, Racer* paceRacer) {
  int n = node ? node->getNumberOut() : 0;
  if (n < 2 || CertainBranch(node) >= 0 || !paceRacer) return nullptr;
  // Path segments and zones are matched by name, as the guess comes from the zone map and the
  // branches from the path map.
  Segment* next = paceRacer->guessNextZone();
  Segment* seg = next ? DrawByZoneName(node, next->getName()) : nullptr;
  // Covers a human who is already inside one of the branches, where the guess looks past it.
  if (!seg && paceRacer->inZone && paceRacer->zone.segment) seg = DrawByZoneName(node, paceRacer->zone.segment->getName());
  return seg;
}

}  // namespace AI
