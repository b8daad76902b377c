// The sound driver's mixing kernels and reverb: resampling a 16-bit source
// into a field of 48 kHz stereo float frames with gains that glide across the
// field, and the reverb of the voices' send. Used by the driver stand-in
// (Driver.cpp) and the mixing benchmark; owns only the reverb's delay lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host::SndDriver {

constexpr int kOutputRate = 48000;
constexpr int kMaxFieldFrames = 801;

// Gains of one source at the start of a segment and their change per frame.
struct GainRamp {
  float l, r, send;
  float dl, dr, dsend;
};

// Mixes n frames of a mono source (16-bit samples held as floats) at 32.32
// fixed-point position *pos (frame index in the high word) stepping by
// `step`, linearly interpolated: adds s * l to out[2i], s * r to out[2i + 1]
// and s * send to rev[i] (rev may be null). src[idx + 1] must be readable for
// every idx visited.
void MixMono(const float* src, uint64_t* pos, uint64_t step, int n, const GainRamp& g, float* out, float* rev);
// The same for an interleaved stereo source (left channel to l, right to r;
// the send takes their mean).
void MixStereo(const float* src, uint64_t* pos, uint64_t step, int n, const GainRamp& g, float* out, float* rev);

// Reverb types 0 (off) to 9; docs/AUDIO.md lists them.
class Reverb {
 public:
  Reverb();
  void SetType(int type);
  int Type() const { return type_; }
  // Adds the wet signal of `send` (n frames, mono) to out (stereo), scaled by
  // the depths (0..1). Keeps running with depth 0 so a tail decays as it
  // would.
  void Process(const float* send, int n, float depthL, float depthR, float* out);
  void Clear();

 private:
  struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0;
  };
  struct Allpass {
    std::vector<float> line;
    size_t at = 0;
  };
  int type_ = 0;
  float feedback_ = 0, damp_ = 0, gain_ = 0;
  Comb combs_[2][4];
  Allpass allpasses_[2][2];
};

}  // namespace Host::SndDriver
