#include <gtest/gtest.h>

#include <cstdlib>

#include "TexTestUtil.h"
#include "platform/host/png/Png.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

namespace {

using namespace TexTest;

int RunTool(const std::string& args) {
  const std::string tool = (TestPaths::BinaryDir() / "tools/png2kti/png2kti").string();
  const int rc = std::system((tool + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void WritePng(const std::filesystem::path& p, const KtiTool::Image& img) {
  std::string err;
  ASSERT_TRUE(Host::Png::Write(p.string(), reinterpret_cast<const uint8_t*>(img.texels.data()), int(img.width),
                               int(img.height), &err))
      << err;
}

TEST_F(TextureFixture, Png2KtiConvertsImagesAndRefusesBadInput) {
  const auto dir = TestPaths::ScratchDir("png2kti");
  const KtiTool::Image exact = MakeImage(32, 16, 16);
  WritePng(dir / "exact.png", exact);
  WritePng(dir / "many.png", MakeImage(64, 64, 0));      // 4096 colours, for a 16-colour CLUT
  WritePng(dir / "odd.png", MakeImage(30, 16, 0));
  const std::string d = dir.string() + "/";

  EXPECT_EQ(RunTool("--help"), 0);
  EXPECT_EQ(RunTool("--format t4 --mips 1 -o " + d + "a.kti " + d + "exact.png " + d + "many.png"), 0);
  // Bad usage: 2.
  EXPECT_EQ(RunTool("-o " + d + "b.kti"), 2);                                    // no input
  EXPECT_EQ(RunTool(d + "exact.png"), 2);                                        // no output
  EXPECT_EQ(RunTool("--format t2 -o " + d + "b.kti " + d + "exact.png"), 2);
  EXPECT_EQ(RunTool("--mips 9 -o " + d + "b.kti " + d + "exact.png"), 2);
  EXPECT_EQ(RunTool("--bogus -o " + d + "b.kti " + d + "exact.png"), 2);
  EXPECT_EQ(RunTool("--name x -o " + d + "b.kti " + d + "exact.png " + d + "many.png"), 2);
  // Input that cannot be converted, read or written: 1.
  EXPECT_EQ(RunTool("-o " + d + "b.kti " + d + "odd.png"), 1);                  // not a power of two
  EXPECT_EQ(RunTool("--mips 5 -o " + d + "b.kti " + d + "exact.png"), 1);       // more levels than the size allows
  EXPECT_EQ(RunTool("-o " + d + "b.kti " + d + "missing.png"), 1);
  EXPECT_EQ(RunTool("-o " + d + "nodir/b.kti " + d + "exact.png"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.kti"));

  Host::FileIo::SetDataRoot(dir.string());
  TextureManager tm(8, 0x200, &alloc, 0);
  ASSERT_EQ(tm.LoadTextureFile("host:a.kti", &alloc, nullptr, nullptr, false), 1);
  ASSERT_EQ(tm.nTextures, 2);
  ASSERT_EQ(tm.nCluts, 2);
  const TextureManager::TextureEntry* e = tm.Entry(tm.LookupTextureByName("exact", nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->psm, cTexPSMT4);
  EXPECT_EQ(e->maxMip, 1u);
  EXPECT_EQ(e->tw * 10 + e->th, 54u);
  EXPECT_EQ(tm.Entry(tm.LookupTextureByName("many", nullptr))->maxMip, 1u);
  // The picture survives the trip: each texel's CLUT entry holds its colour.
  KyrGsTex0 tex0;
  KyrGsTex1 tex1;
  tm.WriteSimpleTextureContext(&tex0, &tex1, 0);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const uint32_t index = ReadGs(cTexPSMT4, e->dbp[0][0], e->dbw[0], x, y);
      ASSERT_EQ(ReadGs(Host::PSMCT32, e->cbp[0], 1, index % 8, index / 8), KtiTool::EncodeColor(cTexPSMCT32, exact.At(x, y)));
    }
}

}  // namespace
