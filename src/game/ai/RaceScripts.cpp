// The computer racers' script trees. Until the racers' behaviour lands, each
// racer drives an autopilot: it cruises the main line (path 0) of its
// segment at its top speed, takes out-segment (id mod n) at every node,
// reports its finish when it passes a finish node and stops at the end of
// the run-out.
#include <cstring>

#include "game/ai/AIHeaps.h"
#include "game/ai/Race.h"

namespace AI {

namespace {

bool IsFinishNode(const SegmentNode* node) {
  const char* name = node ? node->getName() : nullptr;
  return name && std::strncmp(name, "ainodefinish", 12) == 0;
}

class Autopilot : public ZAI::Unit {
 public:
  Autopilot(Race& race, Racer& racer, AIGuy& guy, const StartingInfo& start)
      : ZAI::Unit("Autopilot", guy.getName()), race_(race), racer_(racer), guy_(guy), start_(start) {}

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
      pc.sTarget().vOnly = true;
      pc.sTarget().v = guy_.maxSpeed;
      pc.uTarget().vOnly = false;
      pc.uTarget().x = 0.0f;
      pc.uTarget().v = 0.0f;
      pc.integrate();
      if (!pc.move()) nextSegment();
    }
    int n = 0;
    Vector2* points = stopped_ ? nullptr : pc.lookAhead(AiParams::numberLookAheadPoints, &n);
    if (guy_.boatController) {
      guy_.boatController->moveBoat(pc.pos, points, n);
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
    if (IsFinishNode(end) && !racer_.finished) {
      racer_.finished = true;
      race_.aiGuyFinished(&guy_);
    }
    int n = end ? end->getNumberOut() : 0;
    Segment* next = n > 0 ? end->getSegmentOut(guy_.id() % n) : nullptr;
    Path* path = next ? next->getPath(0) : nullptr;
    if (!path) {
      stopped_ = true;
      return;
    }
    PathController& pc = guy_.pc;
    float u = pc.u;
    pc.init(path, u, pc.leftover > 0.0f ? pc.leftover : 0.0f, pc.uacc.state.v, pc.sacc.state.v);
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
static_assert(ZAI::FitsUnitPool<Autopilot>());

}  // namespace

ZAI::Unit* CreateRacerScript(Race& race, Racer& racer, const StartingInfo& start) {
  AIGuy* guy = nullptr;
  for (int i = 0; i < race.numberAiGuys; ++i)
    if (race.aiGuys[i] == racer.guy) guy = race.aiGuys[i];
  if (!guy || !start.path) return nullptr;
  return new Autopilot(race, racer, *guy, start);
}

}  // namespace AI
