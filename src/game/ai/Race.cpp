/*
 * Turns the racers' positions into a running race: grid slots, zones, distances to the finish,
 * running order, finishing places and roles. A racer's zone supplies its distance to the finish,
 * and that one number feeds the distance class, the order, the gaps ahead and behind and the
 * tracker cullers. addGuys must come before init, because it ties the records to their guys, and
 * init builds the scripts and zones that process relies on. Within process the steps depend on one
 * another: classes first, then the arena's tick, then zones, order, gaps and roles.
 */
#include "game/ai/Race.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/ai/AIHeaps.h"

namespace AI {

namespace {

// Indexed by guy id: id 0 starts in slot 3, id 1 in slot 4, id 2 in slot 2, filling the grid from
// the middle outwards. The values must stay a permutation of 0 to 7, or two racers would share a
// slot.
constexpr int kStartingSlots[Race::kMaxRacers] = {3, 4, 2, 5, 1, 6, 0, 7};

float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
Vector2 Sub(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }

// Searches by pointer, so the result is a genuine AIGuy without a cast. Race also uses a null
// result as its test for a human.
AIGuy* AsAi(Arena& arena, Guy* g) {
  for (int i = 0; i < arena.numberAiGuys; ++i)
    if (arena.aiGuys[i] == g) return arena.aiGuys[i];
  return nullptr;
}

// The distance class of a computer racer d ahead of the humans (summed).
int DistanceClass(float d, const Personality& per) {
  // The personality's limits are tested before the fixed 80, so they win where ranges overlap.
  // With limits of -200 and 200, d = 100 gives 3, 80 gives 2, -100 gives 1 and -250 gives 0.
  if (d > static_cast<float>(per.catchup.maxAllowCatchUpDist)) return 4;
  if (d < static_cast<float>(per.catchup.maxCatchUpDist)) return 0;
  if (d > 80.0f) return 3;
  if (d < -80.0f) return 1;
  return 2;
}

}  // namespace

// Racer -------------------------------------------------------------------

float Racer::estimateTimeToFinish() const {
  if (!guy || guy->isHuman()) return 0.0f;
  const AIGuy* g = static_cast<const AIGuy*>(guy);
  float top = g->maxSpeed > 0.0f ? g->maxSpeed : BoatInfo::nominalMaxSpeed;
  return zone.distToFinish / top;
}

// Needs the guy's position to be set already, as the zone is initialised from it. On failure the
// record is left as it was.
bool Racer::initZone(Race* race) {
  if (!race || !race->zoneMap.map || !guy) return false;
  Segment* first = race->zoneMap.map->getStartSegment();
  if (!first || first->getNumberPaths() < 1) return false;
  zone.init(first, guy->pos);
  inZone = true;
  timeInZone = 0;
  zoneNode = nullptr;
  // With no branch taken yet, racers compare equal in RaceTrackerCuller::cull until one of them
  // passes a fork.
  lastBranchZoneNode = nullptr;
  lastBranchZone = nullptr;
  return true;
}

bool Racer::updateZone() {
  if (!guy) return false;
  Vector2 p = guy->pos;
  if (inZone) {
    if (!zone.update(p)) {
      inZone = false;
      timeInZone = 0;
      const Gate& g = zone.enterGate;
      // The sign tells which end the racer left by: behind the entry gate means it backed out
      // through the start. With the gate at (0,0) facing (1,0), a racer at (-2,5) gives -2 and
      // gets the start node. The search for the next zone begins on the following tick.
      zoneNode = Dot(Sub(p, g.pos), g.dir) < 0.0f ? zone.segment->getStartNode() : zone.segment->getEndNode();
    }
    ++timeInZone;
    return false;
  }
  if (!zoneNode) {
    ++timeInZone;
    return false;
  }
  for (int i = 0; i < zoneNode->getNumberOut(); ++i) {
    Segment* seg = zoneNode->getSegmentOut(i);
    Path* first = seg ? seg->getPath(0) : nullptr;
    if (!first) continue;
    // A segment counts as entered once the racer is strictly past the start gate of its path 0;
    // the first match in node order wins.
    if (Dot(Sub(p, first->startGate.pos), first->startGate.dir) > 0.0f) {
      // Remembered at real forks alone, so a node with a single way out keeps the previous branch
      // on record for the culler.
      if (zoneNode->getNumberOut() > 1) {
        lastBranchZoneNode = zoneNode;
        lastBranchZone = seg;
      }
      zone.init(seg, p);
      inZone = true;
      timeInZone = 0;
      return true;
    }
  }
  for (int i = 0; i < zoneNode->getNumberIn(); ++i) {
    Segment* seg = zoneNode->getSegmentIn(i);
    Path* first = seg ? seg->getPath(0) : nullptr;
    if (!first) continue;
    // Still short of an incoming segment's end gate: the racer has turned back into it. The branch
    // record stays unchanged here.
    if (Dot(Sub(p, first->endGate.pos), first->endGate.dir) < 0.0f) {
      zone.init(seg, p);
      inZone = true;
      timeInZone = 0;
      return true;
    }
  }
  ++timeInZone;
  return false;
}

Segment* Racer::guessNextZone() const {
  if (inZone) {
    SegmentNode* end = zone.segment ? zone.segment->getEndNode() : nullptr;
    // Inside a zone that ends in a fork nothing is guessed; the choice is made once the racer is
    // between zones.
    return end && end->getNumberOut() == 1 ? end->getSegmentOut(0) : nullptr;
  }
  if (!zoneNode || zoneNode->getNumberOut() == 0) return nullptr;
  if (zoneNode->getNumberOut() == 1) return zoneNode->getSegmentOut(0);
  // Several ways on: the one whose entry gate lies most nearly ahead, by
  // where the gate is and which way it faces.
  Segment* best = nullptr;
  // With unit directions a score lies between -2 and 2, so starting at -3 lets the first usable
  // segment win.
  float bestScore = -3.0f;
  for (int i = 0; i < zoneNode->getNumberOut(); ++i) {
    Segment* seg = zoneNode->getSegmentOut(i);
    Path* first = seg ? seg->getPath(0) : nullptr;
    if (!first) continue;
    Vector2 to = Sub(first->startGate.pos, guy->pos);
    float len = std::sqrt(Dot(to, to));
    // A gate dead ahead and facing the racer's way scores 2; one directly to the side with the
    // same facing scores 1. Standing exactly on the gate counts as dead ahead, which avoids
    // dividing by zero.
    float score = Dot(guy->dir, first->startGate.dir) + (len > 0.0f ? Dot(guy->dir, to) / len : 1.0f);
    if (score > bestScore) {
      bestScore = score;
      best = seg;
    }
  }
  return best;
}

void Racer::initRole() {
  role.role = Role::cCruiser;
  uint32_t r = Arena::prand.IFast();
  // Gives a leader distance of 15 to 24; the follower's below runs from -10 down to -24, negative
  // meaning behind the paced guy.
  role.leader = {15.0f + static_cast<float>(r % 10u), 1.0f, 0.8f};
  uint32_t r2 = Arena::prand.IFast();
  role.follower = {-10.0f - static_cast<float>(r2 % 15u), 1.2f, 1.0f};
  role.cruiser = {1.0f, 1.0f};
}

void Racer::evalRole() {
  // The timer runs from 0 to 301, so a role is chosen once in 302 calls, about ten seconds at 30
  // ticks a second. After init the first choice falls on the 61st call.
  if (roleTimer == kRoleChoiceTick) {
    const AIGuy* g = static_cast<const AIGuy*>(guy);
    int c = g->distanceRelativeToHuman;
    if (c >= 4) {
      role.role = Role::cLeader;
    } else if (c <= 0) {
      role.role = Role::cFollower;
    } else {
      static constexpr Role::Type kDrawn[3] = {Role::cCruiser, Role::cLeader, Role::cFollower};
      role.role = kDrawn[Arena::prand.IFast() % 3u];
    }
  }
  roleTimer = roleTimer == kRoleTimerLast ? 0 : roleTimer + 1;
}

void Racer::setRelativeDistanceToHumans(float h1, float h2) {
  AIGuy* g = static_cast<AIGuy*>(guy);
  float a = distToFinish();
  // Positive when this racer is nearer the finish. With h1 = 500, h2 = 450 and an own distance of
  // 400, d is 100 + 50 = 150, so two humans weigh twice as much as one.
  float d = (h1 - a) + (h2 >= 0.0f ? h2 - a : 0.0f);
  int old = g->distanceRelativeToHuman;
  g->previousDistanceRelativeToHuman = old;
  g->distanceRelativeToHuman = h1 < 0.0f ? 2 : DistanceClass(d, g->guyInfo.personality);
  // Counts the ticks the class has held and restarts on a change; ScriptRaceGuy::plan compares it
  // with the give-up time.
  g->giveUpTimer = g->distanceRelativeToHuman == old ? g->giveUpTimer + 1 : 0;
}

bool RaceTrackerCuller::cull(PathCursor& cursor, Vector2& point, bool& forward) {
  if (!targetRacer) return false;
  if (racer) {
    // The target counts as ahead when it is nearer the finish.
    forward = targetRacer->distToFinish() <= racer->distToFinish();
    // True means culled. Racers on different branches can have similar distances to the finish
    // without being near each other on the track.
    if (racer->lastBranchZoneNode != targetRacer->lastBranchZoneNode ||
        racer->lastBranchZone != targetRacer->lastBranchZone)
      return true;
    if (std::fabs(racer->distToFinish() - targetRacer->distToFinish()) > kMaxFinishDelta) return true;
  }
  return LocateCuller::cull(cursor, point, forward);
}

// Race --------------------------------------------------------------------

Race::Race(KyrCore::ZStackAllocator& a, Map* paths, Map* zones, const char* difficultyName)
    : Arena(a, paths) {
  for (Racer& r : racers) r.zone = Zone();
  if (zones)
    zoneMap.init(zones);
  else
    zoneMap.map = nullptr;
  if (difficultyName && std::strcmp(difficultyName, "Easy") == 0)
    difficulty = 0;
  else if (difficultyName && std::strcmp(difficultyName, "Medium") == 0)
    difficulty = 1;
  else
    difficulty = 2;
}

int Race::addGuys(GuyInfoDb* db, Map* map) {
  int n = Arena::addGuys(db);
  for (int i = 0; i < numberGuys; ++i) {
    racers[i].guy = guys[i];
    if (map) map->getStartingInfo(guyIndexToStartingSlot(i), guys[i]->startingInfo);
    order[i] = &racers[i];
  }
  // Has to follow the loop, since the cullers find their racers through getRacer, which matches on
  // the guy pointers just set.
  setRaceTrackerCullers();
  return n;
}

void Race::debugInit() {
  if (!AiParams::inLab) return;
  static const char* const kNames[8] = {"USA", "France", "Sweden", "Italy", "Russia", "Spain", "Brazil", "Japan"};
  setTimeTracing(1);
  params.debug.numberGuyNames = 8;
  for (int i = 0; i < 8; ++i) params.debug.guyNames[i] = kNames[i];
  params.pass.enable = false;
  params.debug.scoping = 1;
  params.debug.scopingDelay = 0;
  params.debug.pretendHuman = false;
}

int Race::guyIndexToStartingSlot(int i) { return i >= 0 && i < kMaxRacers ? kStartingSlots[i] : -1; }

Racer* Race::getRacer(Guy* g) {
  for (int i = 0; i < numberGuys; ++i)
    if (racers[i].guy == g) return &racers[i];
  return nullptr;
}

bool Race::setFinished(int i) {
  if (i < 0 || i >= numberGuys || !racers[i].guy || !racers[i].guy->isHuman()) return false;
  if (racers[i].finished || numberFinished >= kMaxRacers) return false;
  finished[numberFinished++] = &racers[i];
  // Read after the increment, so places count from 1.
  racers[i].finishPlace = numberFinished;
  racers[i].finished = true;
  return true;
}

void Race::aiGuyFinished(AIGuy* g) {
  Racer* r = g ? getRacer(g) : nullptr;
  if (!r || numberFinished >= kMaxRacers) return;
  // Duplicates are found in the list and not by the finished flag, because the autopilot sets that
  // flag before it calls here.
  for (int k = 0; k < numberFinished; ++k)
    if (finished[k] == r) return;
  finished[numberFinished++] = r;
  r->finishPlace = numberFinished;
  r->finishTime = tick;
}

void Race::setScripts() {
  if (!aiMap) return;  // no map, no paths to drive: the computer racers keep still
  for (int i = 0; i < numberGuys; ++i) {
    Guy* g = guys[i];
    if (g->isHuman()) continue;
    AIGuy* ai = AsAi(*this, g);
    if (!ai || !ai->startingInfo.path) continue;
    ai->setScript(CreateRacerScript(*this, racers[i], ai->startingInfo));
    if (ai->boatController) ai->boatController->resetBoat(ai->startingInfo.pos, ai->startingInfo.dir);
  }
}

void Race::init() {
  ZAI::aiHeapsReset();
  // The pool reset has just thrown away the old trees, so the racers' script pointers are dropped
  // before new trees are built in the same pools.
  for (int i = 0; i < numberAiGuys; ++i) aiGuys[i]->setScript(nullptr);
  setScripts();
  for (int i = 0; i < numberGuys; ++i) {
    Guy* g = guys[i];
    Racer& r = racers[i];
    // Humans are placed here, before initZone reads the position; for computer racers setScripts
    // has already reset the boat to its starting place.
    if (!AsAi(*this, g) && g->startingInfo.map) g->pos = g->startingInfo.pos;
    g->reinit();
    if (zoneMap.map) r.initZone(this);
    r.roleTimer = 0;
    r.numberAhead = r.numberBehind = 0;
    r.finished = false;
    r.finishPlace = 0;
    r.finishTime = 0;
    order[i] = &r;
  }
  raceState = cStartingLine;
  numberAiGuysResolved = numberHumanGuysResolved = 0;
  numberFinished = 0;
  tick = 0;
  state = ZAI::_none_;
  Arena::init();
  initRoles();
}

void Race::initRoles() {
  for (int i = 0; i < numberGuys; ++i)
    if (AsAi(*this, guys[i])) racers[i].initRole();
}

int Race::process() {
  if (raceState != cRacing) return ZAI::_none_;
  float h[2] = {-1.0f, -1.0f};
  int humans = 0;
  // Takes the first two humans' distances as they stood after the previous tick; -1 marks one that
  // is absent.
  for (int i = 0; i < numberGuys && humans < 2; ++i)
    if (!AsAi(*this, guys[i])) h[humans++] = racers[i].distToFinish();
  for (int i = 0; i < numberGuys; ++i)
    if (AsAi(*this, guys[i])) racers[i].setRelativeDistanceToHumans(h[0], h[1]);
  int result = Arena::process();
  // A finished racer's zone is no longer updated, so its distance to the finish stays frozen.
  for (int i = 0; i < numberGuys; ++i)
    if (!racers[i].finished && zoneMap.map) racers[i].updateZone();
  updateOrder();
  updateAheadBehind();
  evalRoles();
  return result;
}

void Race::updateOrder() {
  if (zoneMap.map) {
    // Insertion sort: ascending distance to the finish, ties keep their order.
    for (int i = 1; i < numberGuys; ++i) {
      Racer* r = order[i];
      int j = i - 1;
      while (j >= 0 && order[j]->distToFinish() > r->distToFinish()) {
        order[j + 1] = order[j];
        --j;
      }
      order[j + 1] = r;
    }
  }
  // The finishers in finishing order, then the others in the order above.
  if (numberFinished == 0) return;
  // Stable split: with the order A B C D and finishers C then A, the result is C A B D.
  Racer* rest[kMaxRacers];
  int n = 0;
  for (int p = 0; p < numberGuys; ++p) {
    bool done = false;
    for (int k = 0; k < numberFinished; ++k) done = done || finished[k] == order[p];
    if (!done) rest[n++] = order[p];
  }
  int p = 0;
  for (int k = 0; k < numberFinished && p < numberGuys; ++k) order[p++] = finished[k];
  for (int k = 0; k < n && p < numberGuys; ++k) order[p++] = rest[k];
}

void Race::updateAheadBehind() {
  for (int p = 0; p < numberGuys; ++p) {
    Racer* r = order[p];
    r->numberAhead = p;
    for (int j = 0; j < p; ++j) {
      // Nearest first: at position 3 the list is order[2], order[1], order[0]. updateOrder must
      // have run before this.
      r->ahead[j] = order[p - 1 - j];
      // Absolute, because finishers placed in front, or an unsorted order without a zone map, can
      // make the difference negative.
      r->aheadDelta[j] = std::fabs(r->distToFinish() - r->ahead[j]->distToFinish());
    }
    r->numberBehind = numberGuys - p - 1;
    for (int j = 0; j < r->numberBehind; ++j) {
      r->behind[j] = order[p + 1 + j];
      r->behindDelta[j] = std::fabs(r->distToFinish() - r->behind[j]->distToFinish());
    }
  }
}

void Race::evalRoles() {
  // With six computer racers the limits are 4 leaders, 3 followers and 2 cruisers. Racers are
  // counted in guy order, so when a role is full it is the later ones that move.
  const int n = numberAiGuys;
  const int allowedLeaders = n - 2;
  const int allowedFollowers = n / 2;
  const int allowedCruisers = 2;
  int leaders = 0, followers = 0, cruisers = 0;
  for (int i = 0; i < numberGuys; ++i) {
    if (!AsAi(*this, guys[i])) continue;
    Racer& r = racers[i];
    r.evalRole();
    // A reference into the record: a role changed by the balancing stays with the racer until
    // evalRole or a later balancing changes it.
    Role::Type& role = r.role.role;
    switch (role) {
      case Role::cLeader:
        if (++leaders > allowedLeaders) {
          if (followers < allowedFollowers) {
            role = Role::cFollower;
            ++followers;
          } else {
            role = Role::cCruiser;
            ++cruisers;
          }
          // Undoes the count made in the test, as this racer is now counted under its new role.
          --leaders;
        }
        break;
      case Role::cFollower:
        if (++followers > allowedFollowers) {
          if (leaders < allowedLeaders) {
            role = Role::cLeader;
            ++leaders;
          } else {
            role = Role::cCruiser;
            ++cruisers;
          }
          --followers;
        }
        break;
      default:
        if (++cruisers > allowedCruisers) {
          if (leaders < allowedLeaders) {
            role = Role::cLeader;
            ++leaders;
          } else {
            role = Role::cFollower;
            ++followers;
          }
          --cruisers;
        }
        break;
    }
  }
}

void Race::setRaceTrackerCullers() {
  const Tracker::Params& p = trackerMgr.trackerParams;
  auto give = [&](Tracker& t) {
    void* mem = alloc.zmallocAligned(sizeof(RaceTrackerCuller), 4);
    // When the allocator has no room the tracker keeps the culler it already had.
    if (!mem) return;
    t.locateCuller = new (mem) RaceTrackerCuller(getRacer(t.guys[0]), getRacer(t.guys[1]), p.forwardCullingDist,
                                                 p.backwardCullingDist);
  };
  for (int i = 0; i < trackerMgr.numberAiTrackers; ++i) give(trackerMgr.aiTrackers[i]);
  for (int i = 0; i < trackerMgr.numberAiGuys; ++i)
    for (int k = 0; k < trackerMgr.numberHumanGuys; ++k) give(trackerMgr.humanTrackers[i][k]);
}

}  // namespace AI
