// The central processor's side of the patch services: loading a Bezier
// control net into VU0 and evaluating the loaded patch.
//
// Who calls it: the water surface queries and the gridlets before every
// sequence of patch evaluations (the engine's box test overwrites the loaded
// net, so a net is always loaded afresh), the craft forces later.
//
// HwSendPatchNet sends a small packet over DMA channel 0 to VIF0: UNPACK
// V3-32 of the 16 control points to VU0 data memory quadwords 0..15, then
// MSCAL of the load-net entry, and waits for the channel. The water library's
// VU0 program must be resident (VU0_MPG_Manager); otherwise the VIF reports
// the call and nothing is loaded.
#pragma once

#include "common/Math/La.h"
#include "common/Math/QuadPatch.h"

namespace OndelEngine {

void HwSendPatchNet(const KyrMath::QuadPatch& patch);
// P(u, v) of the loaded net into out->x, y, z (w is left as it was).
void HwPatchInterpolate(const KyrMath::Vector2& uv, KyrMath::Vector4* out);
// The same, as a point.
KyrMath::Vector3 HwPatchPoint(float u, float v);

}  // namespace OndelEngine
