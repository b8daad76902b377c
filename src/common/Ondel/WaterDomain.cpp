// The water domain's reset, per-frame step, phases and emitter step
// (set-up is in WaterDomainSetup.cpp).
#include "common/Ondel/WaterDomain.h"

#include <cmath>

#include "common/KyrEngine/RenderContext.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaveEmitters.h"
#include "platform/kernel/Kernel.h"

namespace OndelEngine {

using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// A scroll or ripple phase brought back into [0, 1).
float WrapUnit(float x) {
  // NaN fails both comparisons here and an infinity fails one, so either reaches the isfinite test
  // and becomes 0 instead of staying in the phase for good.
  if (x >= 0.0f && x < 1.0f) return x;
  if (!std::isfinite(x)) return 0.0f;
  // Subtracting the floor wraps in both directions: 2.25 gives 0.25, and -0.25 gives -0.25 + 1 =
  // 0.75.
  float r = x - std::floor(x);
  return r >= 1.0f ? 0.0f : r;  // a tiny negative value rounds up to 1
}

}  // namespace

// Goes through the whole allocated pool, not just the bound list, so a gridlet that is free now
// carries no old state into its next binding. Resetting iSimulationFrame also puts SimParity back
// to 0.
void WaterDomain::ResetWater() {
  for (int i = 0; i < nGridletsAllocatedAllLods; ++i) allocatedGridletsAllLods[i]->ResetGridlet();
  StartEmitters();
  iFoamFrame = 0;
  iSimulationFrame = 0;
  iCheckRenderFrame = ~0u;
}

void WaterDomain::StartEmitters() {
  for (int i = 0; i < nEmitters; ++i) emitters[i]->Start();
  for (RippleState& r : ripple_state) r.snakeLowPhase = 0.0f;
  for (ProcWaveState& p : proc_wave_state) p.phase = 0.0f;
  foamSurgePhase = 0.0f;
}

void WaterDomain::AdvancePhases(float dt) {
  for (int t = 0; t < cRWT_NumTypes; ++t) {
    ripple_state[t].snakeLowPhase = WrapUnit(ripple_state[t].snakeLowPhase + ripple_constants[t].snakeSpeed * dt);
  }
  for (int s = 0; s < 8; ++s) proc_wave_state[s].phase = WrapUnit(proc_wave_state[s].phase + cProcWaveSpeed[s] * dt);
  foamSurgePhase += 1.5f * dt;
  // One subtraction is enough while a step adds less than a full turn, that is while dt stays
  // below about 4.19 seconds (2 pi / 1.5).
  if (foamSurgePhase > kTwoPi) foamSurgePhase -= kTwoPi;
}

// Foam layers get an extra drift whose direction turns with foamSurgePhase, so over a full turn it
// traces a small circle on top of the steady scroll. Simulate calls this before AdvancePhases, so
// the surge angle used is the one left by the previous frame.
void WaterDomain::ScrollLayers(float dtN, float dtG) {
  if (waterFile == nullptr) return;
  const float c = std::cos(foamSurgePhase) * 0.2f * dtN;
  const float s = std::sin(foamSurgePhase) * 0.2f * dtN;
  for (int i = 0; i < waterFile->nLayers; ++i) {
    WaterSurfaceLayer& layer = *waterFile->Layer(i);
    Vector2 phase = layer.uvPhase + layer.uvVelocity * dtG;
    if (layer.type == cTypeFoam) phase += Vector2(c, s);
    layer.uvPhase = Vector2(WrapUnit(phase.x), WrapUnit(phase.y));
  }
}

// Stores the pointer only, so the source must stay alive while the domain steps. Duplicates are
// not filtered: a source added twice is processed twice.
bool WaterDomain::AddWakeSource(CraftWakeSource* source) {
  if (source == nullptr || nWakeSources >= kMaxWaterCraft) return false;
  wakeSources[nWakeSources++] = source;
  return true;
}

void WaterDomain::ProcessCraftWake(const CraftWakeSource& craft) {
  const float strength = WakeStrength(craft.speed);
  Vector2 heading(craft.forward.x, craft.forward.y);
  const float len = std::sqrt(heading.x * heading.x + heading.y * heading.y);
  // A craft pointing straight up or down has no horizontal heading; the zero vector is then kept
  // to avoid dividing by zero.
  if (len > 0.0f) heading = heading / len;
  if (WakeEmitter* wake = craft.wake) {
    // The wake's position, strength and heading are refreshed even when the hull is off the water;
    // its patch and uv then keep their last values and Process is not called.
    wake->SetupWake(craft.hullKey.world_p, strength, heading);
    if (craft.hullKey.flags & WakePoint::cFoundWater) {
      wake->wsp = craft.hullKey.wsp;
      wake->uv = craft.hullKey.uv;
      wake->Process();
    }
  }
  const float amount = cCraftFoamSplatAmount * craft.speedScale;
  for (const WakePoint* point : {&craft.jet, &craft.hullKey}) {
    if (!(point->flags & WakePoint::cFoundWater) || point->wsp == nullptr) continue;
    // A patch has a gridlet only while it is bound for simulation, so foam is dropped for a point
    // over water that is not being simulated.
    if (Gridlet* g = point->wsp->gridlet.get()) {
      g->WriteGaussianFoamSplat(point->uv, point->world_p, cCraftFoamSplatRadius, amount);
    }
  }
}

// The order matters: emitters simulate with the old phases and process with the new ones, and each
// craft refreshes its wake source before ProcessCraftWake reads it.
void WaterDomain::ProcessEmitters(float dt) {
  for (int i = 0; i < nEmitters; ++i) emitters[i]->Simulate(dt);
  AdvancePhases(dt);
  for (int i = 0; i < nEmitters; ++i) emitters[i]->Process();
  for (int i = 0; i < nWaterCraft; ++i) waterCraft[i]->UpdateWakeSource();
  for (int i = 0; i < nWakeSources; ++i) ProcessCraftWake(*wakeSources[i]);
  // With 3 frames the index runs 0, 1, 2, 0. With no frames the test holds at once and the index
  // stays 0.
  if (++iFoamFrame >= numFoamAnimSwzFrames) iFoamFrame = 0;
}

void WaterDomain::Simulate() {
  const float dtN = gameTimeMan->nominalFrameTime;
  const float dtG = gameTimeMan->gameFrameTime;
  iCheckRenderFrame = rc->GetFrameIndex();
  iSimulationFrame += 1;
  // The craft regions are rebuilt from nothing each step, and only from craft that are not CPU
  // craft; a CPU craft adds no region of its own.
  nWaterSimulationRegions = 0;
  for (int i = 0; i < nWaterCraft; ++i) {
    WaterCraft* craft = waterCraft[i];
    if (!craft->IsCpuCraft()) AddWaterSimulationRegion(craft->position, craft->linearVelocity);
  }
  for (int i = 0; i < nWaterCraft; ++i) waterCraft[i]->FindSurroundingWater();
  // Gridlets are rebound only on even render frames; on odd ones the bindings of the last rebuild
  // stay in use.
  if ((iCheckRenderFrame & 1u) == 0) SetupGridletLODs();
  ScrollLayers(dtN, dtG);
  ProcessEmitters(dtG);

  // The wave program holds VU0 while the gridlets step; the patch program
  // is back before anything culls or queries the water again, the craft's
  // frame set-up included (a CPU craft's catch-up jump searches the water).
  KyrEngine::VU0_MPG_Manager::Download_MPG(GetOndelVu0_SimulateH2O_MicroCode());
  FlushCache(0);
  // Gridlets step by the nominal frame time, while the emitters and craft follow game time.
  for (int i = 0; i < nGridlets; ++i) gridlets[i]->Simulate(dtN);
  KyrEngine::VU0_MPG_Manager::Download_MPG_ASYNC(GetOndelVu0MicroCode());
  KyrEngine::VU0_MPG_Manager::Sync_VU0_MPG_XFer();

  // The craft: frame set-up, eight sub-steps (a CPU craft steps on every
  // second one with twice the time), the post pass.
  const float dtF = dtG * kCraftStepTimeScale;
  for (int i = 0; i < nWaterCraft; ++i) waterCraft[i]->PreSimulatePhysics(dtF);
  // Both kinds of craft cover the same total time: 8 steps of dtF / 8, or 4 steps of dtF / 4 at s
  // = 0, 2, 4 and 6. Keeping the craft loop inside moves them all forward together.
  for (int s = 0; s < 8; ++s) {
    for (int i = 0; i < nWaterCraft; ++i) {
      WaterCraft* craft = waterCraft[i];
      if (!craft->IsCpuCraft()) craft->StepPhysics(dtF * 0.125f);
      else if ((s & 1) == 0) craft->StepCpuPhysics(dtF * 0.25f);
    }
  }
  for (int i = 0; i < nWaterCraft; ++i) waterCraft[i]->PostSimulatePhysics(dtF);

  // Dynamic regions last for one step, so a region that should persist has to be added again
  // before the next call.
  nDynamicWaterSimulationRegions = 0;
}

}  // namespace OndelEngine
