// The craft's handling model: the force and torque of one integration step.
// Buoyancy and drag at the buoyancy points; the water's surface frame under
// the hull key point and the flight angles read from it; the jet; carving,
// planing, diving and lift-off; trick torques; currents; righting and
// cats-feet damping; the top-end and turning damping; and, for a CPU craft,
// the spring that pulls it along its path.
#include <cmath>

#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/OndelVU0/HwPatch.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"

namespace OndelEngine {

using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// cos 20 degrees: the steepest water normal the key point aligns with.
constexpr float kCos20 = 0.9396926f;
constexpr float kSin20 = 0.34202014f;
// Ten miles an hour: the band below the top speed where top-end drag grows.
constexpr float kTopEndBand = 4.470401f;

float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Drag blend at a height over the water: 0 in air, 1 in water.
float DragBlend(bool foundWater, float h) {
  if (!foundWater || h > cDragAirZ) return 0.0f;
  if (h > cDragSurfaceZ) return (h - cDragAirZ) * (0.23f / (cDragSurfaceZ - cDragAirZ));
  if (h > cDragWaterZ) return h * (0.77f / cDragWaterZ) + 0.23f;
  return 1.0f;
}

// The signed steering gain of a (cosine, sine) pair: the sine while the
// angle is within 90 degrees, full lock past it.
float SideGain(float c, float s) {
  if (c >= 0.0f) return s;
  return s < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

// How far the jet is in the water: 1 under it, fading to 0 at
// cOutOfWaterThrustZ above it; a craft that has just hit something keeps a
// fifth of its thrust.
static float JetImmersion(const WaterCraft& c, float jetZ) {
  const BuoyancyPoint* jetBP = c.jetBP;
  float e;
  if ((jetBP->flags & BuoyancyPoint::cFoundWater) == 0)
    e = 0.0f;
  else if (jetZ < jetBP->z)
    e = 1.0f;
  else if (jetZ >= jetBP->z + cOutOfWaterThrustZ)
    e = 0.0f;
  else
    e = 1.0f - (jetZ - jetBP->z) / cOutOfWaterThrustZ;
  if ((c.physicsFlags & cPhysicsJustCollided_ALL_MASK) != 0) e = std::fmax(e, 0.2f);
  return e;
}

static void ApplyCpuPathSpring(WaterCraft& c, float dt);

bool FindWaterSurface::CraftLocalFindSurfaceForPhysics(WaterCraft* craft, WaterSurfacePatch*& cache,
                                                       const Vector3& point) {
  p = point;
  searchType = cFullPhysics;
  if (cache && FindSurface_GivenWSP(cache)) return true;
  for (int i = 0; i < craft->nInfluencingWSPs; ++i) {
    WaterSurfacePatch* patch = craft->influencingWSPs[i];
    if (patch != cache && FindSurface_GivenWSP(patch)) {
      cache = patch;
      return true;
    }
  }
  // More patches met the craft's box than its list holds: the one missed
  // may be any of the others.
  if (craft->influencingWSPsOverflow && craft->wd && craft->wd->waterFile)
    return ChainedWSP_FindSurfaceForPhysics(craft->wd->waterFile->waterTree.get(), cache, point);
  return false;
}

void WaterCraft::ComputeForces(float dt) {
  const KyrMath::Quaternion& q = orientation;
  const KyrMath::Quaternion qc = q.Conjugate();
  const Vector3 X0 = orientationMTX.Row(0), Y0 = orientationMTX.Row(1), Z0 = orientationMTX.Row(2);
  const Vector3 P = position, v = linearVelocity, w = angularVelocity;
  const float m = mass;
  const bool isCpu = (physicsFlags & cPhysicsIsCPU_Controlled) != 0;

  // 0.
  cmOrientedOffset = q * cmOffset;
  const Vector3 c = cmOrientedOffset;
  Vector3 Fb(0.0f, 0.0f, 0.0f), Tb(0.0f, 0.0f, 0.0f), Fd(0.0f, 0.0f, 0.0f), Td(0.0f, 0.0f, 0.0f);

  // 1. Buoyancy and drag.
  for (int i = 0; i < nBuoyancy; ++i) {
    BuoyancyPoint& b = buoyancy[i];
    const Vector3 p = q * b.hull.p;
    const Vector3 nw = q * b.hull.n;
    const Vector3 r = p - c;
    b.world_p = P + p;
    b.flags = 0;
    const Vector3 vp = v + w % p;
    if (b.hull.A_buoy >= 0.01f) {
      FindWaterSurface fs;
      if (fs.CraftLocalFindSurfaceForPhysics(this, b.chained_wsp, b.world_p)) b.flags |= BuoyancyPoint::cFoundWater;
      b.z = fs.z;
      b.wsp = fs.wsp;
      b.nominal_z = fs.nominal_z;
      b.nominal_gradientNormal = fs.nominal_gradientNormal;
      b.uv = fs.uv;
    }
    const bool found = (b.flags & BuoyancyPoint::cFoundWater) != 0;
    const float h = found ? b.world_p.z - b.z : 0.0f;
    b.depth = -h;
    if (found && h < 0.0f) {
      const float s = Clamp(h * nw.z, -12.0f, 15.0f);
      const Vector3 Fi = b.nominal_gradientNormal * (twk.buoyancyCoefficient * s * b.hull.A_buoy);
      Fb += Fi;
      Tb += r % Fi;
    }
    const float k = DragBlend(found, h);
    Vector3 vb = qc * vp;
    vb *= b.hull.A_drag;
    const Vector3 D = q * vb;
    const Vector3 Fi = D * -(twk.airViscousDrag + k * (twk.waterViscousDrag - twk.airViscousDrag));
    Fd += Fi;
    Td += r % Fi;
  }

  // 2. The water's normal under the hull key point.
  const bool hkpWater = (hkp_BP->flags & BuoyancyPoint::cFoundWater) != 0;
  const Vector3 K = P + q * hullCMLiftPt;
  const float H = K.z - hkp_BP->z;
  Vector3 n(0.0f, 0.0f, 1.0f);
  if (hkpWater && H < cAlignWithSurfaceThreshold && hkp_BP->wsp) {
    HwSendPatchNet(hkp_BP->wsp->patch);
    const float u0 = hkp_BP->uv.x, v0 = hkp_BP->uv.y;
    const Vector3 s0 = HwPatchPoint(u0, v0);
    const Vector3 su = HwPatchPoint(u0 + 0.001f, v0);
    const Vector3 sv = HwPatchPoint(u0, v0 + 0.001f);
    const Vector3 cr = (su - s0) % (sv - s0);
    n = cr.Mag() > 0.0f ? cr.Normalized() : Vector3(0.0f, 0.0f, 1.0f);
  }
  if (n.z < kCos20) {
    // Turn it up to exactly 20 degrees from vertical, keeping its heading.
    Vector3 plan(n.x, n.y, 0.0f);
    const float l = plan.Mag();
    n = l > 0.0f ? plan * (kSin20 / l) + Vector3(0.0f, 0.0f, kCos20) : Vector3(0.0f, 0.0f, 1.0f);
  }

  // 3. Surface frame and flight angles.
  Vector3 sideAxis = n % v;
  if (sideAxis.Mag() < 0.001f) sideAxis = n % X0;
  sideAxis.Normalize();
  const Vector3 f = sideAxis % n;
  const float fv = f * v, sv = sideAxis * v;
  surfaceSpeed = std::sqrt(fv * fv + sv * sv);
  surfaceSpeedScale = surfaceSpeed / cMaxLinearVelocity;
  const Vector3 a = (n % X0).Normalized();
  const Vector3 bAxis = a % n;
  flight_pa = Vector2(bAxis * X0, X0 * n);
  flight_ra = Vector2(Y0 * a, Y0 * (a % X0));
  flight_ya = Vector2(X0 * f, X0 * sideAxis);
  if (flight_ya.Mag() > 0.0f) flight_ya.Normalize();

  // 4. Jet.
  const Vector3 pj = q * jetBodyPosition;
  const Vector3 rj = pj - c;
  const float e = JetImmersion(*this, P.z + pj.z);
  force = Fb + Fd + Vector3(0.0f, 0.0f, -cWaterWorldGravity * m);
  torque = Tb + Td;
  const Vector3 dj = q * jetBodyOrientation;
  F_jet = dj * (-jetThrust * e);
  const float keep = twk.noWaterThrustDeprecation;
  const Vector3 Tj = rj % (dj * (-jetThrust * (e * (1.0f - keep) + keep)));
  if (!isCpu) {
    force += F_jet;
    torque += Tj;
  } else {
    torque.x += Tj.x;
    torque.y += Tj.y;
  }
  if (physicsFlags & cPhysicsEnableZeroThrustTurning) {
    const Vector3 Fz = dj * (std::fabs(steeringAmount) * -500.0f * (1.0f - throttle) * speedScale);
    torque += rj % Fz;
  }

  const float hi = H - cIdeal_HKP_Z;

  // 5. Carving.
  if (hkpWater) {
    const float g = 1.0f - std::fabs(hi);
    if (g > 0.0f) {
      const Vector3 F = n * (surfaceSpeed * -400.0f * g * std::fabs(flight_ya.y));
      const Vector3 point(-0.3f, flight_ya.y < 0.0f ? -0.14f : 0.14f, 0.0f);
      const Vector3 arm = q * point + c;
      force += F;
      torque += arm % F;
    }
  }

  // 6. Planing.
  if (hkpWater) {
    const float sp = std::fmin(surfaceSpeed / 8.0f, 1.0f);
    const float up = Z0 * n;
    float magnitude = 0.0f;
    if (hi > 0.0f) {
      const float ramp = hi < 0.2f ? hi / 0.2f : (hi < 3.0f ? 1.0f - (hi - 0.2f) / 2.8f : 0.0f);
      magnitude = -(3000.0f + 5000.0f * (1.0f - (n.z - kCos20) / 0.060307384f)) * ramp * sp;
    } else if (up > 0.0f) {
      const float d = -hi;
      const float ramp = d < 0.2f ? d / 0.2f : (d < 1.8f ? 1.0f - (d - 0.2f) / 1.6f : 0.0f);
      magnitude = ramp * 3600.0f * sp * up;
    }
    force += n * magnitude;
  }

  // 7. Dive and lift-off.
  if ((physicsFlags & cPhysicsIsSubDiving) && hkpWater) {
    if (subdiveForceFactor > 0.0f) {
      const float z0 = H > cSubdive_MaximumForceZ ? cCanSubdiveZ : cSubdive_ZeroForceZ;
      const float t = (H - z0) / (cSubdive_MaximumForceZ - z0);
      if (t > 0.0f) {
        const Vector3 F = n * (twk.subdiveNominalDownForce * speedScale * t * subdiveForceFactor);
        const Vector3 arm = q * Vector3(-0.4f, 0.0f, 0.0f) + c;
        force += F;
        torque += arm % F;
      }
    } else {
      const float t = std::fmin((H - cLiftOff_NoForceZ) / (cLiftOff_FullForceZ - cLiftOff_NoForceZ), 1.0f);
      if (t > 0.0f) {
        if (v.z > 15.0f) force.z -= (v.z - 15.0f) * 2000.0f;
        const Vector3 F = n * (twk.liftOff_NominalForce * t * -subdiveForceFactor);
        force += F;
        torque += (-c) % F;
      }
    }
  }

  // 8. Tricks.
  if (physicsFlags & cPhysicsIsFlipping) {
    const float tr = twk.trickability;
    torque += Y0 * ((tr * tr * tr * 40.0f + 5.0f) * m * flipForceFactor);
  }
  if (physicsFlags & cPhysicsIsRolling) {
    const float tr = twk.trickability;
    torque += X0 * ((tr * tr * 20.0f + 5.0f) * m * rollForceFactor);
  }

  // 9. Current.
  if ((physicsFlags & cPhysicsEnableCurrent) && hkpWater && H < 0.2f && hkp_BP->wsp) {
    const float wgt = std::fmin((H - 0.2f) / (cIdeal_HKP_Z - 0.2f), 1.0f);
    const WaterSurfacePatch& wsp = *hkp_BP->wsp;
    const float u = hkp_BP->uv.x, vv = hkp_BP->uv.y;
    const float cs = ((1.0f - u) * (1.0f - vv) * wsp.current_force[0][0] + u * (1.0f - vv) * wsp.current_force[0][1] +
                      (1.0f - u) * vv * wsp.current_force[1][0] + u * vv * wsp.current_force[1][1]) /
                     255.0f;
    if (cs > 0.01f) {
      const Vector3 d = (wsp.patch.Interpolate(u + 0.01f, vv) - wsp.patch.Interpolate(u, vv)).Normalized();
      Vector3 db = qc * d;
      db.x *= 0.5f;
      const Vector3 dw = q * db;
      averageCurrent += cs * wgt;
      force += dw * (cs * wgt * twk.maxCurrentForce);
    }
  }

  // 10. Righting.
  float kr = 0.0f, kp = 0.0f;
  if (hkpWater && H < -1.0f) {
    const float t = std::fmin((H + 1.0f) / -9.0f, 1.0f);
    kr = 5.0f * t;
    kp = 0.5f * t;
  }
  if (hkpWater && H < 0.0f && flight_ra.x < 0.17364807f) kr += 20.0f;
  if (physicsFlags & cPhysicsIsRightingCraft) {
    kr += 20.0f;
    kp += 3.0f;
  }
  if (kr > 0.0f) torque += X0 * (SideGain(flight_ra.x, flight_ra.y) * kr * m);
  if (kp > 0.0f) torque += a * (SideGain(flight_pa.x, flight_pa.y) * kp * m);

  // 11. Cats-feet damping.
  if (physicsFlags & cPhysicsEnableCatsFeetDragForces) {
    if (flight_pa.x < 0.8660254f) {
      const float wa = w * a;
      if (wa * flight_pa.y < 0.0f) {
        const float t = std::fmin((flight_pa.x - 0.8660254f) / -0.29244894f, 1.0f);
        torque -= a * (wa * m * t * 40.0f);
      }
    }
    if (flight_ra.x < 0.9063078f) {
      const float wx = w * X0;
      if (wx * flight_ra.y < 0.0f) {
        const float t = std::fmin((flight_ra.x - 0.9063078f) / -0.26352018f, 1.0f);
        torque -= X0 * (wx * m * t * 10.0f);
      }
    }
  }

  // 12. Body drag.
  force -= q * ((qc * v) * 0.01f);

  // 13. Surface damping.
  const float kn = hkpWater ? (1.0f - std::fmin(std::fabs(H - 0.5f), 1.0f)) * 1700.0f : 0.0f;
  float kf = 0.0f;
  if (!isCpu && surfaceSpeed > topEndSpeed - kTopEndBand)
    kf = m * fullThrust * 5e-05f * (surfaceSpeed - (topEndSpeed - kTopEndBand)) / kTopEndBand;
  force -= f * (kf * (f * v)) + n * (kn * (n * v));

  // 14. Turning damping.
  const float gs = isCpu ? 0.0f : 1.0f - std::fabs(steeringAmountTarget);
  Vector3 wb = qc * w;
  wb *= Vector3(150.0f + 100.0f * gs, 200.0f, 250.0f);
  torque -= q * wb;
  torque -= n * (gs * 1000.0f * (n * w));

  // 15. The CPU path spring.
  if (isCpu) ApplyCpuPathSpring(*this, dt);
}

// The spring that pulls a CPU craft along its path and turns it toward its
// target heading.
static void ApplyCpuPathSpring(WaterCraft& c, float dt) {
  if (c.physicsFlags & cPhysicsJustCollidedCraft) c.cpu_pathUnlockTime = 4.0f;
  c.cpu_pathUnlockTime -= dt;
  if (c.cpu_pathUnlockTime < 0.0f) c.cpu_pathUnlockTime = 0.0f;
  const Vector2 P2(c.position.x, c.position.y);
  if (c.cpu_pathUnlockTime < 2.0f && (c.cpu_FineTargetPos - P2).Mag() <= 0.25f) c.cpu_pathUnlockTime = 0.0f;
  float wf = Clamp((3.5f - c.cpu_pathUnlockTime) / 2.5f, 0.0f, 1.0f);
  wf = std::fmin(wf, Clamp(1.2f - 0.1f * c.air_Z, 0.5f, 1.0f));

  const float mod = c.cpu_springTensionModulation;
  const float K = mod * (wf * 8500.0f + 1500.0f);
  const Vector2 d = c.cpu_FineTargetPos - P2;
  const float dl = d.Mag();
  if (dl > 0.01f) {
    const Vector2 pull = d * (std::fmin(K * dl, 50000.0f) / dl);
    c.force.x += pull.x;
    c.force.y += pull.y;
  }
  c.force.x -= K * 0.07f * c.linearVelocity.x;
  c.force.y -= K * 0.07f * c.linearVelocity.y;

  Vector2 hd(c.orientationMTX[0][0], c.orientationMTX[0][1]);
  if (hd.Mag() > 0.01f)
    hd.Normalize();
  else
    hd = c.cpu_TargetAngleV;

  c.cpu_sim_vectorToTarget = c.cpu_future_path[0] - P2;
  c.cpu_sim_distanceToTarget = c.cpu_sim_vectorToTarget.Mag();
  float T1 = 0.0f;
  if (c.cpu_sim_distanceToTarget > 0.01f) {
    c.cpu_sim_angleV_ToTarget = c.cpu_sim_vectorToTarget / c.cpu_sim_distanceToTarget;
    const Vector2& dir = c.cpu_sim_angleV_ToTarget;
    const float g1 = SideGain(hd * dir, hd.x * dir.y - hd.y * dir.x);
    if (g1 < 1.0f) T1 = g1 * 2500.0f * std::fmin(c.cpu_sim_distanceToTarget / 7.0f, 1.0f);
  } else {
    c.cpu_sim_angleV_ToTarget = Vector2(0.0f, 0.0f);
  }
  const Vector2& t = c.cpu_TargetAngleV;
  const float g2 = SideGain(hd * t, hd.x * t.y - hd.y * t.x);
  const float T2 = (wf * 1250.0f + 1250.0f) * g2;
  const float T = std::fmin(T1 + T2, 2500.0f);
  c.torque.z += T * mod;
  c.torque.z -= mod * 400.0f * c.angularVelocity.z;
}

}  // namespace OndelEngine
