/*
 * Resamples voices by linear interpolation, adds them to an interleaved stereo buffer and
 * optionally feeds a mono reverb send. The reverb runs that send through a separate filter chain
 * for each side and adds the result to an interleaved stereo buffer. Everything accumulates into
 * the outputs, so they must hold valid samples beforehand.
 */
#include "platform/snddriver/Mixer.h"

#include <algorithm>
#include <cstring>

namespace Host::SndDriver {

namespace {

// The fraction of a 32.32 position as a float in [0, 1), from its top 23
// bits put into a float's mantissa: no conversion instruction, which is what
// bounds this loop otherwise.
inline float Frac(uint64_t p) {
  // The exponent bits of 1.0 give a value in [1, 2), hence the subtraction below. A low word of
  // 0x80000000 becomes 0x3FC00000, which is 1.5, and returns 0.5.
  const uint32_t bits = 0x3F800000u | (static_cast<uint32_t>(p) >> 9);
  float f;
  std::memcpy(&f, &bits, 4);
  return f - 1.0f;
}

}  // namespace

// A step of 0x180000000 advances 1.5 frames per output frame. Nothing here checks for the end of
// the source: the caller must limit n so that even src[idx + 1] is readable. The position is
// written back but the gains are not, so the caller has to carry the ramp into the next block.
void MixMono(const float* src, uint64_t* pos, uint64_t step, int n, const GainRamp& g, float* out, float* rev) {
  uint64_t p = *pos;
  float l = g.l, r = g.r;
  if (rev) {
    float s = g.send;
    for (int i = 0; i < n; ++i) {
      const uint64_t idx = p >> 32;
      const float a = src[idx], b = src[idx + 1];
      const float v = a + (b - a) * Frac(p);
      out[2 * i] += v * l;
      out[2 * i + 1] += v * r;
      rev[i] += v * s;
      l += g.dl;
      r += g.dr;
      s += g.dsend;
      p += step;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const uint64_t idx = p >> 32;
      const float a = src[idx], b = src[idx + 1];
      const float v = a + (b - a) * Frac(p);
      out[2 * i] += v * l;
      out[2 * i + 1] += v * r;
      l += g.dl;
      r += g.dr;
      p += step;
    }
  }
  *pos = p;
}

void MixStereo(const float* src, uint64_t* pos, uint64_t step, int n, const GainRamp& g, float* out, float* rev) {
  uint64_t p = *pos;
  float l = g.l, r = g.r, s = g.send;
  for (int i = 0; i < n; ++i) {
    // Doubled because frames are interleaved pairs: frame 3 reads samples 6 and 7 and interpolates
    // towards 8 and 9.
    const uint64_t idx = (p >> 32) * 2;
    const float f = Frac(p);
    const float al = src[idx], bl = src[idx + 2], ar = src[idx + 1], br = src[idx + 3];
    const float vl = al + (bl - al) * f, vr = ar + (br - ar) * f;
    out[2 * i] += vl * l;
    out[2 * i + 1] += vr * r;
    if (rev) rev[i] += (vl + vr) * 0.5f * s;
    l += g.dl;
    r += g.dr;
    s += g.dsend;
    p += step;
  }
  *pos = p;
}

namespace {

// Per type: delay scale of the combs, their feedback, the damping and the
// input gain. Type 0 is off.
struct ReverbParams {
  float scale, feedback, damp, gain;
};
constexpr ReverbParams kReverbParams[10] = {
    {0.0f, 0.0f, 0.0f, 0.0f},    // 0 off
    {0.5f, 0.70f, 0.40f, 0.20f}, // 1 room
    {0.6f, 0.74f, 0.35f, 0.20f}, // 2 small studio
    {0.8f, 0.78f, 0.30f, 0.18f}, // 3 medium studio
    {1.0f, 0.82f, 0.25f, 0.16f}, // 4 large studio
    {1.4f, 0.86f, 0.20f, 0.14f}, // 5 hall
    {2.0f, 0.90f, 0.15f, 0.12f}, // 6 space
    {6.0f, 0.60f, 0.10f, 0.25f}, // 7 echo
    {8.0f, 0.40f, 0.05f, 0.30f}, // 8 delay
    {0.3f, 0.92f, 0.05f, 0.12f}, // 9 pipe
};
constexpr size_t kCombBase[4] = {1557, 1617, 1491, 1422};
constexpr size_t kAllpassBase[2] = {556, 441};
// Extra samples on the second channel's delay lines, so the two sides ring differently from the
// same mono input.
constexpr size_t kStereoSpread = 23;

}  // namespace

Reverb::Reverb() { SetType(0); }

// Out-of-range types are clamped. Every line is resized and zeroed, so even setting the current
// type again cuts off the tail.
void Reverb::SetType(int type) {
  type_ = std::clamp(type, 0, 9);
  const ReverbParams& p = kReverbParams[type_];
  feedback_ = p.feedback;
  damp_ = p.damp;
  gain_ = p.gain;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 4; ++i) {
      // Room gives the first comb 778 samples on the left and 801 on the right. Off still gets one
      // sample, so no line is empty.
      const size_t len = type_ ? std::max<size_t>(1, static_cast<size_t>(kCombBase[i] * p.scale) + c * kStereoSpread) : 1;
      combs_[c][i].line.assign(len, 0.0f);
      combs_[c][i].at = 0;
      combs_[c][i].store = 0;
    }
    for (int i = 0; i < 2; ++i) {
      allpasses_[c][i].line.assign(kAllpassBase[i] + c * kStereoSpread, 0.0f);
      allpasses_[c][i].at = 0;
    }
  }
}

void Reverb::Clear() { SetType(type_); }

// n must not exceed kMaxFieldFrames, the size of the wet buffer. When off, out is left untouched.
void Reverb::Process(const float* send, int n, float depthL, float depthR, float* out) {
  if (type_ == 0) return;
  const float depth[2] = {depthL, depthR};
  const float keep = damp_, take = 1 - damp_, feedback = feedback_, gain = gain_;
  float wet[kMaxFieldFrames];
  for (int c = 0; c < 2; ++c) {
    // The filters' state in locals for the loop: nothing the loop writes can
    // alias them.
    float* line[4];
    size_t at[4], len[4];
    float store[4];
    for (int k = 0; k < 4; ++k) {
      line[k] = combs_[c][k].line.data();
      at[k] = combs_[c][k].at;
      len[k] = combs_[c][k].line.size();
      store[k] = combs_[c][k].store;
    }
    float* apLine[2];
    size_t apAt[2], apLen[2];
    for (int k = 0; k < 2; ++k) {
      apLine[k] = allpasses_[c][k].line.data();
      apAt[k] = allpasses_[c][k].at;
      apLen[k] = allpasses_[c][k].line.size();
    }
    for (int i = 0; i < n; ++i) {
      const float in = send[i] * gain;
      float acc = 0;
      for (int k = 0; k < 4; ++k) {
        const float y = line[k][at[k]];
        // A one-pole low-pass inside the feedback loop: higher damping makes highs fade sooner.
        // Its gain is at most 1, so feedback below 1 makes the tail decay.
        store[k] = y * take + store[k] * keep;
        line[k][at[k]] = in + store[k] * feedback;
        at[k] = at[k] + 1 == len[k] ? 0 : at[k] + 1;
        acc += y;
      }
      for (int k = 0; k < 2; ++k) {
        const float cell = apLine[k][apAt[k]];
        apLine[k][apAt[k]] = acc + cell * 0.5f;
        apAt[k] = apAt[k] + 1 == apLen[k] ? 0 : apAt[k] + 1;
        // Uses the cell read before the overwrite and the same input that was just stored, so it
        // has to come last.
        acc = cell - acc;
      }
      wet[i] = acc;
    }
    for (int k = 0; k < 4; ++k) {
      // Samples were written in place through the pointers; only the positions and filter stores
      // need copying back.
      combs_[c][k].at = at[k];
      combs_[c][k].store = store[k];
    }
    for (int k = 0; k < 2; ++k) allpasses_[c][k].at = apAt[k];
    for (int i = 0; i < n; ++i) out[2 * i + c] += wet[i] * depth[c];
  }
}

}  // namespace Host::SndDriver
