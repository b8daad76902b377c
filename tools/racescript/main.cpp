// racescript: steers the human through a race and writes the input script
// of the run, for the program's race tests (tests/input/lake_race.txt and
// the other lake_*.txt that race).
//
// It runs the program in-process and headless, like riptyd, with the pad of
// player 0 fed by an autopilot. Until "GO!" the autopilot replays the given
// script (the lines that start the race through the screens before it). From
// "GO!" it waits, then holds Cross (the throttle) and steers with the left
// stick at points of a computer racer's path, sampled each pad read since
// "GO!"; in the air it holds R1 (a rider trick). Every change of the pad is
// one script line, the stick in steps of 32, so that replaying the written
// script gives the same run. The script is written when the run ends
// (--frames), its lines before "GO!" copied with their comments.
//
//   racescript --out FILE [--follow P] [--wait FIELDS] [--no-trick] [--ramp X,Y,HEADING]...
//              [--tricks CHORD,CHORD...]... [--release] [--fast] [--unstick] [--look METRES] [--lead SECONDS] [--pass] [--hold SECONDS] [--trace] [--route X,Y[,R];X,Y[,R]...]
//              [--second FIELDS] RIPTYD-OPTIONS...
//
// --follow: the computer racer whose path is followed (player index, 1..5;
// default 2); --wait: fields from "GO!" to setting off (default 60);
// --look: steer for the point of the path as far ahead as the craft goes in
// so many seconds (at least 6 m) instead of 12 pad reads ahead, which at
// racing speed is too close and swings the craft from bank to bank;
// --ramp X,Y,HEADING: a ramp to take, in the order they come (its foot and
// the heading it rises along, degrees, as the course description gives
// them): from 100 m before its foot the autopilot steers for the point of
// that line 30 m before the foot, from there for the point 40 m past it,
// and 15 m past the foot rejoins the path; up the ramp it uses the turbo
// (Square) when there is some. --tricks: in place of R1, the tricks of a
// jump (the first --tricks the first jump's, and so on, the last for the
// rest), comma-separated: trick chords (buttons L1 R1 L2 R2 joined by '+'),
// played from a metre over the water on, each held until the rider's trick
// of that chord has begun to score, then released until the rider is riding
// again before the next; and "roll": at the take-off a flick of the stick
// (left, then right, held) that rolls the craft once round, so that it lands
// upright. --release: at the human's finish the pad is released
// and handed back to the given script, whose lines after a comment line
// "# after the finish" (the first of them later than the finish) are kept in
// the written script and replayed. --trace: the human's place on the path
// once a second, near a ramp and in the air. --fast: race hard: on the
// water the rider leans back (the stick pulled up: the hull planes faster)
// and Square replaces Cross while the turbo meter holds anything (the start
// boost, turbo gates, tricks), so the meter is spent as it comes.
// --hold SECONDS: with --fast, the meter is kept (Cross) until so many
// seconds after "GO!" and spent from then on.
// --pass: a racer caught up with (the point steered for is the end of its
// path, the racer itself) is passed: the autopilot steers for the point as
// far ahead of it along its course (at least 6 m) instead of turning into it.
// --unstick: a craft that has crawled below 2 m/s for two seconds of the
// race (caught on a bank, a wall or another craft) is reset with a tap of
// Select, as a player would, and the path is searched again from the place
// it is put back at. --look METRES: steer for the path's point that far
// along it past the nearest one (in place of 12 pad reads past it: at a
// speed above the followed racer's that is too close, and the craft weaves).
// --lead SECONDS: as --look, as far along as the craft goes in so many
// seconds at its speed (at least 6 m).
// --second FIELDS: a two-player race: the second human (pad 4) is steered
// too, by its own autopilot with the same options, setting off FIELDS after
// "GO!" (its lines, pad 4, are merged with the first human's by frame).
// --route X,Y[,R];X,Y[,R];...: in place
// of a computer racer's path (a rescue has none), the points of a closed
// route, steered for in turn (the next once within R m of one, 25 unless
// given: an R below 5 makes a place to pass through, a victim's or a
// dock's, steered for by the craft's course from 40 m before it and left
// for the next point when not reached in 10 s); when the
// game ends (a rescue's time is up) the pad is released; on a route the
// throttle is let go above 15 m/s, so that the craft turns at each point.
// Fails (status 2, a message) on a bad option, a missing script or an
// unwritable output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/HyApp.h"
#include "common/KyrCore/ZLog.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/AnimatingRider.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/FileIo.h"
#include "platform/launcher/Launcher.h"
#include "platform/mem/Memory.h"
#include "platform/pad/PadSource.h"

namespace {

struct Settings {
  std::string out;
  int follow = 2;
  int wait = 60;
  bool trick = true;
  bool trace = false;
  bool release = false;
  bool fast = false;  // lean back and spend the turbo on the water
  bool unstick = false;  // Select when the craft has crawled for a while
  float look = 0.0f;     // metres along the path to steer for (0: kLookAhead reads)
  float lead = 0.0f;     // or seconds of the craft's speed along the path
  int second = -1;       // --second: the second human's wait after "GO!" (-1: pad 4 not steered)
  bool pass = false;     // steer past the racer followed when caught up with it
  int hold = 0;          // --fast: fields after "GO!" the turbo is kept for
  struct Ramp {
    float x, y, heading;  // the foot and the heading it rises along (degrees)
  };
  std::vector<Ramp> ramps;
  struct Jump {
    std::vector<uint16_t> chords;  // of shoulder buttons
    bool roll = false;
  };
  std::vector<Jump> tricks;  // the jumps' tricks in turn
  std::vector<KyrMath::Vector3> route;  // a closed route's points (z: how near counts as reached), or none
};

constexpr float kRouteReach = 25.0f;  // metres from a route's point to make for the next, unless given
constexpr uint16_t kShoulders = Host::Pad::kL1 | Host::Pad::kR1 | Host::Pad::kL2 | Host::Pad::kR2;

// "L1+L2": the chord's buttons; 0 for anything else.
uint16_t ParseChord(const std::string& text) {
  uint16_t chord = 0;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, '+')) {
    if (part == "L1") chord |= Host::Pad::kL1;
    else if (part == "R1") chord |= Host::Pad::kR1;
    else if (part == "L2") chord |= Host::Pad::kL2;
    else if (part == "R2") chord |= Host::Pad::kR2;
    else return 0;
  }
  return chord;
}

// The script's name of the buttons (Cross and the shoulder buttons), "-" for none.
std::string ButtonNames(uint16_t buttons) {
  std::string names;
  const std::pair<uint16_t, const char*> order[] = {{Host::Pad::kCross, "Cross"}, {Host::Pad::kSquare, "Square"},
                                                    {Host::Pad::kSelect, "Select"}, {Host::Pad::kL1, "L1"},
                                                    {Host::Pad::kR1, "R1"},       {Host::Pad::kL2, "L2"},
                                                    {Host::Pad::kR2, "R2"}};
  for (const auto& [bit, name] : order)
    if (buttons & bit) names += (names.empty() ? "" : "+") + std::string(name);
  return names.empty() ? "-" : names;
}

class Autopilot final : public Host::Pad::Source {
 public:
  // Steers human HUMAN (0 the first, on pad 0; 1 the second, on pad 4).
  Autopilot(std::shared_ptr<Host::Pad::Source> script, const Settings& s, int human = 0)
      : script_(std::move(script)), s_(s), human_(human), pad_(human * 4) {}

  Host::Pad::Sample Get(int pad, uint64_t frame, bool consume) override {
    if (pad != pad_ || goFrame_ == 0) {
      if (pad == pad_ && consume && Started()) goFrame_ = frame;
      if (goFrame_ == 0 || pad != pad_) return script_->Get(pad, frame, consume);
    }
    if (released_ != 0) {
      // The given script's pad again from its lines after the finish; until
      // then its reads only clear the presses of the lines skipped.
      const Host::Pad::Sample s = script_->Get(pad, frame, consume);
      return handBack_ != 0 && frame >= handBack_ ? s : current_;
    }
    if (consume) Step(frame);
    return current_;
  }
  // The first frame of the given script's lines after the finish (0: none).
  void SetHandBack(uint64_t frame) { handBack_ = frame; }
  uint64_t HandBack() const { return handBack_; }
  const std::shared_ptr<Host::Pad::Source>& Script() const { return script_; }
  uint64_t ReleaseFrame() const { return released_; }
  void Rumble(int pad, bool small, uint8_t large) override { script_->Rumble(pad, small, large); }

  uint64_t GoFrame() const { return goFrame_; }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static bool Started() { return g_HyApp && g_HyApp->game && g_HyApp->world && g_HyApp->game->Started(); }

  void Step(uint64_t frame) {
    if (current_.connected == false) {
      current_.connected = true;
      Host::Pad::DigitalPressure(&current_);
    }
    HyWorld* world = g_HyApp ? g_HyApp->world : nullptr;
    const bool route = !s_.route.empty();
    if (released_ != 0 || !world || (!route && world->GetNumberTotalPlayers() <= s_.follow)) return;
    const OndelEngine::WaterCraft* leader = route ? nullptr : world->GetWaterCraft(s_.follow);
    const OndelEngine::WaterCraft* me = world->GetWaterCraft(human_);
    HumanPlayer* human = world->GetHumanPlayer(human_);
    if ((!route && !leader) || !me || !human) return;
    if ((s_.release && human->GetCrossedFinishLine()) || (route && g_HyApp->game && g_HyApp->game->Finished())) {
      released_ = frame;
      Change(frame, 0, 128, 128);
      return;
    }
    if (route) {
      // The route's point ahead stands for the trail's.
      const KyrMath::Vector3 at = me->Position();
      const KyrMath::Vector3& p = s_.route[routeAt_ % s_.route.size()];
      if (routeSince_ == 0) routeSince_ = frame;
      const bool missed = p.z < kRoutePlace && frame > routeSince_ + kRouteGiveUp;
      if (std::hypot(p.x - at.x, p.y - at.y) < p.z || missed) {
        if (missed) std::fprintf(stderr, "racescript: %llu: the place (%.0f %.0f) missed\n", (unsigned long long)frame, p.x, p.y);
        ++routeAt_;
        routeSince_ = frame;
      }
      trail_.assign(1, s_.route[routeAt_ % s_.route.size()]);
      next_ = 0;
    } else {
      trail_.push_back(leader->Position());
    }
    if (frame < goFrame_ + uint64_t(s_.wait)) return;

    uint16_t buttons = Host::Pad::kCross;
    bool onRamp = false;
    int lx = 128, ly = 128;
    const KyrMath::Vector3 at = me->Position(), v = me->LinearVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    // The nearest trail point a little ahead of the last one reached.
    const size_t end = route ? 0 : std::min(trail_.size(), next_ + 240);
    float best = 1e30f;
    size_t bestAt = next_;
    for (size_t i = next_; i < end; ++i) {
      const float dx = trail_[i].x - at.x, dy = trail_[i].y - at.y, d = dx * dx + dy * dy;
      if (d < best) best = d, bestAt = i;
    }
    next_ = bestAt;
    // Caught somewhere: a tap of Select puts the craft back on the course,
    // and the path is searched again from the place it is put back at.
    if (s_.unstick && !route && !human->GetCrossedFinishLine()) {
      if (speed >= kStuckSpeed) {
        slowSince_ = 0;
      } else if (slowSince_ == 0) {
        slowSince_ = frame;
      } else if (frame - slowSince_ >= kStuckFields) {
        slowSince_ = 0;
        resetAt_ = frame;
        if (s_.trace)
          std::fprintf(stderr, "racescript: %llu stuck at (%.0f %.0f %.0f): Select\n", (unsigned long long)frame, at.x,
                       at.y, at.z);
        Change(frame, Host::Pad::kSelect, 128, 128);
        return;
      }
      if (resetAt_ != 0 && frame >= resetAt_ + kResetSettle) {
        // The nearest point of the whole path to the reset place.
        float nearest = 1e30f;
        for (size_t i = 0; i < trail_.size(); ++i) {
          const float dx = trail_[i].x - at.x, dy = trail_[i].y - at.y, d = dx * dx + dy * dy;
          if (d < nearest) nearest = d, next_ = i;
        }
        resetAt_ = 0;
      }
    }
    // The craft's nose (its body x axis), not its course, which lags it;
    // closing on a place to pass through, its course, so that the drift
    // does not carry it past.
    const auto& m = me->OrientationMTX().m;
    float fx = m[0][0], fy = m[0][1];
    if (route && speed > 2.0f) {
      const KyrMath::Vector3& p = s_.route[routeAt_ % s_.route.size()];
      if (p.z < kRoutePlace && std::hypot(p.x - at.x, p.y - at.y) < kRouteCourseFrom) fx = v.x / speed, fy = v.y / speed;
    }
    if (speed > 2.0f) {
      const size_t aimAt = route ? 0 : AimAt(speed);
      const KyrMath::Vector3& next = route ? trail_[0] : trail_[aimAt];
      float tx = next.x - at.x, ty = next.y - at.y;
      // Caught up with the racer followed: past it, along its course.
      if (s_.pass && !route && aimAt + 1 == trail_.size()) {
        const KyrMath::Vector3 lv = leader->LinearVelocity();
        const float ls = std::hypot(lv.x, lv.y);
        const float reach = std::max(kLookMin, speed * (s_.lead > 0.0f ? s_.lead : 0.5f));
        if (ls > 1.0f) tx += lv.x / ls * reach, ty += lv.y / ls * reach;
      }
      // The next ramp to take: from 100 m before its foot, steer for the
      // point on its line 30 m before the foot, from there for the point
      // 40 m past it (straight on over the ramp), and 15 m past the foot
      // rejoin the path.
      if (ramp_ < s_.ramps.size()) {
        const Settings::Ramp& r = s_.ramps[ramp_];
        const float dx = std::cos(r.heading * kPi / 180.0f), dy = std::sin(r.heading * kPi / 180.0f);
        const float along = (at.x - r.x) * dx + (at.y - r.y) * dy, across = (at.y - r.y) * dx - (at.x - r.x) * dy;
        if (along > kRampPast) {
          ++ramp_;
        } else if (along > -kRampReach && std::fabs(across) < kRampReach / 2.0f) {
          const float t = along < -kRampLineUp ? -kRampLineUp : kRampLookAhead;
          tx = r.x + dx * t - at.x, ty = r.y + dy * t - at.y;
          onRamp = true;
          if (s_.trace && frame % 10 == 0)
            std::fprintf(stderr, "racescript: %llu ramp %zu: %.1f along, %.1f across, nose (%.2f %.2f), course (%.2f %.2f), speed %.1f\n",
                         (unsigned long long)frame, ramp_, along, across, fx, fy, v.x / speed, v.y / speed, speed);
        }
      }
      const float angle = std::atan2(fx * ty - fy * tx, fx * tx + fy * ty);  // + target to the left
      const float deflect = std::clamp(-angle / kFullLockAngle, -1.0f, 1.0f);
      lx = std::clamp(int(std::lround((128.0f + deflect * 128.0f) / 32.0f)) * 32, 0, 255);
    }
    if (s_.trace && frame % 60 == 0)
      std::fprintf(stderr, "racescript: %llu at (%.0f %.0f %.0f) speed %.1f, path %zu of %zu, %.1f off, leader (%.0f %.0f)\n",
                   (unsigned long long)frame, at.x, at.y, at.z, speed, next_, trail_.size(), std::sqrt(best),
                   trail_.back().x, trail_.back().y);
    if (s_.trace && at.z > kTrickHeight / 2.0f)
      std::fprintf(stderr, "racescript: %llu in the air at (%.0f %.0f %.1f), %.2f s to touchdown%s, rider state %d chord %d%s\n",
                   (unsigned long long)frame, at.x, at.y, at.z, me->GetEstimatedTimeToTouchdown(),
                   me->GetCraftVsWater() == OndelEngine::cWS_FullyOverWater ? ", over water" : "",
                   human->rider ? human->rider->animationState : -1,
                   human->rider ? human->rider->trickAnim[0].keyPressChord : -1,
                   human->rider && human->rider->trickAnim[0].pastPointsStFm ? " scoring" : "");
    // The turbo up a ramp's line, for the height of the jump (Square is
    // also the throttle; in the air it would change the trick chord).
    if (onRamp && !me->CanSustainAirTrick() && human->boost.amount > 0.0f) buttons = Host::Pad::kSquare;
    // On a route the throttle keeps to a speed the craft can turn at.
    if (route && speed > kRouteSpeed) buttons &= uint16_t(~Host::Pad::kCross);
    // In the air over water (not sliding over a ramp or the bank).
    const bool inAir = me->GetCraftVsWater() == OndelEngine::cWS_FullyOverWater;
    if (!s_.tricks.empty()) {
      // This jump's list: the jumps' lists in turn, the last for the rest.
      const Settings::Jump& jump = s_.tricks[std::min(jump_, s_.tricks.size() - 1)];
      // The rider can begin a trick from a metre over the water, up the
      // ramp already: the chords start there.
      if (at.z < kTrickHeight / 2.0f) {
        if (jumped_) ++jump_;
        jumped_ = false;
        trick_ = 0;
        roll_ = 0;
        waitRiding_ = false;
      } else if (trick_ < jump.chords.size() && (trick_ > 0 || at.z > kTrickHeight)) {
        jumped_ = true;
        // Hold the chord until its trick scores, then let go until the
        // rider is riding again (a trick played out, not blended into the
        // next) and go on to the next.
        const AnimatingRider* rider = human->rider;
        const uint16_t chord = jump.chords[trick_];
        if (waitRiding_) {
          if (rider && rider->animationState == AnimatingRider::cRidingState) waitRiding_ = false;
        } else if (rider && rider->AreWeInATrickState() && rider->trickAnim[0].keyPressChord == int32_t(chord & 0xF) &&
                   rider->trickAnim[0].pastPointsStFm) {
          if (s_.trace)
            std::fprintf(stderr, "racescript: %llu %s scores, %.2f s to touchdown\n", (unsigned long long)frame,
                         ButtonNames(chord).c_str(), me->GetEstimatedTimeToTouchdown());
          ++trick_;
          waitRiding_ = true;
        } else {
          buttons |= chord;
        }
      }
      // A roll of the craft as well: the stick centred, wound up to the
      // left and thrown to the right, held there until the craft has nearly
      // turned once round (its spin carries it the rest), then centred.
      if (jump.roll && at.z >= kTrickHeight / 2.0f && roll_ < 3 && (roll_ > 0 || me->CanInitiateAirTrick())) {
        jumped_ = true;
        if (roll_ < 2) lx = roll_ == 0 ? 128 : 0, ++roll_;
        else if (std::fabs(me->Get_RPY_Accumulator().x) < kRollAngle) lx = 255;
        else roll_ = 3;
      }
    } else if (s_.trick && inAir && me->GetEstimatedTimeToTouchdown() > 0.3f) {
      buttons |= Host::Pad::kR1;
    }
    // Racing hard: the rider leans back (the stick pulled up), so that the
    // hull planes faster, and on the water the turbo (Square, also the
    // throttle) burns whatever the meter holds.
    if (s_.fast && at.z < kTrickHeight / 2.0f) {
      ly = 0;
      if (human->boost.amount > 0.0f && !(human->rider && human->rider->AreTricksPossibleNow()) &&
          frame >= goFrame_ + uint64_t(s_.hold))
        buttons = (buttons & ~Host::Pad::kCross) | Host::Pad::kSquare;
    }
    Change(frame, buttons, lx, ly);
  }

  // The path point steered for: kLookAhead pad reads past the nearest one,
  // or with --look (--lead) the first one that far along the path from it.
  size_t AimAt(float speed) const {
    const size_t last = trail_.size() - 1;
    const float reach = s_.lead > 0.0f ? std::max(kLookMin, speed * s_.lead) : s_.look;
    if (reach <= 0.0f) return std::min(last, next_ + kLookAhead);
    float along = 0.0f;
    size_t i = next_;
    for (; i < last && along < reach; ++i)
      along += std::hypot(trail_[i + 1].x - trail_[i].x, trail_[i + 1].y - trail_[i].y);
    return i;
  }

  // One script line for a change of the pad.
  void Change(uint64_t frame, uint16_t buttons, int lx, int ly) {
    if (buttons == current_.buttons && lx == current_.lx && ly == current_.ly) return;
    current_.buttons = buttons;
    current_.lx = uint8_t(lx);
    current_.ly = uint8_t(ly);
    Host::Pad::DigitalPressure(&current_);
    std::string line = std::to_string(frame) + " " + std::to_string(pad_) + " " + ButtonNames(buttons);
    if (lx != 128) line += " lx=" + std::to_string(lx);
    if (ly != 128) line += " ly=" + std::to_string(ly);
    lines_.push_back(line);
  }

  static constexpr size_t kLookAhead = 12;         // pad reads of the leader's path
  static constexpr float kLookMin = 6.0f;          // metres ahead on the path at the least (--lead)
  static constexpr float kRouteSpeed = 15.0f;      // metres a second the throttle keeps to on a route
  static constexpr float kRoutePlace = 5.0f;       // a route point's reach below this: a place to pass through
  static constexpr float kRouteCourseFrom = 40.0f; // metres from such a place to steer by the course
  static constexpr uint64_t kRouteGiveUp = 600;    // fields after which a place missed is left for the next point
  static constexpr float kFullLockAngle = 0.6f;    // radians off the aim for a full stick
  static constexpr float kRampReach = 150.0f;      // metres before a ramp's foot to steer onto its line
  static constexpr float kRampLookAhead = 40.0f;   // metres ahead on the line to aim at
  static constexpr float kRampPast = 15.0f;        // metres past the foot to rejoin the path
  static constexpr float kRampLineUp = 30.0f;      // metres before a ramp's foot to be on its line
  static constexpr float kPi = 3.14159265f;
  static constexpr float kRollAngle = 5.6f;        // radians of roll to hold the throw for (of 2 pi)
  static constexpr float kTrickHeight = 1.0f;      // metres over the water (z 0) to begin the tricks
  static constexpr float kStuckSpeed = 2.0f;       // metres a second below which the craft crawls
  static constexpr uint64_t kStuckFields = 120;    // fields of crawling before --unstick resets
  static constexpr uint64_t kResetSettle = 4;      // fields after the Select to search the path again

  std::shared_ptr<Host::Pad::Source> script_;
  Settings s_;
  int human_ = 0, pad_ = 0;  // the human steered and its pad
  uint64_t goFrame_ = 0;
  Host::Pad::Sample current_;
  std::vector<KyrMath::Vector3> trail_;
  size_t next_ = 0;
  size_t ramp_ = 0;   // the next ramp to take
  size_t routeAt_ = 0;  // the route's point steered for
  uint64_t routeSince_ = 0;  // the field it became the one steered for
  size_t trick_ = 0;  // the next chord of this jump
  bool waitRiding_ = false;  // a trick scored: no chord until the rider rides again
  int roll_ = 0;      // the roll's step in this jump: 0 centre, 1 wind-up, 2 throw, 3 done
  size_t jump_ = 0;   // jumps landed
  bool jumped_ = false;  // a trick of this jump begun
  uint64_t slowSince_ = 0, resetAt_ = 0;  // --unstick: crawling since, reset at (0: none)
  uint64_t released_ = 0, handBack_ = 0;
  std::vector<std::string> lines_;
};

// With --second: pad 4 to the second human's autopilot, the rest to the first's.
class TwoPilots final : public Host::Pad::Source {
 public:
  TwoPilots(std::shared_ptr<Autopilot> first, std::shared_ptr<Autopilot> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  Host::Pad::Sample Get(int pad, uint64_t frame, bool consume) override {
    return (pad == 4 ? second_ : first_)->Get(pad, frame, consume);
  }
  void Rumble(int pad, bool small, uint8_t large) override { first_->Rumble(pad, small, large); }

 private:
  std::shared_ptr<Autopilot> first_, second_;
};

std::shared_ptr<Autopilot> g_pilot, g_pilot2;
Settings g_settings;
std::string g_scriptPath;

constexpr const char* kAfterTheFinish = "# after the finish";

// The frame of a script line (0 for a comment or a blank line).
uint64_t LineFrame(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return 0;
  return std::strtoull(line.c_str() + first, nullptr, 10);
}

// The given script's lines after its "# after the finish" line, that line first.
std::vector<std::string> AfterTheFinish() {
  std::ifstream in(g_scriptPath);
  std::vector<std::string> lines;
  std::string line;
  bool after = false;
  while (std::getline(in, line)) {
    after = after || line.rfind(kAfterTheFinish, 0) == 0;
    if (after) lines.push_back(line);
  }
  return lines;
}

// The given script's text before "GO!" (lines and comments), then the
// autopilot's lines, then (with --release) the given script's lines after the
// finish.
void WriteScript() {
  if (!g_pilot) return;
  std::ifstream in(g_scriptPath);
  std::ostringstream text;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kAfterTheFinish, 0) == 0) break;
    const uint64_t frame = LineFrame(line);
    if (frame != 0 && (g_pilot->GoFrame() == 0 || frame >= g_pilot->GoFrame())) continue;
    text << line << '\n';
  }
  std::vector<std::string> lines = g_pilot->Lines();
  if (g_pilot2) {
    lines.insert(lines.end(), g_pilot2->Lines().begin(), g_pilot2->Lines().end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return LineFrame(a) < LineFrame(b); });
  }
  for (const std::string& l : lines) text << l << '\n';
  const std::vector<std::string> after = g_settings.release ? AfterTheFinish() : std::vector<std::string>{};
  for (const std::string& l : after) text << l << '\n';
  std::ofstream out(g_settings.out);
  out << text.str();
  if (!out) std::fprintf(stderr, "racescript: cannot write %s\n", g_settings.out.c_str());
  std::fprintf(stderr, "racescript: \"GO!\" at %llu, setting off at %llu, %zu lines written to %s\n",
               (unsigned long long)g_pilot->GoFrame(), (unsigned long long)(g_pilot->GoFrame() + g_settings.wait),
               lines.size(), g_settings.out.c_str());
  if (g_pilot2)
    std::fprintf(stderr, "racescript: the second human (pad 4) sets off at %llu\n",
                 (unsigned long long)(g_pilot2->GoFrame() + g_settings.second));
  if (g_settings.release) {
    std::fprintf(stderr, "racescript: the human finishes and the pad is released at %llu\n",
                 (unsigned long long)g_pilot->ReleaseFrame());
    for (const std::string& l : after)
      if (const uint64_t frame = LineFrame(l); frame != 0) {
        if (frame <= g_pilot->ReleaseFrame() || g_pilot->ReleaseFrame() == 0)
          std::fprintf(stderr, "racescript: the lines after the finish begin at %llu, before the release: shift them\n",
                       (unsigned long long)frame);
        break;
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest{argv[0]};
  bool bad = false;  // a ramp or a chord not understood
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) g_settings.out = argv[++i];
    else if (a == "--follow" && i + 1 < argc) g_settings.follow = std::atoi(argv[++i]);
    else if (a == "--wait" && i + 1 < argc) g_settings.wait = std::atoi(argv[++i]);
    else if (a == "--no-trick") g_settings.trick = false;
    else if (a == "--trace") g_settings.trace = true;
    else if (a == "--release") g_settings.release = true;
    else if (a == "--fast") g_settings.fast = true;
    else if (a == "--unstick") g_settings.unstick = true;
    else if (a == "--look" && i + 1 < argc) g_settings.look = float(std::atof(argv[++i]));
    else if (a == "--lead" && i + 1 < argc) g_settings.lead = float(std::atof(argv[++i]));
    else if (a == "--second" && i + 1 < argc) {
      g_settings.second = std::atoi(argv[++i]);
      if (g_settings.second < 0) bad = true;
    }
    else if (a == "--pass") g_settings.pass = true;
    else if (a == "--hold" && i + 1 < argc) g_settings.hold = int(std::atof(argv[++i]) * 60.0);
    else if (a == "--route" && i + 1 < argc) {
      std::istringstream list(argv[++i]);
      std::string point;
      while (std::getline(list, point, ';')) {
        float x = 0, y = 0, reach = kRouteReach;
        char end = 0;
        const int n = std::sscanf(point.c_str(), "%f,%f,%f%c", &x, &y, &reach, &end);
        if ((n != 2 && n != 3) || reach <= 0.0f) bad = true;
        g_settings.route.emplace_back(x, y, reach);
      }
      if (g_settings.route.empty()) bad = true;
    }
    else if (a == "--ramp" && i + 1 < argc) {
      Settings::Ramp r{};
      char end = 0;
      if (std::sscanf(argv[++i], "%f,%f,%f%c", &r.x, &r.y, &r.heading, &end) != 3) bad = true;
      g_settings.ramps.push_back(r);
    } else if (a == "--tricks" && i + 1 < argc) {
      std::istringstream list(argv[++i]);
      std::string chord;
      Settings::Jump jump;
      while (std::getline(list, chord, ','))
        if (chord == "roll") jump.roll = true;
        else if (const uint16_t c = ParseChord(chord); c != 0) jump.chords.push_back(c);
        else bad = true;
      g_settings.tricks.push_back(jump);
    }
    else rest.push_back(argv[i]);
  }
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(int(rest.size()), rest.data(), &opt, &error) || g_settings.out.empty() ||
      opt.input.empty() || bad || g_settings.follow < 1 || g_settings.wait < 0 ||
      g_settings.look < 0.0f || g_settings.lead < 0.0f || g_settings.hold < 0) {
    std::fprintf(stderr, "racescript: %s\nusage: racescript --out FILE [--follow P] [--wait FIELDS] [--no-trick] [--ramp X,Y,HEADING]... "
                 "[--tricks CHORD,CHORD...]... [--release] [--fast] [--unstick] [--look METRES] [--lead SECONDS] [--pass] [--hold SECONDS] [--trace] [--route X,Y[,R];X,Y[,R]...] [--second FIELDS] --input SCRIPT --frames N [riptyd options]\n", error.empty() ? "bad arguments" : error.c_str());
    return 2;
  }
  g_scriptPath = opt.input;
  opt.headless = true;
  if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
  KyrCore::SetDiagnosticsEnabled(opt.log || KyrCore::DiagnosticsEnabled());
  if (!Host::Disc::Mount(opt.disc)) {
    std::fprintf(stderr, "racescript: cannot mount the disc folder %s\n", opt.disc.c_str());
    return 2;
  }
  Host::FileIo::SetDataRoot(opt.disc);
  Host::FileIo::SetOutputRoot(Host::DataHome() + "/host");
  if (!Host::Console::OpenMemcard(opt, &error) || !Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "racescript: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<Host::Pad::ScriptSource> script = Host::Pad::ScriptSource::Load(opt.input, &error);
  if (!script) {
    std::fprintf(stderr, "racescript: %s\n", error.c_str());
    return 2;
  }
  g_pilot = std::make_shared<Autopilot>(std::shared_ptr<Host::Pad::Source>(std::move(script)), g_settings);
  if (g_settings.release)
    for (const std::string& l : AfterTheFinish())
      if (const uint64_t frame = LineFrame(l); frame != 0) {
        g_pilot->SetHandBack(frame);
        break;
      }
  if (g_settings.second >= 0) {
    Settings second = g_settings;
    second.wait = g_settings.second;
    g_pilot2 = std::make_shared<Autopilot>(g_pilot->Script(), second, 1);
    g_pilot2->SetHandBack(g_pilot->HandBack());
    Host::Pad::SetSource(std::make_shared<TwoPilots>(g_pilot, g_pilot2));
  } else {
    Host::Pad::SetSource(g_pilot);
  }
  Host::Video::SetExitHandler([](int code) {
    WriteScript();
    if (g_HyApp) g_HyApp->Shutdown();
    Host::Video::Shutdown();
    ExitSampler(code);
  });

  unsigned short language, aspect, playmode, toInactive, toGameplay, volume, dirSector;
  sceDemoStart(int(rest.size()), rest.data(), &language, &aspect, &playmode, &toInactive, &toGameplay, &volume, &dirSector);
  g_SampVolScale = MasterVolumeScale(volume);
  g_HyApp = new HyApp();
  g_HyApp->Init();
  if (opt.noMovies) g_HyApp->memStore.config.fwConfig.playMovieFlag = 0;
  g_HyApp->Run();
  WriteScript();
  g_HyApp->Shutdown();
  Host::Video::Shutdown();
  ExitSampler(0);
}
