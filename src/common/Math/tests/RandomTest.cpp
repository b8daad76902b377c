#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "RandomReference.h"
#include "common/Math/Random.h"

using namespace KyrMath;
namespace ref = RandomReference;

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Draws until the shared TT800 position is 25, so that the next draw renews
// the state of whichever object calls.
void AlignTwistedToRenewal() {
  PseudoRandomNumber scratch{};
  scratch.ITwisted_Seed(1);
  while (PseudoRandomNumber::TwistedPosition() != 25) scratch.ITwisted();
}

}  // namespace

TEST(Random, MasterSeedSequencesMatchReference) {
  for (int s = 0; s < ref::kSeedCount; ++s) {
    const ref::Sequence& want = ref::kSequences[s];
    AlignTwistedToRenewal();
    PseudoRandomNumber r{};
    r.SetMasterSeed(ref::kSeeds[s]);
    EXPECT_EQ(r.iFastData.SEED_X, want.fastX) << s;
    EXPECT_EQ(r.iFastData.SEED_Y, want.fastY) << s;
    EXPECT_EQ(r.iTausworth3Data.s1, want.s1) << s;
    EXPECT_EQ(r.iTausworth3Data.s2, want.s2) << s;
    EXPECT_EQ(r.iTausworth3Data.s3, want.s3) << s;
    for (int i = 0; i < ref::kCount; ++i) ASSERT_EQ(r.IFast(), want.fast[i]) << s << ":" << i;
    for (int i = 0; i < ref::kCount; ++i) ASSERT_EQ(r.ITausworth3(), want.taus[i]) << s << ":" << i;
    for (int i = 0; i < ref::kCount; ++i) ASSERT_EQ(r.ITwisted(), want.twisted[i]) << s << ":" << i;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Bits(r.RFast()), want.rFastBits[i]) << s << ":" << i;
    EXPECT_EQ(Bits(r.UFastGaussian3()), want.gaussian3Bits) << s;
    EXPECT_EQ(Bits(r.UFastGaussian6()), want.gaussian6Bits) << s;
    EXPECT_EQ(Bits(r.UFastGaussian12()), want.gaussian12Bits) << s;
  }
}

TEST(Random, TwistedPositionIsSharedBetweenObjects) {
  AlignTwistedToRenewal();
  PseudoRandomNumber a{}, b{};
  a.ITwisted_Seed(ref::kSeeds[2]);
  a.ITwisted();  // renews a's state; position 1
  for (int i = 0; i < 10; ++i) a.ITwisted();
  ASSERT_EQ(PseudoRandomNumber::TwistedPosition(), 11);
  // Seeding b does not reset the position: b's next output is its 12th seed word.
  b.ITwisted_Seed(ref::kSeeds[3]);
  EXPECT_EQ(PseudoRandomNumber::TwistedPosition(), 11);
  for (int k = 11; k < 25; ++k) EXPECT_EQ(b.ITwisted(), ref::kTemperedSeed[3][k]) << k;
  // At 25 the next call renews b's state; a later seeding of a is read from 1 on.
  b.ITwisted();
  EXPECT_EQ(PseudoRandomNumber::TwistedPosition(), 1);
  a.ITwisted_Seed(ref::kSeeds[0]);
  EXPECT_EQ(a.ITwisted(), ref::kTemperedSeed[0][1]);
}

TEST(Random, SeedingRules) {
  PseudoRandomNumber r{};
  r.ITwisted_Seed(10);
  EXPECT_EQ(r.iTwistedData.x[0], 11u);
  EXPECT_EQ(r.iTwistedData.x[1], 11u * 69069u);
  r.ITwisted_Seed(0);
  EXPECT_EQ(r.iTwistedData.x[0], 1u);

  r.iFastData = {5, 6};
  r.IFast_Seed(0, 0);
  EXPECT_EQ(r.iFastData.SEED_X, 5u);
  EXPECT_EQ(r.iFastData.SEED_Y, 6u);
  r.IFast_Seed(1, 1);
  EXPECT_EQ(r.IFast(), 18000u * 65536u + 30903u);
  EXPECT_EQ(r.iFastData.SEED_X, 18000u);
  EXPECT_EQ(r.iFastData.SEED_Y, 30903u);

  // A seed at or below its threshold keeps the old component (then all advance once).
  PseudoRandomNumber a{}, b{};
  a.iTausworth3Data.s1 = b.iTausworth3Data.s1 = 0x12345678u;
  a.ITausworth3_Seed(1u << 19, 0x40000000u, 0x40000000u);
  b.ITausworth3_Seed(0x12345678u, 0x40000000u, 0x40000000u);
  EXPECT_EQ(a.iTausworth3Data.s1, b.iTausworth3Data.s1);
  a.iTausworth3Data.s1 = 0x12345678u;
  a.ITausworth3_Seed((1u << 19) + 1, 0x40000000u, 0x40000000u);
  EXPECT_NE(a.iTausworth3Data.s1, b.iTausworth3Data.s1);
  b.ITausworth3_Seed((1u << 19) + 1, 0x40000000u, 0x40000000u);
  EXPECT_EQ(a.iTausworth3Data.s1, b.iTausworth3Data.s1);
  EXPECT_EQ(a.iTausworth3Data.shft2, 25);
  EXPECT_EQ(a.iTausworth3Data.mask3, 0xFFFFFFF0u);
}

TEST(Random, FloatConversionsStayBelowOne) {
  const float belowOne = 1.0f - FLT_EPSILON / 2;
  struct Case {
    uint32_t v;
    float r, u;
  } cases[] = {
      {0u, 0.0f, 0.0f},
      {0x80000000u, 0.5f, -1.0f},
      {0x7FFFFFFFu, 0.5f, belowOne},  // 2^31 - 1 rounds to 2^31
      {0xFFFFFF7Fu, belowOne, -129.0f / 2147483648.0f},  // rounds down to 2^32 - 256
      {0xFFFFFF80u, belowOne, -128.0f / 2147483648.0f},  // a tie, rounds to 2^32
      {0xFFFFFFFFu, belowOne, -1.0f / 2147483648.0f},  // rounds to 2^32
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PseudoRandomNumber::ToUnit(c.v), c.r) << std::hex << c.v;
    EXPECT_LT(PseudoRandomNumber::ToUnit(c.v), 1.0f);
    EXPECT_LT(PseudoRandomNumber::ToSignedUnit(c.v), 1.0f);
  }
  EXPECT_EQ(PseudoRandomNumber::ToSignedUnit(0x7FFFFFFFu), belowOne);
  EXPECT_EQ(PseudoRandomNumber::ToSignedUnit(0x80000000u), -1.0f);
  EXPECT_EQ(PseudoRandomNumber::ToSignedUnit(0xFFFFFFFFu), -1.0f / 2147483648.0f);
}

TEST(Random, GaussiansAndBoxMuller) {
  PseudoRandomNumber zero{};
  zero.iFastData = {0, 0};  // a generator whose outputs are all 0
  EXPECT_EQ(zero.UFastGaussian12(), 0.0f);
  EXPECT_EQ(zero.IFast(), 0u);

  float z1 = 9, z2 = 9;
  PseudoRandomNumber::BoxMullerTransform(1.0f, 0.3f, z1, z2);
  EXPECT_EQ(z1, 0.0f);
  EXPECT_EQ(z2, 0.0f);
  PseudoRandomNumber::BoxMullerTransform(0.5f, 0.25f, z1, z2);
  EXPECT_NEAR(z1, 0.0f, 1e-6f);
  EXPECT_NEAR(z2, std::sqrt(-2 * std::log(0.5f)), 1e-6f);
  // x1 = 0 (a possible RFast value) gives large but finite deviates.
  PseudoRandomNumber::BoxMullerTransform(0.0f, 0.0f, z1, z2);
  EXPECT_TRUE(std::isfinite(z1));
  EXPECT_GT(z1, 10.0f);
  EXPECT_EQ(z2, 0.0f);

  // Twelve uniforms on [-1, 1) scaled by 1/sqrt(12): variance 1/3.
  PseudoRandomNumber r{};
  r.iFastData = {123456789u, 987654321u};
  double sum2 = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const float g = r.UFastGaussian12();
    sum2 += double(g) * g;
  }
  EXPECT_NEAR(sum2 / n, 1.0 / 3.0, 0.02);
}
