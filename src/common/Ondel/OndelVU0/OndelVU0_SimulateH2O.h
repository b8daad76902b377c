// The water library's VU0 wave program and the arithmetic of one wave step.
//
// The wave program is native code registered with the host's VU0 under its
// own image (CNT of 71 qwords: NOP/MPG of 141 instructions at micro address
// 0; then END). The water domain uploads it before it steps the gridlets and
// uploads the patch program (OndelVU0_MicroCode.h) again afterwards, so the
// patch program is what VU0 holds outside the gridlet loop.
//
// The gridlet kernel itself (OndelEngine::Gridlet::Simulate, in the water
// library) runs on the main processor over whole rows, four samples at a
// time, through WaveGroupStep below; the program's WaveSimulate entry runs
// the same step on VU0's registers and data memory (inputs and outputs as
// listed at the entry), so both paths give the same numbers.
//
// Nothing here fails: every input is a float and NaNs pass through.
#pragma once

#include <cmath>
#include <cstdint>

namespace Host::Vu {
class Unit;
}

namespace OndelEngine {

// Instructions of the wave program.
constexpr uint32_t cOndelVu0SimulateH2OInstructions = 141;

// Entries (instruction addresses; VCALLMS takes them, byte address / 8).
enum OndelVu0SimulateH2OEntry : uint32_t {
  // One group of four samples. In: VF3, VF4, VF26, VF22 the lanes of X, Y,
  // Zp, W; VF11 the F lanes; VF10 = (A', snakeScale, foamAmount, crest
  // threshold); VF20 = (foamDecay, damping, c^2, 2 - 4c^2); VI4 the qword of
  // the z(t) row (the qwords before and after it hold the samples left and
  // right of it), VI5 / VI6 the rows below / above, VI1 z(t-1), VI2 the rest
  // heights, VI3 the foam; VI7 the edge code (0 none, 1 lane x, 2 lane w,
  // 3 all lanes). Out: VF23 = z(t+1), VF15 = drawn heights, VF13 = foam; the
  // lanes advance by VF1 (X, Y, Zp, W per group) and VF25 (F per group), and
  // VI1-VI6 by one qword.
  cWaterPipeVU0_WaveSimulate = 0,           // byte 0x00
  // Start of a patch: VU memory qwords 0..4 hold the row-start lanes of X, Y,
  // Zp, W, F; 5..9 their per-row increments; 10 / 11 the per-group
  // increments (X, Y, Zp, W) / (F); 12 / 13 the change of those per row.
  // Loads the row-start lanes into VF3, VF4, VF26, VF22, VF11 and the
  // per-group increments into VF1 and VF25.
  cWaterPipeVU0_WaveSimulate_Pre_Patch = 2,  // byte 0x10
  // End of a row: advances the row-start lanes and the per-group increments
  // by one row (in memory) and loads them as Pre_Patch does.
  cWaterPipeVU0_WaveSimulate_Post_Row = 4,   // byte 0x20
};

// The wave program's upload chain (16-byte aligned, static storage). The
// first call builds the image and registers the program with the host's VU0.
const void* GetOndelVu0_SimulateH2O_MicroCode();
// Registers the program again (after the registry was cleared).
bool RegisterOndelVu0_SimulateH2O_MicroCode();

// ---- The arithmetic of one step ----

// Four lanes.
struct WaveLanes {
  float v[4];
};

// The per-gridlet constants of a step.
struct WaveStepConstants {
  float aPrime;      // snakeAmplitude * 2 / snakeWidth
  float snakeScale;
  float foamAmount;
  float crest;       // swell above this makes foam
  float foamDecay;
  float damping;
  float c2;          // c^2
  float centre;      // 2 - 4c^2
};

// The ripple ribbon's sine: this polynomial, not sin() (it follows the sine
// only up to about pi, which shapes the ripple).
inline float SnakePolynomial(float theta) {
  const float t2 = theta * theta;
  const float t3 = t2 * theta;
  const float t5 = t3 * t2;
  const float t7 = t5 * t2;
  const float t9 = t7 * t2;
  return theta - 0.16666657f * t3 + 0.008333026f * t5 - 0.00019807414f * t7 + 0.0000026018870f * t9;
}

// The fractional part: the value minus its truncation toward zero (a float
// of 2^23 or more has none; NaN stays NaN).
inline float WaveFrac(float x) {
  const float whole = std::fabs(x) < 8388608.0f ? float(int32_t(x)) : x;
  return x - whole;
}

// One group of four samples. edge[k] marks lane k as an edge sample (its new
// level is 0 and its drawn height the rest height). Inputs may alias outputs
// only lane for lane (zPrev with zNew, foam with foamNew).
inline void WaveGroupStep(const WaveStepConstants& k, const WaveLanes& X, const WaveLanes& Y, const WaveLanes& Zp,
                          const WaveLanes& W, const WaveLanes& F, const float* zPrev, const float* z,
                          const float* left, const float* right, const float* down, const float* up,
                          const float* rest, const float* foam, const bool edge[4], float* zNew, float* drawn,
                          float* foamNew) {
  constexpr float kTwoPi = 6.28318530717958647692f;
  for (int l = 0; l < 4; ++l) {
    const float theta = kTwoPi * WaveFrac(X.v[l]);
    const float S = SnakePolynomial(theta);
    const float r = std::fmax(0.0f, 1.0f - std::fabs(S * k.aPrime + Y.v[l]));
    const float ripple = k.snakeScale * (r * r);
    const float q = WaveFrac(Zp.v[l]);
    const float b = 4.0f * q * (1.0f - q);
    const float b2 = b * b;
    const float b4 = b2 * b2;
    const float swell = W.v[l] * (b4 * b4);
    const float sum = left[l] + right[l] + down[l] + up[l];
    float next = k.damping * (k.c2 * sum + k.centre * z[l] - zPrev[l]) + ripple;
    float h = rest[l] + swell + next;
    if (edge[l]) {
      next = 0.0f;
      h = rest[l];
    }
    const float slope = std::fmax(std::fabs(up[l] - down[l]), std::fabs(right[l] - left[l]));
    const float grown = foam[l] + std::fmax(0.0f, swell - k.crest) + k.foamAmount * slope - k.foamDecay;
    foamNew[l] = std::fmax(F.v[l], grown);
    zNew[l] = next;
    drawn[l] = h;
  }
}

}  // namespace OndelEngine
