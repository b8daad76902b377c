/*
 * Dents the simulated water in an ellipsoid around a moving point. Process finds the grid
 * rectangles under simSphere and passes those on gridlets with waves to ProcessGridlet, which
 * edits both stored height steps in place. The patch, uv and SetupWake's placement must therefore
 * be current before Process runs.
 */
#include "common/Ondel/WaveEmitters.h"

#include <cmath>

#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"

namespace OndelEngine {

using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;

void BaseEmitter::Process() {
  if (wsp == nullptr) return;
  Gridlet* g = wsp->gridlet.get();
  if (g == nullptr || g->gld == nullptr || !g->gld->hasWaves) return;
  IBox2 regions[9];
  Gridlet* owners[9];
  int n = 0;
  g->GetSimulationRegions_4(uv, simSphere.r, regions, owners, n);
  for (int r = 0; r < n; ++r) {
    if (owners[r]->gld != nullptr && owners[r]->gld->hasWaves) ProcessGridlet(owners[r], regions[r]);
  }
}

WakeEmitter::WakeEmitter(float radius_) : radius(radius_), r_radius2(1.0f / (radius_ * radius_)) {
  simSphere = KyrMath::Sphere3(center, radius);
  Start();
}

void WakeEmitter::SetupWake(const Vector3& centre, float scale_, const Vector2& heading) {
  center = centre;
  scale = scale_;
  angle = heading;
  simSphere = KyrMath::Sphere3(centre, radius);
}

void WakeEmitter::ProcessGridlet(Gridlet* g, const IBox2& region) {
  // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
  if (!(scale > 0.0f)) return;
  const int par = g->wd->SimParity();
  float* const before = g->zSim[par];      // z(t - 1)
  float* const last = g->zSim[1 - par];    // z(t)
  const float* const drawn = g->zGrid[par];
  for (int j = region.mn.y; j <= region.mx.y; ++j) {
    const Vector2* xy = g->XyRow(j);
    const float* h = g->ZRow(drawn, j);
    float* a = g->ZRow(before, j);
    float* b = g->ZRow(last, j);
    for (int i = region.mn.x; i <= region.mx.x; ++i) {
      const float dx = xy[i].x - center.x, dy = xy[i].y - center.y;
      const float along = angle.x * dx + angle.y * dy;
      const float across = 2.0f * (angle.x * dy - angle.y * dx);
      const float dz = 3.0f * (h[i] - center.z);
      // 1 at the centre, 0 on an ellipsoid reaching radius along the heading, radius / 2 across it
      // and radius / 3 vertically.
      const float e = 1.0f - (along * along + across * across + dz * dz) * r_radius2;
      if (!(e > 0.0f)) continue;
      const float w = std::fmin(1.0f, 1.5f * e) * scale;
      const float lim = 0.15f * w;
      float av = a[i], bv = b[i];
      // Both steps move towards zero by at most lim and never cross it: with w = 1, 0.5 becomes
      // 0.35 and 0.1 becomes 0.
      av -= std::fmax(-lim, std::fmin(lim, av));
      bv -= std::fmax(-lim, std::fmin(lim, bv));
      a[i] = av;
      // The difference between the steps acts as vertical speed, so lowering only the later one
      // pushes the water down. At w = 1, still water drops 0.075; water already falling by 0.02 is
      // held to 0.08.
      b[i] = av + std::fmax(-0.08f, (bv - av) - 0.075f * w);
    }
  }
}

}  // namespace OndelEngine
