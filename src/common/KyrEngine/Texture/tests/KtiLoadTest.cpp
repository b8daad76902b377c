#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "TexTestUtil.h"
#include "platform/gs/GsRegs.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

namespace {

using namespace TexTest;
using KtiTool::Rgba;

struct FormatCase {
  const char* name;
  KyrPixelFormat psm;
  uint32_t w, h;
  unsigned maxMip;
  KyrPixelFormat clutPsm;
};

const FormatCase kFormats[] = {
    {"ct32", cTexPSMCT32, 128, 64, 2, cTexPSMCT32},
    {"ct24", cTexPSMCT24, 64, 64, 1, cTexPSMCT32},
    {"ct16", cTexPSMCT16, 128, 32, 3, cTexPSMCT32},
    {"t8", cTexPSMT8, 256, 128, 3, cTexPSMCT32},
    {"t8c16", cTexPSMT8, 64, 32, 0, cTexPSMCT16},
    {"t4", cTexPSMT4, 128, 128, 2, cTexPSMCT32},
    {"t4c16", cTexPSMT4, 32, 16, 1, cTexPSMCT16},
    {"small", cTexPSMCT32, 4, 2, 1, cTexPSMCT32},
};

uint32_t ColoursFor(KyrPixelFormat psm) { return psm == cTexPSMT4 ? 16 : psm == cTexPSMT8 ? 256 : 0; }

// The GS value of a CLUT entry after the GS has loaded the CLUT itself.
uint32_t GsClutEntry(uint32_t index, KyrPixelFormat clutPsm) {
  const uint16_t* c = Host::Gs::Instance().ClutBuffer();
  return clutPsm == cTexPSMCT32 ? c[index] | (uint32_t{c[index + 256]} << 16) : c[index];
}

uint64_t Bits64(const void* rec) {
  uint64_t v;
  std::memcpy(&v, rec, 8);
  return v;
}

class KtiLoad : public TextureFixture {
 protected:
  std::vector<uint8_t> AllFormats(KtiTool::KtiWriter* w, uint32_t target) {
    for (const FormatCase& f : kFormats) {
      KtiTool::TextureOptions o;
      o.maxMip = f.maxMip;
      o.clutPsm = f.clutPsm;
      std::string err;
      EXPECT_TRUE(w->AddTexture(f.name, f.psm, MakeImage(f.w, f.h, ColoursFor(f.psm)), o, &err)) << err;
    }
    return w->Build(target);
  }

  // Every texel of every level, read back through the texture registers.
  void ExpectTexelsWhereRegistersSay(const TextureManager& tm, int index, const KtiTool::EncodedTexture& enc,
                                     const KtiTool::Image* source) {
    KyrGsTex0 tex0;
    KyrGsTex1 tex1;
    KyrGsMiptbp1 m1;
    KyrGsMiptbp2 m2;
    ASSERT_NE(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, index, 0.0f), nullptr);
    EXPECT_EQ(tex0.PSM, enc.psm);
    EXPECT_EQ(tex0.TW, enc.tw);
    EXPECT_EQ(tex0.TH, enc.th);
    EXPECT_EQ(tex1.MXL, enc.levels.size() - 1);
    const uint32_t tbp[7] = {uint32_t(tex0.TBP0), uint32_t(m1.TBP1), uint32_t(m1.TBP2), uint32_t(m1.TBP3),
                             uint32_t(m2.TBP4), uint32_t(m2.TBP5), uint32_t(m2.TBP6)};
    const uint32_t tbw[7] = {uint32_t(tex0.TBW), uint32_t(m1.TBW1), uint32_t(m1.TBW2), uint32_t(m1.TBW3),
                             uint32_t(m2.TBW4), uint32_t(m2.TBW5), uint32_t(m2.TBW6)};
    for (size_t j = 0; j < enc.levels.size(); ++j) {
      const uint32_t w = std::max(1u, (1u << enc.tw) >> j), h = std::max(1u, (1u << enc.th) >> j);
      int bad = 0;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          if (ReadGs(enc.psm, tbp[j], tbw[j], x, y) != enc.levels[j][y * w + x] && bad++ < 3)
            ADD_FAILURE() << enc.name << " level " << j << " texel " << x << "," << y;
    }
    if (!enc.clut.empty()) {
      // Let the GS load the CLUT itself (CSM1) and map level 0 back to colours.
      Host::Gs::Instance().WriteRegister(Host::GsReg::TEX0_1, Bits64(&tex0));
      ASSERT_EQ(tex0.CPSM, enc.clutPsm);
      int bad = 0;
      const uint32_t w = 1u << enc.tw;
      for (uint32_t i = 0; i < enc.levels[0].size(); ++i) {
        const uint32_t index = ReadGs(enc.psm, tbp[0], tbw[0], i % w, i / w);
        const uint32_t want = source ? KtiTool::EncodeColor(enc.clutPsm, source->texels[i]) : enc.clut[index];
        if (GsClutEntry(index, enc.clutPsm) != want && bad++ < 3) ADD_FAILURE() << enc.name << " CLUT colour of texel " << i;
      }
    } else if (source) {
      const uint32_t w = 1u << enc.tw;
      for (uint32_t i = 0; i < source->texels.size(); ++i)
        ASSERT_EQ(ReadGs(enc.psm, tbp[0], tbw[0], i % w, i / w), KtiTool::EncodeColor(enc.psm, source->texels[i]))
            << enc.name;
    }
  }
};

TEST_F(KtiLoad, EveryFormatLandsWhereItsRegistersSay) {
  KtiTool::KtiWriter w;
  const std::vector<uint8_t> bytes = AllFormats(&w, 0x00120000);
  TextureManager tm(550, 0x1000, &alloc, 0);
  KtiHeader* file = PlaceRelocated(bytes);
  EXPECT_EQ(tm.LoadTextureFile(file, nullptr, nullptr, false), int(std::size(kFormats)) - 1);
  ASSERT_EQ(tm.nTextures, int(std::size(kFormats)));
  EXPECT_EQ(tm.nCluts, 4);

  // CLUTs first, then the textures' levels, each bumped from the base.
  uint32_t blocks = 0;
  for (uint32_t i = 0; i < file->nCluts; ++i) {
    PS2TextureStats s;
    file->Clut(i)->GetStats(s);
    EXPECT_EQ(tm.Clut(int(i))->cbp, 0x1000 + blocks);
    blocks += s.actualSizeInBlocks;
  }
  for (uint32_t i = 0; i < file->nTextures; ++i) {
    const TextureManager::TextureEntry* e = tm.Entry(int(i));
    EXPECT_EQ(e->dbp[0][0], 0x1000 + blocks) << e->name;
    for (uint32_t j = 0; j <= e->maxMip; ++j) {
      PS2TextureStats s;
      file->Texture(i)->GetStats(j, s);
      blocks += s.actualSizeInBlocks;
    }
  }
  EXPECT_EQ(tm.topAddress, 0x1000 + blocks);

  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const FormatCase& f = kFormats[i];
    const KtiTool::Image src = MakeImage(f.w, f.h, ColoursFor(f.psm));
    ASSERT_EQ(tm.LookupTextureByName(f.name, nullptr), int(i));
    ExpectTexelsWhereRegistersSay(tm, int(i), w.Textures()[i], &src);
  }
}

TEST_F(KtiLoad, HighEightTexturesShareTheFrameBufferWords) {
  // A "frame buffer" at block 0 whose low 24 bits must survive.
  Host::GsMemory& gs = Host::Gs::Instance().Memory();
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) gs.WritePixel(Host::PSMCT32, 0, 1, x, y, 0x00ABCDEF ^ (x << 8) ^ y);
  KtiTool::KtiWriter w;
  KtiTool::TextureOptions o;
  o.maxMip = 1;
  ASSERT_TRUE(w.AddTexture("hi", cTexPSMT8, MakeImage(64, 64, 256), o, nullptr));
  TextureManager tm(8, 0x2300, &alloc, 0);
  KtiHeader* file = PlaceRelocated(w.Build());
  tm.LoadTextureFile(file, nullptr, nullptr, true);
  const TextureManager::TextureEntry* e = tm.Entry(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->psm, cTexPSMT8H);
  EXPECT_EQ(e->dbp[0][0], 0u);
  EXPECT_EQ(e->dbp[0][1], 64u);  // 64 x 64 in the 32-bit table
  EXPECT_EQ(tm.high8TopAddress, 64u + 16u);
  EXPECT_EQ(tm.topAddress, 0x2300u + 4u);  // only the CLUT in the normal area
  KtiTool::EncodedTexture enc = w.Textures()[0];
  enc.psm = cTexPSMT8H;
  const KtiTool::Image src = MakeImage(64, 64, 256);
  ExpectTexelsWhereRegistersSay(tm, 0, enc, &src);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(ReadGs(Host::PSMCT24, 0, 1, x, y), 0x00ABCDEFu ^ (x << 8) ^ y);
}

TEST_F(KtiLoad, RelocationMovesEveryPointerOnce) {
  KtiTool::KtiWriter w;
  const std::vector<uint8_t> bytes = AllFormats(&w, 0x00400000);
  KtiHeader* file = Place(bytes);
  const uint32_t here = Host::Mem::ToAddr(file);
  ASSERT_TRUE(file->Relocate(uint32_t(bytes.size())));
  EXPECT_EQ(file->target, here);
  EXPECT_EQ(file->texture.addr, here + 32);
  for (uint32_t i = 0; i < file->nTextures; ++i) {
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + 32 + 4 * i, 4);
    EXPECT_EQ(file->texture.get()[i].addr, stored - 0x00400000 + here);
    EXPECT_STREQ(file->Texture(i)->name, kFormats[i].name);
  }
  EXPECT_EQ(file->Clut(0)->nEntries, 256u);
  // Relocating again (a second load of the same image) changes nothing.
  std::vector<uint8_t> once(bytes.size());
  std::memcpy(once.data(), file, bytes.size());
  ASSERT_TRUE(file->Relocate(uint32_t(bytes.size())));
  EXPECT_EQ(std::memcmp(once.data(), file, bytes.size()), 0);
  EXPECT_TRUE(file->Validate());
}

// Reads and writes the fields of a built file image.
struct Image {
  std::vector<uint8_t>& b;
  uint32_t target;
  uint32_t Get(size_t at) const { uint32_t v; std::memcpy(&v, b.data() + at, 4); return v; }
  void Set(size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
  size_t Tex(uint32_t i) const { return Get(Get(16) - target + 4 * i) - target; }
  size_t Clut(uint32_t i) const { return Get(Get(24) - target + 4 * i) - target; }
};

TEST_F(KtiLoad, CorruptFilesAreRefusedWholeAndLeftAsRead) {
  const uint32_t target = 0x00100000;
  struct Case { const char* what; std::function<void(Image&)> mutate; int shortBy; };
  const Case cases[] = {
      {"truncated read", [](Image&) {}, 16},
      {"file size below the header", [](Image& m) { m.Set(0, 20); }, 0},
      {"file size beyond the read", [](Image& m) { m.Set(0, m.Get(0) + 4); }, 0},
      {"texture count", [](Image& m) { m.Set(12, 0x40000000); }, 0},
      {"texture table outside", [](Image& m) { m.Set(16, m.target + m.Get(0)); }, 0},
      {"texture header outside", [](Image& m) { m.Set(m.Get(16) - m.target + 4, m.target + m.Get(0) - 64); }, 0},
      {"texture header misaligned", [](Image& m) { m.Set(m.Get(16) - m.target, m.Get(m.Get(16) - m.target) + 2); }, 0},
      {"width beyond 1024", [](Image& m) { m.Set(m.Tex(0) + 72, 11); }, 0},
      {"mip level beyond 6", [](Image& m) { m.Set(m.Tex(0) + 80, 7); }, 0},
      {"mip level beyond the size", [](Image& m) { m.Set(m.Tex(7) + 80, 2); }, 0},
      {"unknown format", [](Image& m) { m.Set(m.Tex(1) + 68, 7); }, 0},
      {"format with no blocks", [](Image& m) { m.Set(m.Tex(0) + 68, cTexPSMT4HL); }, 0},
      {"CLUT index past the table", [](Image& m) { m.Set(m.Tex(3) + 112, 4); }, 0},
      {"CLUT index below -1", [](Image& m) { m.Set(m.Tex(3) + 112, uint32_t(-2)); }, 0},
      {"pixels past the end", [](Image& m) { m.Set(m.Tex(2) + 84 + 4 * 3, 0x7FFFFFF0); }, 0},
      {"last texture's pixels", [](Image& m) { m.Set(m.Tex(7) + 84, m.Get(0)); }, 0},
      {"CLUT count", [](Image& m) { m.Set(20, 1000); }, 0},
      {"CLUT entry count", [](Image& m) { m.Set(m.Clut(1), 17); }, 0},
      {"CLUT format", [](Image& m) { m.Set(m.Clut(3) + 4, cTexPSMT8); }, 0},
      {"CLUT header outside", [](Image& m) { m.Set(m.Get(24) - m.target + 12, m.target + m.Get(0) - 8); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KtiTool::KtiWriter w;
    std::vector<uint8_t> bytes = AllFormats(&w, target);
    Image m{bytes, target};
    c.mutate(m);
    KtiHeader* file = Place(bytes);
    EXPECT_FALSE(file->Relocate(uint32_t(bytes.size() - c.shortBy)));
    EXPECT_EQ(std::memcmp(file, bytes.data(), bytes.size()), 0);
    // Nor does the in-memory load take an image it cannot trust.
    TextureManager tm(16, 0x1000, &alloc, 0);
    EXPECT_EQ(tm.LoadTextureFile(file, nullptr, nullptr, false), -1);
    EXPECT_EQ(tm.nTextures, 0);
    EXPECT_EQ(tm.topAddress, 0x1000u);
  }
}

TEST_F(KtiLoad, ReloadingUnderTheSameClassAddsNothing) {
  KtiTool::KtiWriter w;
  KtiHeader* file = PlaceRelocated(AllFormats(&w, 0));
  TextureManager tm(64, 0x1000, &alloc, 0);
  ASSERT_EQ(tm.LoadTextureFile(file, "level", nullptr, false), 7);
  const uint32_t top = tm.topAddress;
  Host::Gs::Instance().Memory().Clear();
  EXPECT_EQ(tm.LoadTextureFile(file, "LEVEL", nullptr, false), 7);
  EXPECT_EQ(tm.topAddress, top);
  EXPECT_EQ(tm.nCluts, 4);
  EXPECT_EQ(ReadGs(Host::PSMCT32, tm.Entry(0)->dbp[0][0], 2, 0, 0), 0u);  // nothing uploaded
  // Another class makes a second set.
  EXPECT_EQ(tm.LoadTextureFile(file, "frontend", nullptr, false), 15);
  EXPECT_EQ(tm.nCluts, 8);
  EXPECT_EQ(tm.LookupTextureByName("T8", "FrontEnd"), 11);
  EXPECT_EQ(tm.LookupTextureByName("t8", nullptr), -1);
  EXPECT_EQ(tm.LookupTextureByName("t8", "level"), 3);
  EXPECT_EQ(tm.LoadSingleTextureFromKTI(file, 3, "level"), 3);
}

TEST_F(KtiLoad, TheStoreRefusesEntriesBeyondItsCapacity) {
  KtiTool::KtiWriter w;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.AddTexture("d" + std::to_string(i), cTexPSMCT32, MakeImage(16, 16, 0, i), {}, nullptr));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.AddTexture("p" + std::to_string(i), cTexPSMT4, MakeImage(16, 16, 16, i), {}, nullptr));
  KtiHeader* file = PlaceRelocated(w.Build());

  TextureManager two(2, 0x100, &alloc, 0);
  EXPECT_EQ(two.LoadTextureFile(file, nullptr, nullptr, false), 1);
  EXPECT_EQ(two.nTextures, 2);
  EXPECT_EQ(two.LookupTextureByName("d2", nullptr), -1);
  EXPECT_EQ(two.AddTextureEntry("x", nullptr), nullptr);
  EXPECT_EQ(two.nCluts, 2);  // the CLUT table has its own room
  const uint32_t top = two.topAddress;
  EXPECT_EQ(two.topAddress, 0x100u + 2 + 2 * 4);
  EXPECT_EQ(two.CreateDynamicTexture("dyn", 8, 8, 3, 3, nullptr, 1, 1), -1);
  EXPECT_EQ(two.topAddress, top);

  // One entry of room: the second CLUT and its texture are refused.
  TextureManager one(1, 0x100, &alloc, 0);
  KtiTool::KtiWriter w2;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(w2.AddTexture("p" + std::to_string(i), cTexPSMT4, MakeImage(16, 16, 16, i), {}, nullptr));
  KtiHeader* file2 = PlaceRelocated(w2.Build());
  EXPECT_EQ(one.LoadTextureFile(file2, nullptr, nullptr, false), 0);
  EXPECT_EQ(one.nCluts, 1);
  EXPECT_EQ(one.LookupTextureByName("p1", nullptr), -1);
  EXPECT_EQ(one.Entry(0)->clutIndex, 0);
}

TEST_F(KtiLoad, GsMemoryIsNeverHandedOutPastItsEnd) {
  TextureManager tm(8, 0x1234, &alloc, 0x2000);
  EXPECT_EQ(tm.AllocateGsLocalMemory(10, 1), 0x1240u);
  EXPECT_EQ(tm.topAddress, 0x124Au);
  EXPECT_EQ(tm.AllocateGsLocalMemory(5, 3), 0x2000u);
  EXPECT_EQ(tm.high8TopAddress, 0x2005u);
  EXPECT_EQ(tm.AllocateGsLocalMemory(16384 - 0x124A, 0), 0x124Au);
  EXPECT_EQ(tm.topAddress, 16384u);
  EXPECT_EQ(tm.AllocateGsLocalMemory(1, 0), TextureManager::cNoGsMemory);
  EXPECT_EQ(tm.AllocateGsLocalMemory(0x3000, 2), TextureManager::cNoGsMemory);
  EXPECT_EQ(tm.high8TopAddress, 0x2005u);

  // A texture that does not fit is refused whole; a smaller one still fits.
  TextureManager near(8, 16384 - 6, &alloc, 0);
  KtiTool::KtiWriter w;
  ASSERT_TRUE(w.AddTexture("big", cTexPSMCT32, MakeImage(32, 16, 0), {}, nullptr));    // 8 blocks
  ASSERT_TRUE(w.AddTexture("small", cTexPSMCT32, MakeImage(16, 16, 0), {}, nullptr));  // 4 blocks
  ASSERT_TRUE(w.AddTexture("pal", cTexPSMT8, MakeImage(16, 16, 256), {}, nullptr));    // CLUT 4 + 1
  KtiHeader* file = PlaceRelocated(w.Build());
  near.LoadTextureFile(file, nullptr, nullptr, false);
  EXPECT_EQ(near.LookupTextureByName("big", nullptr), -1);
  EXPECT_EQ(near.LookupTextureByName("small", nullptr), -1);  // the CLUT took 4 blocks first
  EXPECT_EQ(near.LookupTextureByName("pal", nullptr), 0);
  EXPECT_EQ(near.topAddress, 16384u - 1);
  EXPECT_EQ(near.nTextures, 1);
}

TEST_F(KtiLoad, ReloadsWriteOnlyIntoTheEntrysOwnBlocks) {
  KtiTool::KtiWriter a, b, big;
  KtiTool::TextureOptions o;
  o.maxMip = 1;
  ASSERT_TRUE(a.AddTexture("pic", cTexPSMT8, MakeImage(32, 32, 256, 1), o, nullptr));
  ASSERT_TRUE(a.AddTexture("next", cTexPSMCT32, MakeImage(16, 16, 0, 2), {}, nullptr));
  ASSERT_TRUE(b.AddTexture("pic", cTexPSMT8, MakeImage(32, 32, 256, 9), o, nullptr));
  ASSERT_TRUE(big.AddTexture("pic", cTexPSMT8, MakeImage(64, 64, 256, 5), o, nullptr));
  TextureManager tm(8, 0x200, &alloc, 0);
  tm.LoadTextureFile(PlaceRelocated(a.Build()), nullptr, nullptr, false);
  const uint32_t top = tm.topAddress;

  // The same picture with other pixels and colours, in place.
  EXPECT_EQ(tm.ReloadTextureFile(PlaceRelocated(b.Build()), nullptr, false), 1);
  EXPECT_EQ(tm.topAddress, top);
  const KtiTool::Image srcB = MakeImage(32, 32, 256, 9);
  ExpectTexelsWhereRegistersSay(tm, 0, b.Textures()[0], &srcB);

  // A larger picture does not fit the entry's blocks: nothing is written.
  const uint32_t nextWord = ReadGs(Host::PSMCT32, tm.Entry(1)->dbp[0][0], 1, 0, 0);
  KtiHeader* bigFile = PlaceRelocated(big.Build());
  tm.UploadTextureFromKTI(0, bigFile, 0, true);
  EXPECT_EQ(ReadGs(Host::PSMCT32, tm.Entry(1)->dbp[0][0], 1, 0, 0), nextWord);
  ExpectTexelsWhereRegistersSay(tm, 0, b.Textures()[0], &srcB);
  tm.UploadTextureFromKTI(7, bigFile, 0, true);   // no such entry
  tm.UploadTextureFromKTI(0, bigFile, 3, true);   // no such texture

  // The original again, through the single-texture form.
  KtiHeader* fileA = PlaceRelocated(a.Build());
  tm.UploadTextureFromKTI(0, fileA, 0, true);
  const KtiTool::Image srcA = MakeImage(32, 32, 256, 1);
  ExpectTexelsWhereRegistersSay(tm, 0, a.Textures()[0], &srcA);
  EXPECT_EQ(tm.LoadSingleTextureFromKTI(fileA, 1, nullptr), 1);
  EXPECT_EQ(tm.LoadSingleTextureFromKTI(fileA, 0, "other"), 2);
  EXPECT_EQ(tm.LoadSingleTextureFromKTI(fileA, 2, nullptr), -1);
}

class RecordingNotify : public TextureUploadNotify {
 public:
  void Notify(const KtiHeader*, int index, const PSTexHeader* h, const char* className, int textureIndex) override {
    calls.push_back(std::to_string(index) + ":" + h->name + ":" + (className ? className : "") + ":" +
                    std::to_string(textureIndex));
  }
  std::vector<std::string> calls;
};

TEST_F(KtiLoad, FilesLoadFromTheirDevicePath) {
  const auto dir = TestPaths::ScratchDir("kti-files");
  Host::FileIo::SetDataRoot(dir.string());
  KtiTool::KtiWriter w;
  ASSERT_TRUE(w.AddTexture("one", cTexPSMCT16, MakeImage(32, 32, 0), {}, nullptr));
  ASSERT_TRUE(w.AddTexture("two", cTexPSMT4, MakeImage(32, 8, 16), {}, nullptr));
  ASSERT_TRUE(w.Write((dir / "good.kti").string(), nullptr, 0x00300000));
  std::vector<uint8_t> bad = w.Build();
  Image m{bad, 0};
  m.Set(m.Tex(1) + 112, 5);
  std::ofstream((dir / "bad.kti").string(), std::ios::binary).write(reinterpret_cast<char*>(bad.data()), bad.size());
  std::ofstream((dir / "empty.kti").string(), std::ios::binary);

  TextureManager tm(8, 0x300, &alloc, 0);
  KyrCore::StackHeap fileHeap;
  fileHeap.SetHeap(Host::Mem::MainMemory() + 0x2000000, 0x100000);
  KyrCore::ZStackAllocator files(&fileHeap);
  const uint32_t tos = fileHeap.tos;
  RecordingNotify n;
  EXPECT_EQ(tm.LoadTextureFile("host:good.kti", &files, "c", &n, false), 1);
  EXPECT_EQ(fileHeap.tos, tos);  // the file's block is given back
  ASSERT_EQ(n.calls.size(), 2u);
  EXPECT_EQ(n.calls[1], "1:two:c:1");
  EXPECT_EQ(tm.LoadTextureFile("host:bad.kti", &files, "d", nullptr, false), 0);
  EXPECT_EQ(tm.LoadTextureFile("host:empty.kti", &files, "d", nullptr, false), 0);
  EXPECT_EQ(tm.LoadTextureFile("host:missing.kti", &files, "d", nullptr, false), 0);
  EXPECT_EQ(tm.nTextures, 2);
  EXPECT_EQ(fileHeap.tos, tos);
  const KtiTool::Image src = MakeImage(32, 8, 16);
  ExpectTexelsWhereRegistersSay(tm, 1, w.Textures()[1], &src);
}

TEST_F(KtiLoad, DynamicTexturesUploadTheirImage) {
  TextureManager tm(4, 0x40, &alloc, 0);
  std::vector<unsigned int> texels(32 * 16);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0x80000000u | uint32_t(i * 977);
  EXPECT_EQ(tm.CreateDynamicTexture("dyn", 32, 16, 5, 4, texels.data(), 8, 1), 0);
  const TextureManager::TextureEntry* e = tm.Entry(0);
  EXPECT_EQ(e->dbp[0][0], 0x40u);
  EXPECT_EQ(e->clutIndex, -1);
  EXPECT_EQ(e->cbp[0], -1);
  EXPECT_EQ(tm.topAddress, 0x48u);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(ReadGs(Host::PSMCT32, 0x40, 1, x, y), texels[y * 32 + x]);
}

}  // namespace
