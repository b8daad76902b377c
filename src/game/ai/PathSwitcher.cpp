/*
 * Carries a racer from the end of one path to the start of the next over a two-point stitch path.
 * While the path's end approaches, process picks a branch, stores it in pathTarget and calls
 * setPathSwitch, which builds the stitch. The cursor then asks getPendingPathCB for what follows
 * and reports the change to switchingPathCB, which moves the connector's state on and, on the
 * chosen path, commits it to loc and clears pathTarget. The unit and its connector share loc,
 * pathTarget and the cursor by reference, so the target must be set before setPathSwitch runs.
 */
#include "game/ai/PathSwitcher.h"

#include <algorithm>

#include "game/ai/Race.h"

namespace AI {

namespace {

bool IsStich(const Path* p) { return p && p->dynamic == AiParams::stichPathIndicator; }

float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

struct RandomPick {
  bool excludeShortcuts;
};

// Weighs an excluded shortcut 0. A segment without attributes does not count as a shortcut and
// keeps its frequency.
int RandomWeight(const SegmentNode* node, int i, const void* context) {
  const auto* pick = static_cast<const RandomPick*>(context);
  Segment* seg = node->getSegmentOut(i);
  if (pick->excludeShortcuts && seg && seg->attrs.get() && seg->attrs.get()->shortcut) return 0;
  return BranchFrequency(node, i);
}

}  // namespace

// PathConnector -----------------------------------------------------------

PathConnector::PathConnector(AIGuy* g, Loc& l, PathTarget& t)
    : guy(g), pc(g->pc), loc(l), pathTarget(t), stichPath(pathElements, 2, stichPathName) {}

// Needs pendingPath set, since the stitch ends at its start point. The same path object is
// refilled in place, so a cursor that has already seen it must be told through refreshNextPath or
// switchPath.
void PathConnector::buildStich(const Vector2& from, float boundaryDist) {
  stichPathPoints[0] = from;
  stichPathPoints[1] = pendingPath->getStartPos();
  stichPath.init(stichPathPoints, 2, boundaryDist, boundaryDist);
  stichPath.dynamic = AiParams::stichPathIndicator;
}

int PathConnector::setPathSwitch() {
  acted_ = false;
  Path* target = pathTarget.pendingPath;
  // process calls this on each tick of an approach, so an unchanged target must end here or the
  // stitch would be rebuilt every time.
  if (!target || target == pendingPath || target == pc.path) {
    loc.forcePathSwitch = false;  // nothing to lead to
    return 1;
  }
  // cOnPending outlasts switchingPathCB only during a look-ahead; a committed switch goes straight
  // on to cEmpty.
  if (state == cOnPending) return 0;
  pendingPath = target;
  acted_ = true;
  switch (state) {
    case cChangeStich: {
      Vector2 from = pc.pos;
      // On a forced switch the stitch starts at the boat's actual position, not the cursor's. The
      // flag has to be read here, before it is cleared.
      if (loc.forcePathSwitch && guy->boatController) {
        const KyrMath::Vector3& p = guy->boatController->actualPos;
        from = {p.x, p.y};
      }
      loc.forcePathSwitch = false;
      buildStich(from, kChangeStichBoundaryDist);
      if (pc.switchPath(&stichPath, kSwitchRange)) loc.isStichPath = true;
      state = cOnStich;
      break;
    }
    case cEmpty:
      if (loc.path) {
        buildStich(loc.path->getEndPos(), AiParams::stichPathBoundaryDist);
        state = cBeforeStich;
        // The cursor may already stand on the last leg, where it found no
        // path ahead: let it see the stitch.
        if (!pc.nextPE) pc.refreshNextPath();
      }
      break;
    case cBeforeStich:
      if (loc.path) buildStich(loc.path->getEndPos(), AiParams::stichPathBoundaryDist);
      // The stitch now leads elsewhere, so the leg and joint the cursor worked out ahead are
      // stale.
      pc.refreshNextPath();
      break;
    case cOnStich:
      // This rewrites the stitch to start where the cursor stands, so the cursor has to be placed
      // on it again.
      buildStich(pc.pos, AiParams::stichPathBoundaryDist);
      pc.switchPath(&stichPath, kSwitchRange);
      break;
    case cOnPending:
      break;
  }
  return 1;
}

Path* PathConnector::getPendingPathCB() {
  switch (state) {
    case cBeforeStich: return &stichPath;
    case cOnStich:
    case cChangeStich: return pendingPath;
    default: return nullptr;
  }
}

void PathConnector::switchingPathCB(Path*, Path* to) {
  if (to == &stichPath) {
    state = cOnStich;
    loc.isStichPath = true;
    return;
  }
  if (!to || to != pendingPath) return;
  state = cOnPending;
  // In a look-ahead only the state moves, and restore puts it back; loc, the speeds and pathTarget
  // wait for the real switch.
  if (!modifyState) return;
  // loc.segment changes first because the speeds and the speed factor below are taken from it.
  // Clearing the targets afterwards lets the next approach choose afresh.
  if (pathTarget.pendingSegment) loc.segment = pathTarget.pendingSegment;
  loc.path = pathTarget.pendingPath ? pathTarget.pendingPath : to;
  pathTarget.pendingSegment = nullptr;
  pathTarget.pendingPath = nullptr;
  loc.isStichPath = false;
  guy->computeRandFactor();
  guy->computeMaxSpeed(loc.segment);
  pc.setMaxSpeed(guy->maxSpeed, guy->maxSpeeds.u);
  const Segment::Attrs* attrs = loc.segment ? loc.segment->attrs.get() : nullptr;
  loc.pathSpeedFactor = attrs ? attrs->nominalSpeedFactor : 0.0f;
  reset();
}

void PathConnector::save() {
  saveState = state;
  modifyState = false;
}

void PathConnector::restore() {
  state = saveState;
  modifyState = true;
}

// UnitPathSwitcher --------------------------------------------------------

UnitPathSwitcher::UnitPathSwitcher(AIGuy* g, Arena* a, Loc& l, PathTarget& t)
    : BaseUnit(g, a, "UnitPathSwitcher"), loc(l), pathTarget(t), pc(g->pc), pathConnector(g, l, t) {
  // The cursor keeps this pointer to an embedded member, so the unit must stay in place for as
  // long as the cursor may use it.
  pc.setPathSwitcher(&pathConnector);
}

void UnitPathSwitcher::init() {
  pathTarget.pendingSegment = nullptr;
  pathTarget.pendingPath = nullptr;
  reset();
}

int UnitPathSwitcher::process() {
  if ((loc.isStichPath && loc.changeStichPath) || loc.forcePathSwitch) {
    // setPathSwitch selects its case by state, so the state is set beforehand and put back when
    // the target was null or unchanged. Either way through it clears forcePathSwitch, so one
    // request is served once.
    PathConnector::State before = pathConnector.state;
    pathConnector.state = PathConnector::cChangeStich;
    pathConnector.setPathSwitch();
    if (!pathConnector.acted_) pathConnector.state = before;
    loc.changeStichPath = false;
    return ZAI::_none_;
  }
  if (pc.path && !IsStich(pc.path) && loc.endOfPathApproaching) {
    cast(eRequestPath);
    SegmentNode* node = loc.segment ? loc.segment->getEndNode() : nullptr;
    if (!node || node->getNumberOut() == 0) return ZAI::_false_;
    Segment* chosen = nullptr;
    SegmentNode* start = loc.segment->getStartNode();
    // A fixed lab path wins even over a script's choice. A pending segment is kept, so the draw is
    // not repeated on each tick of the approach. A start node with nothing leading in means the
    // course's first segment, where the grid is spread instead.
    if (per.lab.fixedPath)
      chosen = pickPath(node, per.lab.fixedPathId);
    else if (pathTarget.pendingSegment)
      chosen = pathTarget.pendingSegment;
    else if (start && start->getNumberIn() > 0)
      chosen = pickPathRandom(node);
    else
      chosen = pickPathOrdered(node);
    pathTarget.pendingSegment = chosen;
    pathTarget.pendingPath = chosen ? chosen->getPath(0) : nullptr;
    pathConnector.setPathSwitch();
    if (pc.distanceLeft() < params.endOfPathApproachingDist) {
      loc.pathTransition.state = Loc::PathTransition::cApproachStich;
      loc.pathTransition.cosEnterStich = 1.0f;
      // The cosine is held at 0.5 or more: a right-angle turn, with a dot of 0, counts the same as
      // one of 60 degrees.
      if (pathConnector.state == PathConnector::cBeforeStich)
        loc.pathTransition.cosEnterStich =
            std::max(0.5f, Dot(pc.path->getEndDir(), pathConnector.stichPath.getStartDir()));
      return ZAI::_none_;
    }
    loc.pathTransition.state = Loc::PathTransition::cNone;
    return ZAI::_none_;
  }
  if (IsStich(pc.path) && pc.distanceLeft() < params.endOfNodeApproachPathDist) {
    loc.pathTransition.state = Loc::PathTransition::cApproachPath;
    loc.pathTransition.cosEnterPath = 1.0f;
    if (pathTarget.pendingPath)
      loc.pathTransition.cosEnterPath =
          std::max(0.5f, Dot(pc.path->getEndDir(), pathTarget.pendingPath->getStartDir()));
    return ZAI::_none_;
  }
  loc.pathTransition.state = Loc::PathTransition::cNone;
  return ZAI::_none_;
}

Segment* UnitPathSwitcher::pickPath(SegmentNode* node, int index) {
  Segment* seg = node ? node->getSegmentOut(index) : nullptr;
  return seg ? seg : (node ? node->getSegmentOut(0) : nullptr);
}

Segment* UnitPathSwitcher::pickPathRandom(SegmentNode* node) {
  int n = node ? node->getNumberOut() : 0;
  if (n < 1) return nullptr;
  RandomPick pick{false};
  if (guy->distanceRelativeToHuman == 4) {
    // Shortcuts are excluded only when some segment is known not to be one, so a node offering
    // nothing but shortcuts keeps its weights.
    for (int i = 0; i < n; ++i) {
      Segment* seg = node->getSegmentOut(i);
      if (seg && seg->attrs.get() && seg->attrs.get()->shortcut == 0) pick.excludeShortcuts = true;
    }
  } else if (guy->distanceRelativeToHuman == 0) {
    // The first shortcut in out-segment order is taken outright, ahead of both the certain branch
    // and the draw.
    for (int i = 0; i < n; ++i) {
      Segment* seg = node->getSegmentOut(i);
      if (seg && seg->attrs.get() && seg->attrs.get()->shortcut) return seg;
    }
  }
  int certain = CertainBranch(node);
  if (certain >= 0) return node->getSegmentOut(certain);
  return node->getSegmentOut(DrawBranch(node, RandomWeight, &pick));
}

Segment* UnitPathSwitcher::pickPathOrdered(SegmentNode* node) {
  int n = node ? node->getNumberOut() : 0;
  if (n < 1) return nullptr;
  int index = FirstNodeBranch(Race::guyIndexToStartingSlot(guy->id()), n);
  if (loc.isStichPath) loc.changeStichPath = true;
  return node->getSegmentOut(index);
}

}  // namespace AI
