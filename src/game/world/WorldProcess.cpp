// The world's frame pass (Process and its passes, in the order the readers
// need: water and craft first, then cameras, riders, triggers, particles,
// spray, penalties, animated objects and the pads' vibration) and the reset
// operations the application and the modes call between races.
#include <algorithm>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/PadMgr.h"
#include "game/config/Config.h"
#include "game/world/HyWorld.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/WorldApp.h"

using KyrMath::Vector3;

namespace {

constexpr float kStartHeadingDegrees = 90.0f;
// Multiplied by the player index along y, so indices 0, 1 and 2 start at y = 0, 10 and 20.
constexpr float kStartSpacing = 10.0f;  // metres between the players' start places

// Automatic reset: seconds a craft may be stuck.
constexpr float kStuckThrottleSeconds = 3.0f;
constexpr float kStuckOutOfWaterSeconds = 2.0f;

// A CPU rider further than this from every human camera runs minimally.
constexpr float kMinimalRiderDistance = 10.0f;
// Half the edge of the visibility box, which therefore reaches 2 to each side of the craft's
// position.
constexpr float kRiderBoxHalfSize = 2.0f;
constexpr float kFallThrottleModulation = 0.2f;

// Vibration: the collision bonus and when a collision counts.
constexpr int kCollisionFeedback = 8;
constexpr float kHardImpact = 8.0f;
constexpr float kSoftImpact = 0.1f;
constexpr int kLastCollisionClass = 6;

// Without a game clock the frame lasts 0 seconds, so timers fed from it, such as the out-of-bounds
// countdown, stand still.
float FrameTime() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->GetGameFrameTime() : 0.0f;
}

int FrameCount() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? int(clock->GetNominalFrameCount()) : 0;
}

int Time4800() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->GetGameEllapsedTime_4800() : 0;
}

}  // namespace

// Turns a player's remaining vibration level into one pad command and the level for the next
// frame. With setting 2, level 40 and no collision the strength is 40 for duration 3, and the next
// level is 40 - 40 / 4 = 30. The collision bonus raises only this frame's strength: nextLevel is
// worked out from feedbackLevel alone.
PadVibration PadVibrationFor(int setting, int feedbackLevel, bool collided) {
  PadVibration v{};
  // Strengths stop at the motor's top instead of wrapping round to a buzz.
  v.level = std::min(255, (collided ? kCollisionFeedback : 0) + std::max(0, feedbackLevel));
  switch (setting) {
    case 1:
      v.duration = 2;
      v.strength = v.level / 2;
      v.divisor = 2;
      break;
    case 3:
      v.duration = 6;
      v.strength = std::min(255, 2 * v.level);
      v.divisor = 8;
      break;
    default:  // 2 and any other value
      v.duration = 3;
      v.strength = v.level;
      v.divisor = 4;
      break;
  }
  if (v.level == 0) v.divisor = 8;
  const int old = std::max(0, feedbackLevel);
  v.nextLevel = old - old / v.divisor;
  // Integer division would stall the decay: with divisor 4, a level of 3 loses 3 / 4 = 0 and would
  // never end. Anything below the divisor therefore drops straight to 0.
  if (v.nextLevel < v.divisor) v.nextLevel = 0;
  return v;
}

// ---- the frame pass ----

void HyWorld::Process() {
  if (!levelLoaded) return;
  ProcessWater();
  ProcessCameras();
  ProcessSprites();
  ProcessAnimatingRiders();
  if (presEnabled) presentation.Process(FrameTime());
  ProcessTriggers();
  ProcessParticles();
  ProcessCraftSpray();
  ProcessSound();
  ProcessTimedOutOfBounds();
  ProcessAnimatedObjects();
  ProcessControllerFeedback();
}

// Resets stuck human craft before the simulation step, so that the step already starts from the
// reset craft. A presentation skips the check but still simulates the water.
void HyWorld::ProcessWater() {
  if (!presentation.active) {
    for (int i = 0; i < numberHumanPlayers; ++i) {
      HumanPlayer* h = humanPlayers[i];
      const OndelEngine::WaterCraft* craft = h ? h->waterCraft : nullptr;
      if (!craft) continue;
      // Both timers of a pair must pass the same limit. Travel 2.5 with out-of-water 2.5 resets
      // the craft, while travel 2.5 with throttle 2.5 does not, because that pair needs more than
      // 3.
      const float travel = craft->GetStuckTravelTime();
      if ((travel > kStuckThrottleSeconds && craft->GetStuckThrottleTime() > kStuckThrottleSeconds) ||
          (travel > kStuckOutOfWaterSeconds && craft->GetStuckOutOfWaterTime() > kStuckOutOfWaterSeconds) ||
          craft->IsOnWayToDavyJonesLocker())
        h->ResetCraft();
    }
  }
  if (water) water->Simulate();
}

void HyWorld::ProcessCameras() {
  for (int i = 0; i < numberHumanPlayers; ++i)
    if (humanPlayers[i] && humanPlayers[i]->cameraMan) humanPlayers[i]->cameraMan->ProcessCamera();
}

// Sprites are given the elapsed game time, not a frame's length as riders are.
void HyWorld::ProcessSprites() { animatedSpriteManager.Process(Time4800()); }

// Packs the cameras without gaps: a player without one is skipped, so an index in cams is not a
// player index. Only the first n entries are written, and callers must pass the returned count
// along with the array.
int HyWorld::HumanCameras(const KyrEngine::EssentialCamera** cams, int max) const {
  int n = 0;
  for (int i = 0; i < numberHumanPlayers && n < max; ++i)
    if (humanPlayers[i])
      if (const KyrEngine::EssentialCamera* c = humanPlayers[i]->GetEssCamera()) cams[n++] = c;
  return n;
}

// Passes each craft's state to its rider, advances the rider, then feeds the rider's resulting
// state back to the craft. Players lacking either a rider or a craft are skipped.
void HyWorld::ProcessAnimatingRiders() {
  const KyrEngine::EssentialCamera* cams[cMaxNumberHumanPlayers];
  const int nCams = HumanCameras(cams, cMaxNumberHumanPlayers);
  const float dt = FrameTime();
  for (int i = 0; i < numberAllPlayers; ++i) {
    BasePlayer* p = allPlayers[i];
    AnimatingRider* rider = p ? p->rider : nullptr;
    OndelEngine::WaterCraft* craft = p ? p->waterCraft : nullptr;
    if (!rider || !craft) continue;

    if (p->IsCpuPlayer()) {
      const Vector3& c = craft->Position();
      const KyrMath::Box3 box(c.x - kRiderBoxHalfSize, c.y - kRiderBoxHalfSize, c.z - kRiderBoxHalfSize,
                              c.x + kRiderBoxHalfSize, c.y + kRiderBoxHalfSize, c.z + kRiderBoxHalfSize);
      rider->UpdateVisibility(&box, cams, nCams);
      // Read after UpdateVisibility has been given this frame's box and cameras. The result goes
      // into both the rider and its riding animation, which each hold their own flag and have to
      // agree.
      const bool minimal = rider->racerBaseGuy.GetClosestCameraDistance() > kMinimalRiderDistance;
      rider->minimalRiderProcessing = minimal;
      rider->ridingAnim.minimalRiderProcessing = minimal;
    } else {
      // A human player's rider gets no box and no cameras, and its minimal-processing flags are
      // left untouched here.
      rider->UpdateVisibility(nullptr, nullptr, 0);
    }

    rider->craftModelMTX = KyrMath::Matrix44(craft->ModelMTX());
    rider->heightAboveWater = craft->GetCleanAirZ();
    rider->goingUp = craft->LinearVelocity().z > 0.0f;
    rider->shiftX = craft->RiderShiftX();
    rider->shiftY = craft->RiderShiftY();
    // This pass only raises the flag and never clears it. The craft's spin is handed over as the
    // collision vector.
    if (craft->IsBiffingOnWater()) {
      rider->externalFall = true;
      rider->collision = craft->AngularVelocity();
    }
    if (craft->IsSubDiving()) rider->SetSubDiving();
    if (craft->IsBoosting()) rider->SetTurbo();
    if (p->boost.amount > 1.0f) rider->riderSpecTricksEnabled = true;

    Vector3 vel = craft->LinearVelocity();
    rider->SetRiderExternalVel(vel);
    rider->Process(dt);

    // Asked after rider->Process, so a fall or trick that begins in this frame affects the craft's
    // mass and throttle at once.
    const bool falling = rider->AreWeInAFallState();
    if (!falling && !rider->AreWeInATrickState()) {
      craft->SetUseExplicitRiderMass(false);
      craft->SetThrottleModulation(1.0f);
    } else {
      craft->SetUseExplicitRiderMass(true);
      // While falling or doing a trick, the rider's mass sits at the hips, so body movement shifts
      // the craft's balance. Only a fall also cuts the throttle, to 0.2; full throttle is restored
      // once neither state holds.
      craft->SetRiderMassBodyCenter(rider->GetRiderHipPos());
      if (falling) craft->SetThrottleModulation(kFallThrottleModulation);
    }
    if (rider->racerBaseGuy.GetClosestCameraDistance() != KyrGame::ZBaseGuy::cCulled) rider->SetupDisplay();
  }
}

void HyWorld::ProcessParticles() {
  if (numberParticleEmitters <= 0 || !WorldApp::Configuration().particlesConfig.drawParticles) return;
  const KyrEngine::EssentialCamera* cams[cMaxNumberHumanPlayers];
  int nCams = HumanCameras(cams, cMaxNumberHumanPlayers);
  // Outside the pre-race only the first player's view has level particles.
  if (WorldApp::PreRaceState() == 0) nCams = std::min(nCams, 1);
  const int frame = FrameCount();
  const int parity = FrameParity();
  numberParticlesDrawn = 0;
  for (int i = 0; i < numberParticleEmitters; ++i)
    if (particleEmitters[i]) numberParticlesDrawn += particleEmitters[i]->Move(frame, parity, cams, nCams);
}

// Needs both the general particle switch and the spray switch. Unlike the level particles, spray
// is given every human camera whatever the pre-race state.
void HyWorld::ProcessCraftSpray() {
  const Config& config = WorldApp::Configuration();
  if (!config.particlesConfig.drawParticles || !config.sprayConfig.drawCraftSpray) return;
  const KyrEngine::EssentialCamera* cams[cMaxNumberHumanPlayers];
  const int nCams = HumanCameras(cams, cMaxNumberHumanPlayers);
  const int frame = FrameCount();
  const int parity = FrameParity();
  for (int i = 0; i < numberAllPlayers; ++i) {
    if (!allPlayers[i]) continue;
    OndelEngine::CraftSpray& spray = allPlayers[i]->craftSpray;
    spray.turboRate = 0.0f;
    spray.Process(frame, parity, cams, nCams);
  }
}

// Counts down for human players flagged as out of bounds. With 0.05 left and a frame of 0.1 the
// timer falls below 0, the flag and timer are cleared, and the craft is reset once, not on each
// later frame.
void HyWorld::ProcessTimedOutOfBounds() {
  const float dt = FrameTime();
  for (int i = 0; i < numberAllPlayers; ++i) {
    BasePlayer* p = allPlayers[i];
    if (!p || p->IsCpuPlayer() || !p->outOfBounds) continue;
    p->outOfBoundsTimer -= dt;
    if (p->outOfBoundsTimer <= 0.0f) {
      p->outOfBounds = false;
      p->outOfBoundsTimer = 0.0f;
      p->ResetCraft();
    }
  }
}

void HyWorld::ProcessAnimatedObjects() {
  if (!animObjs) return;
  for (int i = 0; i < animObjs->numAnimObjs; ++i) {
    // The object is advanced first, so that its collision and trigger regions are moved to match
    // its new state.
    animObjs->Process(i);
    animObjs->MoveRegions(i, dynamicCollisionRegions, numberDynamicCollisionRegions, dynamicTriggerRegions,
                          numberDynamicTriggerRegions, false);
  }
}

void HyWorld::ProcessControllerFeedback() {
  if (presentation.active) return;
  for (int i = 0; i < numberHumanPlayers && i < cMaxNumberHumanPlayers; ++i) {
    HumanPlayer* h = humanPlayers[i];
    // Setting 0 turns vibration off for this player; the stored level then stays as it is, without
    // decaying.
    const int setting = WorldApp::VibrationSetting(i);
    if (setting == 0 || !h || !h->waterCraft || !h->craftController) continue;
    const OndelEngine::WaterCraft* craft = h->waterCraft;
    const float impact = craft->GetMaxFrameImpulseLinearVelocityMag();
    // An impact of 9 counts for any collision, one of 5 only when the craft reports collision
    // class 6, and one of 0.05 never.
    const bool collided = craft->JustCollided() &&
                          (impact > kHardImpact || (impact > kSoftImpact && craft->CollisionType(kLastCollisionClass)));
    const PadVibration v = PadVibrationFor(setting, h->feedbackLevel, collided);
    if (v.level != 0) gPadMgr.Feedback(h->craftController->padIndex, v.duration, true, v.strength);
    // Fits a byte, since the next level is never above the current one. Storing it makes the
    // vibration fade over the following frames.
    h->feedbackLevel = uint8_t(v.nextLevel);
  }
}

// Alternates between 0 and 1 with the render frame index; stays 0 without a render context.
int HyWorld::FrameParity() const { return rc ? int(rc->GetFrameIndex() & 1u) : 0; }

// ---- resets ----

void HyWorld::ResetAllPlayersAndCraft() {
  for (int i = 0; i < numberAllPlayers; ++i)
    if (allPlayers[i]) allPlayers[i]->ResetCraft(Vector3(0.0f, kStartSpacing * float(i), 0.0f), kStartHeadingDegrees);
}

// The position is held twice, in the way point list and in the world, and both have to return to
// the start together.
void HyWorld::ResetWayPoints() {
  if (wayPoints) wayPoints->currentIndex = 0;
  wayPointIndex = 0;
}

// Readies each human player's recording before the controller is switched to the same mode. Replay
// mode keeps the recorded data and rewinds it; any other mode empties it. A player without a
// recording still gets the controller reset.
void HyWorld::ResetReplay(HyGame::CraftController::StreamingMode mode) {
  for (int i = 0; i < numberHumanPlayers; ++i) {
    HumanPlayer* h = humanPlayers[i];
    if (!h) continue;
    if (HyGame::Replay* r = h->replay) {
      if (mode == HyGame::CraftController::cModeReplay) {
        r->Rewind();  // read the recording from its start
      } else {
        r->count = 0;  // record afresh
        r->next = 0;
      }
    }
    h->ResetController(mode);
  }
}

// Clears the stored levels as well as the pads; a level left over would start the vibration again
// at the next ProcessControllerFeedback.
void HyWorld::ResetFeedback() {
  gPadMgr.ResetFeedback();
  for (int i = 0; i < numberAllPlayers; ++i)
    if (allPlayers[i]) allPlayers[i]->feedbackLevel = 0;
}

void HyWorld::WarpHumanPlayerCameras() {
  for (int i = 0; i < numberHumanPlayers; ++i) {
    HyGame::HyCamera* cam = humanPlayers[i] ? humanPlayers[i]->cameraMan : nullptr;
    if (!cam) continue;
    cam->SetMode(HyGame::HyCamera::cModeFollowCraft);
    cam->WarpToCraft();
  }
}
