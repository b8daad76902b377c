/*
 * Loads a matrix and a box's two corners into VU0 registers, runs the box test microprogram on
 * them and packs its two integer results, leaving the closest depth in a register for a separate
 * read.
 */
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"

#include <cstring>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "platform/vu/Vu.h"

namespace KyrEngine {

int HwAABB_Clip(const KyrMath::Matrix44* M, const KyrMath::Box3* box) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  for (int r = 0; r < 4; ++r) std::memcpy(vu.vf[1 + r].f, M->m[r], 16);
  vu.vf[5].f[0] = box->mn.x;
  vu.vf[5].f[1] = box->mn.y;
  vu.vf[5].f[2] = box->mn.z;
  vu.vf[5].f[3] = 1.0f;
  vu.vf[6].f[0] = box->mx.x;
  vu.vf[6].f[1] = box->mx.y;
  vu.vf[6].f[2] = box->mx.z;
  vu.vf[6].f[3] = 1.0f;
  Host::Vu::VCallMs(OndelEngine::cWaterPipeVU0_BoxCullTest);
  return int(vu.vi[1]) << 6 | int(vu.vi[2]);
}

// Valid only after HwAABB_Clip and until other VU0 work overwrites the register.
float HwAABB_Clip_GetClosestZ() { return Host::Vu::Vu0().vf[25].f[3]; }

}  // namespace KyrEngine
