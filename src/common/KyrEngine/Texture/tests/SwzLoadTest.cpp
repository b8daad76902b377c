#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "SwzTestUtil.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

namespace {

using namespace TexTest;

class SwzLoad : public SwzFixture {
 protected:
  // rider: PSMCT32 64 x 64 with one mip (blocks 0 and 0x40); decal: PSMT4
  // 32 x 32 with a CLUT; craft: PSMT8 64 x 32 with a CLUT. 96 blocks.
  std::vector<uint8_t> StandardSet(uint32_t target) {
    kw = KtiTool::KtiWriter();
    sw = KtiTool::SwzWriter();
    Add(kw, sw, "rider", cTexPSMCT32, 64, 64, 1, 1);
    Add(kw, sw, "decal", cTexPSMT4, 32, 32, 0, 2);
    Add(kw, sw, "craft", cTexPSMT8, 64, 32, 0, 3);
    return sw.Build(target);
  }

  KtiTool::KtiWriter kw;
  KtiTool::SwzWriter sw;
};

uint32_t Get(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(SwzLoad, RelocatesOnceAndRegistersItsTexturesInTheArea) {
  const uint32_t target = 0x00500000;
  const std::vector<uint8_t> bytes = StandardSet(target);
  SwzHeader* swz = PlaceSet(bytes);
  const uint32_t here = Host::Mem::ToAddr(swz);
  ASSERT_EQ(sw.BlocksUsed(), 95u);  // three whole pages: 96

  TextureManager tm(16, 0x2300, &alloc, 0);
  ASSERT_EQ(tm.LoadSwizzleFile(swz, 0x2800, nullptr), swz);
  EXPECT_EQ(swz->target, here);
  EXPECT_EQ(swz->texture.addr, here + 64);
  EXPECT_EQ(swz->dmaSwizzledData.addr, Get(bytes, 32) - target + here);
  EXPECT_EQ(swz->bufferIdx[0], -1);
  EXPECT_EQ(swz->bufferIdx[1], -1);
  EXPECT_EQ(swz->startBlockAddress[0], 0x2800u);
  EXPECT_EQ(swz->startBlockAddress[1], 0u);
  EXPECT_EQ(TransferBlock(swz), 0x2800u);
  EXPECT_EQ(tm.topAddress, 0x2300u);  // the area is the caller's

  ASSERT_EQ(tm.nTextures, 3);
  const TextureManager::TextureEntry* rider = tm.Entry(tm.LookupTextureByName("RIDER", nullptr));
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->maxMip, 1u);
  EXPECT_EQ(rider->dbp[0][0], 0x2800u);
  EXPECT_EQ(rider->dbp[0][1], 0x2840u);
  EXPECT_EQ(rider->dbw[0], 1u);
  EXPECT_EQ(rider->cbp[0], -1);
  EXPECT_EQ(rider->cpsm, cTexPSMCT32);
  EXPECT_EQ(rider->clutIndex, -1);
  EXPECT_EQ(rider->dbp[1][0], 0u);
  const TextureManager::TextureEntry* decal = tm.Entry(1);
  EXPECT_EQ(decal->psm, cTexPSMT4);
  EXPECT_EQ(decal->cbp[0], int32_t(0x2800 + sw.Placements()[1].clutTbp));
  EXPECT_EQ(decal->dbp[0][0], 0x2800 + sw.Placements()[1].tbp[0]);
  EXPECT_EQ(decal->dbw[0], 2u);

  // The transfer writes every texture where its entry says.
  TextureManager::SendSwizzledData(swz);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WrongTexels(tm.Entry(i), kw.Textures()[i]), 0) << i;

  // Loading the image again (now target = its address) moves nothing and
  // refreshes the same entries for the new start block; another class makes
  // a second set of entries.
  const uint32_t dma = swz->dmaSwizzledData.addr;
  ASSERT_EQ(tm.LoadSwizzleFile(swz, 0x3000, ""), swz);
  EXPECT_EQ(swz->texture.addr, here + 64);
  EXPECT_EQ(swz->dmaSwizzledData.addr, dma);
  EXPECT_EQ(tm.nTextures, 3);
  EXPECT_EQ(rider->dbp[0][1], 0x3040u);
  EXPECT_EQ(TransferBlock(swz), 0x3000u);
  ASSERT_EQ(tm.LoadSwizzleFile(swz, 0x3000, "presentation"), swz);
  EXPECT_EQ(tm.nTextures, 6);
  EXPECT_EQ(tm.LookupTextureByName("craft", "Presentation"), 5);
  EXPECT_EQ(tm.LoadSwizzleFile(nullptr, 0x3000, nullptr), nullptr);
}

// Reads and writes the fields of a built set image.
struct SetImage {
  std::vector<uint8_t>& b;
  uint32_t target;
  uint32_t Get(size_t at) const { return ::Get(b, at); }
  void Set(size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
  size_t Tex(uint32_t i) const { return Get(44) - target + 112 * i; }
  size_t Dma() const { return Get(32) - target; }
};

TEST_F(SwzLoad, CorruptSetsAreRefusedWholeAndLeftAsRead) {
  const uint32_t target = 0x00100000;
  struct Case {
    const char* what;
    std::function<void(SetImage&)> mutate;
    uint32_t shortBy = 0;
    unsigned start = 0x2800;
    bool readSizeOnly = false;  // only the bytes read show it, not the image
  };
  const Case cases[] = {
      {"truncated read", [](SetImage&) {}, 16, 0x2800, true},
      {"file size below the header", [](SetImage& m) { m.Set(0, 40); }},
      {"file size beyond the read", [](SetImage& m) { m.Set(0, m.Get(0) + 16); }, 0, 0x2800, true},
      {"texture count", [](SetImage& m) { m.Set(40, 0x40000000); }},
      {"texture table outside", [](SetImage& m) { m.Set(44, m.target + m.Get(0) - 112); }},
      {"texture table misaligned", [](SetImage& m) { m.Set(44, m.Get(44) + 2); }},
      {"transfer outside", [](SetImage& m) { m.Set(32, m.target + m.Get(0)); }},
      {"transfer off its qword", [](SetImage& m) { m.Set(32, m.Get(32) + 4); }},
      {"transfer of no qwords", [](SetImage& m) { m.Set(36, 0); }},
      {"transfer past the end", [](SetImage& m) { m.Set(36, m.Get(36) + 1); }},
      {"transfer beyond one tag", [](SetImage& m) { m.Set(36, 0x10000); }},
      {"image tag count", [](SetImage& m) { m.Set(m.Dma() + 80, m.Get(m.Dma() + 80) - 1); }},
      {"image tag kind", [](SetImage& m) { m.Set(m.Dma() + 84, 0); }},
      {"head not A+D", [](SetImage& m) { m.Set(m.Dma() + 8, 0); }},
      {"head register", [](SetImage& m) { m.Set(m.Dma() + 24, 0x51); }},
      {"area smaller than the image", [](SetImage& m) { m.Set(28, m.Get(28) - 32); }},
      {"unknown format", [](SetImage& m) { m.Set(m.Tex(0) + 64, 7); }},
      {"format with no blocks", [](SetImage& m) { m.Set(m.Tex(0) + 64, cTexPSMT4HL); }},
      {"width beyond 1024", [](SetImage& m) { m.Set(m.Tex(1) + 68, 11); }},
      {"no levels", [](SetImage& m) { m.Set(m.Tex(0) + 104, 0); }},
      {"levels beyond 7", [](SetImage& m) { m.Set(m.Tex(0) + 104, 8); }},
      {"levels beyond the size", [](SetImage& m) { m.Set(m.Tex(2) + 104, 7); }},
      {"level outside the area", [](SetImage& m) { m.Set(m.Tex(0) + 80, m.Get(28) - 8); }},
      {"CLUT outside the area", [](SetImage& m) { m.Set(m.Tex(2) + 108, m.Get(28) - 2); }},
      {"area past the end of GS memory", [](SetImage&) {}, 0, 16384 - 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = StandardSet(target);
    SetImage m{bytes, target};
    c.mutate(m);
    SwzHeader* swz = PlaceSet(bytes);
    EXPECT_FALSE(swz->InflateAndSetAddress(c.start, 0, uint32_t(bytes.size() - c.shortBy)));
    EXPECT_EQ(std::memcmp(swz, bytes.data(), bytes.size()), 0);
    TextureManager tm(16, 0x2300, &alloc, 0);
    if (!c.readSizeOnly) {
      EXPECT_EQ(tm.LoadSwizzleFile(swz, c.start, nullptr), nullptr);
      EXPECT_EQ(std::memcmp(swz, bytes.data(), bytes.size()), 0);
    }
    EXPECT_FALSE(tm.AddSwizzleFileEntries(swz, c.start, nullptr));
    EXPECT_EQ(tm.nTextures, 0);
  }
}

TEST_F(SwzLoad, AFullStoreRegistersWhatFitsAndGsMemoryIsNotOverrun) {
  SwzHeader* swz = PlaceSet(StandardSet(0));
  TextureManager two(2, 0x2300, &alloc, 0);
  ASSERT_EQ(two.LoadSwizzleFile(swz, 0x2800, "c"), swz);  // the set itself is usable
  EXPECT_EQ(two.nTextures, 2);
  EXPECT_EQ(two.LookupTextureByName("craft", "c"), -1);
  EXPECT_EQ(two.LookupTextureByName("decal", "c"), 1);
  EXPECT_FALSE(two.AddSwizzleFileEntries(swz, 0x2800, "other"));
  EXPECT_FALSE(two.AddSwizzleFileEntries(swz, 0x2900, "c"));  // refreshes the two it holds
  EXPECT_EQ(two.Entry(0)->dbp[0][0], 0x2900u);

  // The shared areas come from the store's page-aligned allocation; one too
  // large for GS memory is refused and takes nothing.
  TextureManager tm(8, 0x2301, &alloc, 0);
  unsigned s0 = 0, s1 = 0;
  EXPECT_EQ(tm.CreateSwizzleDoubleBuffer(96, s0, s1), 0x2320u);
  EXPECT_EQ(s1, 0x2380u);
  EXPECT_EQ(tm.topAddress, 0x23E0u);
  EXPECT_EQ(tm.CreateSwizzleDoubleBuffer(0x1000, s0, s1), TextureManager::cNoGsMemory);
  EXPECT_EQ(s0, TextureManager::cNoGsMemory);
  EXPECT_EQ(s1, TextureManager::cNoGsMemory);
  EXPECT_EQ(tm.CreateSwizzleDoubleBuffer(0x80000000u, s0, s1), TextureManager::cNoGsMemory);
  EXPECT_EQ(tm.topAddress, 0x23E0u);
  EXPECT_EQ(tm.LoadSwizzleDoubleBufferFile(swz, 0x2320, s1, nullptr), nullptr);  // a second area past the end
  EXPECT_EQ(tm.nTextures, 0);
}

TEST_F(SwzLoad, DoubleBufferedSetsUploadToTheBufferTheSentListUses) {
  SwzHeader* swz = PlaceSet(StandardSet(0x00200000));
  TextureManager tm(8, 0x2300, &alloc, 0);
  unsigned s0 = 0, s1 = 0;
  ASSERT_EQ(tm.CreateSwizzleDoubleBuffer(96, s0, s1), 0x2300u);
  testing::internal::CaptureStdout();
  ASSERT_EQ(tm.LoadSwizzleDoubleBufferFile(swz, s0, s1, "rider"), swz);
  ASSERT_EQ(tm.LoadSwizzleDoubleBufferFile(swz, s0, s1, "rider"), swz);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "WARNING : Loading \"rider\" \nWARNING : Loading \"decal\" \nWARNING : Loading \"craft\" \n"
            "WARNING : Swizzle file entry \"rider\" already loaded!\n"
            "WARNING : Swizzle file entry \"decal\" already loaded!\n"
            "WARNING : Swizzle file entry \"craft\" already loaded!\n");
  EXPECT_EQ(swz->startBlockAddress[1], s1);
  const TextureManager::TextureEntry* craft = tm.Entry(2);
  EXPECT_EQ(craft->dbp[0][0], s0 + sw.Placements()[2].tbp[0]);
  EXPECT_EQ(craft->dbp[1][0], s1 + sw.Placements()[2].tbp[0]);
  EXPECT_EQ(craft->cbp[1], int32_t(s1 + sw.Placements()[2].clutTbp));

  // The list sent after a flip was built with the other write index: with
  // writeBufferIdx 1 the upload goes to buffer 0, with 0 to buffer 1.
  SwzHeader::writeBufferIdx = 1;
  TextureManager::SendSwizzledData(swz);
  EXPECT_EQ(TransferBlock(swz), s0);
  EXPECT_EQ(WrongTexels(craft, kw.Textures()[2], 0), 0);
  EXPECT_NE(WrongTexels(craft, kw.Textures()[2], 1), 0);
  SwzHeader::writeBufferIdx = 0;
  TextureManager::SendSwizzledData_INTERRUPT_SAFE(swz);
  EXPECT_EQ(TransferBlock(swz), s1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WrongTexels(tm.Entry(i), kw.Textures()[i], 1), 0) << i;
  // A buffer index maps the write index to a buffer.
  swz->bufferIdx[1] = 0;
  TextureManager::SendSwizzledData(swz);
  EXPECT_EQ(TransferBlock(swz), s0);
  // The block form writes where it is told.
  TextureManager::SendSwizzledData(nullptr, 0x100);
  swz->startBlockAddress[1] = 0;
  TextureManager::SendSwizzledData(swz, 0x3000);
  EXPECT_EQ(TransferBlock(swz), 0x3000u);
}

TEST_F(SwzLoad, FilesLoadFromTheirDevicePath) {
  const auto dir = TestPaths::ScratchDir("swz-files");
  Host::FileIo::SetDataRoot(dir.string());
  std::vector<uint8_t> good = StandardSet(0x00300000);
  std::ofstream((dir / "good.swz").string(), std::ios::binary).write(reinterpret_cast<char*>(good.data()), good.size());
  std::vector<uint8_t> bad = good;
  SetImage{bad, 0x00300000}.Set(36, 0xFFFF);
  std::ofstream((dir / "bad.swz").string(), std::ios::binary).write(reinterpret_cast<char*>(bad.data()), bad.size());
  std::ofstream((dir / "short.swz").string(), std::ios::binary).write(reinterpret_cast<char*>(good.data()), 200);
  std::ofstream((dir / "empty.swz").string(), std::ios::binary);

  TextureManager tm(8, 0x2300, &alloc, 0);
  KyrCore::StackHeap fileHeap;
  fileHeap.SetHeap(Host::Mem::MainMemory() + 0x2000000, 0x100000);
  KyrCore::ZStackAllocator files(&fileHeap);
  const uint32_t tos = fileHeap.tos;
  for (const char* name : {"host:bad.swz", "host:short.swz", "host:empty.swz", "host:missing.swz"}) {
    EXPECT_EQ(tm.LoadSwizzleFile(name, &files, 0x2800, nullptr), nullptr) << name;
    EXPECT_EQ(fileHeap.tos, tos) << name;  // the block is given back
  }
  EXPECT_EQ(tm.nTextures, 0);
  SwzHeader* swz = tm.LoadSwizzleFile("host:good.swz", &files, 0x2800, nullptr);
  ASSERT_NE(swz, nullptr);
  EXPECT_EQ(Host::Mem::ToAddr(swz) & 15, 0u);
  EXPECT_EQ(swz->target, Host::Mem::ToAddr(swz));
  EXPECT_EQ(tm.nTextures, 3);
  TextureManager::SendSwizzledData(swz);
  EXPECT_EQ(WrongTexels(tm.Entry(1), kw.Textures()[1]), 0);
}

}  // namespace
