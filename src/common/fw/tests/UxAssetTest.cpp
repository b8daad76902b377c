// Asset databases written by the database writer, read back by the asset and
// string managers; texture assets uploaded through the graphics port.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "dbwriter/AdbWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/gs/Gs.h"
#include "platform/mem/Memory.h"

namespace {

using namespace AdbWriter;

class AssetDb : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Gs::Instance().Memory().Clear();
    heap.SetHeap(Host::Mem::MainMemory() + 0x600000, 0x800000);
    alloc.Init(&heap);
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxStringMgr_Init();
    UxFontMgr_Init();
  }
  void TearDown() override {
    UxAssetMgr_Init(nullptr);
    UxStringMgr_Init();
  }

  // Copies a database into console memory and makes it current (index 0).
  UxAssetDef* Use(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size()), 6));
    std::memcpy(p, bytes.data(), bytes.size());
    table[0] = reinterpret_cast<UxAssetDef*>(p);
    UxAssetMgr_Init(table);
    return table[0];
  }

  // A texture manager in console memory.
  KyrEngine::TextureManager* NewTextureManager() {
    void* mem = alloc.zmallocAligned(sizeof(KyrEngine::TextureManager), 4);
    return new (mem) KyrEngine::TextureManager(8, 0x1000, &alloc, 0);
  }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  UxAssetDef* table[4] = {};
};

TEST_F(AssetDb, AWrittenDatabaseReadsBackAssetByAsset) {
  const std::vector<uint8_t> blob = {1, 2, 3, 4, 5};
  UxAssetDef* db = Use(Write(7, {StringTable(500, {"Start", "Options"}), ColorTable(600, {{1, 2, 3, 4}}),
                                 Font(9, {33, 6, 1, 0, 2, -3, {}}), FormattedText(40, {{1, 2, 3}, {4, 5, 6}}),
                                 Raw(41, cBlob, blob), Raw(41, cMetafile, {9, 9, 9, 9}),
                                 Path(42, {{1, 2, 3}, {4, 5, 6}}), StringList(43, {1, 0}),
                                 ViewDefTable(700, 700, {{1, {std::vector<uint8_t>(24, 0)}}})}));
  ASSERT_EQ(gAssetDB, db);
  EXPECT_EQ(db->header.id, 7u);
  EXPECT_EQ(db->header.numAssets, 9u);
  // Two entries with id 41: the first wins.
  UxAssetHeader* a = UxAssetMgr_GetAsset(41);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, uint32_t(cAssetBlob));
  EXPECT_EQ(a->size, blob.size());
  EXPECT_EQ(std::memcmp(UxAssetMgr_GetBlob(41), blob.data(), blob.size()), 0);
  EXPECT_EQ(UxAssetMgr_GetAsset(999), nullptr);
  EXPECT_EQ(UxAssetMgr_GetBlob(999), nullptr);
  EXPECT_EQ(UxAssetMgr_LoadAsset2(41), nullptr);

  auto* runs = reinterpret_cast<UxFormattedTextAsset*>(UxAssetMgr_GetAsset(40));
  ASSERT_EQ(runs->numRuns, 2u);
  EXPECT_EQ(runs->Runs()[1].textID, 6);
  auto* colors = reinterpret_cast<UxColorTableAsset*>(UxAssetMgr_GetAsset(600));
  EXPECT_EQ(colors->numColors, 1u);
  EXPECT_EQ(colors->Colors()[0].b, 3);
  auto* font = reinterpret_cast<UxFontAsset*>(UxAssetMgr_GetAsset(9));
  EXPECT_EQ(font->firstChar, 33);
  EXPECT_EQ(font->baseLineSpace, -3);
  EXPECT_EQ(UxAssetMgr_GetAsset(700)->type, uint32_t(cAssetViewDefTable));

  UxAssetMgr_SetAssetDef(1);  // not registered
  EXPECT_EQ(UxAssetMgr_GetAsset(41), nullptr);
}

// Each corruption refuses the whole database: nothing is found in it.
TEST_F(AssetDb, CorruptDatabasesAreRefused) {
  const std::vector<uint8_t> good = Write(1, {StringTable(500, {"a", "bc"}), ColorTable(600, {{1, 2, 3, 4}}),
                                              FormattedText(40, {{1, 2, 3}}), Path(42, {{1, 2, 3}})});
  auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto get = [](const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  const size_t strings = get(good, 16 + 8), colors = get(good, 32 + 8), runs = get(good, 48 + 8),
               path = get(good, 64 + 8);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> corrupt;
  };
  const Case cases[] = {
      {"directory runs past the end", [&](auto& b) { put(b, 4, 1000); }},
      {"size larger than the asset data", [&](auto& b) { put(b, 8, 16); }},
      {"asset outside", [&](auto& b) { put(b, 16 + 8, 0x7FFFFFF0); }},
      {"misaligned asset", [&](auto& b) { put(b, 16 + 8, uint32_t(strings + 2)); }},
      {"header disagrees", [&](auto& b) { put(b, strings, 501); }},
      {"unknown type", [&](auto& b) { put(b, 16 + 4, 16); }},
      {"data runs past", [&](auto& b) { put(b, path + 8, 0x10000); }},
      {"string count", [&](auto& b) { put(b, strings + 16, 0x40000000); }},
      {"string offset", [&](auto& b) { put(b, strings + 36, 200); }},
      {"string without terminator", [&](auto& b) { b[strings + 16 + 16 + 8 + 4] = 'x'; }},
      {"colour count", [&](auto& b) { put(b, colors + 16, 9); }},
      {"run count", [&](auto& b) { put(b, runs + 16, 0xFFFFFFFF); }},
      {"vertex count", [&](auto& b) { put(b, path + 16, 2); }},
  };
  ASSERT_NE(Use(good), nullptr);
  ASSERT_NE(UxAssetMgr_GetAsset(500), nullptr);
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.corrupt(bad);
    Use(bad);
    EXPECT_EQ(gAssetDB, nullptr) << c.what;
    EXPECT_EQ(UxAssetMgr_GetAsset(600), nullptr) << c.what;
  }
}

TEST_F(AssetDb, StringTablesSetTwiceStayIntactAndIdsOutsideGiveEmpty) {
  Use(Write(0, {StringTable(500, {"Start", "", "Quit"}), StringTable(501, {"Other"}), ColorTable(600, {})}));
  EXPECT_STREQ(UxStringMgr_GetString(0), "");  // no table yet
  UxStringMgr_SetTable(500);
  UxStringMgr_SetTable(501);
  UxStringMgr_SetTable(500);
  EXPECT_STREQ(UxStringMgr_GetString(0), "Start");
  EXPECT_STREQ(UxStringMgr_GetString(1), "");
  EXPECT_STREQ(UxStringMgr_GetString(2), "Quit");
  EXPECT_STREQ(UxStringMgr_GetString(3), "");
  EXPECT_STREQ(UxStringMgr_GetString(-1), "");
  EXPECT_EQ(UxStringMgr_GetCount(), 3u);
  UxStringMgr_SetTable(777);  // absent: the table stays
  UxStringMgr_SetTable(600);  // not a string table: refused
  EXPECT_STREQ(UxStringMgr_GetString(2), "Quit");
  // A database made current again after its table was relocated still passes.
  UxAssetMgr_SetAssetDef(0);
  ASSERT_NE(gAssetDB, nullptr);
  UxStringMgr_SetTable(501);
  EXPECT_STREQ(UxStringMgr_GetString(0), "Other");
}

TEST(AssetList, AddsOnlyNewGraphicsAssetsWhileThereIsRoom) {
  UxAssetNode nodes[3];
  UxReferencedAssetType list{3, 0, nodes};
  struct Step {
    uint32_t type;
    int32_t id;
    uint16_t countAfter;
  };
  const Step steps[] = {
      {cAsset8BitClut, 10, 1}, {cAsset8BitTexture, 11, 2}, {cAsset8BitTexture, 11, 2},  // already listed
      {cAsset4BitTexture, 10, 2},                                                        // same id, other type
      {cAssetStringList, 12, 2}, {16, 13, 2},                                            // not graphics memory
      {cAssetBkgndTexture, 14, 3}, {cAsset16BitTexture, 15, 3},                          // full
  };
  for (const Step& s : steps) {
    UxAssetMgr_AddVRAMAssetToList(&list, s.type, s.id);
    EXPECT_EQ(list.numAssets, s.countAfter) << s.id;
  }
  EXPECT_EQ(nodes[1].id, 11);
  EXPECT_EQ(nodes[2].type, uint32_t(cAssetBkgndTexture));
}

std::vector<uint8_t> OneTexture() {
  KtiTool::KtiWriter w;
  KtiTool::Image img;
  img.width = img.height = 8;
  img.texels.assign(64, KtiTool::Rgba{200, 100, 50, 255});
  std::string err;
  EXPECT_TRUE(w.AddTexture("tex", KyrEngine::cTexPSMCT32, img, {}, &err)) << err;
  return w.Build(0x00100000);
}

TEST_F(AssetDb, ATextureAssetRelocatesOnceAndUploadsOnce) {
  UxAssetDef* db = Use(Write(0, {Texture(30, cAsset16BitTexture, 16, 8, 8, -1, OneTexture()),
                                 Texture(31, cAsset8BitTexture, 8, 8, 8, -1, {})}));
  ASSERT_NE(gAssetDB, nullptr);
  UxAssetMgr_InitKtis(db);
  auto* tex = reinterpret_cast<UxTextureAsset*>(UxAssetMgr_GetAsset(30));
  auto* empty = reinterpret_cast<UxTextureAsset*>(UxAssetMgr_GetAsset(31));
  EXPECT_EQ(tex->texture, -1);

  UxAssetNode nodes[64];
  UxReferencedAssetType list{64, 0, nodes};
  UxAssetMgr_AddVRAMAssetToList(&list, cAsset16BitTexture, 30);
  UxAssetMgr_AddVRAMAssetToList(&list, cAsset8BitTexture, 31);
  UxAssetMgr_AddVRAMAssetToList(&list, cAsset8BitTexture, 32);  // listed but absent: skipped

  // No texture manager: the load fails, the image has been relocated.
  UxAssetMgr_InitAssets(&list);
  EXPECT_EQ(tex->texture, -1);
  KyrEngine::KtiHeader* kti = tex->Kti();
  const uint32_t here = Host::Mem::ToAddr(kti);
  EXPECT_EQ(kti->target, here);
  const uint32_t texturePtr = kti->texture.get()[0].addr;
  EXPECT_STREQ(kti->Texture(0)->name, "30");  // 16-bit textures are named by their id

  // The next screen has a manager: the image is not moved again and loads once.
  KyrEngine::TextureManager& tm = *NewTextureManager();
  gPort->kyrTexMan = &tm;
  UxAssetMgr_InitAssets(&list);
  EXPECT_EQ(kti->texture.get()[0].addr, texturePtr);
  EXPECT_EQ(tex->texture, 0);
  EXPECT_EQ(tex->texMan, Host::Mem::ToAddr(&tm));
  EXPECT_EQ(empty->texture, -1);  // no image: not uploaded
  UxAssetMgr_InitAssets(&list);
  EXPECT_EQ(tm.nTextures, 1);
  EXPECT_EQ(kti->texture.get()[0].addr, texturePtr);
  gPort->kyrTexMan = nullptr;
}

TEST_F(AssetDb, AnUnsoundTextureImageIsLeftAsReadOnEveryScreen) {
  std::vector<uint8_t> image = OneTexture();
  const uint32_t huge = 0x10000;
  std::memcpy(image.data() + 12, &huge, 4);  // nTextures beyond the file
  UxAssetDef* db = Use(Write(0, {Texture(30, cAsset8BitTexture, 8, 8, 8, -1, image)}));
  ASSERT_NE(db, nullptr);
  KyrEngine::TextureManager& tm = *NewTextureManager();
  gPort->kyrTexMan = &tm;
  UxAssetMgr_InitKtis(db);
  UxAssetNode nodes[1];
  UxReferencedAssetType list{1, 0, nodes};
  UxAssetMgr_AddVRAMAssetToList(&list, cAsset8BitTexture, 30);
  auto* tex = reinterpret_cast<UxTextureAsset*>(UxAssetMgr_GetAsset(30));
  for (int screen = 0; screen < 2; ++screen) {
    UxAssetMgr_InitAssets(&list);
    EXPECT_EQ(tex->texture, -1);
    EXPECT_EQ(std::memcmp(tex->Kti(), image.data(), image.size()), 0);
  }
  EXPECT_EQ(tm.nTextures, 0);
  gPort->kyrTexMan = nullptr;
}

}  // namespace
