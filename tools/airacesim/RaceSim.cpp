/*
 * Runs a whole race of computer racers and scripted humans without the game and returns a text
 * report ending in a checksum. RunRace builds the AI pools, maps, profiles and race inside the
 * caller's memory block, then ticks the ghosts, the race AI and the simulated craft in a fixed
 * order. ParseInjections turns a text list into events that name racers by id; RunRace converts
 * those ids to craft indexes before handing them to the world. ReportEvents compares each computer
 * racer with its Watch from the tick before and prints the changes.
 */
#include "airacesim/RaceSim.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "airacesim/Drill.h"
#include "airacesim/KinematicCraft.h"
#include "game/ai/AI.h"
#include "game/ai/Branches.h"
#include "game/ai/RaceScript.h"
#include "game/ai/RaceUnits.h"
#include "toolio/ToolIo.h"

namespace AiraceSim {

namespace {

// 4 << 20 is 4,194,304 bytes, twice the largest single map image accepted below.
constexpr int kMinHeapSize = 4 << 20;
constexpr long kMaxMapBytes = 2 << 20;
// Indexed by racer id, so its eight entries go with the limit of eight racers in RunRace and the
// id check in ParseInjections.
const char* const kNations[8] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};

// The attribute makes the compiler check the values, from argument 2 on, against the format in
// argument 1.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters and the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Reads and checks a map image into the AI block; null (and a line in `log`)
// when it cannot be used.
AI::Map* LoadMap(KyrCore::ZStackAllocator& alloc, const std::string& path, std::string* log) {
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  std::string why;
  AI::Map* map = nullptr;
  if (!f) {
    why = "cannot open";
  } else {
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // A null image stands for a size out of range or a refused allocation; when the size is
    // positive, both are reported as too large.
    void* image = size > 0 && size <= kMaxMapBytes ? alloc.zmallocAligned(static_cast<unsigned>(size), 4) : nullptr;
    if (!image) {
      why = size <= 0 ? "empty" : "too large";
    } else if (std::fread(image, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
      why = "read failed";
    } else {
      AI::MapCheck check;
      map = AI::InflateMapImage(image, static_cast<uint32_t>(size), check);
      if (!map) why = check.message;
    }
    std::fclose(f);
  }
  // A map that cannot be used is not an error: the line goes into the report, and so into its
  // checksum, and RunRace carries on with a null map.
  if (!map) *log += Format("no aiMap: mapName=%s (%s) - cpu players will not be active\n", path.c_str(), why.c_str());
  return map;
}

// A human racer that drives the main line of each segment at a set speed,
// taking the first way on at every node.
class HumanGhost : public AI::HumanBoat {
 public:
  void start(const AI::StartingInfo& info, float speed) {
    segment_ = info.segment;
    speed_ = speed;
    if (info.path) cursor_.init(info.path, info.u0, info.s0);
    pos_ = info.pos;
    vel_ = {0.0f, 0.0f};
    // Without a path the ghost never moves, and with finished_ also set it never reports a finish.
    finished_ = stopped_ = !info.path;
  }
  // One tick; true on the tick the ghost passes a finish node.
  bool step(float dt) {
    if (stopped_) {
      vel_ = {0.0f, 0.0f};
      return false;
    }
    bool crossed = false;
    KyrMath::Vector2 before = cursor_.pos;
    // A false result is taken as the end of the path, and the ghost looks for the next segment
    // through the end node.
    if (!cursor_.advance(speed_ * dt, 0.0f)) {
      AI::SegmentNode* end = segment_ ? segment_->getEndNode() : nullptr;
      // finished_ limits the report to the first finish node, while the ghost itself drives on if
      // there is a way out.
      if (AI::IsFinishNode(end) && !finished_) crossed = finished_ = true;
      AI::Segment* next = end && end->getNumberOut() > 0 ? end->getSegmentOut(0) : nullptr;
      AI::Path* path = next ? next->getPath(0) : nullptr;
      if (path) {
        // The cursor keeps its u across the join and starts the new path at 0.
        cursor_.init(path, cursor_.u, 0.0f);
        segment_ = next;
      } else {
        stopped_ = true;
      }
    }
    pos_ = cursor_.pos;
    // Velocity comes from the positions before and after the move, so it also contains any gap
    // between two joined paths. dt must not be zero.
    vel_ = {(pos_.x - before.x) / dt, (pos_.y - before.y) / dt};
    return crossed;
  }
  void getPos(KyrMath::Vector2* out) override { *out = pos_; }
  void getVel(KyrMath::Vector2* out) override { *out = vel_; }
  float getSpeed() override { return vel_.Mag(); }
  void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }

 private:
  AI::PathCursor cursor_;
  AI::Segment* segment_ = nullptr;
  KyrMath::Vector2 pos_{0.0f, 0.0f}, vel_{0.0f, 0.0f};
  float speed_ = 0.0f;
  bool finished_ = false, stopped_ = false;
};

const char* RoleName(int role) {
  static const char* const kNames[] = {"cruiser", "leader", "follower"};
  return role >= 0 && role < 3 ? kNames[role] : "?";
}

std::string ZoneName(const AI::Racer& r) {
  // A zone segment takes precedence over a zone node, which is marked with "@"; "-" means neither,
  // and "?" an unnamed one.
  if (r.inZone && r.zone.segment) return r.zone.segment->getName() ? r.zone.segment->getName() : "?";
  if (r.zoneNode) return std::string("@") + (r.zoneNode->getName() ? r.zoneNode->getName() : "?");
  return "-";
}

std::string RacerLine(int second, AI::Race& race, int i) {
  AI::Racer& r = race.racers[i];
  AI::Guy* g = r.guy;
  AI::AIGuy* ai = nullptr;
  // Finding the guy among the computer racers gives access to the radar and class fields; if ai
  // stays null the racer is printed as human.
  for (int k = 0; k < race.numberAiGuys; ++k)
    if (race.aiGuys[k] == g) ai = race.aiGuys[k];
  std::string line = Format("%4d %d %-7s %-14s dist %7.1f place %d", second, i, g->getName(), ZoneName(r).c_str(),
                            r.distToFinish(), r.numberAhead + 1);
  if (ai) {
    line += Format(" class %d role %-8s radar %d/%d/%d", ai->distanceRelativeToHuman, RoleName(r.role.role),
                   ai->radar.numberTrackersInFront, ai->radar.numberTrackersInBack, ai->radar.numberTrackersClosest);
  } else {
    line += " human";
  }
  if (r.finished) line += Format(" finished %d", r.finishPlace);
  return line + "\n";
}

// Appends everything the AI log writes to the output.
class TextOut : public ZAI::LogOut {
 public:
  // Keeps only the pointer, so the string must outlive every log that writes through this object.
  explicit TextOut(std::string* text) : text_(text) {}
  void write(const char* t) override { *text_ += t; }

 private:
  std::string* text_;
};

const char* CrashStateName(int s) {
  static const char* const kNames[] = {"all clear", "collided in the air", "letting the spring stretch",
                                       "spring cut", "reconnecting", "recovering", "teleported"};
  return s >= 0 && s < 7 ? kNames[s] : "?";
}

// What was last reported of a computer racer, to print its changes.
struct Watch {
  // Starts null, so the first segment a racer is seen on is reported as a branch.
  AI::Segment* segment = nullptr;
  bool stich = false;
  bool sinking = false;
  // 0 is "all clear" in CrashStateName, so a racer without trouble prints nothing.
  int crashState = 0;
  bool springBroken = false;
  int resets = 0;
  bool finished = false;
};

AI::UnitCrashed* CrashWatch(AI::AIGuy* g) {
  // isscript must be tested before the cast to Script. A null result makes ReportEvents skip the
  // crash lines and leave the watched crash values as they were.
  if (!g->head || !g->head->isscript || !g->loc) return nullptr;
  ZAI::Slot* slot = static_cast<ZAI::Script*>(g->head)->lookup("crashed");
  // The cast relies on the slot named "crashed" holding a UnitCrashed; no type check is made here.
  return slot ? static_cast<AI::UnitCrashed*>(slot->unit) : nullptr;
}

void ReportEvents(int tick, AI::Race& race, int k, const SimBoatController& boat, Watch& w, std::string& text) {
  AI::AIGuy* g = race.aiGuys[k];
  const AI::Racer& r = race.racers[g->id()];
  // RunRace passes the number of ticks completed, so the 45th tick prints as 1.50.
  const double t = static_cast<double>(tick) / 30.0;
  const char* name = g->getName();
  if (const AI::Loc* loc = g->loc) {
    if (loc->segment != w.segment && loc->segment)
      text += Format("%7.2f %s branch %s\n", t, name, loc->segment->getName() ? loc->segment->getName() : "?");
    if (loc->isStichPath && !w.stich) text += Format("%7.2f %s stitch\n", t, name);
    if (loc->sinking != w.sinking) text += Format("%7.2f %s %s\n", t, name, loc->sinking ? "sinking" : "afloat");
    // A null segment is stored without a line, so coming back to the same segment afterwards
    // prints its branch again.
    w.segment = loc->segment;
    w.stich = loc->isStichPath;
    w.sinking = loc->sinking;
  }
  if (const AI::UnitCrashed* crash = CrashWatch(g)) {
    if (crash->state != w.crashState) text += Format("%7.2f %s crash: %s\n", t, name, CrashStateName(crash->state));
    if (crash->springIsBroken && !w.springBroken) text += Format("%7.2f %s stuck: spring cut\n", t, name);
    w.crashState = crash->state;
    w.springBroken = crash->springIsBroken;
  }
  // The counter is compared, not a flag, so a reset shows even if the craft looks normal again by
  // now; several resets within one tick give one line.
  if (boat.resets != w.resets) text += Format("%7.2f %s put back on the course\n", t, name);
  w.resets = boat.resets;
  if (r.finished && !w.finished) text += Format("%7.2f %s finished %d\n", t, name, r.finishPlace);
  w.finished = r.finished;
}

}  // namespace

// Items are separated by commas, and empty text is valid and adds nothing. Results are appended to
// out, so after a failure the items before the bad one are still there.
bool ParseInjections(const std::string& text, std::vector<Injection>* out, std::string* error) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    // May point past the end after the last item, which ends the loop. For the same reason one
    // trailing comma is accepted, while an empty item between two commas is refused.
    at = end + 1;
    const size_t colon = item.find(':'), sign = item.find('@');
    if (colon == std::string::npos || sign == std::string::npos || sign < colon) {
      *error = "an injection is KIND:ID@TICK[-TICK], not '" + item + "'";
      return false;
    }
    const std::string kind = item.substr(0, colon);
    unsigned id = 0, from = 0, to = 0;
    int used = 0;
    const std::string rest = item.substr(colon + 1);
    // %n stores how many characters were read and does not count in the result, hence 2. For
    // "3@90-120" used becomes 4, the index of the dash.
    bool ok = std::sscanf(rest.c_str(), "%u@%u%n", &id, &from, &used) == 2;
    to = from;
    // If the text ends here, the index equals the size and std::string yields a null character, so
    // the test is simply false.
    if (ok && rest[static_cast<size_t>(used)] == '-') {
      int more = 0;
      ok = std::sscanf(rest.c_str() + used, "-%u%n", &to, &more) == 1;
      used += more;
    }
    // Comparing used with the size refuses trailing characters. The upper limits also keep the
    // conversions to int and the length to - from + 1 in range.
    ok = ok && static_cast<size_t>(used) == rest.size() && id < 8 && from <= 1000000 && to >= from && to <= 1000000;
    // craft holds the racer id for now; RunRace replaces it with the world's index.
    Injection in{static_cast<int>(from), static_cast<int>(id), Injection::kFlight, 0};
    if (kind == "sink") {
      in.kind = Injection::kSinking;
      // Both ends count: "sink:3@90-120" lasts 31 ticks. Without a range, or with equal ends, the
      // default of 60 applies.
      in.ticks = to > from ? static_cast<int>(to - from + 1) : 60;
    } else if (kind == "collide") {
      in.kind = Injection::kPinned;
      in.ticks = to > from ? static_cast<int>(to - from + 1) : 60;
    } else if (kind == "flight") {
      in.kind = Injection::kFlight;
      in.ticks = to > from ? static_cast<int>(to - from + 1) : 30;
    } else if (kind == "trick") {
      // A failed trick has no length, so a range is accepted but has no effect.
      in.kind = Injection::kFailedTrick;
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "an injection is sink, collide, flight or trick:ID@TICK[-TICK] (id below 8), not '" + item + "'";
      return false;
    }
    out->push_back(in);
  }
  return true;
}

// Output is written only on success; each failure sets error and returns false. Pools, maps,
// profiles and race all come from the one block in the options, so it must stay valid for the
// whole call.
bool RunRace(const RaceOptions& o, std::string* output, std::string* error) {
  if (!o.heap || o.heapSize < kMinHeapSize) {
    *error = Format("the AI block needs at least %d bytes", kMinHeapSize);
    return false;
  }
  if (o.humans < 0 || o.humans > 2 || o.racers < 0 || o.racers > 6 || o.humans + o.racers > 8) {
    *error = "humans 0 to 2 and computer racers 0 to 6, at most 8 in all";
    return false;
  }
  std::string text;
  KyrCore::StackHeap heap;
  heap.SetHeap(o.heap, o.heapSize);
  heap.SetName("airacesim race heap");
  KyrCore::ZStackAllocator alloc(&heap);
  ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
  if (ZAI::aiHeapsInit(alloc, params) <= 0) {
    *error = "the AI pools could not be built";
    return false;
  }
  AI::Map* paths = LoadMap(alloc, o.mapPath, &text);
  AI::Map* zones = LoadMap(alloc, o.zonesPath, &text);

  // The profiles, as the race loader fills them.
  void* dbMem = alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4);
  if (!dbMem) {
    *error = "no room for the racer profiles";
    return false;
  }
  AI::GuyInfoDb* db = new (dbMem) AI::GuyInfoDb(alloc);
  // Humans take the first ids and computer racers follow. With two humans, computer racer 0 uses
  // entry 2, which is why the controllers below index boatInfo with o.humans + k.
  const int total = o.humans + o.racers;
  for (int i = 0; i < total; ++i) {
    db->playerInfo[i] = PlayerInfo(kNations[i]);
    db->playerInfo[i].id = i;
    db->boatInfo[i] = AI::BoatInfo(kNations[i]);
  }
  db->numberPlayerInfo = db->numberBoatInfo = total;
  db->CreatePersonality(0);
  db->LoadGuyInfo(o.humans, o.racers, o.difficulty);

  // Held by pointer because the profiles, the controllers and the world keep raw addresses, which
  // must not change when these vectors grow.
  std::vector<std::unique_ptr<HumanGhost>> ghosts;
  std::vector<std::unique_ptr<KinematicCraft>> craft;
  std::vector<std::unique_ptr<SimBoatController>> controllers;
  std::vector<std::unique_ptr<SimTrickController>> tricks;
  SimWorld world;
  for (int h = 0; h < o.humans; ++h) {
    ghosts.emplace_back(new HumanGhost());
    db->AddHumanBoat(ghosts.back().get());
  }
  // Craft, controller, trick controller and world entry share the index k, and the code below
  // pairs them with race->aiGuys[k]. A change to the order here must keep that match.
  for (int k = 0; k < o.racers; ++k) {
    craft.emplace_back(new KinematicCraft());
    controllers.emplace_back(new SimBoatController(&db->boatInfo[o.humans + k], craft.back().get()));
    tricks.emplace_back(new SimTrickController(craft.back().get()));
    db->AddBoatController(controllers.back().get());
    db->AddTrickController(tricks.back().get());
    world.add(craft.back().get());
  }

  AI::Race* race = new (alloc) AI::Race(alloc, paths, zones, o.difficulty);
  if (!race) {
    *error = "no room for the race";
    return false;
  }
  race->setActive(false);
  int guys = race->addGuys(db, paths);
  race->params.pass.enable = o.pass;
  race->params.avoid.enable = o.avoid;
  // The switch is on only around reinit and is turned off straight after, so it does not carry
  // over into a later race.
  AI::SetRacerAutopilot(o.autopilot);
  race->reinit();
  AI::SetRacerAutopilot(false);
  text += Format("race: %d guys (%d human, %d computer), difficulty %s%s%s%s\n", guys, race->numberHumanGuys,
                 race->numberAiGuys, o.difficulty, o.pass ? ", passing" : "", o.avoid ? ", avoidance" : "",
                 o.autopilot ? ", autopilot" : "");

  std::vector<Injection> schedule;
  for (Injection in : o.injections) {
    // Looks up the world index for a racer id. If the computer racers have ids 2 to 4, id 3
    // becomes index 1. An id that belongs to a human or to nobody ends the run with an error.
    int k = 0;
    while (k < race->numberAiGuys && race->aiGuys[k]->id() != in.craft) ++k;
    if (k == race->numberAiGuys) {
      *error = Format("racer %d is not a computer racer", in.craft);
      return false;
    }
    in.craft = k;
    schedule.push_back(in);
  }
  world.setSchedule(schedule);

  // Lab mode for one racer: its scope and per-tick lines join the output.
  TextOut labOut(&text);
  ZAI::Log labLog(&labOut);
  AI::AIGuy* labGuy = nullptr;
  if (!o.lab.empty()) {
    for (int k = 0; k < race->numberAiGuys; ++k)
      if (o.lab == race->aiGuys[k]->getName()) labGuy = race->aiGuys[k];
    if (!labGuy) {
      *error = "no computer racer named '" + o.lab + "'";
      return false;
    }
    // Lab mode changes state outside this function, undone after the race. No return lies between
    // here and that clean-up; a new one would have to undo it too.
    AI::AiParams::inLab = true;
    labGuy->scoping = 1;
    labGuy->scopingDelay = 0;
    labGuy->printLog.logOut = &labOut;
    ZAI::Unit::setLog(labLog);
  }
  std::vector<Watch> watch(static_cast<size_t>(race->numberAiGuys));
  // -1 means no finish recorded. Two entries are enough because at most two humans are accepted.
  int humanFinish[2] = {-1, -1};

  for (int h = 0; h < race->numberHumanGuys && h < o.humans; ++h)
    ghosts[h]->start(race->humanGuys[h]->startingInfo, o.humanSpeed);
  for (int k = 0; k < race->numberAiGuys; ++k) {
    const AI::StartingInfo& s = race->aiGuys[k]->startingInfo;
    // The craft were created at the origin, so each is moved to its grid slot before the first
    // step.
    craft[k]->place(s.pos, s.dir);
  }

  const float dt = AI::AiParams::defaultDT;
  // The count-down: every computer craft held on its grid slot.
  for (int t = 0; t < o.gridTicks; ++t) {
    for (int k = 0; k < race->numberAiGuys; ++k)
      race->aiGuys[k]->boatController->moveBoat(race->aiGuys[k]->startingInfo.pos, nullptr, 0);
    // Negative ticks keep injections, which are parsed with ticks from 0 up, from firing during
    // the count-down. The step follows moveBoat directly, so the spring pulls toward the grid slot
    // set just above.
    world.step(-1 - t, dt);
    race->run();
  }
  race->start();
  for (int t = 0; t < o.ticks; ++t) {
    for (int h = 0; h < race->numberHumanGuys && h < o.humans; ++h)
      if (ghosts[h]->step(dt) && race->setFinished(race->humanGuys[h]->id())) humanFinish[h] = t + 1;
    // The ghosts have already moved, so the AI sees their positions for this tick. The craft move
    // after it, toward the targets it has just set, and the events are reported last.
    race->run();
    world.step(t, dt);
    for (int k = 0; k < race->numberAiGuys; ++k) ReportEvents(t + 1, *race, k, *controllers[k], watch[k], text);
    if ((t + 1) % 30 == 0)
      for (int i = 0; i < race->numberGuys; ++i) text += RacerLine((t + 1) / 30, *race, i);
  }
  text += "order:";
  for (int p = 0; p < race->numberGuys; ++p) {
    const AI::Racer* r = race->order[p];
    text += Format(" %s", r->guy->getName());
    if (r->finished) text += Format("(%d)", r->finishPlace);
  }
  text += "\n";
  if (labGuy) {
    // labOut and the text behind it are local to this call, so the racer's log must let go of them
    // before the function returns.
    labGuy->printLog.logOut = nullptr;
    ZAI::Log::none.logOut = nullptr;
    AI::AiParams::inLab = false;
    text += "\n";
  }
  // The time simulated since the start, without the count-down: 900 ticks of 1/30 s make 30 s.
  const float elapsed = static_cast<float>(o.ticks) * dt;
  for (int p = 0; p < race->numberGuys; ++p) {
    const AI::Racer* r = race->order[p];
    const int id = r->guy->id();
    float time = elapsed;
    bool estimated = false;
    if (r->finished && !r->guy->isHuman()) {
      // The race keeps finishTime in ticks, hence the factor dt.
      time = static_cast<float>(r->finishTime) * dt;
    } else if (r->finished) {
      // A human's time comes from the tick recorded when the ghost crossed the line; without a
      // record the elapsed time stands.
      for (int h = 0; h < race->numberHumanGuys; ++h)
        if (race->humanGuys[h]->id() == id && humanFinish[h] >= 0) time = static_cast<float>(humanFinish[h]) * dt;
    } else {
      // For a racer still under way, the estimate of the time left is added to the time already
      // run.
      time += r->estimateTimeToFinish();
      estimated = true;
    }
    text += Format("place %d %-7s %8.2f s%s\n", p + 1, r->guy->getName(), static_cast<double>(time),
                   estimated ? " (estimated)" : "");
  }
  // The checksum is computed before its own line is appended, so it covers everything above it,
  // including map messages and lab output.
  text += Format("crc32 %08X\n", ToolIo::Crc32(0, text.data(), text.size()));
  *output = std::move(text);
  return true;
}

}  // namespace AiraceSim
