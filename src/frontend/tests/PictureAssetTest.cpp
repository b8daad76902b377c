// The front end's pictures: written by the UI compiler's picture kind, read
// back by the screens' picture reader, and the quad a picture is drawn as.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/screens/PictureAsset.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/mem/Memory.h"
#include "uic/UiCompiler.h"

namespace {

// A texture file of one w x h PSMCT32 texture.
std::vector<uint8_t> Kti(uint32_t w, uint32_t h, int textures = 1) {
  // The same plain image goes in under each texture name, t0, t1 and so on. Asking for two
  // textures gives a well-formed file that the picture kind still refuses.
  KtiTool::Image image;
  image.width = w;
  image.height = h;
  image.texels.assign(size_t(w) * h, KtiTool::Rgba{200, 100, 50, 255});
  KtiTool::KtiWriter writer;
  std::string why;
  for (int i = 0; i < textures; ++i)
    EXPECT_TRUE(writer.AddTexture("t" + std::to_string(i), KyrEngine::cTexPSMCT32, image, {}, &why)) << why;
  return writer.Build();
}

// Gives each test a fresh heap and allocator and a database table of its own. Use compiles a
// source text into table[0]; a test then fetches or draws the pictures by id.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The heap lies in the host's copy of main memory, because a prepared picture holds console
    // addresses that ToAddr must be able to form.
    heap.SetHeap(Host::Mem::MainMemory() + 0x600000, 0x400000);
    alloc.Init(&heap);
    // Refused ids are remembered outside the fixture, and a remembered id is not reported again.
    // Clearing them before and after keeps one test from silencing another.
    Screen_ForgetRefusedPictures();
  }
  void TearDown() override {
    // The manager was given a pointer to this fixture's table, so it is detached before the table
    // goes away.
    UxAssetMgr_Init(nullptr);
    Screen_ForgetRefusedPictures();
    // Done here so that diagnostics are off again even when a test leaves early on a failed
    // assertion.
    KyrCore::SetDiagnosticsEnabled(false);
  }
  // Compiles the source (with the in-memory files) and makes it the current
  // database, in console memory.
  void Use(const std::string& source, const Uic::Files& files) {
    const Uic::Result r = Uic::Compile("database 0\n" + source, "test.ui", ".", &files);
    ASSERT_TRUE(r.ok) << r.error;
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(r.adb.size()), 6));
    std::memcpy(p, r.adb.data(), r.adb.size());
    table[0] = reinterpret_cast<UxAssetDef*>(p);
    UxAssetMgr_Init(table);
  }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  UxAssetDef* table[4] = {};
};

TEST_F(Pictures, APictureIsATextureFileBehindTheHeadAndIsPreparedOnceOnFirstUse) {
  Use("picture 3729 kti=\"team.kti\"\n", {{"team.kti", Kti(32, 16)}});
  UxAssetHeader* h = UxAssetMgr_GetAsset(3729);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->type, cAssetBlob);
  auto* a = reinterpret_cast<UxTextureAsset*>(h);
  EXPECT_EQ(a->texture, -1) << "the marker as stored";
  EXPECT_EQ(a->width, 32u);
  EXPECT_EQ(a->height, 16u);
  EXPECT_EQ(a->paletteID, -1);

  ASSERT_EQ(Screen_PreparePictureAsset(3729, 5), a);
  KyrEngine::KtiHeader* kti = a->Kti();
  EXPECT_EQ(kti->target, Host::Mem::ToAddr(kti)) << "relocated to where it lies";
  // The writer called the texture t0; preparing the picture renames it to its asset id in decimal.
  EXPECT_STREQ(kti->Texture(0)->name, "3729");
  EXPECT_EQ(a->texture, 5) << "the marker takes the view's texture index";
  // Taken after the first preparation. Relocating again would shift this address, so the second
  // call, with index 9, must change neither it nor the stored 5.
  const uint32_t table0 = kti->texture.get()[0].addr;
  ASSERT_EQ(Screen_PreparePictureAsset(3729, 9), a);
  EXPECT_EQ(kti->texture.get()[0].addr, table0) << "not moved twice";
  EXPECT_EQ(a->texture, 5);
}

TEST_F(Pictures, TheCompilerRefusesWhatIsNoPicture) {
  // The first file is valid but holds two textures where a picture takes one; the second is four
  // bytes that form no texture file.
  const Uic::Files files{{"two.kti", Kti(8, 8, 2)}, {"bad.kti", {1, 2, 3, 4}}};
  for (const char* line : {"picture 1 kti=\"two.kti\"", "picture 1 kti=\"bad.kti\"", "picture 1",
                           "picture 1 kti=\"two.kti\" format=ct16", "picture 1 kti=\"absent.kti\""}) {
    const Uic::Result r = Uic::Compile(std::string("database 0\n") + line + "\n", "test.ui", ".", &files);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_NE(r.error.find("test.ui:2:"), std::string::npos) << r.error;
  }
}

TEST_F(Pictures, AnOffsetOutsideTheAssetDrawsNothingAndIsReportedOnceByID) {
  Use("picture 3626 kti=\"p.kti\"\nblob 7 bytes=1,2,3\n", {{"p.kti", Kti(16, 16)}});
  auto* a = reinterpret_cast<UxTextureAsset*>(UxAssetMgr_GetAsset(3626));
  ASSERT_NE(a, nullptr);
  // The texture table's pointer runs far past the asset.
  KyrEngine::KtiHeader* kti = a->Kti();
  // A shift of 1 MB is far beyond a 16 x 16 texture, whose texels take 1024 bytes.
  kti->texture.addr += 0x100000;
  // Copied after the pointer is spoilt, so the comparison at the end shows that the refused calls
  // wrote nothing.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(kti), reinterpret_cast<uint8_t*>(kti) + kti->fileSize);

  KyrCore::SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  // Repeats the request as successive frames would: each try fails, but only one line may be
  // logged.
  for (int draw = 0; draw < 3; ++draw) EXPECT_EQ(Screen_PreparePictureAsset(3626, 2), nullptr);
  EXPECT_EQ(Screen_PreparePictureAsset(7, 2), nullptr) << "a blob that holds no picture";
  EXPECT_EQ(Screen_PreparePictureAsset(4000, 2), nullptr) << "an id not in the database";
  const std::string log = testing::internal::GetCapturedStderr();
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  // The space after the number matters: without it, a search for picture 7 would also match longer
  // ids that begin with 7.
  EXPECT_EQ(count("picture 3626 "), 1u) << log;
  EXPECT_EQ(count("picture 7 "), 1u) << log;
  EXPECT_EQ(count("picture 4000 "), 1u) << log;
  EXPECT_EQ(a->texture, -1);
  EXPECT_EQ(std::memcmp(kti, before.data(), before.size()), 0) << "left as read";
}

TEST_F(Pictures, TheQuadCoversTheViewInItsColourWithTheWholeTextureOrTheChosenSquare) {
  Use("picture 3730 kti=\"p.kti\"\n", {{"p.kti", Kti(64, 32)}});
  UxTextureAsset* a = Screen_PreparePictureAsset(3730, 0);
  ASSERT_NE(a, nullptr);
  UxTextureView view;
  std::memset(&view, 0, sizeof view);
  view.attr.view.type = cViewTexture;
  view.attr.view.width = 128;
  view.attr.view.height = 64;
  view.head.x = 100;
  view.head.y = 40;
  view.color = UxColor{128, 96, 64, 200};
  struct Case {
    uint8_t shade, pad1, pad2;
    int32_t portAlpha;
    // Texture coordinates are in sixteenths of a texel. In the second case the square starts at
    // texel 2, so u0 is 32, and ends at 2 + 8 = 10, so u1 is 160.
    int16_t u0, v0, u1, v1;
    uint8_t alpha;
  } cases[] = {
      {0, 0, 0, 256, 0, 0, 64 * 16, 32 * 16, 100},   // the whole texture; 200 x 256 / 512
      {2, 3, 7, 256, 32, 48, 10 * 16, 11 * 16, 100},  // 8 texels square at (2, 3)
      {0, 0, 3, 128, 0, 0, 4 * 16, 4 * 16, 50},       // one byte set is enough; a half-faded port
      {0, 0, 0, 0, 0, 0, 64 * 16, 32 * 16, 0},
  };
  for (const Case& c : cases) {
    // The three bytes give the square's left, its top and its side less one: a last byte of 7
    // makes 8 texels and 3 makes 4. All zero selects the whole texture.
    view.attr.shade = c.shade;
    view.attr.pad[0] = c.pad1;
    view.attr.pad[1] = c.pad2;
    const PictureQuad q = Screen_PictureQuad(&view.head, a, c.portAlpha);
    // The corners run top left, top right, bottom left, bottom right. The view at (100, 40) of 128
    // x 64 ends at 228 and 104.
    const float xs[4] = {100, 228, 100, 228}, ys[4] = {40, 40, 104, 104};
    const int16_t us[4] = {c.u0, c.u1, c.u0, c.u1}, vs[4] = {c.v0, c.v0, c.v1, c.v1};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.x[k], xs[k]);
      EXPECT_EQ(q.y[k], ys[k]);
      EXPECT_EQ(q.u[k], us[k]) << int(c.shade) << " " << int(c.pad2) << " corner " << k;
      EXPECT_EQ(q.v[k], vs[k]) << int(c.pad1) << " " << int(c.pad2) << " corner " << k;
    }
    // The port's alpha scales only the fourth channel; the colour passes through as it is.
    EXPECT_EQ(q.rgba[0], 128);
    EXPECT_EQ(q.rgba[1], 96);
    EXPECT_EQ(q.rgba[2], 64);
    EXPECT_EQ(q.rgba[3], c.alpha);
  }
}

TEST_F(Pictures, AViewThatIsNoTextureViewOrHasNoPictureDrawsNothing) {
  Use("picture 3731 kti=\"p.kti\"\n", {{"p.kti", Kti(8, 8)}});
  UxFlatView flat;
  std::memset(&flat, 0, sizeof flat);
  flat.attr.view.type = cViewFlat;
  Screen_DrawPictureAsset(&flat.head, 3731);  // nothing read through the wrong record
  Screen_DrawPictureAsset(nullptr, 3731);
  auto* a = reinterpret_cast<UxTextureAsset*>(UxAssetMgr_GetAsset(3731));
  // The id is valid, so the marker still at -1 shows that neither call got as far as preparing the
  // picture.
  EXPECT_EQ(a->texture, -1);
}

}  // namespace
