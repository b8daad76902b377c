// Pseudo-random numbers: a pair of multiply-with-carry generators (IFast), the
// combined Tausworthe generator taus88 (ITausworth3) and the twisted GFSR
// generator TT800 (ITwisted). A master seed fills the TT800 state, and TT800
// outputs seed the other two.
//
// The TT800 read position is one counter shared by every generator object: it
// starts at 0 when the program starts, every ITwisted call on any object
// advances it, and seeding never resets it.
#pragma once

#include <cstdint>

namespace KyrMath {

class PseudoRandomNumber {
 public:
  struct FastData {
    uint32_t SEED_X;
    uint32_t SEED_Y;
  };
  struct Tausworth3Data {
    uint32_t s1, s2, s3;
    uint32_t mask1, mask2, mask3;
    int32_t shft1, shft2, shft3;
    // The fixed masks and shifts of the generator.
    void Initialize();
  };
  struct TwistedData {
    uint32_t x[25];
  };

  FastData iFastData;
  Tausworth3Data iTausworth3Data;
  TwistedData iTwistedData;

  void SetMasterSeed(uint32_t masterSeed);

  uint32_t IFast();
  void IFast_Seed(uint32_t seed1, uint32_t seed2);
  uint32_t ITausworth3();
  void ITausworth3_Seed(uint32_t a, uint32_t b, uint32_t c);
  uint32_t ITwisted();
  void ITwisted_Seed(uint32_t seed);

  // R forms: [0, 1) from the unsigned output times 2^-32. U forms: [-1, 1)
  // from the signed output times 2^-31. An output that rounds to 1 gives the
  // largest float below 1.
  float RFast() { return ToUnit(IFast()); }
  float UFast() { return ToSignedUnit(IFast()); }
  float RTwisted() { return ToUnit(ITwisted()); }
  float UTwisted() { return ToSignedUnit(ITwisted()); }
  float RTausworth3() { return ToUnit(ITausworth3()); }
  float UTausworth3() { return ToSignedUnit(ITausworth3()); }

  // Sums of 3, 6 or 12 signed fast outputs, scaled to unit variance.
  float UFastGaussian3();
  float UFastGaussian6();
  float UFastGaussian12();

  // Two normal deviates from x1 in (0, 1] and x2. An x1 of 0 (or below) is
  // taken as the smallest normal float, so the logarithm stays finite.
  static void BoxMullerTransform(float x1, float x2, float& z1, float& z2);

  static float ToUnit(uint32_t v);
  static float ToSignedUnit(uint32_t v);

  // The shared TT800 position (0..25), for diagnostics and tests.
  static int TwistedPosition();
};

}  // namespace KyrMath
