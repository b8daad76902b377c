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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// level is 0 and its drawn height the rest height). Outputs may alias the
// inputs (zPrev with zNew, foam with foamNew): all inputs are read first.
// Four lanes at once with SSE2 where the compiler offers it; the plain form
// computes the same operations in the same order.
inline void WaveGroupStep(const WaveStepConstants& k, const WaveLanes& X, const WaveLanes& Y, const WaveLanes& Zp,
                          const WaveLanes& W, const WaveLanes& F, const float* zPrev, const float* z,
                          const float* left, const float* right, const float* down, const float* up,
                          const float* rest, const float* foam, const bool edge[4], float* zNew, float* drawn,
                          float* foamNew) {
  constexpr float kTwoPi = 6.28318530717958647692f;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 noFraction = _mm_set1_ps(8388608.0f);
  auto abs = [&](__m128 v) { return _mm_andnot_ps(signBit, v); };
  auto frac = [&](__m128 v) {
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const __m128 small = _mm_cmplt_ps(abs(v), noFraction);
    return _mm_sub_ps(v, _mm_or_ps(_mm_and_ps(small, whole), _mm_andnot_ps(small, v)));
  };
  const __m128 p = _mm_loadu_ps(zPrev), c = _mm_loadu_ps(z), l = _mm_loadu_ps(left), r = _mm_loadu_ps(right);
  const __m128 d = _mm_loadu_ps(down), u = _mm_loadu_ps(up), n = _mm_loadu_ps(rest), f = _mm_loadu_ps(foam);
  const __m128 keep = _mm_set_ps(edge[3] ? 0.0f : 1.0f, edge[2] ? 0.0f : 1.0f, edge[1] ? 0.0f : 1.0f,
                                 edge[0] ? 0.0f : 1.0f);
  // The ripple ribbon.
  const __m128 theta = _mm_mul_ps(_mm_set1_ps(kTwoPi), frac(_mm_loadu_ps(X.v)));
  const __m128 t2 = _mm_mul_ps(theta, theta);
  const __m128 t3 = _mm_mul_ps(t2, theta);
  const __m128 t5 = _mm_mul_ps(t3, t2);
  const __m128 t7 = _mm_mul_ps(t5, t2);
  const __m128 t9 = _mm_mul_ps(t7, t2);
  __m128 S = _mm_sub_ps(theta, _mm_mul_ps(_mm_set1_ps(0.16666657f), t3));
  S = _mm_add_ps(S, _mm_mul_ps(_mm_set1_ps(0.008333026f), t5));
  S = _mm_sub_ps(S, _mm_mul_ps(_mm_set1_ps(0.00019807414f), t7));
  S = _mm_add_ps(S, _mm_mul_ps(_mm_set1_ps(0.0000026018870f), t9));
  const __m128 a = _mm_add_ps(_mm_mul_ps(S, _mm_set1_ps(k.aPrime)), _mm_loadu_ps(Y.v));
  const __m128 rib = _mm_max_ps(_mm_sub_ps(one, abs(a)), zero);
  const __m128 ripple = _mm_mul_ps(_mm_set1_ps(k.snakeScale), _mm_mul_ps(rib, rib));
  // The swell.
  const __m128 q = frac(_mm_loadu_ps(Zp.v));
  const __m128 b = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), q), _mm_sub_ps(one, q));
  const __m128 b2 = _mm_mul_ps(b, b);
  const __m128 b4 = _mm_mul_ps(b2, b2);
  const __m128 swell = _mm_mul_ps(_mm_loadu_ps(W.v), _mm_mul_ps(b4, b4));
  // The wave equation.
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(l, r), d), u);
  const __m128 lap = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(k.c2), sum), _mm_mul_ps(_mm_set1_ps(k.centre), c)), p);
  const __m128 next = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(k.damping), lap), ripple);
  const __m128 outZ = _mm_mul_ps(next, keep);
  const __m128 outH = _mm_add_ps(n, _mm_mul_ps(_mm_add_ps(swell, next), keep));
  // The foam.
  const __m128 slope = _mm_max_ps(abs(_mm_sub_ps(u, d)), abs(_mm_sub_ps(r, l)));
  const __m128 crest = _mm_max_ps(_mm_sub_ps(swell, _mm_set1_ps(k.crest)), zero);
  const __m128 grown = _mm_sub_ps(_mm_add_ps(_mm_add_ps(f, crest), _mm_mul_ps(_mm_set1_ps(k.foamAmount), slope)),
                                  _mm_set1_ps(k.foamDecay));
  const __m128 outF = _mm_max_ps(grown, _mm_loadu_ps(F.v));
  _mm_storeu_ps(zNew, outZ);
  _mm_storeu_ps(drawn, outH);
  _mm_storeu_ps(foamNew, outF);
#else
  float outZ[4], outH[4], outF[4];
  for (int i = 0; i < 4; ++i) {
    const float theta = kTwoPi * WaveFrac(X.v[i]);
    const float t2 = theta * theta, t3 = t2 * theta, t5 = t3 * t2, t7 = t5 * t2, t9 = t7 * t2;
    const float S = theta - 0.16666657f * t3 + 0.008333026f * t5 - 0.00019807414f * t7 + 0.0000026018870f * t9;
    const float a = S * k.aPrime + Y.v[i];
    const float rib = std::fmax(1.0f - std::fabs(a), 0.0f);
    const float ripple = k.snakeScale * (rib * rib);
    const float q = WaveFrac(Zp.v[i]);
    const float b = 4.0f * q * (1.0f - q);
    const float b2 = b * b, b4 = b2 * b2;
    const float swell = W.v[i] * (b4 * b4);
    const float lap = k.c2 * (left[i] + right[i] + down[i] + up[i]) + k.centre * z[i] - zPrev[i];
    const float next = k.damping * lap + ripple;
    const float keep = edge[i] ? 0.0f : 1.0f;
    outZ[i] = next * keep;
    outH[i] = rest[i] + (swell + next) * keep;
    const float slope = std::fmax(std::fabs(up[i] - down[i]), std::fabs(right[i] - left[i]));
    const float crest = std::fmax(swell - k.crest, 0.0f);
    outF[i] = std::fmax(foam[i] + crest + k.foamAmount * slope - k.foamDecay, F.v[i]);
  }
  for (int i = 0; i < 4; ++i) {
    zNew[i] = outZ[i];
    drawn[i] = outH[i];
    foamNew[i] = outF[i];
  }
#endif
}

}  // namespace OndelEngine
