// View chains from view-definition tables: loading, instantiating into a
// pool, finding, slides, and the checks that refuse a bad table.
#include <gtest/gtest.h>

#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "UxViewTestUtil.h"

namespace {

using namespace AdbWriter;
using namespace UxViewTest;

class Views : public ::testing::Test {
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
  // A database with the strings "Start", "Quit" and the table.
  bool UseTable(const std::vector<ViewDef>& defs, std::vector<Asset> more = {}) {
    more.push_back(StringTable(500, {"Start", "Quit"}));
    more.push_back(ViewDefTable(700, 1, defs));
    UseDatabase(Write(1, more));
    UxStringMgr_SetTable(500);
    return UxViewDefMgr_SetTable(700);
  }
};

TEST_F(Views, ADefinitionBecomesAChainInItsPoolInTableOrder) {
  UxStaticTextViewAttr text{};
  text.view = At(Head(cViewStaticText, 3), 40, 50);
  text.textID = 1;
  UxViewAttr generic = Head(cViewGeneric, 2);
  generic.startX = -200;
  generic.targetX = 10;
  ASSERT_TRUE(UseTable({{5, {Flat(1, 255, 0, 0)}}, {9, {Flat(7, 1, 2, 3), Bytes(generic), Bytes(text)}}}));

  EXPECT_EQ(UxViewDefMgr_LoadViewDef(42), nullptr);
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(9);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(gCurViewDef, def);
  EXPECT_EQ(UxViewDefMgr_GetViewDefAttr(nullptr, 3)->type, cViewStaticText);
  EXPECT_EQ(UxViewDefMgr_GetViewDefAttr(nullptr, 4), nullptr);

  UxMemoryPool* pool = MakePool();
  uxview* first = UxViewDefMgr_InitViewObjects(def, pool);
  ASSERT_NE(first, nullptr);
  const uint16_t ids[] = {7, 2, 3};
  int n = 0;
  for (uxview* v = first; v; v = v->nextView, ++n) {
    ASSERT_LT(n, 3);
    EXPECT_EQ(UxView_Attr(v)->id, ids[n]);
    EXPECT_EQ(v->viewList, first);
    EXPECT_EQ(v->pool, pool);
    EXPECT_NE(v->entryProc, nullptr);
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pool->header.numBlocks, 3u);
  uxview* g = UxViewMgr_FindView(first, 2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, -200);  // views start at their start position
  EXPECT_EQ(UxViewMgr_FindView(first, 3)->x, 40);
  EXPECT_EQ(reinterpret_cast<UxFlatView*>(first)->color.b, 3);
  UxViewMgr_DestroyViews(first);
}

TEST_F(Views, AnEmptyDefinitionGivesNoChainAndFinishedTransitions) {
  ASSERT_TRUE(UseTable({{1, {}}}));
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(1);
  ASSERT_NE(def, nullptr);
  uxview* chain = UxViewDefMgr_InitViewObjects(def, MakePool());
  EXPECT_EQ(chain, nullptr);
  UxViewMgr_DrawViews(chain);
  EXPECT_EQ(UxViewMgr_FindView(chain, 0), nullptr);
  EXPECT_TRUE(UxViewMgr_EntryViews(chain));
  EXPECT_TRUE(UxViewMgr_ExitViews(chain));
  EXPECT_EQ(UxViewDefMgr_GetViewDefAttr(def, 0), nullptr);
}

TEST_F(Views, TheFirstOfTwoViewsWithOneIdIsFound) {
  ASSERT_TRUE(UseTable({{1, {Flat(4, 1, 1, 1), Flat(4, 2, 2, 2)}}}));
  uxview* chain = UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), MakePool());
  EXPECT_EQ(UxViewMgr_FindView(chain, 4), chain);
}

TEST_F(Views, InstantiatingNeedsTheDefinitionLoadedLast) {
  ASSERT_TRUE(UseTable({{1, {Flat(1, 1, 1, 1)}}, {2, {Flat(2, 1, 1, 1)}}}));
  const UxViewDef* one = UxViewDefMgr_LoadViewDef(1);
  UxViewDefMgr_LoadViewDef(2);
  EXPECT_EQ(UxViewDefMgr_InitViewObjects(one, MakePool()), nullptr);
}

TEST_F(Views, SlidesStepByTheirAccelerationAndStopAtTheGoal) {
  struct Case {
    const char* what;
    int16_t start, target, accel;
    std::vector<int16_t> xs;  // x after each SlideIn step
    int finishedAt;           // the step that reports finished
  } cases[] = {
      {"jump", -100, 20, 0, {20}, 0},
      {"exact steps", 0, 30, 10, {10, 20, 30, 30}, 3},
      {"overshoot stops at the goal", 0, 25, 10, {10, 20, 25, 25}, 3},
      {"leftward", 50, 20, 20, {30, 20, 20}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UxGenericView v{};
    UxViewAttr a = Head(cViewGeneric, 1);
    a.startX = c.start;
    a.targetX = c.target;
    a.accelX = c.accel;
    UxGenericView_Init(&v.head, &a);
    EXPECT_EQ(v.head.x, c.start);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      const bool done = UxViewMgr_SlideIn(&v.head);
      EXPECT_EQ(v.head.x, c.xs[i]) << "step " << i;
      EXPECT_EQ(done, static_cast<int>(i) >= c.finishedAt) << "step " << i;
      EXPECT_EQ(v.head.transitionFlag, done ? 0 : 1);
    }
    while (!UxViewMgr_SlideOut(&v.head)) {}
    EXPECT_EQ(v.head.x, c.start);
  }
}

// Each bad table is refused with no table current, so nothing walks it.
TEST_F(Views, BadTablesAreRefused) {
  UxTextMenuItemViewAttr item{};
  item.flat.view = Head(cViewTextMenuItem, 1);
  item.numItems = 3;
  item.stringListID = 800;
  UxStaticTextViewAttr farString{};
  farString.view = Head(cViewStaticText, 1);
  farString.textID = 2;
  auto texture = [](uint16_t id, int32_t tex, int32_t clut) {
    UxTextureViewAttr t{};
    t.view = Head(cViewTexture, id);
    t.textureID = tex;
    t.clutID = clut;
    return Bytes(t);
  };
  std::vector<std::vector<uint8_t>> manyTextures;
  std::vector<Asset> textures;
  for (int i = 0; i < 33; ++i) {  // 33 4-bit textures with palettes: 66 assets
    manyTextures.push_back(texture(uint16_t(i), 1000 + i, 2000 + i));
    textures.push_back(Texture(1000 + i, c4BitTexture, 4, 8, 8, 2000 + i, {}));
    textures.push_back(Palette(2000 + i, c4BitClut, 0, 0, std::vector<Rgba>(16)));
  }
  UxViewAttr nop = Head(cViewNOP, 1), app = Head(50, 1), appHigh = Head(100, 1);

  struct Case {
    const char* what;
    std::vector<ViewDef> defs;
    std::vector<Asset> more;
    void (*corrupt)(uint8_t* table);  // applied to the table's bytes after writing
  } cases[] = {
      {"type between 30 and 99", {{1, {Bytes(app)}}}, {}, nullptr},
      {"application type without a table", {{1, {Bytes(appHigh)}}}, {}, nullptr},
      {"no-op view in a definition", {{1, {Bytes(nop)}}}, {}, nullptr},
      {"string id beyond the table", {{1, {Bytes(farString)}}}, {}, nullptr},
      {"string list absent", {{1, {Bytes(item)}}}, {}, nullptr},
      {"string list shorter than the items", {{1, {Bytes(item)}}}, {StringList(800, {0, 1})}, nullptr},
      {"more than 64 referenced assets", {{1, manyTextures}}, textures, nullptr},
      {"a listed palette is absent", {{1, {texture(1, 1000, 2999)}}}, {textures[0]}, nullptr},
      {"definition size 0", {{1, {Flat(1, 1, 1, 1)}}}, {}, [](uint8_t* t) { std::memset(t + 8 + 8, 0, 4); }},
      {"more views than the definition holds", {{1, {Flat(1, 1, 1, 1)}}}, {},
       [](uint8_t* t) { t[8 + 4] = 2; }},
      {"more definitions than the table holds", {{1, {Flat(1, 1, 1, 1)}}}, {}, [](uint8_t* t) { t[4] = 200; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Asset> more = c.more;
    more.push_back(StringTable(500, {"Start", "Quit"}));
    Asset table = ViewDefTable(700, 1, c.defs);
    if (c.corrupt) c.corrupt(table.data.data());
    more.push_back(table);
    UseDatabase(Write(1, more));
    UxStringMgr_SetTable(500);
    EXPECT_FALSE(UxViewDefMgr_SetTable(700));
    EXPECT_EQ(gViewDefCache, nullptr);
    EXPECT_EQ(UxViewDefMgr_LoadViewDef(1), nullptr);
  }
  // The same kinds of records, sound, are taken.
  item.stringListID = 800;
  farString.textID = 1;
  EXPECT_TRUE(UseTable({{1, {Bytes(item), Bytes(farString), texture(2, 1000, 2000)}}},
                       {StringList(800, {0, 1, 1}), textures[0], textures[1]}));
}

TEST_F(Views, ApplicationTypesAreRegisteredUpToTheirTablesEnd) {
  static const uint32_t sizes[] = {sizeof(UxGenericView), 0};
  static const uint32_t attrs[] = {24, 0};
  static const UxViewConstructor ctors[] = {UxGenericView_Init, nullptr};
  static const UxViewDestructor dtors[] = {nullptr, nullptr};
  static const UxViewAssetHandler handlers[] = {nullptr, nullptr};
  UxViewDefMgr_InitAppViewObjectVTables(sizes, attrs, ctors, dtors, handlers);
  UxViewAttr a100 = Head(100, 5), a101 = Head(101, 6);
  EXPECT_TRUE(UseTable({{1, {Bytes(a100), Flat(2, 1, 1, 1)}}}));
  uxview* chain = UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), MakePool());
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(UxView_Attr(chain)->id, 5);
  EXPECT_EQ(UxView_Attr(chain->nextView)->id, 2);
  EXPECT_FALSE(UseTable({{1, {Bytes(a101)}}}));
  EXPECT_FALSE(UxViewDefMgr_SetViewObjectVTable(30, nullptr, nullptr, nullptr));
}

TEST_F(Views, APoolThatRunsOutEndsTheChainCleanly) {
  ASSERT_TRUE(UseTable({{1, {Flat(1, 1, 1, 1), Flat(2, 1, 1, 1), Flat(3, 1, 1, 1)}}}));
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(1);
  UxMemoryPool* pool = MakePool(0x10000, 2);  // room for two blocks
  uxview* chain = UxViewDefMgr_InitViewObjects(def, pool);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->nextView, nullptr);
  EXPECT_EQ(chain->nextView->nextView, nullptr);
}

}  // namespace
