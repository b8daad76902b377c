/*
 * Turns a craft's motion and water contact into three particle effects: hull spray from four
 * sections, a jet plume and a turbo spray at the rear. Init ties each section to a buoyancy point
 * and two contact positions and has to run before Process. Process then works out a speed and rate
 * per section, moves the existing particles, and shares a capped, distance-reduced budget among
 * the sections to start new ones. The last craft velocity, spray rates and line ends are carried
 * from frame to frame, so impacts can be measured and spray lines joined up. Display hands the
 * emitters' packets to the renderer.
 */
#include "common/Ondel/CraftSpray.h"

#include <cmath>

#include "common/KyrEngine/ZParticle.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/KyrEngine/Camera.h"
#include "common/Ondel/WaterCraft.h"

namespace OndelEngine {

using KyrMath::Vector3;

namespace {

constexpr float kDegToRad = 6.2831855f / 360.0f;

// A body direction carried into the world and flattened to a unit plan
// direction (left as it is when it has no plan length).
Vector3 PlanDirection(const KyrMath::Quaternion& q, const Vector3& body) {
  Vector3 d = q * body;
  d.z = 0.0f;
  float l = std::sqrt(d.x * d.x + d.y * d.y);
  // A direction pointing straight up or down has no plan part, and the test avoids dividing by
  // zero.
  if (l > 0.0f) {
    d.x /= l;
    d.y /= l;
  }
  return d;
}

// A plan direction raised by an elevation in degrees.
Vector3 Elevated(const Vector3& plan, float degrees) {
  float s = std::sin(degrees * kDegToRad);
  // The horizontal length that goes with the sine: 30 degrees gives 0.5 up and 0.866 along. The
  // lower bound of 0 catches rounding before the root. A plan vector of zero length ends up
  // vertical.
  float h = std::sqrt(std::fmax(0.0f, 1.0f - s * s));
  Vector3 d(plan.x, plan.y, 0.0f);
  float l = std::sqrt(d.x * d.x + d.y * d.y);
  if (l > 0.0f) d *= h / l;
  d.z = s;
  d.Normalize();
  return d;
}

// Sections are numbered 0 left rear, 1 right rear, 2 left front, 3 right front; the order of
// sprays set in Init must agree.
bool IsFront(int i) { return i >= 2; }
bool IsLeft(int i) { return i == 0 || i == 2; }

}  // namespace

// The craft and config pointers are kept and read in each Process, so both must outlive this
// object. The craft's buoyancy and contact points must already be set up, because they are
// searched here.
void CraftSpray::Init(WaterCraft* craft, CraftSprayConfig* config, float scale) {
  waterCraft = craft;
  sprayConfig = config;
  rateScale = scale;

  // Probes in body space, with x forward and y to the left; the nearest real point to each is
  // used.
  const BuoyancyPoint* bpLF = craft->FindNearestBuoyancyPointInBodySpace(Vector3(2.0f, 0.1f, -0.1f));
  const BuoyancyPoint* bpRF = craft->FindNearestBuoyancyPointInBodySpace(Vector3(2.0f, -0.1f, -0.1f));
  const BuoyancyPoint* bpLR = craft->FindNearestBuoyancyPointInBodySpace(Vector3(-2.0f, 2.0f, -0.1f));
  const BuoyancyPoint* bpRR = craft->FindNearestBuoyancyPointInBodySpace(Vector3(-2.0f, -2.0f, -0.1f));

  auto contactAt = [craft](const Vector3& probe) {
    const ContactPoint* cp = craft->FindNearestContactPointInBodySpace(probe);
    // Without a contact point the section falls back to the body origin. The position is copied,
    // so later changes to the contact point are not picked up, whereas the buoyancy points are
    // held by pointer.
    return cp ? cp->p : Vector3(0.0f, 0.0f, 0.0f);
  };
  Vector3 lf = contactAt(Vector3(2.0f, 1.0f, 0.0f));
  Vector3 rf = contactAt(Vector3(2.0f, -1.0f, 0.0f));
  Vector3 lr = contactAt(Vector3(-2.0f, 2.0f, 0.0f));
  Vector3 rr = contactAt(Vector3(-2.0f, -2.0f, 0.0f));
  // The midpoint ends the front section and begins the rear one, so the two spray lines meet
  // without a gap.
  Vector3 leftSide = (lf + lr) * 0.5f;
  Vector3 rightSide = (rf + rr) * 0.5f;

  sprays[0].cpLeading.cp_pos = leftSide;
  sprays[0].cpTrailing.cp_pos = lr;
  sprays[0].bp = bpLR;
  sprays[1].cpLeading.cp_pos = rightSide;
  sprays[1].cpTrailing.cp_pos = rr;
  sprays[1].bp = bpRR;
  sprays[2].cpLeading.cp_pos = lf;
  sprays[2].cpTrailing.cp_pos = leftSide;
  sprays[2].bp = bpLF;
  sprays[3].cpLeading.cp_pos = rf;
  sprays[3].cpTrailing.cp_pos = rightSide;
  sprays[3].bp = bpRF;

  // Angles are measured from straight out to the side: 0 gives (0, 1) and 90 degrees gives (1, 0),
  // dead ahead. Only the left side is stored, as Process mirrors it. These two angles are read
  // once here, while the vertical ones are read in each frame.
  float a = config->angleHorzFrontLeading * kDegToRad;
  float b = config->angleHorzRearTrailing * kDegToRad;
  craftLeftFrontSprayDirection = Vector3(std::sin(a), std::cos(a), 0.0f);
  craftLeftSideSprayDirection = Vector3(0.0f, 1.0f, 0.0f);
  craftLeftRearSprayDirection = Vector3(std::sin(b), std::cos(b), 0.0f);
}

void CraftSpray::Reset() {
  turboRate = 0.0f;
  // A zero previous rate makes the next spray start from its current line instead of stretching
  // from an old one.
  for (CraftSprayHullEmitter& s : sprays) s.prev_sprayRate = 0.0f;
}

float CraftSpray::DistanceReduced(const CraftSprayConfig& cfg, float count, float d2) {
  if (d2 > cfg.rateLODMin) {
    float d = std::sqrt(d2);
    // Past the threshold the count falls in a straight line with distance: a count of 10 at
    // distance 80, with a threshold of 50 and a rate of 0.1, loses 3 and becomes 7. It stops at 0.
    if (d > cfg.rateLODMin) count = std::fmax(0.0f, count - (d - cfg.rateLODMin) * cfg.rateLOD);
  }
  return count;
}

// The cap is applied before the distance reduction, so a distant craft loses from the capped
// count. A rate sum of 40 with rateSide and scale at 1 gives 4 before the caps. CPU craft are
// scaled down first and have their own cap.
float CraftSpray::HullSprayCount(const CraftSprayConfig& cfg, float totalRate, float scale, bool isCpu, float d2) {
  float count = totalRate * cfg.rateSide * 0.1f * scale;
  if (isCpu)
    count = std::fmin(count * cfg.rateLODCPU, cfg.rateMaxCPU);
  else
    count = std::fmin(count, cfg.rateMax);
  return DistanceReduced(cfg, count, d2);
}

void CraftSpray::Process(int time, int iFrame, const KyrEngine::EssentialCamera** playerCams, int nPlayerCams) {
  // With one of the three emitters absent nothing runs, and the state carried between frames is
  // not updated.
  if (!craftSprayEmitter || !craftJetEmitter || !turboSprayEmitter) return;
  const CraftSprayConfig& cfg = *sprayConfig;
  const WaterCraft& craft = *waterCraft;
  const KyrMath::Quaternion& q = craft.orientation;
  const Vector3& pos = craft.position;

  // 1. The six directions in the world, flat.
  Vector3 front[2], side[2], rear[2];  // [0] left, [1] right
  for (int r = 0; r < 2; ++r) {
    // Flipping y turns the stored left directions into the right ones.
    float sy = r == 0 ? 1.0f : -1.0f;
    front[r] = PlanDirection(q, Vector3(craftLeftFrontSprayDirection.x, sy * craftLeftFrontSprayDirection.y,
                                        craftLeftFrontSprayDirection.z));
    side[r] = PlanDirection(q, Vector3(craftLeftSideSprayDirection.x, sy * craftLeftSideSprayDirection.y,
                                       craftLeftSideSprayDirection.z));
    rear[r] = PlanDirection(q, Vector3(craftLeftRearSprayDirection.x, sy * craftLeftRearSprayDirection.y,
                                       craftLeftRearSprayDirection.z));
  }

  // 2. The craft's motion.
  const Vector3 v = craft.linearVelocity;
  const float speed = v.Mag();
  const Vector3 vHat = speed > 0.0f ? v / speed : Vector3(0.0f, 0.0f, 0.0f);
  const float slide = std::fabs(side[0] * v) * cfg.speedSliding;
  const bool turningLeft = craft.angularVelocity.z > 0.0f;
  // The root evens out the range of turn rates: 0.25 becomes 0.5 and 4 becomes 2.
  const float yaw = std::sqrt(std::fabs(craft.angularVelocity.z));
  const bool onWater = craft.IsCraftTouchingWater();
  const bool isCpu = craft.IsCpuCraft();

  // 3. Each section's speeds and rate.
  float totalRate = 0.0f;
  for (int i = 0; i < 4; ++i) {
    CraftSprayHullEmitter& s = sprays[i];
    const bool left = IsLeft(i), isFront = IsFront(i);
    // Cleared before the early exits below, so a skipped section is left with zero speed and rate
    // and not last frame's.
    s.sprayRate = 0.0f;
    s.cpLeading.sprayVel = 0.0f;
    s.cpTrailing.sprayVel = 0.0f;
    if (!s.bp) continue;
    const Vector3& m = s.bp->nominal_gradientNormal;
    // The speed at which the craft moves against the surface normal; moving away from the water
    // gives 0.
    const float dive = std::fmax(0.0f, -(m * v));
    // A dive lowers the depth needed to spray: a minimum of 0.2 with an adjustment of 0.05 and a
    // dive of 2 becomes 0.1. Too deep a point does not spray either.
    const bool inWater = (s.bp->flags & BuoyancyPoint::cFoundWater) != 0 &&
                         cfg.minDepth - cfg.minDepthDivingAdjust * dive < s.bp->depth && s.bp->depth <= cfg.maxDepth;
    // Rear sections go on while turbo is active, even out of the water, because the turbo spray
    // needs their speeds.
    if (!inWater && (isFront || turboRate == 0.0f)) continue;
    // The gain in velocity along the normal since the last frame, which is how a slap on the water
    // shows up.
    const float impact = std::fmax(0.0f, m * (v - prev_craftVel)) * cfg.speedImpact;
    const float diving = dive * cfg.speedDiving;
    if (diving <= 0.0f && !onWater && (isFront || turboRate == 0.0f)) continue;
    // True for the side the craft is turning toward. That side gets no sliding spray, and above
    // the cutoff no turning spray.
    const bool inside = left == turningLeft;
    const float sideTerm = inside ? 0.0f : (isFront ? slide : slide * 2.0f);
    const float forward = speed * cfg.speedForward;
    float turning = 0.0f;
    if (!(inside && yaw > cfg.insideTurnCutoff)) {
      // Turning spray moves from rear to front as speed rises: at a quarter of turnBalanceFB the
      // front gets 0.25 of it and the rear 0.75.
      float f = std::fmin(speed / cfg.turnBalanceFB, 1.0f);
      turning = cfg.speedTurning * 10.0f * yaw * (isFront ? f : 1.0f - f);
    }
    const float sprayVel = forward + diving + impact + sideTerm + turning;
    s.cpLeading.sprayVel = sprayVel;
    s.cpTrailing.sprayVel = sprayVel;
    // The sign of the taper picks the end that is weakened: with turning at 10, -0.3 takes 3 from
    // the leading end and 0.3 takes 3 from the trailing one.
    if (cfg.turnTaperLT < 0.0f)
      s.cpLeading.sprayVel = sprayVel + cfg.turnTaperLT * turning;
    else
      s.cpTrailing.sprayVel = sprayVel - cfg.turnTaperLT * turning;
    const float factor = isFront ? cfg.speedFront : cfg.speedRear;
    s.cpLeading.sprayVel = std::fmin(s.cpLeading.sprayVel * factor, cfg.speedMax);
    s.cpTrailing.sprayVel = std::fmin(s.cpTrailing.sprayVel * factor, cfg.speedMax);
    // A rear section kept alive by turbo alone gets speeds but no rate, so it takes no share of
    // the hull budget.
    if (inWater) {
      float rate = turning * cfg.rateTurning + forward * cfg.rateForward + diving * cfg.rateDiving +
                   impact * cfg.rateImpact + sideTerm * cfg.rateSliding;
      // A rate below the minimum is dropped altogether, which avoids a faint dribble.
      if (rate < cfg.rateMin) rate = 0.0f;
      s.sprayRate = rate;
      totalRate += rate;
    }
  }

  // 4. The emitters follow the craft.
  const KyrMath::Box3 box(pos - Vector3(30.0f, 30.0f, 30.0f), pos + Vector3(30.0f, 30.0f, 30.0f));
  // The casts give null when a start domain is of another kind; the line updates are then skipped.
  auto* sprayLines = dynamic_cast<KyrEngine::ZPDTandemLines*>(craftSprayEmitter->startPositionDomain);
  auto* turboLines = dynamic_cast<KyrEngine::ZPDTandemLines*>(turboSprayEmitter->startPositionDomain);
  if (craftSprayEmitter->startPositionDomain) craftSprayEmitter->startPositionDomain->position = pos;
  craftSprayEmitter->viewFocus = pos;
  craftSprayEmitter->boundingBox = box;
  if (turboSprayEmitter->startPositionDomain) turboSprayEmitter->startPositionDomain->position = pos;
  turboSprayEmitter->viewFocus = pos;
  turboSprayEmitter->boundingBox = box;
  const Vector3 jetPos = pos + q * cCraftJetPosition;
  if (auto* shell = dynamic_cast<KyrEngine::ZPDSphereShell*>(craftJetEmitter->startPositionDomain))
    shell->Update(jetPos);
  craftJetEmitter->viewFocus = jetPos;
  craftJetEmitter->boundingBox = box;

  // 5. Particles move.
  craftJetEmitter->Move(time, iFrame, playerCams, nPlayerCams);
  craftSprayEmitter->Move(time, iFrame, playerCams, nPlayerCams);
  turboSprayEmitter->Move(time, iFrame, playerCams, nPlayerCams);

  // 6-7. The hull-spray budget.
  float d2 = 1e10f;
  // The nearest camera sets the detail. With none, the squared distance stays at 1e10, which
  // counts as very far.
  for (int c = 0; c < nPlayerCams; ++c) {
    if (!playerCams[c]) continue;
    d2 = std::fmin(d2, (pos - playerCams[c]->position).Mag2());
  }
  const float count = HullSprayCount(cfg, totalRate, rateScale, isCpu, d2);

  // 8. Each section starts its share along its spray line.
  for (int i = 0; i < 4; ++i) {
    CraftSprayHullEmitter& s = sprays[i];
    const bool isFront = IsFront(i);
    const int r = IsLeft(i) ? 0 : 1;
    const bool turbo = !isFront && turboRate > 0.0f;
    if (s.sprayRate <= 0.0f && !turbo) {
      // Recording the zero rate marks the line as broken, so the section starts afresh when it
      // sprays again.
      s.prev_sprayRate = s.sprayRate;
      continue;
    }
    // Front sections fan from the front direction to the side one and rear sections from side to
    // rear, so neighbours share the direction where they meet.
    const Vector3 leadPlan = isFront ? front[r] : side[r];
    const Vector3 trailPlan = isFront ? side[r] : rear[r];
    const Vector3 leadDir = Elevated(leadPlan, isFront ? cfg.angleVertFrontLeading : cfg.angleVertRearLeading);
    const Vector3 trailDir = Elevated(trailPlan, isFront ? cfg.angleVertFrontTrailing : cfg.angleVertRearTrailing);
    CraftSprayCP& lead = s.cpLeading;
    CraftSprayCP& trail = s.cpTrailing;
    // Last frame's ends must be saved before the new ones replace them.
    lead.prev_pos = lead.curr_pos;
    lead.prev_vel = lead.curr_vel;
    trail.prev_pos = trail.curr_pos;
    trail.prev_vel = trail.curr_vel;
    // Adding the unit travel direction carries the spray along with the craft as well as outward.
    lead.curr_vel = (leadDir + vHat) * lead.sprayVel;
    trail.curr_vel = (trailDir + vHat) * trail.sprayVel;
    lead.curr_pos = pos + q * lead.cp_pos;
    trail.curr_pos = pos + q * trail.cp_pos;

    if (sprayLines) {
      // If the section sprayed last frame, particles can fill the area swept between the old line
      // and the new. After a break the old ends are out of date, so the current line is passed
      // twice.
      if (s.prev_sprayRate > 0.0f)
        sprayLines->Update(lead.curr_pos, trail.curr_pos, lead.curr_vel, trail.curr_vel, lead.prev_pos,
                           trail.prev_pos, lead.prev_vel, trail.prev_vel);
      else
        sprayLines->Update(lead.curr_pos, trail.curr_pos, lead.curr_vel, trail.curr_vel, lead.curr_pos,
                           trail.curr_pos, lead.curr_vel, trail.curr_vel);
    }
    // Each section gets its part of the total: rates of 3 and 1 share a count of 8 as 6 and 2. The
    // total can be 0 when only turbo is running.
    const float n = totalRate > 0.0f ? count * (s.sprayRate / totalRate) : 0.0f;
    s.prev_sprayRate = s.sprayRate;
    if (n > 0.0f) craftSprayEmitter->StartParticles(n, iFrame);

    if (turbo) {
      if (turboLines)
        turboLines->Update(lead.curr_pos, trail.curr_pos, lead.curr_vel, trail.curr_vel, lead.prev_pos,
                           trail.prev_pos, lead.prev_vel, trail.prev_vel);
      // Turbo spray has a count of its own, outside the hull budget, and each rear section is
      // capped separately.
      float tc = (lead.sprayVel + trail.sprayVel) * turboRate * cfg.rateTurbo * 0.1f * rateScale;
      tc = DistanceReduced(cfg, std::fmin(tc, cfg.rateMax), d2);
      if (tc > 0.0f) turboSprayEmitter->StartParticles(tc, iFrame);
    }
  }

  // 9. The jet plume.
  if (craftSprayEmitter->startPositionDomain) craftSprayEmitter->startPositionDomain->position = pos;
  // The plume leaves against the jet force. The craft's velocity is added for the particles, but
  // the count follows f alone, so no thrust means no plume.
  const Vector3 f = -craft.F_jet * (cfg.speedJet * 0.01f);
  if (auto* velShell = dynamic_cast<KyrEngine::ZPDSphereShell*>(craftJetEmitter->startVelocityDomain))
    velShell->Update(v + f);
  const float jetCount = rateScale * f.Mag() * cfg.rateJet * 0.01f;
  if (jetCount > 0.0f) craftJetEmitter->StartParticles(jetCount, iFrame);

  // 10.
  prev_craftVel = v;
  prev_turboRate = turboRate;
}

// Unlike Process, this copes with any one emitter missing and draws the others.
int CraftSpray::Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, int iFrame) {
  int n = 0;
  if (craftSprayEmitter) n += craftSprayEmitter->AddPackets(rc, vdc, iFrame);
  if (craftJetEmitter) n += craftJetEmitter->AddPackets(rc, vdc, iFrame);
  if (turboSprayEmitter) n += turboSprayEmitter->AddPackets(rc, vdc, iFrame);
  return n;
}

}  // namespace OndelEngine
