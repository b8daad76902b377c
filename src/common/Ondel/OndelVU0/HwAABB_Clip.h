// The engine's box test, run by the box-cull entry of the water library's VU0
// program (which must be resident: see VU0_MPG_Manager).
#pragma once

namespace KyrMath {
struct Matrix44;
struct Box3;
}  // namespace KyrMath

namespace KyrEngine {

// Transforms the eight corners of the box by M (row vectors, w = 1) and
// clip-tests each against its own w. Returns (AND of the corners' flags) << 6
// | (OR of them): a bit above bit 5 means the box lies wholly beyond a plane,
// bits 0-5 list the planes it reaches beyond (1 +x, 2 -x, 4 +y, 8 -y, 16 +z,
// 32 -z).
int HwAABB_Clip(const KyrMath::Matrix44* M, const KyrMath::Box3* box);
// The smallest transformed w of the last box test (its nearest depth).
float HwAABB_Clip_GetClosestZ();

}  // namespace KyrEngine
