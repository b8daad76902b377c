// Wave emitters: what disturbs the simulated water.
//
// Who calls it: the water domain's ProcessEmitters, once per simulation step
// before the gridlets are stepped. The emitter that matters in a race is the
// wake of every craft: each frame it is placed at the craft's hull key
// point, pointed along its heading and scaled by its speed, and presses the
// water down in an ellipsoid around the hull (the kernel propagates it as a
// wake); two foam splats per craft (jet and hull key point) whiten the water.
//
// What it owns: nothing beyond its fields. A craft (or anything that moves
// over the water, such as a demo's point) describes itself to the domain
// through a CraftWakeSource that it owns and refreshes every frame; the
// domain keeps only the pointer.
//
// How it fails: it does not. A point that found no water, or whose patch has
// no gridlet or a gridlet without waves, leaves no wake and no foam.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

namespace OndelEngine {

class Gridlet;
struct WaterSurfacePatch;

class BaseEmitter {
 public:
  virtual void Start() = 0;
  virtual void Simulate(float dt) = 0;
  virtual void ProcessGridlet(Gridlet* g, const KyrMath::IBox2& region) = 0;

  // Dispatches the emitter to the grid rectangles its sphere covers on the
  // gridlet bound to `wsp` and on that gridlet's same-LOD neighbours.
  void Process();

  KyrMath::Sphere3 simSphere{0.0f, 0.0f, 0.0f, 0.0f};
  WaterSurfacePatch* wsp = nullptr;  // patch under the centre
  KyrMath::Vector2 uv{0.0f, 0.0f};  // its patch parameters

 protected:
  ~BaseEmitter() = default;  // emitters live in their owners' memory
};

class WakeEmitter : public BaseEmitter {
 public:
  explicit WakeEmitter(float radius);

  void SetupWake(const KyrMath::Vector3& centre, float scale, const KyrMath::Vector2& heading);

  void Start() override {}
  void Simulate(float) override {}
  // Applies the wake to one grid rectangle (inclusive) of a gridlet.
  void ProcessGridlet(Gridlet* g, const KyrMath::IBox2& region) override;

  KyrMath::Vector3 center{0.0f, 0.0f, 0.0f};  // hull key point, world space
  float radius;                               // half-length along the heading
  float scale = 0.0f;                         // strength, 0..1
  KyrMath::Vector2 angle{1.0f, 0.0f};         // unit heading in plan view
  float r_radius2;                            // 1 / radius^2
};

// A point of a craft and the water found under it this step.
struct WakePoint {
  enum : uint32_t { cFoundWater = 1 };
  KyrMath::Vector3 world_p{0.0f, 0.0f, 0.0f};
  uint32_t flags = 0;
  WaterSurfacePatch* wsp = nullptr;
  KyrMath::Vector2 uv{0.0f, 0.0f};
};

// What the wake and foam step reads of one craft.
struct CraftWakeSource {
  float speed = 0.0f;       // |velocity|
  float speedScale = 0.0f;  // speed / the top speed
  KyrMath::Vector3 forward{1.0f, 0.0f, 0.0f};  // first row of the orientation
  WakePoint hullKey;        // the hull key point
  WakePoint jet;            // the jet point
  WakeEmitter* wake = nullptr;
};

// Wake strength from speed: 0 at 5 or below, 1 at 20 or above.
inline float WakeStrength(float speed) {
  const float s = (speed - 5.0f) / 15.0f;
  return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

// Foam splats of a craft: radius and amount per unit of speed scale.
constexpr float cCraftFoamSplatRadius = 1.2f;
constexpr float cCraftFoamSplatAmount = 5.0f;

}  // namespace OndelEngine
