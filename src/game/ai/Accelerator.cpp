/*
 * Steps a point along a line toward a moving target, and predicts when another racer will cross
 * the observer's axes or path. Accelerator's accelerate picks a mode and a throttle from distance
 * and closing speed, then integrate applies them to the shared state, which the next step reads.
 * Frame2 needs a run of setPos samples first, since velocity comes from two positions and
 * acceleration from two velocities; the crossing tests then work from the extrapolated velocity.
 */
#include "game/ai/Accelerator.h"

#include <algorithm>
#include <cmath>

namespace ZAI {

using KyrMath::Vector2;

Accelerator::Accelerator(float x0_, float v0_, int32_t id_) : x0(x0_), v0(v0_), s(state), id(id_) {}

// s must refer to this object's own state; a default copy would bind it to the state of the
// source.
Accelerator::Accelerator(const Accelerator& o)
    : params(o.params), target(o.target), x0(o.x0), v0(o.v0), state(o.state), s(state), id(o.id) {}

// Written out because a reference member rules out the default assignment; s keeps naming this
// object's state.
Accelerator& Accelerator::operator=(const Accelerator& o) {
  params = o.params;
  target = o.target;
  x0 = o.x0;
  v0 = o.v0;
  state = o.state;
  id = o.id;
  return *this;
}

// Only position, speed and acceleration restart; extremes, mode and clamp flags keep their values.
void Accelerator::reset() {
  state.x = x0;
  state.v = v0;
  state.a = 0.0f;
}

bool Accelerator::integrate(float dt, float dir, float targetV) {
  State& st = state;
  st.dt = dt;
  st.targetV = targetV;
  st.DV = targetV - st.v;

  st.a = dir * st.throttle * params.maxA;
  st.dv = st.a * dt;
  st.v += st.dv;
  // Snapping comes before the maxV limit, so a target speed beyond the limit is still cut to maxV.
  if (targetV != kNoTargetV && std::fabs(targetV - st.v) < params.epsilonV) {
    st.v = targetV;
    st.clampedTargetV = true;
  }
  if (st.v > params.maxV) {
    st.v = params.maxV;
    st.clampedMaxV = true;
  } else if (st.v < -params.maxV) {
    st.v = -params.maxV;
    st.clampedMaxV = true;
  }
  // Uses the speed just updated, not the one from before the step.
  st.dx = st.v * dt;
  st.x += st.dx;

  if (st.a < st.mina) st.mina = st.a;
  else if (st.a > st.maxa) st.maxa = st.a;
  if (st.v < st.minv) st.minv = st.v;
  else if (st.v > st.maxv) st.maxv = st.v;
  return true;
}

bool Accelerator::accelerateVelocity(float dt) {
  State& st = state;
  st.mode = State::cVelocityOnly;
  const float d = target.v - st.v;
  if (std::fabs(d) < params.epsilonV) {
    st.throttle = 0.0f;
  } else {
    float needed = target.maxTime > 0.0f ? std::fabs(d / target.maxTime) : params.maxA;
    // Never more than reaches the speed in this step: a full step that passes
    // it by more than epsilonV would swing round it for ever.
    if (dt > 0.0f) needed = std::min(needed, std::fabs(d) / dt);
    st.throttle = std::min(needed, params.maxA) / params.maxA;
  }
  integrate(dt, d >= 0.0f ? 1.0f : -1.0f, target.v);
  // d dates from before the step, so true comes one call after the speed is reached.
  st.atV = std::fabs(d) < params.epsilonV;
  return st.atV;
}

bool Accelerator::accelerate(float dt) {
  if (target.vOnly) return accelerateVelocity(dt);
  State& st = state;

  st.deltaX = target.x - st.x;
  if (std::fabs(st.x - target.x) < params.epsilonX) st.deltaX = 0.0f;
  st.dist = std::fabs(st.deltaX);
  st.dir = st.deltaX >= 0.0f ? 1.0f : -1.0f;

  st.deltaV = target.v - st.v;
  // Positive when the gap shrinks: a target ahead at speed 5 and a point at 8 give 3.
  st.closingSpeed = -st.dir * st.deltaV;
  st.closing = st.closingSpeed > 0.0f;
  st.headOn = false;

  // A contact speed that points against the direction to the target is dropped.
  const float r = target.relContactV * st.dir >= 0.0f ? target.relContactV : 0.0f;
  st.contactV = target.v + r;
  st.modifiedContactV = r == target.relContactV ? 0.0f : 1.0f;
  st.deltaContactV = st.contactV - st.v;
  st.closingContactSpeed = -st.dir * st.deltaContactV;
  st.closingContact = st.closingContactSpeed > 0.0f ? 1.0f : 0.0f;

  if (!st.closing && st.dist != 0.0f) {
    // Moving apart, or level in speed while away: close in at full throttle.
    st.mode = State::cClosing;
    st.throttle = params.closingThrottle;
    integrate(dt, st.dir, kNoTargetV);
  } else {
    // The sign follows the speed change, so minSyncTime does not come out negative.
    const float syncA = st.v < st.contactV ? params.syncA : -params.syncA;
    st.minSyncTime = st.deltaContactV / syncA;
    st.minSyncDist = std::fabs(st.v * st.minSyncTime + 0.5f * st.deltaContactV * st.minSyncTime);
    // With v = 20, contactV = 14 and syncA = 6, the time is 1 and minSyncDist 17, so syncing
    // starts below a distance of 20.2.
    if (st.dist - std::fabs(0.5f * st.deltaContactV) * st.minSyncTime < st.minSyncDist + params.syncDistEpsilon) {
      st.mode = State::cSync;
      // The two small floors keep the divisions finite when both speeds or the distance are 0.
      const float avg = std::max(std::fabs((st.v + st.contactV) / 2.0f), 0.001f);
      const float time = std::max(st.dist, 0.0001f) / avg;
      float need = st.deltaContactV / time;
      const float sign = need >= 0.0f ? 1.0f : -1.0f;
      need = std::fabs(need);
      if (need > params.syncA) {
        need = params.syncA;
        st.syncClamp = true;
      }
      st.throttle = need / params.maxA;
      integrate(dt, sign, st.contactV);
    } else {
      st.mode = State::cCatch;
      // closingSpeed is above 0 here, because a distance of 0 has already gone to the sync branch.
      // With the numbers above and a distance of 50, (50 - 17) / 6 + 1 = 6.5 seconds.
      st.estTime = (st.dist - st.minSyncDist) / st.closingSpeed + st.minSyncTime;
      if (st.estTime > target.maxTime) {
        st.throttle = params.catchUpThrottle;
        integrate(dt, st.dir, kNoTargetV);
      } else {
        st.throttle = 0.0f;  // coast; a speed near 0 becomes 0
        integrate(dt, st.dir, 0.0f);
      }
    }
  }

  // Measured after the step, unlike in accelerateVelocity.
  st.atX = std::fabs(target.x - st.x) < params.epsilonX;
  st.atV = std::fabs(st.contactV - st.v) < params.epsilonV;
  return st.atX && st.atV;
}

// ---------------------------------------------------------------------------

void Frame2::reset() {
  // The old vectors remain; age 0 makes the next sample start afresh.
  active = false;
  age = 0;
}

void Frame2::setPos(const Vector2& rel, float dt) {
  const float d = rel.Mag();
  // A zero offset keeps a zero direction instead of dividing by 0.
  const Vector2 unit = d > 0.0f ? rel / d : rel;
  setPos(unit, d, dt);
}

bool Frame2::setPos(const Vector2& direction, float distance, float dt) {
  const Vector2 prevPos = pos;
  const Vector2 prevV = v;
  active = true;
  pos = direction * distance;
  dir = direction;
  dist = distance;
  age += 1;
  if (age == 1) return true;

  v = (pos - prevPos) / dt;
  speed = v.Mag();
  vdir = speed > 0.0f ? v / speed : v;
  // At the second sample prevV does not belong to this run, so acceleration waits for the third.
  acc = age < 3 ? Vector2(0.0f, 0.0f) : (v - prevV) / dt;
  vExtrapolated = v + acc * (dt * dt / 2.0f);
  return age < 3;
}

namespace {
float Sgn(float p) { return p > 0.0f ? 1.0f : -1.0f; }
}  // namespace

bool Frame2::yintercept(float& y, float& t) const {
  // Positive only while x moves toward 0: x = 10 at -5 gives 5, so t = 2. On false, y and t are
  // left untouched.
  const float closingV = -Sgn(pos.x) * vExtrapolated.x;
  if (closingV <= 0.0f) return false;
  t = std::fabs(pos.x) / closingV;
  y = pos.y + vExtrapolated.y * t;
  return true;
}

bool Frame2::xintercept(float& x, float& t) const {
  const float closingV = -Sgn(pos.y) * vExtrapolated.y;
  if (closingV <= 0.0f) return false;
  t = std::fabs(pos.y) / closingV;
  x = pos.x + vExtrapolated.x * t;
  return true;
}

bool Frame2::collide(float diameter, float maxTime, float& t) const {
  if (!active) return false;
  if (dist < diameter) {
    t = 0.0f;
    return true;
  }
  float at, when;
  if (xintercept(at, when) && std::fabs(at) < diameter) {
    t = when;
    // A near crossing of the x axis decides alone; if it is too late, the y axis is not tried.
    return t < maxTime;
  }
  if (yintercept(at, when) && std::fabs(at) < diameter) {
    t = when;
    return t < maxTime;
  }
  return false;
}

bool Frame2::collidePath(const Vector2& pathDir, float maxTime, float& t, float& along) const {
  if (!active) return false;
  const Vector2 n(-pathDir.y, pathDir.x);
  along = pos * pathDir;
  const float lateral = pos * n;
  const float lateralV = vExtrapolated * n;
  // Also turns away a lateral speed of 0, which the next line divides by.
  if (!(lateral * lateralV < 0.0f)) return false;
  t = std::fabs(lateral) / std::fabs(lateralV);
  // Path (0, 1), position (4, 10) and velocity (-2, 1) give t = 2 and along = 10 + 2 = 12.
  along += (vExtrapolated * pathDir) * t;
  return t < maxTime;
}

}  // namespace ZAI
