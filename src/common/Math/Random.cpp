#include "common/Math/Random.h"

#include <cfloat>
#include <cmath>

#include "common/Math/La.h"

namespace KyrMath {

namespace {
// TT800 (N = 25, M = 7). The read position is shared by every object.
constexpr uint32_t kMag01[2] = {0x0u, 0x8EBFD028u};
int gTwistedK = 0;

// The largest float below 1.
constexpr float kBelowOne = 1.0f - FLT_EPSILON / 2.0f;
}  // namespace

int PseudoRandomNumber::TwistedPosition() { return gTwistedK; }

void PseudoRandomNumber::SetMasterSeed(uint32_t masterSeed) {
  ITwisted_Seed(masterSeed);
  const uint32_t r1 = ITwisted();
  const uint32_t r2 = ITwisted();
  const uint32_t r3 = ITwisted();
  const uint32_t r4 = ITwisted();
  const uint32_t r5 = ITwisted();
  IFast_Seed(r1, r2);
  ITausworth3_Seed(r3, r4, r5);
}

void PseudoRandomNumber::ITwisted_Seed(uint32_t seed) {
  uint32_t* x = iTwistedData.x;
  x[0] = seed | 1u;
  for (int i = 1; i < 25; ++i) x[i] = x[i - 1] * 69069u;
}

uint32_t PseudoRandomNumber::ITwisted() {
  uint32_t* x = iTwistedData.x;
  if (gTwistedK == 25) {
    int kk = 0;
    for (; kk < 25 - 7; ++kk) x[kk] = x[kk + 7] ^ (x[kk] >> 1) ^ kMag01[x[kk] & 1u];
    for (; kk < 25; ++kk) x[kk] = x[kk - (25 - 7)] ^ (x[kk] >> 1) ^ kMag01[x[kk] & 1u];
    gTwistedK = 0;
  }
  uint32_t y = x[gTwistedK];
  ++gTwistedK;
  y ^= (y << 7) & 0x2B5B2500u;
  y ^= (y << 15) & 0xDB8B0000u;
  y ^= y >> 16;
  return y;
}

uint32_t PseudoRandomNumber::IFast() {
  FastData& f = iFastData;
  f.SEED_X = (f.SEED_X & 0xFFFFu) * 18000u + (f.SEED_X >> 16);
  f.SEED_Y = (f.SEED_Y & 0xFFFFu) * 30903u + (f.SEED_Y >> 16);
  return (f.SEED_X << 16) + (f.SEED_Y & 0xFFFFu);
}

void PseudoRandomNumber::IFast_Seed(uint32_t seed1, uint32_t seed2) {
  if (seed1 != 0) iFastData.SEED_X = seed1;
  if (seed2 != 0) iFastData.SEED_Y = seed2;
}

void PseudoRandomNumber::Tausworth3Data::Initialize() {
  shft1 = 19;
  shft2 = 25;
  shft3 = 11;
  mask1 = 0xFFFFFFFEu;
  mask2 = 0xFFFFFFF8u;
  mask3 = 0xFFFFFFF0u;
}

void PseudoRandomNumber::ITausworth3_Seed(uint32_t a, uint32_t b, uint32_t c) {
  Tausworth3Data& t = iTausworth3Data;
  t.Initialize();
  if (a > (1u << t.shft1)) t.s1 = a;
  if (b > (1u << t.shft2)) t.s2 = b;
  if (c > (1u << t.shft3)) t.s3 = c;
  (void)ITausworth3();
}

uint32_t PseudoRandomNumber::ITausworth3() {
  Tausworth3Data& t = iTausworth3Data;
  t.s1 = ((t.s1 & t.mask1) << 12) ^ (((t.s1 << 13) ^ t.s1) >> t.shft1);
  t.s2 = ((t.s2 & t.mask2) << 4) ^ (((t.s2 << 2) ^ t.s2) >> t.shft2);
  t.s3 = ((t.s3 & t.mask3) << 17) ^ (((t.s3 << 3) ^ t.s3) >> t.shft3);
  return t.s1 ^ t.s2 ^ t.s3;
}

float PseudoRandomNumber::ToUnit(uint32_t v) {
  // Outputs within 128 of 2^32 round to 2^32 when converted; the result stays below 1.
  const float r = static_cast<float>(v) * cOneOver2to32;
  return r < 1.0f ? r : kBelowOne;
}

float PseudoRandomNumber::ToSignedUnit(uint32_t v) {
  // 2^31 - 1 and its neighbours round to 2^31; the result stays below 1.
  const float r = static_cast<float>(static_cast<int32_t>(v)) * cOneOver2to31;
  return r < 1.0f ? r : kBelowOne;
}

float PseudoRandomNumber::UFastGaussian3() {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) sum += static_cast<float>(static_cast<int32_t>(IFast())) * cOneOver2to31;
  return sum * 0.57735026f;
}

float PseudoRandomNumber::UFastGaussian6() {
  float sum = 0.0f;
  for (int i = 0; i < 6; ++i) sum += static_cast<float>(static_cast<int32_t>(IFast())) * cOneOver2to31;
  return sum * 0.40824830f;
}

float PseudoRandomNumber::UFastGaussian12() {
  float sum = 0.0f;
  for (int i = 0; i < 12; ++i) sum += static_cast<float>(static_cast<int32_t>(IFast())) * cOneOver2to31;
  return sum * 0.28867513f;
}

void PseudoRandomNumber::BoxMullerTransform(float x1, float x2, float& z1, float& z2) {
  if (!(x1 > 0.0f)) x1 = FLT_MIN;  // ln(0) would be -infinity
  const float theta = 6.2831855f * x2;
  const float r = std::sqrt(-2.0f * std::log(x1));
  z1 = r * std::cos(theta);
  z2 = r * std::sin(theta);
}

}  // namespace KyrMath
