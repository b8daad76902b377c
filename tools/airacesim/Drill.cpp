#include "airacesim/Drill.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "airacesim/KinematicCraft.h"
#include "common/KyrCore/Allocators.h"
#include "game/ai/AI.h"
#include "toolio/ToolIo.h"

namespace AiraceSim {

namespace {

constexpr float kDt = AI::AiParams::defaultDT;
constexpr float kRabbitLead = 15.0f;     // the rabbit starts this far ahead
constexpr float kRabbitGap = 3.0f;       // the racer keeps this far behind it
constexpr float kRabbitSpeed = 0.95f;    // of the racer's cruising speed
constexpr float kRabbitDistance = 500.0f;
constexpr int kTimerTicks = 240;         // the timer casts eSlow after 8 s
constexpr int kSlowPercent = 60;         // eSlow's payload: the rabbit's new speed
constexpr int kMinHeapSize = 2 << 20;    // the loader's pools take about 0.6 MiB

struct RacerSetup {
  const char* personality;
  const char* craft;
  float radius;
};
constexpr RacerSetup kRacers[] = {
    {"USAMedium", "USA", 80.0f},
    {"SwedenDifficult", "Sweden", 86.0f},
    {"JapanEasy", "Japan", 92.0f},
};

// A flight, a sinking and a failed trick, one for each racer.
const std::vector<Injection> kSchedule = {
    {240, 1, Injection::kFlight, 24},
    {420, 2, Injection::kSinking, 45},
    {600, 0, Injection::kFailedTrick, 0},
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// The AI log's output: appended to the drill's text.
struct TextLogOut : ZAI::LogOut {
  explicit TextLogOut(std::string* t) : text(t) {}
  void write(const char* piece) override { *text += piece; }
  std::string* text;
};

// One racer: its profile, its craft with the controllers the game would
// register, its broadcaster, and its position along its lane (a circle
// round the origin, run counter-clockwise) driven by an accelerator.
struct Racer {
  Racer(const AI::Personality& p, const RacerSetup& setup)
      : per(p), boat(setup.craft), boatCtl(&boat, &craft), trick(&craft), radius(setup.radius) {
    caster.init(this, AI::EventNames::names);
    const AI::MaxSpeeds top = AI::CombineMaxSpeeds(boat, per);
    cruiseSpeed = top.straights * per.cruise.speedFactor;
    acc.params.maxV = top.straights;
    acc.params.maxA = top.acceleration;
    acc.reset();
    const KyrMath::Vector2 start = pointAt(0.0f);
    craft.place(start, KyrMath::Vector2(0.0f, 1.0f));
    boatCtl.resetBoat(start, KyrMath::Vector2(0.0f, 1.0f));
  }

  KyrMath::Vector2 pointAt(float s) const {
    const float angle = s / radius;
    return KyrMath::Vector2(radius * std::cos(angle), radius * std::sin(angle));
  }

  // One step along the lane toward the accelerator's target, then the craft
  // is told where to be, with the look-ahead points of the lane.
  bool step() {
    if (boatCtl.inAir()) acc.state.v = boatCtl.airSpeed(acc.state.v);
    const bool done = acc.accelerate(kDt);
    KyrMath::Vector2 points[AI::AiParams::numberLookAheadPoints];
    for (int i = 0; i < AI::AiParams::numberLookAheadPoints; ++i)
      points[i] = pointAt(acc.state.x + AI::AiParams::pathSampleLn * static_cast<float>(i + 1));
    boatCtl.moveBoat(pointAt(acc.state.x), points, AI::AiParams::numberLookAheadPoints);
    return done;
  }

  AI::Personality per;
  AI::BoatInfo boat;
  KinematicCraft craft;
  SimBoatController boatCtl;
  SimTrickController trick;
  ZEvent::Broadcaster caster;
  ZAI::Accelerator acc;
  float radius;
  float cruiseSpeed = 0.0f;
  ZAI::Script* root = nullptr;
};

class DrillUnit : public ZAI::Unit {
 public:
  DrillUnit(const char* className, Racer* r) : ZAI::Unit(className), racer(r) {}
  Racer* racer;
};

// Brings the racer to its cruising speed.
class AccelerateUnit : public DrillUnit {
 public:
  explicit AccelerateUnit(Racer* r) : DrillUnit("Accelerate", r) {}
  int process() override {
    racer->acc.target = {0.0f, racer->cruiseSpeed, 0.0f, true, 0.0f};
    return racer->step() ? ZAI::_true_ : ZAI::_none_;
  }
};

// Chases a rabbit round the lane until the rabbit has run its distance;
// eSlow slows the rabbit to the event's payload in percent.
class RabbitUnit : public DrillUnit {
 public:
  explicit RabbitUnit(Racer* r) : DrillUnit("Rabbit", r) {}
  void init() override {
    rabbitS = racer->acc.state.x + kRabbitLead;
    rabbitV = racer->cruiseSpeed * kRabbitSpeed;
    run = 0.0f;
  }
  int process() override {
    if (onfirst()) init();
    racer->acc.target = {rabbitS - kRabbitGap, rabbitV, 0.0f, false, 2.0f};
    racer->step();
    rabbitS += rabbitV * kDt;
    run += rabbitV * kDt;
    return run >= kRabbitDistance ? ZAI::_true_ : ZAI::_none_;
  }
  bool onSlow(ZEvent::Event& e) {
    rabbitV = rabbitV * static_cast<float>(e.payload) / 100.0f;
    log("%s: eSlow, the rabbit slows to %.2f", racer->per.name, rabbitV);
    return true;
  }
  float rabbitS = 0.0f, rabbitV = 0.0f, run = 0.0f;
};

// Casts eSlow on the racer's broadcaster after its time.
class TimerUnit : public DrillUnit {
 public:
  explicit TimerUnit(Racer* r) : DrillUnit("Timer", r) {}
  int process() override {
    if (tick + 1 < kTimerTicks) return ZAI::_none_;
    racer->caster(AI::eSlow, kSlowPercent);
    return ZAI::_true_;
  }
};

// Brings the racer to rest.
class StopUnit : public DrillUnit {
 public:
  explicit StopUnit(Racer* r) : DrillUnit("Stop", r) {}
  int process() override {
    racer->acc.target = {racer->acc.state.x, 0.0f, 0.0f, true, 0.0f};
    return racer->step() ? ZAI::_true_ : ZAI::_none_;
  }
};

// ( accelerate [ rabbit timer ] stop ), built with brackets on a root from
// the unit pool. Null with the reason when a unit, slot or wire is refused.
ZAI::Script* BuildTree(Racer* r, std::string* error) {
  auto* root = new ZAI::Script("Drill", r->per.name);
  auto* accelerate = new AccelerateUnit(r);
  auto* rabbit = new RabbitUnit(r);
  auto* timer = new TimerUnit(r);
  auto* stop = new StopUnit(r);
  if (!root || !accelerate || !rabbit || !timer || !stop) {
    *error = "the unit pool is exhausted";
    return nullptr;
  }
  const bool built = root->begin("(") && root->dictAdd("accelerate", accelerate) && root->append("accelerate") &&
                     root->begin("[", "Chase") && root->dictAdd("rabbit", rabbit) && root->append("rabbit") &&
                     root->dictAdd("timer", timer) && root->append("timer") && root->end("]") &&
                     root->dictAdd("stop", stop) && root->append("stop");
  if (!built) {
    *error = Format("building the tree failed (error code %d)", root->errCode);
    return nullptr;
  }
  root->end(")");
  if (!ZEvent::wire(&r->caster, rabbit, static_cast<ZEvent::Handler>(&RabbitUnit::onSlow), AI::eSlow)) {
    *error = "the event pools are exhausted";
    return nullptr;
  }
  return root;
}

const char* CurrentSlot(const ZAI::Script* s) {
  if (s->state != ZAI::_none_) return "-";
  const ZAI::Slot* slot = (*s)[s->pi];
  return slot && slot->name ? slot->name : "?";
}

}  // namespace

bool RunDrill(const DrillOptions& options, std::string* output, std::string* error) {
  if (!options.heap || options.heapSize < kMinHeapSize) {
    *error = Format("the AI pools need a block of at least %d bytes", kMinHeapSize);
    return false;
  }
  std::string text;
  KyrCore::StackHeap heap;
  heap.SetHeap(options.heap, options.heapSize);
  heap.SetName("airacesim AI heap");
  KyrCore::ZStackAllocator alloc(&heap);
  ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
  const int poolBytes = ZAI::aiHeapsInit(alloc, params);
  if (poolBytes == 0) {
    *error = "the AI pools cannot be built";
    return false;
  }

  AI::Personality table[32];
  const int numberPersonality = AI::Personality::CreatePersonalities(table, 32, 0);
  std::vector<std::unique_ptr<Racer>> racers;
  SimWorld world;
  world.setSchedule(kSchedule);
  for (const RacerSetup& setup : kRacers) {
    const AI::Personality* per = nullptr;
    for (int i = 0; i < numberPersonality; ++i)
      if (std::string(table[i].name) == setup.personality) per = &table[i];
    if (!per) {
      *error = Format("no personality %s", setup.personality);
      return false;
    }
    racers.push_back(std::make_unique<Racer>(*per, setup));
    world.add(&racers.back()->craft);
  }
  for (auto& r : racers) {
    r->root = BuildTree(r.get(), error);
    if (!r->root) return false;
  }

  text += Format("airacesim drill: %d craft, %d ticks\n", static_cast<int>(racers.size()), options.ticks);
  for (const auto& r : racers) {
    text += Format("racer %-15s craft %-6s lane %5.1f cruise %6.2f accel %6.2f\n", r->per.name, r->boat.name,
                   r->radius, r->cruiseSpeed, r->acc.params.maxA);
  }

  TextLogOut out(&text);
  ZAI::Log drillLog(&out);
  ZAI::Unit::setLog(drillLog);

  struct Seen {
    bool air = false, collided = false;
  };
  std::vector<Seen> seen(racers.size());
  for (int tick = 0; tick < options.ticks; ++tick) {
    const bool tracing = tick < options.traceTicks;
    if (tracing) {
      text += Format("tick %d\n", tick);
      ZAI::Unit::setTracing(true);
    }
    for (size_t i = 0; i < racers.size(); ++i) {
      Racer& r = *racers[i];
      // What the craft reports for this tick, as the environment check of a
      // racer would read it.
      if (r.boatCtl.isSinking()) {
        text += Format("tick %d %s: sinking, craft reset on the lane\n", tick, r.per.name);
        r.boatCtl.resetCraft(r.boatCtl.pos.x, r.boatCtl.pos.y);
      }
      const bool air = r.boatCtl.inAir();
      if (air != seen[i].air)
        text += Format("tick %d %s: %s\n", tick, r.per.name, air ? "in the air" : "back on the water");
      seen[i].air = air;
      const bool collided = r.boatCtl.hasCollided();
      if (collided && !seen[i].collided)
        text += Format("tick %d %s: collision, impulse %.2f\n", tick, r.per.name, r.boatCtl.getImpulse());
      seen[i].collided = collided;

      r.root->run();
      r.trick.DoTrick();
      if (r.trick.trickFailed) {
        text += Format("tick %d %s: trick failed\n", tick, r.per.name);
        r.trick.reset();
      }
    }
    if (tracing) ZAI::Unit::restoreTracing();
    world.step(tick, kDt);

    if ((tick + 1) % 30 == 0) {
      for (const auto& r : racers) {
        const KinematicCraft& c = r->craft;
        text += Format("%3ds %-15s x %8.2f y %8.2f z %5.2f speed %6.2f s %7.2f stretch %5.2f %-7s %s\n",
                       (tick + 1) / 30, r->per.name, c.position.x, c.position.y, c.z, c.velocity.Mag(),
                       r->acc.state.x, c.stretch(), ZAI::Unit::stateFormat(r->root->state), CurrentSlot(r->root));
      }
    }
  }
  ZAI::Log silent;
  ZAI::Unit::setLog(silent);

  text += Format("crc32 %08X\n", ToolIo::Crc32(0, text.data(), text.size()));
  *output = std::move(text);
  return true;
}

}  // namespace AiraceSim
