// UI source compiled by uic and read back by the framework: records laid out
// as the view types declare them, references resolved, faults refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewTypes.h"
#include "platform/mem/Memory.h"
#include "fepictures/FePictures.h"
#include "uic/UiCompiler.h"

namespace {

class UiSource : public ::testing::Test {
 protected:
  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0xA00000, 0x400000);  // room for the front end's pictures
    alloc.Init(&heap);
  }
  void TearDown() override {
    UxAssetMgr_Init(nullptr);
    UxStringMgr_Init();
  }
  void Use(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size()), 6));
    std::memcpy(p, bytes.data(), bytes.size());
    table[0] = reinterpret_cast<UxAssetDef*>(p);
    UxAssetMgr_Init(table);
  }
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  UxAssetDef* table[4] = {};
};

const char* const kSource = R"(# a screen
database 5
strings 500
  0 "Race"
  2 "Quit \"now\""
end
colors 600
  0 255 255 255 255
  1 10 20 30 40
end
stringlist 41 "Race" 2
formatted 42
  run font=1 color=1 text="Race"
end
path 43
  1 2 3
end
font 9 firstChar=33 baseLineSpace=-2
texture 30 type=8bit depth=8 width=64 height=32
palette 31 type=8bit
blob 44 bytes=1,2,3
viewdefs 700
  def 3
    flat id=1 x=10 y=-20 w=640 h=448 color=1,2,3,4 accelX=8
    textmenuitem id=2 w=200 h=20 labelID="Quit \"now\"" labelFontID=1 labelDefColorID=0 labelSelColorID=1 numItems=2 stringListID=41 textFlags=0x1002 enabled=0
    texture id=3 textureID=30 clutID=31 visible=0
  end
  def 4
  end
end
)";

TEST_F(UiSource, CompiledRecordsReadBackThroughTheFramework) {
  const Uic::Result r = Uic::Compile(kSource, "test.ui", ".");
  ASSERT_TRUE(r.ok) << r.error;
  Use(r.adb);
  ASSERT_NE(gAssetDB, nullptr);
  EXPECT_EQ(gAssetDB->header.id, 5u);
  UxStringMgr_SetTable(500);
  EXPECT_STREQ(UxStringMgr_GetString(1), "");
  EXPECT_STREQ(UxStringMgr_GetString(2), "Quit \"now\"");
  const auto* list = reinterpret_cast<const UxStringListAsset*>(UxAssetMgr_GetAsset(41));
  ASSERT_EQ(list->numStrings, 2u);
  EXPECT_EQ(list->Ids()[0], 0);
  EXPECT_EQ(list->Ids()[1], 2);
  EXPECT_EQ(reinterpret_cast<const UxFormattedTextAsset*>(UxAssetMgr_GetAsset(42))->Runs()[0].textColorID, 1);
  EXPECT_EQ(reinterpret_cast<const UxFontAsset*>(UxAssetMgr_GetAsset(9))->baseLineSpace, -2);
  const auto* tex = reinterpret_cast<const UxTextureAsset*>(UxAssetMgr_GetAsset(30));
  EXPECT_EQ(tex->header.size, 0u);  // no image
  EXPECT_EQ(tex->depth, 8u);

  ASSERT_TRUE(UxViewDefMgr_SetTable(700));
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(3);
  ASSERT_NE(def, nullptr);
  const auto* flat = reinterpret_cast<const UxFlatViewAttr*>(UxViewDefMgr_GetAttr(def, 0));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->view.type, cViewFlat);
  EXPECT_EQ(flat->view.startX, 10);
  EXPECT_EQ(flat->view.targetY, -20);
  EXPECT_EQ(flat->view.accelX, 8);
  EXPECT_EQ(flat->view.visible, 1);
  EXPECT_EQ(flat->view.enabled, 1);
  EXPECT_EQ(flat->b, 3);
  EXPECT_EQ(flat->translucent, 4);
  const auto* item = reinterpret_cast<const UxTextMenuItemViewAttr*>(UxViewDefMgr_GetAttr(def, 1));
  EXPECT_EQ(item->flat.view.enabled, 0);
  EXPECT_EQ(item->labelID, 2);
  EXPECT_EQ(item->stringListID, 41);
  EXPECT_EQ(item->numItems, 2);
  EXPECT_EQ(item->textFlags, 0x1002u);
  const auto* texture = reinterpret_cast<const UxTextureViewAttr*>(UxViewDefMgr_GetAttr(def, 2));
  EXPECT_EQ(texture->textureID, 30);
  EXPECT_EQ(texture->view.visible, 0);
  EXPECT_EQ(UxViewDefMgr_GetAttr(def, 3), nullptr);
  ASSERT_NE(UxViewDefMgr_LoadViewDef(4), nullptr);
}

// Application types are laid out from their size and raw fields.
TEST(UiSourceApp, RawFieldsLandAtTheirOffsets) {
  const Uic::Result r = Uic::Compile("viewdefs 700\n def 1\n  app 100 size=32 id=4 s32@24=-5 u8@28=7\n end\nend\n",
                                     "app.ui", ".");
  ASSERT_TRUE(r.ok) << r.error;
  // Database head, one directory entry, the asset header, the table head and
  // the definition head come before the record.
  const size_t rec = 16 + 16 + 16 + 8 + 12;
  ASSERT_GE(r.adb.size(), rec + 32);
  int32_t s32;
  std::memcpy(&s32, r.adb.data() + rec + 24, 4);
  EXPECT_EQ(r.adb[rec], 100);
  EXPECT_EQ(r.adb[rec + 2], 4);
  EXPECT_EQ(s32, -5);
  EXPECT_EQ(r.adb[rec + 28], 7);
}

TEST(UiSourceFaults, AreRefusedWithTheLine) {
  const std::string head = "strings 500\n  0 \"A\"\nend\ncolors 600\n  0 1 2 3 4\nend\nstringlist 41 0\n"
                           "texture 30 type=8bit depth=8\n";
  auto def = [&](const std::string& views) { return head + "viewdefs 700\n  def 1\n" + views + "\n  end\nend\n"; };
  std::string many;
  for (int i = 0; i < 65; ++i) many += "texture 0x" + std::to_string(1000 + i) + " type=16bit depth=16\n";
  std::string manyViews;
  for (int i = 0; i < 65; ++i) manyViews += "    texture id=1 textureID=0x" + std::to_string(1000 + i) + "\n";
  const struct {
    std::string source;
    const char* message;
  } cases[] = {
      {def("    type=24 id=1"), "type 24"},
      {def("    nop id=1"), "type 24"},
      {def("    type=50 id=1"), "neither standard"},
      {def("    statictext id=1 textID=1"), "beyond the string table"},
      {def("    statictext id=1 textID=\"B\""), "not in the string table"},
      {def("    statictext id=1 textColorID=1"), "beyond the colour table"},
      {def("    texture id=1 textureID=31"), "not in the database"},
      {def("    texture id=1 textureID=41"), "is not a texture"},
      {def("    texture id=1 textureID=30"), "palette asset 0 is not in the database"},
      {def("    texture id=1 textureID=30 clutID=41"), "is not a palette"},
      {def("    textmenuitem id=1 stringListID=30"), "is not a string list"},
      {"palette 3 type=16bit\n", "palette type"},
      {def("    flat id=1 bogus=1"), "has no field"},
      {def("    flat id=1 r=256"), "out of range"},
      {def("    flat id=1 color=1,2,3"), "r,g,b,a"},
      {def("    mover id=1 viewID=2"), "view 2 is not in definition"},
      {def("    app 100 id=1"), "size="},
      {def("    app 100 size=28 s32@26=1"), "outside the record"},
      {head + many + "viewdefs 700\n  def 1\n" + manyViews + "  end\nend\n", "at most 64"},
      {"strings 500\n  0 \"A\"\n", "no \"end\""},
      {"strings 500\nend\nstrings 500\nend\n", "defined twice"},
      {"colors 600\n  0 1 2 3\nend\n", "r g b a"},
      {"widget 3\n", "unknown statement"},
      {"font 9 firstChar=abc\n", "not a number"},
      {"blob 4 file=\"/nonexistent/x\"\n", "cannot read"},
  };
  for (const auto& c : cases) {
    const Uic::Result r = Uic::Compile(c.source, "bad.ui", ".");
    EXPECT_FALSE(r.ok) << c.message;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    EXPECT_EQ(r.error.rfind("bad.ui:", 0), 0u) << r.error;
  }
}

// (Their view-definition tables use the game's own view types as well; the
// application's tests check them with those types registered.)
TEST_F(UiSource, TheSampleDiscSourcesCompileToSoundDatabases) {
  // The front end's pictures are drawn when the disc is made (title cards
  // here, without the courses' plans).
  Uic::Files pictures;
  std::string error;
  ASSERT_TRUE(FePictures::MakePictures(std::string(KYR_UI_SOURCE_DIR) + "/..", {}, &pictures, nullptr, &error)) << error;
  for (const char* name : {"feass", "gameass", "credass", "introass"}) {
    const Uic::Result r = Uic::CompileFile(std::string(KYR_UI_SOURCE_DIR) + "/" + name + ".ui", &pictures);
    ASSERT_TRUE(r.ok) << r.error;
    Use(r.adb);
    EXPECT_NE(gAssetDB, nullptr) << name;
    EXPECT_EQ(UxAssetMgr_GetAsset(500)->type, uint32_t(cAssetStringTable)) << name;
    EXPECT_EQ(UxAssetMgr_GetAsset(600)->type, uint32_t(cAssetColorTable)) << name;
    EXPECT_NE(UxAssetMgr_GetAsset(700), nullptr) << name;
  }
}

}  // namespace
