// The water library's VU0 program: the patch services (loading a Bezier
// control net, evaluating it, halving it in u or v, the inverse bilinear
// solve, the bilinear wave interpolation of a gridlet cell) and the box clip
// test that every box cull of the engine runs through. The box test and the
// wave interpolation overwrite the loaded net (VF1-VF8), so a caller loads
// the net again before the next patch evaluation.
//
// The program is native code registered with the host's VU0; its image is a
// DMA chain for VIF0 (CNT of 185 qwords: NOP/MPG of 256 instructions at 0,
// the instructions, NOP/MPG of 113 at 256, the rest; then END) whose
// instruction words name the program, so an MPG upload of it makes its
// entries callable with VCALLMS.
#pragma once

#include <cstdint>

namespace Host::Vu {
class Unit;
}

namespace OndelEngine {

// Instructions of the program.
constexpr uint32_t cOndelVu0Instructions = 369;

// Entries (instruction addresses; VCALLMS and MSCAL take them, byte address
// / 8). Two instructions each: a branch and its delay slot.
enum OndelVu0Entry : uint32_t {
  cWaterPipeVU0_SolveInverseBilinearInterpolation = 0,     // byte 0x00
  cWaterPipeVU0_LoadPatchNet = 2,                          // byte 0x10
  cWaterPipeVU0_PatchInterpolate = 4,                      // byte 0x20
  cWaterPipeVU0_PatchSubdivide_U = 6,                      // byte 0x30
  cWaterPipeVU0_PatchSubdivide_V = 8,                      // byte 0x40
  cWaterPipeVU0_UNUSED = 10,                               // byte 0x50: load patch net
  cWaterPipeVU0_BoxCullTest = 12,                          // byte 0x60
  cWaterPipeVU0_LoadPatchNet_70 = 14,                      // byte 0x70: load patch net
  cWaterPipeVU0_LoadPatchNet_80 = 16,                      // byte 0x80: load patch net
  cWaterPipeVU0_BilinearWaveInterpolate = 18,              // byte 0x90
  cWaterPipeVU0_SolveInverseBilinearInterpolation_II = 20, // byte 0xA0
};

// The program's upload chain (16-byte aligned, static storage). The first
// call builds the image and registers the program with the host's VU0.
const void* GetOndelVu0MicroCode();
// Registers the program with the host's VU0 again (after the registry was
// cleared); GetOndelVu0MicroCode does it the first time.
bool RegisterOndelVu0MicroCode();

// The services. Each reads the registers (and memory) named as its inputs
// and leaves its results in registers; VF0 stays (0, 0, 0, 1).
//
// Load patch net (entry 2, and the spare entries 10, 14, 16): VF(k + 1) =
// data memory quadword k for k = 0..15 (net[i][j] in VF(1 + 4i + j), i along
// v); VF20.xy = (1, 1).
void LoadPatchNet(Host::Vu::Unit& vu);
// Patch evaluation (entry 4): VF17.xy = (u, v) -> VF18.xyz = P(u, v) with the
// cubic Bernstein weights; VF23.xy = (1 - u, 1 - v). Scratch VF19, VF21-VF29.
void PatchInterpolate(Host::Vu::Unit& vu);
// Halving in u (entry 6) or v (entry 8) by de Casteljau at 1/2: VI1 the
// 16-quadword source net, VI2 and VI3 the children A (lower half) and B
// (upper half), VF9.xy the point. VI4 != 0 when the point lies outside the
// x-y bounds of A's 16 points, VI5 likewise for B (on a bound is inside).
void PatchSubdivide_U(Host::Vu::Unit& vu);
void PatchSubdivide_V(Host::Vu::Unit& vu);
// Inverse bilinear solve (entry 0): VI1 a net in memory (corners at offsets
// 0, 3, 12, 15), VF9.xy the point. Entry 20 takes the corners in VF1
// (net[0][0]), VF2 (net[0][3]), VF3 (net[3][0]), VF4 (net[3][3]). VI3 = 1
// and VF17.xy = (s, t) when solved within [-0.01, 1.01], else VI3 = 0.
void SolveInverseBilinearInterpolation(Host::Vu::Unit& vu);
void SolveInverseBilinearInterpolation_II(Host::Vu::Unit& vu);
// Bilinear wave interpolation (entry 18): VF1-VF8 the samples C_00, C_01,
// C_02, C_10, C_11, C_12, C_20, C_21 (x, y, h0, h; first digit along v),
// VF30.xy = (fu, fv). VF29.z / VF29.w = bilinear h0 / h over C_00, C_01,
// C_10, C_11; VF25.xyz = the unit bilinear blend of the four corner normals
// taken from forward differences of (x, y, h0).
void BilinearWaveInterpolate(Host::Vu::Unit& vu);
// The box clip test (entry 12): VF1-VF4 the rows of a matrix, VF5 (min, 1),
// VF6 (max, 1). Leaves VI1 = AND of the eight corners' clip flags, VI2 = their
// OR, VF25.w = the smallest transformed w. Its inputs take the net's VF1-VF6.
void BoxCullTest(Host::Vu::Unit& vu);

}  // namespace OndelEngine
