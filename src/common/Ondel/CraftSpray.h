// Craft spray: the water thrown off one watercraft. Four hull sections (left
// and right, front and rear) spray where they cut the water, the jet throws
// a plume behind the craft and a turbo spray can follow the rear sections.
//
// Who calls it: the world owns one per player; it hands the spray its three
// particle emitters (spray, jet, turbo, made from the course's craft-particle
// templates), binds it to the craft with Init, calls Process once a frame
// while spray is drawn and Display once per view; the player's reset calls
// Reset.
//
// What it owns: only its own history (each section end's positions and
// velocities of this and the last frame, the sections' last rates, the last
// craft velocity). The emitters belong to the world, the configuration to
// the game's configuration block; both outlive the spray. Nothing is
// allocated per frame.
//
// How it fails: a spray without all three emitters does nothing in Process
// (no particles, no history). A craft without buoyancy or contact points
// gives sections that never spray (a section without a buoyancy point is
// never in the water).
#pragma once

#include "common/Math/La.h"

namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
class ZCraftPEmitter;
}  // namespace KyrEngine

namespace OndelEngine {

// The spray's tuning, in the water library's namespace: the configuration's
// section of the same name (game/config) is a different record.
struct CraftSprayConfig {
  bool drawCraftSpray = true;
  float rateJet = 6.0f;
  float rateSide = 5.0f;
  float rateMax = 20.0f;
  float rateMin = 0.8f;
  float rateAir = 0.8f;  // carried; the spray does not read it
  float rateTurbo = 2.0f;
  float rateLOD = 0.1f;
  float rateLODMin = 10.0f;
  float rateLODCPU = 0.8f;
  float rateMaxCPU = 10.0f;
  float rateTurning = 0.75f;
  float rateSliding = 0.1f;
  float rateForward = 1.0f;
  float rateDiving = 1.0f;
  float rateImpact = 1.0f;
  float speedJet = 0.25f;
  float speedFront = 1.0f;
  float speedRear = 1.0f;
  float speedTurning = 0.5f;
  float speedSliding = 0.25f;
  float speedForward = 0.25f;
  float speedDiving = 2.0f;
  float speedImpact = 3.0f;
  float speedMax = 25.0f;
  float maxDepth = 0.5f;
  float minDepth = -1.0f;
  float minDepthDivingAdjust = 0.1f;
  float turnBalanceFB = 20.0f;
  float turnTaperLT = 0.0f;
  float insideTurnCutoff = 0.5f;
  float angleVertFrontLeading = 13.0f;  // degrees
  float angleVertFrontTrailing = 52.0f;
  float angleVertRearLeading = 59.0f;
  float angleVertRearTrailing = 18.0f;
  float angleHorzFrontLeading = -81.0f;
  float angleHorzRearTrailing = -80.0f;
};

class WaterCraft;
struct BuoyancyPoint;

// The jet nozzle of the spray, body space.
inline const KyrMath::Vector3 cCraftJetPosition{-2.0f, 0.0f, 0.3f};

// One end of a hull section.
struct CraftSprayCP {
  KyrMath::Vector3 cp_pos{0.0f, 0.0f, 0.0f};  // body space
  KyrMath::Vector3 curr_pos{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 curr_vel{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 prev_pos{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 prev_vel{0.0f, 0.0f, 0.0f};
  float sprayVel = 0.0f;
};

// One hull section: 0 left rear, 1 right rear, 2 left front, 3 right front.
struct CraftSprayHullEmitter {
  float sprayRate = 0.0f;
  float prev_sprayRate = 0.0f;
  CraftSprayCP cpLeading;
  CraftSprayCP cpTrailing;
  const BuoyancyPoint* bp = nullptr;  // decides whether the section is in the water
};

class CraftSpray {
 public:
  // rateScale: 60 / the nominal frame rate.
  void Init(WaterCraft* waterCraft, CraftSprayConfig* sprayConfig, float rateScale);
  // time: the frame count handed to the emitters' Move; iFrame: frame parity.
  void Process(int time, int iFrame, const KyrEngine::EssentialCamera** playerCams, int nPlayerCams);
  // The particles drawn by the emitters that exist.
  int Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, int iFrame);
  void Reset();
  void SetTurboRate(float r) { turboRate = r; }

  CraftSprayHullEmitter sprays[4];
  KyrEngine::ZCraftPEmitter* craftSprayEmitter = nullptr;
  KyrEngine::ZCraftPEmitter* craftJetEmitter = nullptr;
  KyrEngine::ZCraftPEmitter* turboSprayEmitter = nullptr;
  float turboRate = 0.0f;
  float prev_turboRate = 0.0f;
  KyrMath::Vector3 prev_craftVel{0.0f, 0.0f, 0.0f};
  WaterCraft* waterCraft = nullptr;
  CraftSprayConfig* sprayConfig = nullptr;
  float rateScale = 1.0f;
  KyrMath::Vector3 craftLeftFrontSprayDirection{0.0f, 1.0f, 0.0f};
  KyrMath::Vector3 craftLeftSideSprayDirection{0.0f, 1.0f, 0.0f};
  KyrMath::Vector3 craftLeftRearSprayDirection{0.0f, 1.0f, 0.0f};

  // The hull-spray particle count after the craft-kind limits and the
  // camera-distance reduction (d2: squared distance to the nearest camera).
  static float HullSprayCount(const CraftSprayConfig& cfg, float totalRate, float rateScale, bool isCpu, float d2);
  // The count less the distance reduction (never below 0).
  static float DistanceReduced(const CraftSprayConfig& cfg, float count, float d2);
};

}  // namespace OndelEngine
