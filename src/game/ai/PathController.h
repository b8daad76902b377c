// The path controller: the path cursor a computer racer steers with.
//
// AI::PathController adds to the cursor two one-dimensional accelerators,
// `sacc` along the path and `uacc` across it. Each AI tick the racer's
// follow-path behaviour sets their targets, calls integrate and then move,
// which advances the cursor by what the accelerators travelled and derives
// the controller's velocity (dir, speed). lookAhead projects up to 20 future
// points along the current path at the cursor's lateral offset; the craft
// steers along them (BoatController::moveBoat).
//
// Owned by the racer (AI::AIGuy); allocates nothing. Failures: move passes on
// the cursor's false at the end of the last path; switchPath returns false
// and leaves the cursor where it was when its position cannot be located on
// the new path; lookAhead stops early (fewer points) at the path's last leg.
#pragma once

#include <cstdint>

#include "game/ai/Accelerator.h"
#include "game/ai/AiParams.h"
#include "game/ai/PathCursor.h"

namespace AI {

class PathController : public PathCursor {
 public:
  static constexpr int kMaxLookAheadPoints = 20;

  struct PathLookAhead {
    void init(Path* p, float step) {
      path = p;
      dt = step;
    }
    // Fills out[0..n-1] from pos on leg pe, at distance s into it, with speed
    // v approaching vTarget at acceleration a; returns the points made.
    int advanceOnPath(const Vector2& pos, const PE& pe, Vector2* out, int n, float s, float v, float vTarget,
                      float a) const;

    Path* path = nullptr;
    float dt = AiParams::defaultDT;
  };

  PathController();
  PathController(Path* path, float u, float s);

  void init(Path* path, float u, float s, float uVel, float sVel);
  bool switchPath(Path* path, float range);

  ZAI::Accelerator::Target& sTarget() { return sacc.target; }
  ZAI::Accelerator::Target& uTarget() { return uacc.target; }
  void setMaxSpeed(float s, float u);
  void setMaxAcceleration(float s, float u);
  void integrate();
  bool move();
  // n points (at most 20) from the cursor on; null and count 0 when n is 0.
  Vector2* lookAhead(int n, int* count);
  // side 0: on or left of the centre line; else on or right of it.
  bool onSide(int side) const { return side == 0 ? uacc.state.x >= 0.0f : uacc.state.x <= 0.0f; }

  void onEnterPECB(Vector2&, Vector2&, float) override {}
  void onEnterGapCB(Vector2&, Vector2&, float) override {}

  Vector2 dir{0.0f, 0.0f};
  float speed = 0.0f;
  ZAI::Accelerator sacc{0.0f, 0.0f, 0};
  ZAI::Accelerator uacc{0.0f, 0.0f, 1};
  float dt = AiParams::defaultDT;
  PathLookAhead pathLookAhead;
  Vector2 lookAheadPoints[kMaxLookAheadPoints] = {};
  int32_t numberLookAheadPoints = 0;
};

}  // namespace AI
