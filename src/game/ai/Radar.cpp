/*
 * Measures, once per update, where racers are relative to each other along the path, across it and
 * in the plane, and sorts the results into a radar for each AI guy. TrackerMgr::init builds the
 * trackers, which yield nothing until activeAll switches them on. Each update empties the radars,
 * evaluates the active trackers, files those in range and then sorts the lists. A pair of AI guys
 * shares one tracker, seen from its first guy, so returnFrame mirrors the frame for the second.
 */
#include "game/ai/Radar.h"

#include <cmath>

#include "game/ai/Guy.h"

namespace AI {

namespace {

float Len(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Sorts list[0..n) by key, ascending; equal keys keep their order.
template <typename Key>
void SortStable(Tracker** list, int n, Key key) {
  for (int i = 1; i < n; ++i) {
    Tracker* t = list[i];
    float k = key(t);
    int j = i - 1;
    // The strict comparison stops at an equal key, which is what keeps ties in order.
    while (j >= 0 && key(list[j]) > k) {
      list[j + 1] = list[j];
      --j;
    }
    list[j + 1] = t;
  }
}

// The point of a racer the plane distance is measured from.
Vector2 ReferencePoint(Guy* g, AIGuy* ai, bool useBoatController) {
  // Shifts the point by the boat's offset: pos (10, 0), deltaDir (1, 0) and delta 3 give (13, 0).
  // Human guys are passed without an AIGuy and so use their plain position.
  if (ai && useBoatController && ai->boatController) {
    const BoatController& b = *ai->boatController;
    return {g->pos.x + b.deltaDir.x * b.delta, g->pos.y + b.deltaDir.y * b.delta};
  }
  return g->pos;
}

}  // namespace

// DeltaFrame ---------------------------------------------------------------

void DeltaFrame::clear() {
  inRange = xyConverted = extrapolated = false;
  // Age 0 makes the next sighting count as the first, so no speed is derived from the zeroed
  // deltas.
  age = 0;
  sdelta = sdist = sdir = sv = svClosing = sa = svExtrapolated = 0.0f;
  udelta = udist = udir = uv = uvClosing = ua = uvExtrapolated = 0.0f;
  dist2 = 0.0f;
  frame2 = ZAI::Frame2();
  name = nullptr;
  targetGuy = nullptr;
}

// Finds when the gap closes on one axis and tests whether the other axis is then within the
// diameter, trying the path direction first. With sdist 20 and svClosing 5 the time is 4; udelta 3
// and uv -0.5 then leave 1, a hit for diameter 2. A hit along the path that comes too late returns
// false without trying the lateral axis, though the outputs are filled. Without a hit they are
// untouched.
bool DeltaFrame::collide(float diameter, float maxTime, float& time, Vector2& relDir, float& relSpeed,
                         bool useExtrapolated) const {
  float svUse = useExtrapolated ? svExtrapolated : sv;
  float uvUse = useExtrapolated ? uvExtrapolated : uv;
  auto fill = [&](float t) {
    time = t;
    Vector2 v{sv, uv};
    float l = Len(v);
    relDir = l > 0.0f ? Vector2{v.x / l, v.y / l} : v;
    relSpeed = l;
  };
  float closing = useExtrapolated ? -sdir * svExtrapolated : svClosing;
  if (closing > 0.0f) {
    float t = sdist / closing;
    if (std::fabs(udelta + uvUse * t) < diameter) {
      fill(t);
      return time < maxTime;
    }
  }
  closing = useExtrapolated ? -udir * uvExtrapolated : uvClosing;
  if (closing > 0.0f) {
    float t = udist / closing;
    if (std::fabs(sdelta + svUse * t) < diameter) {
      fill(t);
      return time < maxTime;
    }
  }
  return false;
}

bool DeltaFrame::cutoff(float diameter, float maxCos, float maxTime, float& time, Vector2& relDir, float& relSpeed,
                        bool useExtrapolated) const {
  float svUse = useExtrapolated ? svExtrapolated : sv;
  float closing = useExtrapolated ? -udir * uvExtrapolated : uvClosing;
  if (closing <= 0.0f) return false;
  float t = udist / closing;
  float along = sdelta + svUse * t;
  // Only a crossing ahead of the tracking guy counts. With udist 6 and uvClosing 3 the time is 2;
  // sdelta 5 and sv -1 then put the other 3 ahead, which passes for diameter 4, while 3 behind
  // would not.
  if (!(std::fabs(along) < diameter) || along <= 0.0f) return false;
  time = t;
  Vector2 v{sv, uv};
  float l = Len(v);
  relDir = l > 0.0f ? Vector2{v.x / l, v.y / l} : v;
  relSpeed = l;
  // relDir.x is the share of the relative motion that runs along the path, so maxCos admits only
  // motion that is lateral enough.
  return time < maxTime && std::fabs(relDir.x) < maxCos;
}

// Tracker ------------------------------------------------------------------

void Tracker::init(Params* p, Guy* tracking, Guy* tracked) {
  params = p;
  guys[0] = tracking;
  guys[1] = tracked;
  // The cast is unchecked, so the tracking guy must be an AIGuy; a human may only be the tracked
  // one.
  aiGuy = static_cast<AIGuy*>(tracking);
  active = false;
  frame.clear();
}

bool Tracker::suEval(float dt, AIGuy* a, HumanGuy* h) {
  return eval(dt, a, h, ReferencePoint(h, nullptr, false), true);
}

bool Tracker::suEval(float dt, AIGuy* a, AIGuy* b) {
  return eval(dt, a, b, ReferencePoint(b, b, params->useBoatControllerDist), true);
}

bool Tracker::eval(float dt, AIGuy* a, Guy* other, const Vector2& otherPoint, bool closing) {
  DeltaFrame& f = frame;
  // Saved before the frame is overwritten, since the speeds and accelerations below are
  // differences from the last evaluation.
  const float prevS = f.sdelta, prevSv = f.sv, prevU = f.udelta, prevUv = f.uv;
  Vector2 where = other->pos;
  bool found = a->pc.path && a->pc.locate(where, pathLoc, locateCuller, params->maxForwardDist,
                                          params->maxBehindDist, params->extrapolate);
  f.inRange = found && std::fabs(pathLoc.udelta) <= cRadarUThreshold;
  if (!f.inRange) {
    f.age = 0;
    return false;
  }
  ++f.age;
  // One sighting gives no speed, so the first only stores the deltas and still reports out of
  // range. Lists and returnFrame therefore see the guy from the second sighting in a row.
  if (f.age == 1) {
    f.sdelta = pathLoc.sdelta;
    f.udelta = pathLoc.udelta;
    f.inRange = false;
    return false;
  }
  f.extrapolated = pathLoc.extrapolated;
  f.sdelta = pathLoc.sdelta;
  f.sdist = std::fabs(f.sdelta);
  f.sdir = f.sdelta >= 0.0f ? 1.0f : -1.0f;
  f.sv = (f.sdelta - prevS) / dt;
  // At age 2 the previous speed is zero or left from an earlier sighting, so acceleration waits
  // for the third.
  f.sa = f.age == 2 ? 0.0f : (f.sv - prevSv) / dt;
  f.svExtrapolated = f.sv + 0.5f * f.sa * dt * dt;
  f.udelta = pathLoc.udelta;
  f.udist = std::fabs(f.udelta);
  f.udir = f.udelta >= 0.0f ? 1.0f : -1.0f;
  f.uv = (f.udelta - prevU) / dt;
  f.ua = f.age == 2 ? 0.0f : (f.uv - prevUv) / dt;
  f.uvExtrapolated = f.uv + 0.5f * f.ua * dt * dt;
  if (closing) {
    // Positive while the gap shrinks, on either side: sdelta going from -10 to -9 in 0.5 gives sv
    // 2, sdir -1 and closing speed 2.
    f.svClosing = -f.sdir * f.sv;
    f.uvClosing = -f.udir * f.uv;
  }
  Vector2 mine = ReferencePoint(a, a, params->useBoatControllerDist);
  Vector2 rel{otherPoint.x - mine.x, otherPoint.y - mine.y};
  f.dist2 = rel.x * rel.x + rel.y * rel.y;
  if (f.dist2 < Radar::xyRadarRange2) {
    f.frame2.setPos(rel, dt);
  } else {
    f.frame2.active = false;
    f.frame2.age = 0;
  }
  return true;
}

// Radar --------------------------------------------------------------------

void Radar::clear() {
  // Only the counts drop; pointers beyond them are left over from earlier updates and must not be
  // read.
  numberTrackers = numberTrackersInFront = numberTrackersInBack = numberTrackersClosest = 0;
  numberHumanTrackers = 0;
  frameCacheIndex = 0;
}

DeltaFrame* Radar::returnFrame(Tracker* t) {
  if (!t || !t->active || !t->frame.inRange) return nullptr;
  if (t->guys[0] == owner) {
    t->frame.name = t->guys[1]->getName();
    t->frame.targetGuy = t->guys[1];
    return &t->frame;
  }
  t->frame.name = t->guys[0]->getName();
  t->frame.targetGuy = t->guys[0];
  // The mirrored view is a copy, so the shared frame keeps its signs for the first guy. Distances
  // and closing speeds need no change: sdelta 12 with sv -3 becomes -12 with 3, and both close at
  // 3.
  DeltaFrame& r = reversedFrame[frameCacheIndex & 1];
  r = t->frame;
  r.sdelta = -r.sdelta;
  r.sdir = -r.sdir;
  r.sv = -r.sv;
  r.svExtrapolated = -r.svExtrapolated;
  r.udelta = -r.udelta;
  r.udir = -r.udir;
  r.uv = -r.uv;
  r.uvExtrapolated = -r.uvExtrapolated;
  if (r.frame2.active) {
    ZAI::Frame2& f2 = r.frame2;
    f2.pos = {-f2.pos.x, -f2.pos.y};
    f2.dir = {-f2.dir.x, -f2.dir.y};
    f2.v = {-f2.v.x, -f2.v.y};
    f2.vdir = {-f2.vdir.x, -f2.vdir.y};
    f2.acc = {-f2.acc.x, -f2.acc.y};
    f2.vExtrapolated = {-f2.vExtrapolated.x, -f2.vExtrapolated.y};
  }
  return &r;
}

void Radar::sort() {
  auto along = [](Tracker* t) { return t->frame.sdist; };
  auto plane = [](Tracker* t) { return t->frame.frame2.dist; };
  SortStable(trackersInFront, numberTrackersInFront, along);
  SortStable(trackersInBack, numberTrackersInBack, along);
  // frame2.dist is usable as a key here because update files a tracker in this list only under the
  // same range test that makes eval set frame2.
  SortStable(trackersClosest, numberTrackersClosest, plane);
}

// TrackerMgr ---------------------------------------------------------------

void TrackerMgr::init() {
  numberAiTrackers = 0;
  int ais = numberAiGuys < kMaxAiGuys ? numberAiGuys : kMaxAiGuys;
  int humans = numberHumanGuys < kMaxHumans ? numberHumanGuys : kMaxHumans;
  // Starting j at i + 1 gives each pair one tracker with the lower index as guys[0]; 4 AI guys
  // make 3 + 2 + 1 = 6.
  for (int i = 0; i < ais; ++i)
    for (int j = i + 1; j < ais && numberAiTrackers < kMaxAiTrackers; ++j)
      aiTrackers[numberAiTrackers++].init(&trackerParams, aiGuys[i], aiGuys[j]);
  for (int k = 0; k < humans; ++k)
    for (int i = 0; i < ais; ++i) humanTrackers[i][k].init(&trackerParams, aiGuys[i], humanGuys[k]);
  for (int t = 0; t < numberAiTrackers; ++t) aiTrackers[t].locateCuller = &sharedCuller;
  for (int i = 0; i < ais; ++i)
    for (int k = 0; k < humans; ++k) humanTrackers[i][k].locateCuller = &sharedCuller;
  sharedCuller.forwardCullingDist = trackerParams.forwardCullingDist;
  sharedCuller.backwardCullingDist = trackerParams.backwardCullingDist;
  for (int g = 0; g < ais; ++g) {
    Radar& radar = aiGuys[g]->radar;
    for (int t = 0; t < numberAiTrackers; ++t) {
      Tracker& tr = aiTrackers[t];
      if (tr.guys[0] == aiGuys[g]) radar.setById(&tr, tr.guys[1]->id());
      if (tr.guys[1] == aiGuys[g]) radar.setById(&tr, tr.guys[0]->id());
    }
    for (int k = 0; k < humans; ++k) radar.setById(&humanTrackers[g][k], humanGuys[k]->id());
  }
}

void TrackerMgr::activeAll(bool on) {
  for (int t = 0; t < numberAiTrackers; ++t) aiTrackers[t].active = on;
  for (auto& row : humanTrackers)
    for (Tracker& t : row) t.active = on;
}

void TrackerMgr::update(float dt, int /*tick*/) {
  int ais = numberAiGuys < kMaxAiGuys ? numberAiGuys : kMaxAiGuys;
  int humans = numberHumanGuys < kMaxHumans ? numberHumanGuys : kMaxHumans;
  for (int i = 0; i < ais; ++i) aiGuys[i]->radar.clear();
  auto push = [](Tracker** list, int32_t& n, Tracker* t) {
    // A full list drops further trackers in the order they are evaluated, not by distance, because
    // sorting comes last.
    if (n < Radar::kMaxEntries) list[n++] = t;
  };
  for (int i = 0; i < numberAiTrackers; ++i) {
    Tracker& t = aiTrackers[i];
    if (!t.active) continue;
    AIGuy* a = static_cast<AIGuy*>(t.guys[0]);
    AIGuy* b = static_cast<AIGuy*>(t.guys[1]);
    if (!t.suEval(dt, a, b)) continue;
    Radar& ra = a->radar;
    Radar& rb = b->radar;
    push(ra.trackers, ra.numberTrackers, &t);
    push(rb.trackers, rb.numberTrackers, &t);
    // sdelta is seen from a, so a positive value puts b in front of a and the same tracker behind
    // b.
    if (t.frame.sdelta >= 0.0f) {
      push(ra.trackersInFront, ra.numberTrackersInFront, &t);
      push(rb.trackersInBack, rb.numberTrackersInBack, &t);
    } else {
      push(rb.trackersInFront, rb.numberTrackersInFront, &t);
      push(ra.trackersInBack, ra.numberTrackersInBack, &t);
    }
    if (t.frame.dist2 < Radar::xyRadarRange2) {
      push(ra.trackersClosest, ra.numberTrackersClosest, &t);
      push(rb.trackersClosest, rb.numberTrackersClosest, &t);
    }
  }
  // Only the AI guy's radar is filled here; the human side gets no entry.
  for (int k = 0; k < humans; ++k) {
    for (int i = 0; i < ais; ++i) {
      Tracker& t = humanTrackers[i][k];
      if (!t.active || !t.suEval(dt, aiGuys[i], humanGuys[k])) continue;
      Radar& r = aiGuys[i]->radar;
      push(r.trackers, r.numberTrackers, &t);
      if (r.numberHumanTrackers < Radar::kMaxHumans) r.humanTrackers[r.numberHumanTrackers++] = &t;
      if (t.frame.sdelta >= 0.0f)
        push(r.trackersInFront, r.numberTrackersInFront, &t);
      else
        push(r.trackersInBack, r.numberTrackersInBack, &t);
      if (t.frame.dist2 < Radar::xyRadarRange2) push(r.trackersClosest, r.numberTrackersClosest, &t);
    }
  }
  for (int i = 0; i < ais; ++i) aiGuys[i]->radar.sort();
}

}  // namespace AI
