/*
 * Steps a gridlet's waves on VU0, four samples per call. PrePatch loads the first row's lanes,
 * WaveSimulate runs once per group along the row, and PostRow moves to the next row. Row starts
 * and increments persist in data memory 0..13, while the registers hold the values for the current
 * group. PostRow does not touch the VI row pointers.
 */
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"

#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

constexpr const char* kProgramName = "OndelVU0_SimulateH2O_MicroCode";

// Image with its END tag: 16 + 71 * 16 + 16 bytes.
alignas(16) uint8_t gImage[16 + 71 * 16 + 16];

WaveLanes Lanes(const Host::Vu::Qword& q) { return WaveLanes{{q.f[0], q.f[1], q.f[2], q.f[3]}}; }

void AddLanes(Host::Vu::Qword& to, const Host::Vu::Qword& by) {
  for (int k = 0; k < 4; ++k) to.f[k] += by.f[k];
}

// Along a row every lane of a field advances by the same amount per group:
// VF1 holds it for X, Y, Zp and W, VF25 (per lane) for F.
void WaveSimulate(Host::Vu::Unit& vu) {
  const WaveStepConstants k{vu.vf[10].f[0], vu.vf[10].f[1], vu.vf[10].f[2], vu.vf[10].f[3],
                            vu.vf[20].f[0], vu.vf[20].f[1], vu.vf[20].f[2], vu.vf[20].f[3]};
  const uint16_t cur = vu.vi[4];
  const float* z = vu.Mem(cur).f;
  float left[4], right[4];
  // The outer neighbours come from the adjacent quadwords. With 1-4, 5-8 and 9-12 in three
  // successive quadwords, the middle one gets left = 4, 5, 6, 7 and right = 6, 7, 8, 9.
  left[0] = vu.Mem(cur - 1u).f[3];
  right[3] = vu.Mem(cur + 1u).f[0];
  for (int l = 1; l < 4; ++l) left[l] = z[l - 1];
  for (int l = 0; l < 3; ++l) right[l] = z[l + 1];
  const uint16_t code = vu.vi[7] & 3;
  const bool edge[4] = {code == 1 || code == 3, code == 3, code == 3, code == 2 || code == 3};
  float zNew[4], drawn[4], foamNew[4];
  WaveGroupStep(k, Lanes(vu.vf[3]), Lanes(vu.vf[4]), Lanes(vu.vf[26]), Lanes(vu.vf[22]), Lanes(vu.vf[11]),
                vu.Mem(vu.vi[1]).f, z, left, right, vu.Mem(vu.vi[5]).f, vu.Mem(vu.vi[6]).f, vu.Mem(vu.vi[2]).f,
                vu.Mem(vu.vi[3]).f, edge, zNew, drawn, foamNew);
  // Results stay in registers, so they must be stored before the next group overwrites them. The
  // lanes advance here, after the step has read them.
  for (int l = 0; l < 4; ++l) {
    vu.vf[23].f[l] = zNew[l];
    vu.vf[15].f[l] = drawn[l];
    vu.vf[13].f[l] = foamNew[l];
    vu.vf[3].f[l] += vu.vf[1].f[0];
    vu.vf[4].f[l] += vu.vf[1].f[1];
    vu.vf[26].f[l] += vu.vf[1].f[2];
    vu.vf[22].f[l] += vu.vf[1].f[3];
  }
  AddLanes(vu.vf[11], vu.vf[25]);
  for (int r = 1; r <= 6; ++r) vu.vi[r] = uint16_t(vu.vi[r] + 1);
}

void LoadRowStart(Host::Vu::Unit& vu) {
  vu.vf[3] = vu.Mem(0);
  vu.vf[4] = vu.Mem(1);
  vu.vf[26] = vu.Mem(2);
  vu.vf[22] = vu.Mem(3);
  vu.vf[11] = vu.Mem(4);
  vu.vf[1] = vu.Mem(10);
  vu.vf[25] = vu.Mem(11);
}

void PrePatch(Host::Vu::Unit& vu) { LoadRowStart(vu); }

void PostRow(Host::Vu::Unit& vu) {
  // The reload must come last, as it reads what these lines update. A start of 0 with row
  // increment 2, and a group increment of 0.5 changing by 0.1, give a second row starting at 2 and
  // stepping by 0.6.
  for (uint32_t f = 0; f < 5; ++f) AddLanes(vu.Mem(f), vu.Mem(5 + f));
  AddLanes(vu.Mem(10), vu.Mem(12));
  AddLanes(vu.Mem(11), vu.Mem(13));
  LoadRowStart(vu);
}

}  // namespace

bool RegisterOndelVu0_SimulateH2O_MicroCode() {
  return Host::Vu::RegisterProgram(kProgramName, cOndelVu0SimulateH2OInstructions,
                                   {{cWaterPipeVU0_WaveSimulate, &WaveSimulate},
                                    {cWaterPipeVU0_WaveSimulate_Pre_Patch, &PrePatch},
                                    {cWaterPipeVU0_WaveSimulate_Post_Row, &PostRow}});
}

const void* GetOndelVu0_SimulateH2O_MicroCode() {
  static const bool ready = [] {
    static_assert(sizeof gImage == 16 + 71 * 16 + 16);
    Host::Vu::WriteImage(gImage, kProgramName, cOndelVu0SimulateH2OInstructions, true);
    return RegisterOndelVu0_SimulateH2O_MicroCode();
  }();
  (void)ready;
  return gImage;
}

}  // namespace OndelEngine
