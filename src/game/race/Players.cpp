/*
 * Turns rider and craft keys into handling numbers and steers each racer's craft, rider, boost
 * meter and camera. InitRiderAndCraftAttr looks the keys up in the tables here and writes the rows
 * into the water craft's tweakers and the rider, so SetInfo, the craft and the rider have to be in
 * place before it. The base version takes ratings straight from the tables, the human version
 * takes them from the player file's points. ProcessController is the human's path for one frame:
 * pad, boost, craft, camera, rider. The resets all end in the BasePlayer::ResetCraft that takes a
 * place, which stores that place for the next one.
 */
#include "game/race/Players.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/Allocators.h"
#include "common/Math/Quaternion.h"
#include "common/Math/Random.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/PadMgr.h"
#include "frontend/save/SaveRules.h"
#include "game/race/AnimatingRider.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/RaceApp.h"

// The BasePlayer constructor gives a new player entry 0; another colour has to be assigned
// afterwards.
const KyrEngine::RGBA8 player_colors[8] = {
    {255, 0, 255, 128}, {255, 255, 0, 128}, {0, 255, 0, 128},   {255, 0, 0, 128},
    {0, 255, 255, 128}, {0, 0, 255, 128},   {0, 128, 255, 128}, {128, 128, 128, 128},
};

// The row number is also the rider index into the player file's craftAttrPoints, so reordering
// rows would hand one rider's points to another. Row 0 doubles as the answer for an unknown key.
const RiderAbstractAttr g_riderAbstractAttr[kNumRiderAttrs] = {
    {"USA", 0.5f, 0.8f, 0.5f, 0.7f},      {"France", 0.6f, 0.7f, 0.4f, 0.7f},
    {"Sweden", 0.8f, 0.6f, 0.3f, 0.6f},   {"Spain", 0.9f, 0.5f, 0.23f, 0.6f},
    {"Russia", 0.55f, 0.95f, 0.6f, 0.45f}, {"Italy", 0.7f, 0.6f, 0.4f, 0.7f},
    {"Brazil", 0.75f, 0.4f, 0.2f, 0.85f}, {"Japan", 0.8f, 0.4f, 0.3f, 0.8f},
};

// Row order is the player file's craft index. It differs from the rider table: "USA" is rider 0
// but craft 2, so an index from one table must not be used in the other.
const CraftAbstractAttr g_craftAbstractAttr[kNumCraftAttrs] = {
    {"Generic1", 0.4f, 0.2f, 0.5f, 0.7f}, {"Generic2", 0.45f, 0.4f, 0.6f, 0.65f},
    {"USA", 0.2f, 0.85f, 0.5f, 0.7f},     {"France", 0.6f, 0.85f, 0.4f, 0.6f},
    {"Sweden", 0.2f, 0.9f, 0.4f, 0.5f},   {"Spain", 0.4f, 0.8f, 0.5f, 0.5f},
    {"Russia", 0.5f, 0.75f, 0.3f, 0.8f},  {"Italy", 0.6f, 0.95f, 0.6f, 0.2f},
    {"Brazil", 0.6f, 0.75f, 0.9f, 0.7f},  {"Japan", 0.6f, 0.8f, 0.2f, 0.9f},
};

namespace {

// A physics row: the columns every craft shares, and the nine that differ.
constexpr HyCraftTweaks Tweaks(const char* name, float maxJetAngleDegrees, float maxCurrentForce,
                               float waterViscousDrag, float steeringResponseTimeSlow, float shiftYResponseTime,
                               float topEndNominal_MPH, float topEndBoostFactor, float fullThrustNominal,
                               float topEndHydroplaningBoost) {
  // The values are matched to the fields by position, in the order HyCraftTweaks declares them.
  // Nearly all are floats, so two swapped entries would still compile.
  return HyCraftTweaks{name,
                       maxJetAngleDegrees,
                       maxCurrentForce,
                       0.15f,  // noWaterThrustDeprecation
                       20.0f,  // airViscousDrag
                       waterViscousDrag,
                       6670.0f,  // buoyancyCoefficient
                       0.001f,   // steeringResponseTimeQuick
                       steeringResponseTimeSlow,
                       0.12f,  // throttleResponseTime
                       0.18f,  // shiftXResponseTime
                       shiftYResponseTime,
                       31500.0f,  // liftOff_NominalForce
                       topEndNominal_MPH,
                       20.0f,  // topEndRange_MPH
                       topEndBoostFactor,
                       fullThrustNominal,
                       1000.0f,  // fullThrustRange
                       1.5f,     // fullThrustBoostFactor
                       topEndHydroplaningBoost,
                       -23000.0f};  // subdiveNominalDownForce
}

}  // namespace

// Angles are in degrees and speeds in miles an hour; HumanPlayer::InitRiderAndCraftAttr converts
// them. The base class version does not read this table and leaves those tweakers as they are.
const HyCraftTweaks g_craftPhysicsAttr[kNumCraftAttrs] = {
    Tweaks("Generic1", 10, 10000, 320, 5, 0.5f, 58, 1.18f, 5000, 0.14f),
    Tweaks("Generic2", 10, 12000, 300, 5, 0.5f, 60, 1.16f, 5000, 0.13f),
    Tweaks("USA", 15, 12000, 280, 5, 0.5f, 68, 1.09f, 5000, 0.1f),
    Tweaks("France", 10, 12000, 280, 5, 0.45f, 65, 1.2f, 5000, 0.07f),
    Tweaks("Sweden", 15, 12000, 320, 7, 0.5f, 64, 1.11f, 5000, 0.15f),
    Tweaks("Spain", 10, 12000, 300, 5, 0.45f, 63, 1.15f, 5000, 0.12f),
    Tweaks("Russia", 10, 12000, 320, 5, 0.5f, 63, 1.08f, 5000, 0.19f),
    Tweaks("Italy", 12, 12000, 280, 5, 0.5f, 66, 1.13f, 5000, 0.11f),
    Tweaks("Brazil", 10, 13000, 320, 5, 0.3f, 61, 1.13f, 6000, 0.15f),
    Tweaks("Japan", 12, 12000, 240, 5, 0.5f, 62, 1.11f, 6000, 0.17f),
};

namespace {

// Undoes the factor 125 in InitCraftAttributes (125 x 0.008 = 1), so the two have to change
// together.
constexpr float kPointScale = 0.008f;          // player-file points to an attribute
constexpr float kSpeedinessScale = 0.65f;      // the craft's speediness as the physics takes it
// About 0.447, so 68 miles an hour becomes roughly 30.4 metres per second.
constexpr float kMphToMetresPerSecond = 1.6093442f * 1000.0f / 3600.0f;
constexpr float kDegreesToRadians = 2.0f * 3.14159265f / 360.0f;
constexpr float kRadiansToDegrees = 57.2958f;
constexpr int kResetSearchTries = 5;           // the given point and four jittered ones
constexpr float kResetJitter = 0.5f;           // metres, each axis
constexpr float kStartBoostLoss = 3.0f;        // a reset takes 0.3 of the meter

// Index of the row whose key equals key (exact comparison), or 0.
template <class Row, int N>
int RowIndex(const Row (&rows)[N], const char* key) {
  // The key must not be null, because strcmp reads it. The first match wins.
  for (int i = 0; i < N; ++i)
    if (std::strcmp(rows[i].name, key) == 0) return i;
  // A caller cannot tell an unknown key from a real match on row 0.
  return 0;
}

float RiderWeightFactor(const RiderAbstractAttr& r) { return r.weight * 0.1f + 0.2f; }

// Stability is passed separately because it belongs to the craft: the base player hands in the
// table's rating, the human player the one from the file's points.
void ApplyRider(AnimatingRider* rider, const RiderAbstractAttr& r, float stability) {
  if (!rider) return;
  rider->SetBalance(r.balance);
  rider->SetStrength(r.strength);
  rider->SetTrickAblity(r.trickAbility);
  rider->SetStablity(stability);
}

}  // namespace

int GetHumanRiderIndex(const char* riderKey) {
  return riderKey ? RowIndex(g_riderAbstractAttr, riderKey) : 0;
}

int GetHumanCraftIndex(const char* craftKey) {
  return craftKey ? RowIndex(g_craftAbstractAttr, craftKey) : 0;
}

// The cast drops the fraction: 0.7 x 125 = 87.5 is stored as 87 and reads back as 0.696. The
// highest rating in the table, 0.95, becomes 118, which still fits an int8_t.
void InitCraftAttributes(HyPlayerFile* file) {
  if (!file) return;
  // The loops below index the file's arrays with the table sizes, so the two must agree; a new
  // rider or craft row stops the build here until the file layout follows.
  static_assert(kPlayerFileCrafts == kNumCraftAttrs && kPlayerFileRiders == kNumRiderAttrs);
  for (auto& rider : file->craftAttrPoints) {
    for (int c = 0; c < kNumCraftAttrs; ++c) {
      const CraftAbstractAttr& a = g_craftAbstractAttr[c];
      // HumanPlayer::InitRiderAndCraftAttr reads the points back by position as p[0] to p[3], so
      // this order is shared with it.
      const float attrs[kPlayerFileCraftAttrs] = {a.handling, a.speediness, a.quickness, a.stability};
      for (int i = 0; i < kPlayerFileCraftAttrs; ++i) rider[c][i] = static_cast<int8_t>(attrs[i] * 125.0f);
    }
  }
}

// ---- BasePlayer ----

BasePlayer::BasePlayer()
    : flags(0),
      playerInfo(),
      craftInfo(),
      rider(nullptr),
      waterCraft(nullptr),
      craftModel(nullptr),
      color(player_colors[0]),
      craftSound(),
      craftSpray(),
      craftSwzIndex(-1),
      riderSwzIndex(-1),
      boost(),
      lastTriggerIndex(-1),
      lastDynamicTriggerIndex(-1),
      crossedTrigger{},
      resetPosition(0.0f, 0.0f, 0.0f),
      resetOrientation(0.0f),
      raceTime(0.0f),
      trickScore(0),
      outOfBounds(false),
      outOfBoundsTimer(0.0f),
      feedbackLevel(0),
      id_player(0),
      craftCpFile(nullptr),
      hyWorld(nullptr),
      hyRace(nullptr) {}

// The id is written into the caller's record as well, so id_player has to be set before this call.
// Later changes to the caller's records do not reach the player's copies.
void BasePlayer::SetInfo(PlayerInfo& player, CraftInfo& craft) {
  player.id = id_player;
  playerInfo = player;
  craftInfo = craft;
}

void BasePlayer::SetRiderModel(KyrEngine::ZModel* model) {
  if (rider) rider->SetRiderModel(model);
}

void BasePlayer::InitRiderAndCraftAttr() {
  const RiderAbstractAttr& r = g_riderAbstractAttr[RowIndex(g_riderAbstractAttr, playerInfo.name)];
  const CraftAbstractAttr& c = g_craftAbstractAttr[RowIndex(g_craftAbstractAttr, craftInfo.name)];
  if (waterCraft) {
    OndelEngine::CraftTweakers& t = waterCraft->twk;
    t.handling = c.handling;
    t.speediness = c.speediness * kSpeedinessScale;
    t.quickness = c.quickness;
    t.stability = c.stability;
    t.riderWeightFactor = RiderWeightFactor(r);
    t.trickability = r.trickAbility;
    // Called once all the fields are written, so that the craft takes up a complete set.
    waterCraft->TweakersUpdated();
  }
  ApplyRider(rider, r, c.stability);
}

// Without a craft the bookkeeping is still cleared. Race time, trick score and the crossedTrigger
// array are left alone; the start and finish line flags are not.
void BasePlayer::ResetCraft(const KyrMath::Vector3& pos, float headingDegrees) {
  if (waterCraft) {
    // The rate of 0 is what stops the spin; the axis only has to be a valid direction.
    waterCraft->SetAngularVelocity(KyrMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    waterCraft->SetLinearVelocity(KyrMath::Vector3(0.0f, 0.0f, 0.0f));
    // The quaternion wants radians about the vertical z axis: a heading of 90 degrees becomes
    // about 1.571.
    waterCraft->SetOrient(KyrMath::Quaternion(KyrMath::Vector3(0.0f, 0.0f, 1.0f), headingDegrees * kDegreesToRadians));
    waterCraft->SetPosition(pos);
  }
  boost.DecreaseBoost(kStartBoostLoss);
  outOfBoundsTimer = 0.0f;
  feedbackLevel = 0;
  flags = 0;
  outOfBounds = false;
  // From here on this is the place that the ResetCraft without arguments returns to, and the
  // human's fallback when no water is found.
  resetPosition = pos;
  resetOrientation = headingDegrees;
  lastTriggerIndex = -1;
  lastDynamicTriggerIndex = -1;
  if (rider) rider->Reset();
  craftSpray.Reset();
  // Clears the times the craft had gathered while stuck, so they do not count on after the reset.
  if (waterCraft) {
    waterCraft->SetStuckTravelTime(0.0f);
    waterCraft->SetStuckThrottleTime(0.0f);
    waterCraft->SetStuckOutOfWaterTime(0.0f);
  }
}

void BasePlayer::ResetCraft() { ResetCraft(resetPosition, resetOrientation); }

// ---- HumanPlayer ----

HumanPlayer::HumanPlayer(KyrCore::ZAllocator*, Config*, KyrEngine::RenderContext*) {}

KyrEngine::EssentialCamera* HumanPlayer::GetEssCamera() const {
  return cameraMan ? cameraMan->GetEssentialCamera() : nullptr;
}

void HumanPlayer::InitRiderAndCraftAttr() {
  const int riderIndex = GetHumanRiderIndex(playerInfo.name);
  const int craftIndex = GetHumanCraftIndex(craftInfo.name);
  const RiderAbstractAttr& r = g_riderAbstractAttr[RowIndex(g_riderAbstractAttr, playerInfo.name)];
  // Zeroed first: with no temporary player file the four ratings come out as 0 and not as stray
  // memory.
  int8_t p[kPlayerFileCraftAttrs] = {};
  if (const HyPlayerFile* file = TmpGetTempPlayerFile())
    std::memcpy(p, file->craftAttrPoints[riderIndex][craftIndex], sizeof p);
  if (waterCraft) {
    OndelEngine::CraftTweakers& t = waterCraft->twk;
    t.handling = p[0] * kPointScale;
    // Two scales apply: the "USA" craft's 0.85 is stored as 106 points, gives 0.848, and reaches
    // the physics as about 0.551.
    t.speediness = p[1] * kPointScale * kSpeedinessScale;
    t.quickness = p[2] * kPointScale;
    t.stability = p[3] * kPointScale;
    t.riderWeightFactor = RiderWeightFactor(r);
    t.trickability = r.trickAbility;
    const HyCraftTweaks& ph = g_craftPhysicsAttr[RowIndex(g_craftPhysicsAttr, craftInfo.name)];
    // 15 degrees becomes about 0.262 radians. The remaining columns are copied as they are, apart
    // from the two speeds further down.
    t.maxJetAngle = ph.maxJetAngleDegrees * kDegreesToRadians;
    t.maxCurrentForce = ph.maxCurrentForce;
    t.noWaterThrustDeprecation = ph.noWaterThrustDeprecation;
    t.airViscousDrag = ph.airViscousDrag;
    t.waterViscousDrag = ph.waterViscousDrag;
    t.buoyancyCoefficient = ph.buoyancyCoefficient;
    t.steeringResponseTimeQuick = ph.steeringResponseTimeQuick;
    t.steeringResponseTimeSlow = ph.steeringResponseTimeSlow;
    t.throttleResponseTime = ph.throttleResponseTime;
    t.shiftXResponseTime = ph.shiftXResponseTime;
    t.shiftYResponseTime = ph.shiftYResponseTime;
    t.liftOff_NominalForce = ph.liftOff_NominalForce;
    t.topEndNominal = ph.topEndNominal_MPH * kMphToMetresPerSecond;
    t.topEndRange = ph.topEndRange_MPH * kMphToMetresPerSecond;
    t.topEndBoostFactor = ph.topEndBoostFactor;
    t.fullThrustNominal = ph.fullThrustNominal;
    t.fullThrustRange = ph.fullThrustRange;
    t.fullThrustBoostFactor = ph.fullThrustBoostFactor;
    t.topEndHydroplaningBoost = ph.topEndHydroplaningBoost;
    t.subdiveNominalDownForce = ph.subdiveNominalDownForce;
    waterCraft->TweakersUpdated();
  }
  // The rider gets the craft's full stability from the points, so file and craft agree on it.
  ApplyRider(rider, r, p[3] * kPointScale);
}

// Tries the race mode's place first, and keeps the last reset place when there is no race, no
// place given, no craft or no water found.
void HumanPlayer::ResetCraft() {
  KyrMath::Vector2 pos(0.0f, 0.0f), dir(1.0f, 0.0f);
  if (!hyRace || !hyRace->GetResetPos(this, &pos, &dir)) {
    BasePlayer::ResetCraft(resetPosition, resetOrientation);
  } else {
    // The water under the given place, or under one of four points near it.
    OndelEngine::WaterDomain* water = waterCraft ? waterCraft->wd : nullptr;
    KyrMath::PseudoRandomNumber* random = RaceApp::Random();
    bool found = false;
    KyrMath::Vector3 at(pos.x, pos.y, 0.0f);
    // Without a water domain the loop does not run, found stays false and the last reset place is
    // used. Without a random generator the later tries look at the same point again.
    for (int attempt = 0; water && attempt < kResetSearchTries && !found; ++attempt) {
      if (attempt > 0 && random) {
        // Signed: the generator's draws are unsigned.
        const int r1 = static_cast<int>(random->IFast() % 3u) - 1;
        const int r2 = static_cast<int>(random->IFast() % 3u) - 1;
        // Each axis moves by -0.5, 0 or 0.5 around the given point, not around the previous try:
        // (10, 20) with draws 1 and -1 gives (10.5, 19.5). Both draws can be 0, which repeats the
        // given point.
        at = KyrMath::Vector3(pos.x + kResetJitter * r1, pos.y + kResetJitter * r2, 0.0f);
      }
      float z = 0.0f;
      KyrMath::Vector2 uv(0.0f, 0.0f);
      OndelEngine::WaterSurfacePatch* wsp = nullptr;
      found = water->FindSurfaceIntersection(at, z, uv, wsp);
      // Only a hit supplies a height, so the craft is put on the water surface and not at z = 0.
      if (found) at.z = z;
    }
    if (found)
      BasePlayer::ResetCraft(at, std::atan2(dir.y, dir.x) * kRadiansToDegrees);
    else
      BasePlayer::ResetCraft(resetPosition, resetOrientation);
  }
  // Comes after the craft has been placed, so the camera warps to the new position and not to the
  // old one.
  if (cameraMan) {
    cameraMan->SetMode(HyGame::HyCamera::cModeFollowCraft);
    cameraMan->WarpToCraft();
  }
  if (Sound* s = RaceApp::Audio()) s->ResetCraft(id_human);
  // The mode is told last, when the player's flags, timers and position are already those after
  // the reset.
  if (hyRace) hyRace->ResetCraft(this);
}

// id_human has to be set first, since it picks the pad. The clock is whatever RaceApp holds at
// this moment, so RaceApp::Use has to come earlier. On failure craftController keeps its value.
bool HumanPlayer::AssignController(KyrCore::ZAllocator* allocator) {
  auto* controller =
      KyrCore::NewAligned<HyGame::CraftController>(allocator, RaceApp::GameClock(), &gPadMgr, id_human < 1 ? 0 : 4);
  if (!controller) return false;
  craftController = controller;
  return true;
}

bool HumanPlayer::AllocateCameraMan(KyrCore::ZAllocator* allocator) {
  HyGame::HyCamera* camera = KyrCore::NewAligned<HyGame::HyCamera>(allocator);
  if (!camera) return false;
  cameraMan = camera;
  return true;
}

void HumanPlayer::ResetController(HyGame::CraftController::StreamingMode mode) {
  if (craftController) craftController->Reset(mode);
  // Set even without a controller, so the start boost is ready for the next start.
  testBoostCnt = 3;
}

void HumanPlayer::ProcessController() {
  using CC = HyGame::CraftController;
  if (!craftController) return;
  // Not started, or no race at all, counts as pre-race; this player's own finish or the end of the
  // whole race counts as post-race.
  CC::CraftControlMode mode = CC::cCCM_Race;
  if (!hyRace || !hyRace->raceStarted)
    mode = CC::cCCM_PreRace;
  else if (GetCrossedFinishLine() || hyRace->raceFinished)
    mode = CC::cCCM_PostRace;

  // Has to run before the button taps, isBoosting and trickIndex are read below, which are this
  // frame's input.
  craftController->Process(replay);

  bool boosting = false;
  if (mode == CC::cCCM_Race) {
    const ButtonState tap = craftController->buttonTap;
    if (tap & CC::kSelect) {
      // Select ends the frame here: no steering, boost or trick index is passed on after the
      // reset.
      ResetCraft();
      return;
    }
    // Open for the first three race frames only, because the count falls only in race mode. An
    // accelerating start is worth more the sooner it comes: a Cross or Square tap adds 3 in the
    // first frame, then 2, then 1.
    if (testBoostCnt >= 1) {
      if (tap & (CC::kCross | CC::kSquare)) boost.IncreaseBoost(static_cast<float>(testBoostCnt));
      --testBoostCnt;
    }
    boost.Update();
    const bool tricksPossible = rider && rider->AreTricksPossibleNow();
    // Boost and tricks exclude each other, and an empty meter gives no boost even while the button
    // is held.
    if (craftController->isBoosting && !tricksPossible && boost.amount > 0.0f) {
      boost.UseBoost();
      boosting = true;
    }
  }
  // Runs in all three modes; the mode tells the controller how much the pad may do.
  craftController->ControlCraft(waterCraft, mode);
  if (craftController->buttonTap & CC::kTriangle) {
    if (cameraMan) cameraMan->CycleView();
    if (Sound* s = RaceApp::Audio()) s->Play(22, 1.0f, 0.0f, 0.0f, 0.0f);
  }
  // Set each frame that gets this far, so outside the race mode boosting is false and a running
  // boost ends.
  if (waterCraft) waterCraft->SetBoostMode(boosting);
  if (rider) rider->buttonPressIndex = craftController->trickIndex;
}
