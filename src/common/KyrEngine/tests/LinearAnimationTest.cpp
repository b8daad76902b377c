#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/KyrEngine/SRT_LinearAnimation.h"

using KyrEngine::SRT_LinearAnimation;
using KyrMath::Matrix43;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {

// A record of n frames at 10 Hz, built with the class's own WriteFrame: frame
// i has scale 1 + i, rotation i x 0.1 about z and translation (i, 0, 0). Kept
// exactly as long as it is, so a read past the frames is caught.
struct Track {
  std::vector<uint8_t> bytes;
  SRT_LinearAnimation* Anim() { return reinterpret_cast<SRT_LinearAnimation*>(bytes.data()); }
  Track(uint32_t channels, int n) {
    const uint32_t size = 32 + n * SRT_LinearAnimation::FrameSize(channels);
    bytes.assign(size, 0);
    SRT_LinearAnimation h{size, 1, channels, n, 0.1f, 10.0f, 0.1f * float(n), 1};
    std::memcpy(bytes.data(), &h, sizeof h);
    for (int i = 0; i < n; ++i)
      Anim()->WriteFrame(i, 1.0f + float(i), Quaternion(Vector3(0, 0, 1), 0.1f * float(i)), Vector3(float(i), 0, 0));
  }
};

TEST(LinearAnimation, FrameSizes) {
  const unsigned expect[9] = {0, 12, 8, 20, 4, 16, 12, 24, 0};
  for (unsigned c = 0; c < 9; ++c) EXPECT_EQ(SRT_LinearAnimation::FrameSize(c), expect[c]) << c;
}

TEST(LinearAnimation, SamplesInterpolateAndWrapToFrameZero) {
  Track tr(1, 10);
  Matrix43 M;
  tr.Anim()->GetWorldMatrixAtTime(0.0f, M);
  EXPECT_EQ(M.GetTranslation(), Vector3(0, 0, 0));
  tr.Anim()->GetWorldMatrixAtTime(0.25f, M);  // halfway between frames 2 and 3
  EXPECT_NEAR(M.m[3][0], 2.5f, 1e-5f);
  EXPECT_EQ(M.Row(0), Vector3(1, 0, 0));
  tr.Anim()->GetWorldMatrixAtTime(0.95f, M);  // inside the last frame: towards frame 0
  EXPECT_NEAR(M.m[3][0], 4.5f, 1e-4f);
  // Times past the end or before the start are wrapped into the track.
  tr.Anim()->GetWorldMatrixAtTime(2.25f, M);
  EXPECT_NEAR(M.m[3][0], 2.5f, 1e-4f);
  tr.Anim()->GetWorldMatrixAtTime(-0.75f, M);
  EXPECT_NEAR(M.m[3][0], 2.5f, 1e-4f);
}

TEST(LinearAnimation, ChannelsBuildTheirMatrices) {
  Matrix43 M;
  Track srt(7, 4);
  srt.Anim()->GetWorldMatrixAtTime(0.15f, M);  // between frames 1 and 2
  Matrix43 expect;
  expect.SetSRT_QNorm(2.5f, Quaternion(Vector3(0, 0, 1), 0.15f), Vector3(1.5f, 0, 0));
  EXPECT_TRUE(M.Equals(expect, 1e-3f)) << M.Fmt().c_str();
  Track s(4, 4);
  s.Anim()->GetWorldMatrixAtTime(0.1f, M);
  EXPECT_TRUE(M.Equals(Matrix43(2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0), 1e-6f));
  // A channel value outside 1 to 7 leaves the matrix alone.
  Track bad(7, 2);
  bad.Anim()->channels = 9;
  Matrix43 untouched(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  M = untouched;
  bad.Anim()->GetWorldMatrixAtTime(0.05f, M);
  EXPECT_EQ(M, untouched);
}

TEST(LinearAnimation, PackedRotationUnitIs32767) {
  Track tr(2, 2);
  tr.Anim()->WriteFrame(0, 1, Quaternion(0, 0, 0, 1), Vector3(0, 0, 0));
  tr.Anim()->WriteFrame(1, 1, Quaternion(0, 0, 0, -1), Vector3(0, 0, 0));
  int16_t q[8];
  std::memcpy(q, tr.Anim()->GetFrameBase(), sizeof q);
  EXPECT_EQ(q[3], 32767);
  EXPECT_EQ(q[7], -32767);
}

// The time is wrapped into one pass however far a step takes it.
TEST(LinearAnimation, LoopedAdvanceWrapsTheTime) {
  Track tr(1, 10);  // 1 second a pass
  Matrix43 M;
  struct Case { float time, delta, after; } cases[] = {
      {0.9f, 0.2f, 0.1f},
      {0.9f, 2.5f, 0.4f},  // taking off one pass would leave 2.4 s, outside the loop the caller plays
      {0.5f, -0.7f, 0.8f},
  };
  for (const Case& c : cases) {
    float t = c.time;
    tr.Anim()->GetLoopedAndAdvance(t, c.delta, M);
    EXPECT_NEAR(M.m[3][0], c.time * 10.0f, 1e-4f);  // sampled before the step
    EXPECT_NEAR(t, c.after, 1e-5f) << c.time << " + " << c.delta;
  }
  tr.Anim()->animationDuration = 0.0f;
  float t = 0.5f;
  tr.Anim()->GetLoopedAndAdvance(t, 0.2f, M);
  EXPECT_EQ(t, 0.0f);
}

TEST(LinearAnimation, ValidateRefusesUnsoundRecords) {
  Track tr(7, 3);
  const uint32_t n = uint32_t(tr.bytes.size());
  EXPECT_TRUE(SRT_LinearAnimation::Validate(tr.bytes.data(), n));
  EXPECT_FALSE(SRT_LinearAnimation::Validate(tr.bytes.data(), n - 1));  // truncated
  EXPECT_FALSE(SRT_LinearAnimation::Validate(tr.bytes.data(), 16));
  tr.Anim()->nFrames = 4;  // more frames than the record holds
  EXPECT_FALSE(SRT_LinearAnimation::Validate(tr.bytes.data(), n));
  tr.Anim()->nFrames = 3;
  tr.Anim()->channels = 0;
  EXPECT_FALSE(SRT_LinearAnimation::Validate(tr.bytes.data(), n));
}

}  // namespace
