// The model view: a generated model fitted to the view's rectangle and
// turned a step each drawn frame; and its picture from the model-view demo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/KyrEngine/ZModel.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxKmiView.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "kmic/KmiCompiler.h"
#include "UxViewTestUtil.h"

namespace {

using namespace AdbWriter;
using namespace UxViewTest;
using KyrMath::Vector3;
using KyrMath::Vector4;

constexpr float kDeg = 3.14159265358979f / 180.0f;

class KmiView : public ::testing::Test {
 protected:
  void SetUp() override {
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxStringMgr_Init();
    UxFontMgr_Init();
    UxViewDefMgr_InitAppViewObjectVTables(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    UxViewDefMgr_SetTable(-1);
    UxAssetMgr_Init(nullptr);
  }
  // The model views of the records over a database holding a box model
  // (id 40, 20 x 10 x 6) in place; the first view.
  uxview* Views(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> image;
    std::string err;
    EXPECT_TRUE(Kmic::Compile(Kmic::Box("box", Vector3(-4, 0, 1), Vector3(16, 10, 7), {200, 100, 50, 255}, ""), {},
                              &image, &err))
        << err;
    UxAssetDef* db = UseDatabase(Write(1, {Raw(40, cKmi, image), ViewDefTable(700, 1, {{1, records}})}));
    (void)db;
    UxAssetHeader* a = UxAssetMgr_GetAsset(40);
    EXPECT_TRUE(a && reinterpret_cast<KyrEngine::ZModel*>(a + 1)->Relocate(a->size));
    if (!UxViewDefMgr_SetTable(700)) return nullptr;
    return UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), MakePool());
  }
};

UxKmiViewAttr Kmi(uint16_t id, int32_t kmiID, int32_t units, int32_t stepY) {
  UxKmiViewAttr k{};
  k.view = At(Head(cViewKmi, id, 200, 100), 100, 50);
  k.z = 2000;
  k.kmiID = kmiID;
  k.rotUnitsPerDegree = units;
  k.rotStepY = stepY;
  return k;
}

TEST_F(KmiView, TurnsByItsStepWhileEnabled) {
  UxKmiViewAttr off = Kmi(3, 40, 1000, 1000);
  off.view.enabled = 0;
  uxview* first = Views({Bytes(Kmi(1, 40, 0, 1000)), Bytes(Kmi(2, 40, 10, 45)), Bytes(off)});
  ASSERT_NE(first, nullptr);
  auto* one = reinterpret_cast<UxKmiView*>(first);
  auto* fast = reinterpret_cast<UxKmiView*>(first->nextView);
  auto* still = reinterpret_cast<UxKmiView*>(first->nextView->nextView);
  ASSERT_NE(one->kmi, nullptr);
  EXPECT_EQ(one->attr.rotUnitsPerDegree, 1000);
  for (int f = 0; f < 10; ++f) UxViewMgr_DrawViews(first);
  EXPECT_NEAR(one->rotate.y, 10.0f * kDeg, 1e-4f);
  EXPECT_NEAR(fast->rotate.y, 45.0f * kDeg, 1e-4f);
  EXPECT_EQ(one->rotate.x, 0.0f);
  EXPECT_EQ(still->rotate.y, 0.0f);
  // Enabled again, it turns on from where it stood.
  still->attr.view.enabled = 1;
  UxViewMgr_DrawViews(first);
  EXPECT_NEAR(still->rotate.y, 1.0f * kDeg, 1e-5f);
}

TEST_F(KmiView, AModelIdWithoutAModelDrawsNothing) {
  UxKmiViewAttr none = Kmi(1, 41, 0, 1000);
  uxview* first = Views({Bytes(none)});
  ASSERT_NE(first, nullptr);
  auto* v = reinterpret_cast<UxKmiView*>(first);
  EXPECT_EQ(v->kmi, nullptr);
  UxViewMgr_DrawViews(first);
  EXPECT_EQ(v->rotate.y, 0.0f);
}

TEST_F(KmiView, TheUnturnedBoxFillsTheRectangleExactly) {
  uxview* first = Views({Bytes(Kmi(1, 40, 0, 0))});
  ASSERT_NE(first, nullptr);
  const KyrEngine::ZModel* m = reinterpret_cast<UxKmiView*>(first)->kmi;
  ASSERT_NE(m, nullptr);
  const KyrMath::Box3& b = m->boundingBox;
  const KyrMath::Matrix44 w = UxModelFit_Matrix(m, 100, 50, 300, 150, 2000, Vector3(0, 0, 0));
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  for (int k = 0; k < 8; ++k) {
    const Vector4 p = w * Vector4((k & 1) ? b.mx.x : b.mn.x, (k & 2) ? b.mx.y : b.mn.y, (k & 4) ? b.mx.z : b.mn.z, 1);
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
    EXPECT_NEAR(std::fabs(p.z - 2000.0f), 30.0f, 1e-2f);  // depth stretched like the picture, by 10
  }
  EXPECT_NEAR(x0, 100.0f, 1e-3f);
  EXPECT_NEAR(x1, 300.0f, 1e-3f);
  EXPECT_NEAR(y0, 50.0f, 1e-3f);
  EXPECT_NEAR(y1, 150.0f, 1e-3f);
  // Model y up is screen y down: the box's top (largest y) is drawn at the top.
  const Vector4 top = w * Vector4(b.mn.x, b.mx.y, b.mn.z, 1);
  EXPECT_NEAR(top.y, 50.0f, 1e-3f);
}

// Depth follows the picture's larger stretch, so that the depth buffer tells
// surfaces apart as finely as the screen shows them, within a quarter of z of
// the model's centre and never below one depth unit per model unit.
TEST_F(KmiView, DepthIsStretchedWithThePicture) {
  uxview* first = Views({Bytes(Kmi(1, 40, 0, 0))});
  ASSERT_NE(first, nullptr);
  const KyrEngine::ZModel* m = reinterpret_cast<UxKmiView*>(first)->kmi;
  ASSERT_NE(m, nullptr);
  // The box is 20 x 10 x 6 (half diagonal 11.58); unturned, its 6 units of
  // depth face the viewer.
  struct Case {
    float w, h, z, depth;
  } cases[] = {
      {200, 100, 2000, 60},     // 10 pixels a unit each way: 10 depth units a unit
      {200, 400, 2000, 240},    // stretched 10 and 40: the larger
      {2000, 1000, 2000, 259},  // 100 a unit would reach 1158 from the centre: kept to z / 4 = 500
      {10, 5, 2000, 6},         // shrunk: still one depth unit a unit
      {200, 100, 0, 6},         // at depth 0 nothing to keep within: one unit a unit
  };
  const KyrMath::Box3& b = m->boundingBox;
  for (const Case& c : cases) {
    const KyrMath::Matrix44 w = UxModelFit_Matrix(m, 0, 0, c.w, c.h, c.z, Vector3(0, 0, 0));
    const Vector4 nearest = w * Vector4(b.mn.x, b.mn.y, b.mn.z, 1), farthest = w * Vector4(b.mn.x, b.mn.y, b.mx.z, 1);
    EXPECT_NEAR(std::fabs(farthest.z - nearest.z), c.depth, 0.5f) << c.w << " x " << c.h << " at " << c.z;
    EXPECT_NEAR((farthest.z + nearest.z) / 2, c.z, 1e-2f);
  }
}

TEST_F(KmiView, FlatBoxesGetADefinedScale) {
  struct Case {
    float boxW, boxH, rectW, rectH, sx, sy;
  } cases[] = {
      {20, 10, 200, 100, 10, 10},  // stretched on each axis
      {20, 10, 200, 50, 10, 5},
      {0, 10, 200, 100, 10, 10},   // no width: the height's scale
      {20, 0, 200, 100, 10, 10},   // no height: the width's scale
      {0, 0, 200, 100, 0, 0},      // a point: drawn as nothing
      {20, 10, -5, 100, 0, 10},    // an inverted rectangle counts as empty
      {-1e30f, 10, 200, 100, 10, 10},
  };
  for (const Case& c : cases) {
    const KyrMath::Vector2 s = UxModelFit_Scale(c.boxW, c.boxH, c.rectW, c.rectH);
    EXPECT_FLOAT_EQ(s.x, c.sx) << c.boxW << " " << c.boxH;
    EXPECT_FLOAT_EQ(s.y, c.sy) << c.boxW << " " << c.boxH;
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  }
}

}  // namespace
