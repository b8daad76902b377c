#include "common/KyrEngine/SRT_LinearAnimation.h"

#include <cmath>
#include <cstring>

#include "common/KyrCore/ZLog.h"

using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Pack16Quaternion;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace KyrEngine {
namespace {

struct Fields {
  float S = 1.0f;
  Quaternion R;
  Vector3 T{0.0f, 0.0f, 0.0f};
};

// Frame records are packed: read them byte-wise.
Fields Read(const uint8_t* p, unsigned channels) {
  Fields f;
  if (channels & SRT_LinearAnimation::cHasChannel_S) {
    std::memcpy(&f.S, p, 4);
    p += 4;
  }
  if (channels & SRT_LinearAnimation::cHasChannel_R) {
    int16_t q[4];
    std::memcpy(q, p, 8);
    f.R = Quaternion(q[0] / 32767.0f, q[1] / 32767.0f, q[2] / 32767.0f, q[3] / 32767.0f);
    p += 8;
  }
  if (channels & SRT_LinearAnimation::cHasChannel_T) {
    float t[3];
    std::memcpy(t, p, 12);
    f.T = Vector3(t[0], t[1], t[2]);
  }
  return f;
}

void SetRotationPart(Matrix43& M, const Matrix33& R) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M.m[i][j] = R.m[i][j];
}

}  // namespace

unsigned SRT_LinearAnimation::FrameSize(unsigned channels) {
  static const unsigned kSizes[8] = {0, 12, 8, 20, 4, 16, 12, 24};
  return channels < 8 ? kSizes[channels] : 0;
}

bool SRT_LinearAnimation::Validate(const void* record, uint32_t bytes) {
  if (!record || bytes < cHeaderSize) {
    KyrCore::zprintf("<< err linear animation: %u bytes hold no header\n", bytes);
    return false;
  }
  SRT_LinearAnimation h;
  std::memcpy(static_cast<void*>(&h), record, sizeof h);
  const unsigned size = FrameSize(h.channels);
  if (size == 0 || h.nFrames <= 0 || h.fileSize > bytes || !(h.frameHZ > 0.0f) || !std::isfinite(h.frameHZ)) {
    KyrCore::zprintf("<< err linear animation: channels %u, %d frames at %g Hz, size %u in %u bytes\n", h.channels,
                     h.nFrames, double(h.frameHZ), h.fileSize, bytes);
    return false;
  }
  const uint64_t need = uint64_t(cHeaderSize) + uint64_t(uint32_t(h.nFrames)) * size;
  if (need > h.fileSize) {
    KyrCore::zprintf("<< err linear animation: %d frames need %llu bytes, the record has %u\n", h.nFrames,
                     static_cast<unsigned long long>(need), h.fileSize);
    return false;
  }
  return true;
}

void SRT_LinearAnimation::GetInterpolatedFrame(int iFrame_A, int iFrame_B, float t, Matrix43& M) const {
  const unsigned size = FrameSize(channels);
  if (size == 0) return;
  const Fields A = Read(GetFrameBase() + unsigned(iFrame_A) * size, channels);
  const Fields B = Read(GetFrameBase() + unsigned(iFrame_B) * size, channels);
  const float u = 1.0f - t;
  const float S = u * A.S + t * B.S;
  const Vector3 T = A.T * u + B.T * t;
  switch (channels) {
    case 1:
      SetRotationPart(M, Matrix33());
      M.SetTranslation(T);
      break;
    case 2:
      SetRotationPart(M, Matrix33(Quaternion::Slerp(A.R, B.R, t)));
      M.SetTranslation(Vector3(0.0f, 0.0f, 0.0f));
      break;
    case 3:
      M.SetSRT_QNorm(1.0f, Quaternion::Slerp(A.R, B.R, t), T);
      break;
    case 4:
      SetRotationPart(M, Matrix33::Scale(S));
      M.SetTranslation(Vector3(0.0f, 0.0f, 0.0f));
      break;
    case 5:
      SetRotationPart(M, Matrix33::Scale(S));
      M.SetTranslation(T);
      break;
    case 6:
      M.SetSRT_QNorm(S, Quaternion::Slerp(A.R, B.R, t), Vector3(0.0f, 0.0f, 0.0f));
      break;
    case 7:
      M.SetSRT_QNorm(S, Quaternion::Slerp(A.R, B.R, t), T);
      break;
    default:
      break;
  }
}

void SRT_LinearAnimation::GetWorldMatrixAtTime(float time, Matrix43& M) const {
  if (nFrames <= 0 || !std::isfinite(time)) return;
  const float f = time * frameHZ;
  if (!std::isfinite(f)) return;
  // The frame index is wrapped into the track, so a time past the end (or
  // before the start) never reads outside the frames.
  const double whole = std::floor(double(f));
  const float t = static_cast<float>(double(f) - whole);
  int a = static_cast<int>(std::fmod(whole, double(nFrames)));
  if (a < 0) a += nFrames;
  int b = a + 1;
  if (b >= nFrames) b -= nFrames;
  GetInterpolatedFrame(a, b, t, M);
}

void SRT_LinearAnimation::GetLoopedAndAdvance(float& time, float deltaTime, Matrix43& M) const {
  GetWorldMatrixAtTime(time, M);
  time += deltaTime;
  if (!(animationDuration > 0.0f) || !std::isfinite(time)) {
    time = 0.0f;
    return;
  }
  if (time >= animationDuration || time < 0.0f) {
    time = std::fmod(time, animationDuration);
    if (time < 0.0f) time += animationDuration;
    if (time >= animationDuration) time = 0.0f;
  }
}

void SRT_LinearAnimation::WriteFrame(int iFrame, float S, const Quaternion& R, const Vector3& T) {
  const unsigned size = FrameSize(channels);
  if (size == 0 || iFrame < 0 || iFrame >= nFrames) return;
  uint8_t* p = GetFrameBase() + unsigned(iFrame) * size;
  if (channels & cHasChannel_S) {
    std::memcpy(p, &S, 4);
    p += 4;
  }
  if (channels & cHasChannel_R) {
    const int16_t q[4] = {static_cast<int16_t>(R.x * 32767.0f), static_cast<int16_t>(R.y * 32767.0f),
                          static_cast<int16_t>(R.z * 32767.0f), static_cast<int16_t>(R.w * 32767.0f)};
    std::memcpy(p, q, 8);
    p += 8;
  }
  if (channels & cHasChannel_T) {
    const float t[3] = {T.x, T.y, T.z};
    std::memcpy(p, t, 12);
  }
}

}  // namespace KyrEngine
