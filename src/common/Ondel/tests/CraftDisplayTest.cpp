// The craft's drawing: drawn only when its world box lies wholly inside the
// camera's clip volume.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "common/Ondel/WaterCraft.h"

namespace {

using KyrMath::Vector3;

// One craft is moved through all the cases while the camera stays at y = -20 looking along +y, so
// only the craft's place decides the result.
TEST(CraftDisplay, DrawnOnlyWhenWhollyInsideTheClipVolume) {
  ModelTest::Rig rig;
  const std::vector<uint8_t> image =
      ModelTest::CompileOrDie(Kmic::Box("craft", Vector3(-1.5f, -0.5f, -0.3f), Vector3(1.5f, 0.5f, 0.7f),
                                        {220, 220, 40, 255}, ""), 0x00123450);
  void* at = rig.Place(image);
  KyrEngine::ZModel* model = rig.rc->LoadModel(at, uint32_t(image.size()), rig.txMan, nullptr, 0.0f, true);
  ASSERT_NE(model, nullptr);
  auto* craft = new (rig.alloc.zmallocAligned(sizeof(OndelEngine::WaterCraft), 4)) OndelEngine::WaterCraft();
  craft->craftModel = model;
  struct Case {
    const char* what;
    Vector3 at;
    // The cull class expected for the world box. Only the wholly inside class goes with drawing;
    // the scissor case is partly in view and must still leave the picture empty.
    int cull;
    bool drawn;
  } cases[] = {
      {"in front of the camera", {0.0f, 0.0f, 0.0f}, KyrEngine::cCullInsideGsClip, true},
      {"behind it", {0.0f, -80.0f, 0.0f}, KyrEngine::cCullNotVisible, false},
      {"across the near plane", {0.0f, -19.0f, 0.0f}, KyrEngine::cCullScissor, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    craft->position = c.at;
    // Follows the new position and precedes the cull test, which reads the craft's world box.
    craft->SetupModelMTX();
    rig.cam->SetShot(Vector3(0.0f, -20.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    rig.cam->Update();
    // Checks the case's geometry by itself, so a wrong cull class is told apart from Display
    // ignoring a right one.
    EXPECT_EQ(rig.cam->CullTestAABB(craft->worldBoundingBox), c.cull);
    for (int f = 0; f < 3; ++f) {
      rig.BeginFrame();
      craft->Display(rig.rc, rig.rc->GetConstructionVDC(), rig.cam);
      rig.EndFrame();
    }
    const size_t drawn = ModelTest::Rig::Drawn(ModelTest::Rig::Picture());
    // A high threshold, so a few stray pixels can't pass for a drawn craft.
    if (c.drawn) EXPECT_GT(drawn, 1000u);
    else EXPECT_EQ(drawn, 0u);
  }
}

}  // namespace
