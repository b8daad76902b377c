#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/core/Fonts.h"
#include "app/core/HyApp.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxTextMgr.h"
#include "dbwriter/AdbWriter.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/kernel/Clock.h"
#include "platform/sif/Sif.h"
#include "platform/pad/PadSource.h"
#include "support/DemoRun.h"
#include "AppFixture.h"

namespace {

// A heap in 32-bit addressable static memory.
alignas(16) uint8_t gHeapBlock[4096];

TEST(Fonts, EntriesTakeTheirAssetsScalesAndEngineFonts) {
  static KyrCore::StackHeap heap;
  heap.SetHeap(gHeapBlock, sizeof gHeapBlock);
  KyrCore::ZStackAllocator alloc(&heap);
  // A database with every font asset but 12.
  std::vector<AdbWriter::Asset> assets;
  for (int32_t id = 0; id < 20; ++id) {
    if (id == 12) continue;
    AdbWriter::FontRecord r;
    r.firstChar = 33;
    r.spaceWidth = static_cast<uint8_t>(id);
    assets.push_back(AdbWriter::Font(id, r));
  }
  static std::vector<uint8_t> db;
  db = AdbWriter::Write(0, assets);
  static UxAssetDef* dbs[4];
  dbs[0] = reinterpret_cast<UxAssetDef*>(db.data());
  UxAssetMgr_Init(dbs);
  UxAssetMgr_SetAssetDef(0);

  Fonts fonts;
  fonts.InitFonts(&alloc);
  EXPECT_EQ(gFontTable, Fonts::uxFonts);
  EXPECT_EQ(UxFontMgr_GetFont(19), &Fonts::uxFonts[19]);
  EXPECT_EQ(UxFontMgr_GetFont(20), nullptr);
  KyrEngine::ZFont* const engine[4] = {fonts._HYARL, fonts._HYARLBNO, fonts._HYARLB, fonts._HYCOMS};
  const char* const names[4] = {"HYARL", "HYARLBNO", "HYARLB", "HYCOMS"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(engine[i], nullptr);
    EXPECT_STREQ(engine[i]->metrics->TextureName(), names[i]);
    EXPECT_FALSE(engine[i]->Loaded());
  }
  KyrEngine::ZFont debugFont(nullptr);
  fonts._debug = &debugFont;

  Fonts::uxFonts[12] = UxFont{};
  Fonts::uxFonts[12].scaleX = Fonts::uxFonts[12].scaleY = 3.0f;
  Fonts::uxFonts[12].header.spaceWidth = 77;
  fonts.InitFontAssets();
  fonts.SyncFonts();
  const struct {
    UxID id;
    float scale;
    KyrEngine::ZFont* font;
  } cases[] = {{0, 1.25f, &debugFont},        {2, 2.0f, &debugFont},       {6, 0.75f, &debugFont},
               {7, 1.4f, &debugFont},         {8, 0.7f, fonts._HYARL},     {10, 2.0f, fonts._HYARL},
               {11, 0.7f, fonts._HYARLBNO},   {13, 2.0f, fonts._HYARLBNO}, {14, 0.7f, fonts._HYARLB},
               {16, 2.0f, fonts._HYARLB},     {17, 0.65f, fonts._HYCOMS},  {18, 1.0f, fonts._HYCOMS},
               {19, 1.5f, fonts._HYCOMS}};
  for (const auto& c : cases) {
    const UxFont& f = Fonts::uxFonts[c.id];
    EXPECT_FLOAT_EQ(f.scaleX, c.scale) << c.id;
    EXPECT_FLOAT_EQ(f.scaleY, c.scale) << c.id;
    EXPECT_EQ(f.header.spaceWidth, c.id) << c.id;  // from its asset
    EXPECT_EQ(f.kyrFont, c.font) << c.id;
  }
  // Without its asset entry 12 keeps what it held, bound all the same.
  EXPECT_FLOAT_EQ(Fonts::uxFonts[12].scaleX, 3.0f);
  EXPECT_EQ(Fonts::uxFonts[12].header.spaceWidth, 77);
  EXPECT_EQ(Fonts::uxFonts[12].kyrFont, fonts._HYARLBNO);
}

TEST(Fonts, WithoutRoomTheEngineFontsStayNullAndTheirEntriesDrawNothing) {
  struct Full : KyrCore::ZAllocator {
    void* zmalloc(unsigned int) override { return nullptr; }
    void* zmallocAligned(unsigned int, unsigned int) override { return nullptr; }
    void zfree(void*) override {}
    void* zrealloc(void*, unsigned int) override { return nullptr; }
  } full;
  Fonts fonts;
  fonts.InitFonts(&full);
  EXPECT_EQ(fonts._HYARL, nullptr);
  EXPECT_EQ(fonts._HYCOMS, nullptr);
  fonts.SyncFonts();
  fonts.LoadFrontEndFonts(nullptr, nullptr, &full);
  fonts.LoadGameFonts(nullptr, nullptr, &full);
  EXPECT_EQ(Fonts::uxFonts[9].kyrFont, nullptr);
}

// The application's phases load the font textures from the disc.
class FontLoading : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Start();
    DoInit(0);
  }
};

// The loads of the front end and of a race load the fonts their screens
// name, in that order (front end: HYARL, HYARLBNO, HYCOMS; race: HYCOMS,
// HYARLBNO), and then HYARLB, which neither names: the title screen and the
// credits draw with entries 14-16, which bind HYARLB, and without its
// texture those entries draw nothing.
TEST_F(FontLoading, TheFrontEndLoadsItsFontsThenHYARLBWhichEntries14To16DrawWith) {
  int node = 0, previous = 0;
  DoInitFrontEnd(cFrontEndState, &node, &previous);
  Fonts& f = g_HyApp->fonts;
  for (KyrEngine::ZFont* font : {f._HYARL, f._HYARLBNO, f._HYCOMS, f._HYARLB}) ASSERT_TRUE(font->Loaded());
  EXPECT_LT(f._HYARL->txIndex, f._HYARLBNO->txIndex);
  EXPECT_LT(f._HYARLBNO->txIndex, f._HYCOMS->txIndex);
  EXPECT_LT(f._HYCOMS->txIndex, f._HYARLB->txIndex) << "HYARLB comes after the fonts the load names";
  EXPECT_EQ(Fonts::uxFonts[15].kyrFont, f._HYARLB);
  EXPECT_EQ(Fonts::uxFonts[3].kyrFont, g_HyApp->debugFont);

  // Text in entry 15 draws; with HYARLB's texture left out it would not.
  SetFERenderSettings();
  KyrEngine::VifDmaConstructor* list = g_HyApp->rc->GetConstructionVDC();
  auto drawn = [&] {
    const uint32_t before = list->GetDmaSize();
    gPort->font = 15;
    UxGraphicsMgr_MoveTo(100, 200);
    UxTextMgr_DrawText("PRESS START", -1, 0, 0);
    return list->GetDmaSize() - before;
  };
  EXPECT_GT(drawn(), 0u);
  KyrEngine::TextureManager* store = f._HYARLB->txMan;
  f._HYARLB->txMan = nullptr;  // as after loads that leave HYARLB out
  EXPECT_EQ(drawn(), 0u);
  f._HYARLB->txMan = store;
}

TEST_F(FontLoading, AGameLoadLoadsTheRacesFontsThenHYARLB) {
  DoLoadGame();
  Fonts& f = g_HyApp->fonts;
  EXPECT_FALSE(f._HYARL->Loaded());
  for (KyrEngine::ZFont* font : {f._HYCOMS, f._HYARLBNO, f._HYARLB}) ASSERT_TRUE(font->Loaded());
  EXPECT_LT(f._HYCOMS->txIndex, f._HYARLBNO->txIndex);
  EXPECT_LT(f._HYARLBNO->txIndex, f._HYARLB->txIndex);
}

}  // namespace
