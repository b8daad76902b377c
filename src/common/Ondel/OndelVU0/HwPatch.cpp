#include "common/Ondel/OndelVU0/HwPatch.h"

#include <cstdint>
#include <cstring>

#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "platform/dma/HwRegs.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

// CNT tag of 13 quadwords (STCYCL 1/1, UNPACK V3-32 x16 to 0 in its upper
// half; 12 quadwords of points; MSCAL and three NOPs), then an END tag.
constexpr uint32_t kDmaCnt = 1u << 28, kDmaEnd = 7u << 28;
constexpr uint32_t kVifStcycl11 = 0x01000101u;
constexpr uint32_t kVifUnpackV3_32x16 = 0x68100000u;
constexpr uint32_t kVifMscal = 0x14000000u;

alignas(16) uint32_t g_netPacket[(1 + 12 + 1 + 1) * 4];

}  // namespace

void HwSendPatchNet(const KyrMath::QuadPatch& patch) {
  uint32_t* q = g_netPacket;
  q[0] = kDmaCnt | 13u;
  q[1] = 0;
  q[2] = kVifStcycl11;
  q[3] = kVifUnpackV3_32x16;
  std::memcpy(q + 4, &patch.net[0][0].x, 48 * sizeof(float));
  q[52] = kVifMscal | cWaterPipeVU0_LoadPatchNet;
  q[53] = q[54] = q[55] = 0;
  q[56] = kDmaEnd;
  q[57] = q[58] = q[59] = 0;
  // The channel may still carry a program upload.
  KyrEngine::VU0_MPG_Manager::Sync_VU0_MPG_XFer();
  Host::Hw::D0_QWC = 0;
  Host::Hw::D0_TADR = Host::Mem::Physical(Host::Mem::ToAddr(g_netPacket));
  Host::Hw::D_STAT = 1;
  Host::Hw::D0_CHCR = 0x45;   // from memory, chain, tag transfer
  Host::Hw::D0_CHCR = 0x145;  // ... and start
  KyrEngine::VU0_MPG_Manager::Sync_VU0_MPG_XFer();
}

void HwPatchInterpolate(const KyrMath::Vector2& uv, KyrMath::Vector4* out) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  vu.vf[17].f[0] = uv.x;
  vu.vf[17].f[1] = uv.y;
  Host::Vu::VCallMs(cWaterPipeVU0_PatchInterpolate);
  out->x = vu.vf[18].f[0];
  out->y = vu.vf[18].f[1];
  out->z = vu.vf[18].f[2];
}

KyrMath::Vector3 HwPatchPoint(float u, float v) {
  KyrMath::Vector4 p(0.0f, 0.0f, 0.0f, 1.0f);
  HwPatchInterpolate(KyrMath::Vector2(u, v), &p);
  return KyrMath::Vector3(p.x, p.y, p.z);
}

}  // namespace OndelEngine
