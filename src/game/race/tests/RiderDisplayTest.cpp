#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animwriter/Figure.h"
#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "game/race/AnimatingRider.h"
#include "game/race/tests/RiderFixture.h"

using KyrMath::Matrix33;
using KyrMath::Matrix44;
using KyrMath::Vector3;

namespace {

struct SkinnedRider {
  ModelTest::Rig rig;
  KyrEngine::ZModel* model = nullptr;
  RiderTest::Db db{0x03000000u};
  AnimatingRider* rider = nullptr;
  SkinnedRider() {
    std::vector<uint8_t> kmi;
    std::string error;
    EXPECT_TRUE(Kmic::Compile(AnimTool::FigureMesh(), {}, &kmi, &error)) << error;
    model = rig.rc->LoadModel(rig.Place(kmi), uint32_t(kmi.size()), rig.txMan, nullptr, 0.0f, true);
    rider = new (rig.alloc.zmallocAligned(sizeof(AnimatingRider), 4)) AnimatingRider();
    rider->Init(model, db.Build(), &rig.alloc, 0);
  }
  void Place(const Matrix44& craft) {
    rider->craftModelMTX = craft;
    rider->heightAboveWater = 0.5f;
    rider->Process(1.0f / 30.0f);
    rider->SetupDisplay();
  }
};

// The hip position handed to the craft is the rider's hip in the craft's
// body space: it does not move with the craft, and it is the hip of the
// rider standing on the deck turned -90 degrees about z (his +y forward).
TEST(RiderDisplay, HipPositionInTheCraftsSpace) {
  SkinnedRider s;
  ASSERT_NE(s.model, nullptr);
  ASSERT_GT(s.rider->racerBaseGuy.GetNumBones(), 0u);
  EXPECT_EQ(s.rider->racerBaseGuy.skinOffset, 0.26f);
  // The clips carry the hips at (0.3, 0.2, 1.0) of the rider's own space:
  // 0.3 to his right and 0.2 ahead of him, so on the deck 0.2 forward and
  // 0.3 to the craft's right (-y).
  const Vector3 expect(0.2f, -0.3f, 1.0f);
  Matrix44 craft(Matrix33::RZ(0.5f));
  craft.SetTranslation(Vector3(40.0f, -12.0f, 3.0f));
  const Matrix44 placements[] = {Matrix44(), craft};
  for (const Matrix44& m : placements) {
    s.Place(m);
    const Vector3 hip = s.rider->GetRiderHipPos();
    EXPECT_NEAR((hip - expect).Mag(), 0.0f, 1e-3f);
    EXPECT_EQ(s.rider->riderHipPos, hip);
    // The skeleton stands where the craft is.
    const KyrMath::Vector4 w = m * KyrMath::Vector4(hip.x, hip.y, hip.z, 1.0f);
    EXPECT_NEAR((Vector3(w.x, w.y, w.z) - s.rider->racerBaseGuy.GetBonePivot(0)).Mag(), 0.0f, 1e-3f);
  }
}

// A model with another skeleton is refused by the skeleton but still
// becomes the rider's model.
TEST(RiderDisplay, RiderModelSwap) {
  SkinnedRider s;
  std::vector<uint8_t> kmi;
  std::string error;
  ASSERT_TRUE(Kmic::Compile(Kmic::Plane("deck", 4, 1, 1, {90, 90, 90, 255}, ""), {}, &kmi, &error)) << error;
  KyrEngine::ZModel* plain = s.rig.rc->LoadModel(s.rig.Place(kmi), uint32_t(kmi.size()), s.rig.txMan, nullptr, 0.0f, true);
  ASSERT_NE(plain, nullptr);
  s.rider->SetRiderModel(plain);
  EXPECT_EQ(s.rider->characterModelKmi, plain);
  EXPECT_EQ(s.rider->racerBaseGuy.skinModel, s.model);
}

}  // namespace
