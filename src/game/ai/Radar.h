// Radar and trackers: how every computer racer sees the other racers.
//
// A tracker watches one pair of racers: it locates the second racer on the
// first racer's path cursor, so their relation is in path terms (s along, u
// across), and derives from successive ticks the relative speeds, their
// rates, the closing speeds and, within 10 units, a relative frame in the
// plane (AI::DeltaFrame). There is one tracker per unordered pair of computer
// racers (both read it; the second through a reversed copy) and one per pair
// (computer racer, human racer). The tracker manager, owned by the arena,
// evaluates every tracker once per AI tick before the racers run and fills
// each computer racer's radar with the trackers in range: ahead, behind and
// close by, nearest first (equal distances keep the order they were listed
// in). The driving behaviours read the radar and ask a frame whether a
// collision or a cut-off is coming.
//
// Nothing is allocated here: trackers live in the manager, radars in the
// racers; the race later gives each tracker a culler from its allocator.
// A racer not located, culled or more than 40 units across the path is out
// of range for the tick and in no list. Limits: at most 7 computer racers
// (24 pair trackers), 2 humans, ids below 8; init ignores racers beyond them.
#pragma once

#include <cstdint>

#include "game/ai/Accelerator.h"
#include "game/ai/Log.h"
#include "game/ai/PathCursor.h"

namespace AI {

class Guy;
class AIGuy;
class HumanGuy;

class DeltaFrame {
 public:
  DeltaFrame() { clear(); }
  DeltaFrame(const DeltaFrame&) = default;
  DeltaFrame& operator=(const DeltaFrame&) = default;

  void clear();
  float closingSpeed() const { return svClosing; }

  // Whether the other racer comes within `diameter` before maxTime, first
  // along the path, then across it; fills time, relDir and relSpeed when a
  // crossing is found (outputs untouched when neither speed closes).
  bool collide(float diameter, float maxTime, float& time, Vector2& relDir, float& relSpeed,
               bool useExtrapolated) const;
  // The across-path test alone, for a racer crossing ahead of us mostly
  // sideways (|relDir.x| < maxCos).
  bool cutoff(float diameter, float maxCos, float maxTime, float& time, Vector2& relDir, float& relSpeed,
              bool useExtrapolated) const;

  bool inRange;
  bool xyConverted;
  int32_t age;
  bool extrapolated;
  float sdelta, sdist, sdir, sv, svClosing, sa, svExtrapolated;
  float udelta, udist, udir, uv, uvClosing, ua, uvExtrapolated;
  float dist2;
  ZAI::Frame2 frame2;
  const char* name;
  Guy* targetGuy;
};

class Tracker {
 public:
  // Radar reach across the path.
  static constexpr float cRadarUThreshold = 40.0f;

  struct Params {
    bool extrapolate = true;
    float forwardCullingDist = 80.0f;
    float backwardCullingDist = 80.0f;
    float maxForwardDist = 40.0f;
    float maxBehindDist = 40.0f;
    bool useBoatControllerDist = true;
  };

  void init(Params* p, Guy* tracking, Guy* tracked);
  // Evaluates the tracker for tracking racer a; true when in range.
  bool suEval(float dt, AIGuy* a, HumanGuy* h);
  bool suEval(float dt, AIGuy* a, AIGuy* b);

  Params* params = nullptr;
  Guy* guys[2] = {nullptr, nullptr};
  AIGuy* aiGuy = nullptr;
  bool active = false;
  DeltaFrame frame;
  LocateCuller* locateCuller = nullptr;
  PathCursor::PathLoc pathLoc;

 private:
  bool eval(float dt, AIGuy* a, Guy* other, const Vector2& otherPoint, bool closing);
};

class Radar {
 public:
  static constexpr int kMaxEntries = 8;
  static constexpr int kMaxHumans = 2;
  static constexpr float xyRadarRange2 = 100.0f;

  void clear();
  void setById(Tracker* t, int id) {
    if (id >= 0 && id < kMaxEntries) trackersById[id] = t;
  }
  // The owner's view of t: t's frame, or a reversed copy when the owner is
  // t's second racer; null when t is null, inactive or out of range.
  DeltaFrame* returnFrame(Tracker* t);
  DeltaFrame* getInFront(int i) { return i >= 0 && i < numberTrackersInFront ? returnFrame(trackersInFront[i]) : nullptr; }
  DeltaFrame* getInBack(int i) { return i >= 0 && i < numberTrackersInBack ? returnFrame(trackersInBack[i]) : nullptr; }
  DeltaFrame* getClosest(int i) { return i >= 0 && i < numberTrackersClosest ? returnFrame(trackersClosest[i]) : nullptr; }
  DeltaFrame* getById(int id) { return id >= 0 && id < kMaxEntries ? returnFrame(trackersById[id]) : nullptr; }
  int numberInFront() const { return numberTrackersInFront; }
  int numberInBack() const { return numberTrackersInBack; }
  // Sorts the lists nearest first; equal keys keep their order.
  void sort();

  AIGuy* owner = nullptr;
  Tracker* trackers[kMaxEntries] = {};
  int32_t numberTrackers = 0;
  Tracker* trackersInFront[kMaxEntries] = {};
  int32_t numberTrackersInFront = 0;
  Tracker* trackersInBack[kMaxEntries] = {};
  int32_t numberTrackersInBack = 0;
  Tracker* trackersClosest[kMaxEntries] = {};
  int32_t numberTrackersClosest = 0;
  Tracker* humanTrackers[kMaxHumans] = {};
  int32_t numberHumanTrackers = 0;
  Tracker* trackersById[kMaxEntries] = {};
  int32_t frameCacheIndex = 0;
  DeltaFrame reversedFrame[2];
};

class TrackerMgr {
 public:
  static constexpr int kMaxAiGuys = 8;
  static constexpr int kMaxHumans = 2;
  static constexpr int kMaxAiTrackers = 24;

  explicit TrackerMgr(ZAI::Log& l) : log(l) {}
  TrackerMgr(const TrackerMgr&) = delete;
  TrackerMgr& operator=(const TrackerMgr&) = delete;

  // Builds the pair trackers and the human trackers of the listed racers.
  void init();
  // Evaluates every active tracker and fills the radars.
  void update(float dt, int tick);
  void activeAll(bool on);

  ZAI::Log& log;
  Tracker::Params trackerParams;
  AIGuy* aiGuys[kMaxAiGuys] = {};
  int32_t numberAiGuys = 0;
  HumanGuy* humanGuys[kMaxHumans] = {};
  int32_t numberHumanGuys = 0;
  Tracker aiTrackers[kMaxAiTrackers];
  int32_t numberAiTrackers = 0;
  Tracker humanTrackers[kMaxAiGuys][kMaxHumans];
  // The culler every tracker starts with, until the race gives it its own.
  LocateCuller sharedCuller{80.0f, 80.0f};
};

}  // namespace AI
