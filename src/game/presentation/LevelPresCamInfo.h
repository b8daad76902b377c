// The presentation riders' places on each track: where the first and second
// player's riders stand for the start taunts and for the finish taunts, and
// the angle they face (degrees about the vertical), by track id (1-8; 0,
// the front end, is all zeros). The taunt shots of each level's "Cameras"
// node frame these places.
//
// Called by the screens around a race (the taunts), which place riders 0
// and 1 of the presentation layer with PlaceMatrix.
//
// What it owns: a constant table. How it fails: a track id outside 0-8 gets
// the front end's row (all zeros).
#pragma once

#include "common/Math/La.h"
#include "common/Math/Matrix.h"

struct LevelPresCamInfo {
  KyrMath::Vector3 preRiderPos[2];
  float preRiderOrient[2];
  KyrMath::Vector3 postRiderPos[2];
  float postRiderOrient[2];
};

// The row of track id trackId.
const LevelPresCamInfo& GetLevelPresCamInfo(int trackId);

// A rider's placement matrix: the rotation about z by angleDegrees with pos
// as translation.
KyrMath::Matrix44 PlaceMatrix(const KyrMath::Vector3& pos, float angleDegrees);
