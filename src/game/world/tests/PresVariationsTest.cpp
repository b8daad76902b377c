// The world's source of rider outfits and craft decals behind the variety
// manager: archive names by team and variation, a variation read from its
// team archive into the variation heap and shown, and the refusals (absent,
// damaged or too large an archive) that keep the base variation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "game/world/HyWorld.h"
#include "game/world/PresVariations.h"
#include "game/world/tests/WorldTestKit.h"
#include "gobwriter/GobWriter.h"
#include "kmic/KmiCompiler.h"
#include "ktiwriter/SwzWriter.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

// A name is the team's folder, two team letters, Ch for a rider or Cr for a craft, the variation
// in two digits, then Pr: craft 5, variation 3 gives Italy\ItCr03Pr. Teams 8 and 9 share the
// letters Ge and differ only by folder. Riders stop at team 7 and craft at team 9, so 8 is refused
// for a rider yet named for a craft.
TEST(PresVariationNames, TeamsAndVariationsNameTheirArchives) {
  const struct {
    bool craft;
    int team, variation;
    const char* name;  // null: refused
  } kCases[] = {
      {false, 0, 2, "\\Gobs\\Teams\\Usa\\UsCh02Pr"},       {false, 1, 3, "\\Gobs\\Teams\\France\\FrCh03Pr"},
      {false, 3, 4, "\\Gobs\\Teams\\Spain\\SpCh04Pr"},     {false, 6, 2, "\\Gobs\\Teams\\Brazil\\BrCh02Pr"},
      {false, 7, 1, "\\Gobs\\Teams\\Japan\\JaCh01Pr"},     {true, 5, 3, "\\Gobs\\Teams\\Italy\\ItCr03Pr"},
      {true, 8, 2, "\\Gobs\\Teams\\Generic1\\GeCr02Pr"},   {true, 9, 0, "\\Gobs\\Teams\\Generic2\\GeCr00Pr"},
      {false, 8, 2, nullptr},                             {true, 10, 2, nullptr},
      {false, -1, 2, nullptr},                            {false, 0, 5, nullptr},
  };
  for (const auto& c : kCases) {
    char name[kWorldPathBytes] = "";
    const bool ok = WorldPresVariations::ArchiveName(c.craft, c.team, c.variation, name, sizeof name);
    SCOPED_TRACE(std::to_string(c.team) + "/" + std::to_string(c.variation));
    ASSERT_EQ(ok, c.name != nullptr);
    if (ok) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

// A disc with team archives, a world with a texture manager, and the
// world's variety manager with USA's base rider in slot 0.
class PresVariations : public testing::Test {
 protected:
  // Order matters here. The folders must exist before the mount, the heap must be set before the
  // texture manager and the copies draw on it, and the world needs its allocator and texture
  // manager before the base texture is added.
  void SetUp() override {
    disc = TestPaths::ScratchDir("pres-variations-disc");
    std::filesystem::create_directories(disc / "RIPTYD" / "GOBS" / "TEAMS" / "USA");
    Mount();
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    MemStore::SetFileSystem(&fs);

    heap.SetHeap(Host::Mem::MainMemory() + 0x07000000u, 0x00800000);
    heap.SetName("variations test heap");
    alloc.Init(&heap);
    txMan = std::make_unique<KyrEngine::TextureManager>(64, 0, &alloc, 0);
    rc = std::make_unique<KyrEngine::RenderContext>();
    world = std::make_unique<HyWorld>();
    world->allocator = &alloc;
    world->rc = rc.get();
    world->txManStatic = txMan.get();
    world->presRiderSwzBufAddress = 0;
    world->presVariations.Attach(world.get());

    baseSwz = Copy(Swizzle(0xFF0000FFu));
    // Copied after the texture on purpose: Copy overwrites baseKmiBytes each time, and Relocate on
    // the next line needs the model's size, not the texture's.
    baseKmi = Copy(ModelTest::CompileOrDie(Kmic::Box("base", {-1, -1, 0}, {1, 1, 2}, Kmic::Color{}, "")));
    ASSERT_TRUE(static_cast<KyrEngine::ZModel*>(baseKmi)->Relocate(uint32_t(baseKmiBytes)));
    // The slot index is kept because the rider and the manager must both be given the same one,
    // and the tests check that a loaded texture gets a different one.
    baseIndex = world->AddSwzToWorld(static_cast<KyrEngine::SwzHeader*>(baseSwz));
    rider.SetModel(static_cast<KyrEngine::ZModel*>(baseKmi));
    rider.SetSwz(static_cast<KyrEngine::SwzHeader*>(baseSwz), baseIndex);
  }
  // MemStore was handed a pointer to the fixture's own fs, which dies with the fixture, so it is
  // cleared before that.
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  void Mount() { ASSERT_TRUE(Host::Disc::Mount(disc.string())); }  // the layout is taken at mounting

  // The manager with a heap of size bytes (largest archive maxGob).
  PresPlayerVarietyMgr& Manager(int size, int maxGob) {
    PresPlayerVarietyMgr& m = world->presentation.playerVarietyMngr;
    m.InitHeap(alloc, size, maxGob);
    m.presRiderSwzBufAddress = world->presRiderSwzBufAddress;
    // The source is what lets the manager fetch a variation it doesn't hold yet; without an
    // archive behind it, only the base added below can be shown.
    m.SetSource(&world->presVariations);
    m.InitRider(0, &rider);
    // The base outfit becomes variation 1, which is why the tests go back to it with
    // SetActiveRiderVariation(0, 1).
    m.AddRiderVariation(0, static_cast<KyrEngine::SwzHeader*>(baseSwz), baseIndex,
                        static_cast<KyrEngine::ZModel*>(baseKmi));
    return m;
  }

  // Builds a texture file with one flat-coloured image, so outfits can differ by colour alone.
  static std::vector<uint8_t> Swizzle(uint32_t colour) {
    KtiTool::EncodedTexture t;
    t.name = "suit";
    // The sizes are powers of two: 1 << 3 is 8 texels each way, so the single level below needs 8
    // * 8 = 64 colours.
    t.tw = t.th = 3;
    t.levels.push_back(std::vector<uint32_t>(64, colour));
    KtiTool::SwzWriter sw;
    std::string err;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(sw.AddTexture(t, &err)) << err;
    return sw.Build();
  }
  // Places bytes in the fixture's heap, which keeps ownership; callers never free the result. The
  // size of the latest copy stays in baseKmiBytes, whatever was copied.
  void* Copy(const std::vector<uint8_t>& bytes) {
    void* p = alloc.zmallocAligned(unsigned(bytes.size()), 4);
    std::memcpy(p, bytes.data(), bytes.size());
    baseKmiBytes = int(bytes.size());
    return p;
  }
  // A rider outfit archive as the disc's writer makes it.
  void WriteOutfit(const char* file, uint32_t colour) {
    const std::vector<uint8_t> kmi =
        ModelTest::CompileOrDie(Kmic::Box("outfit", {-1, -1, 0}, {1, 1, 2}, Kmic::Color{}, ""));
    const std::vector<uint8_t> swz = Swizzle(colour);
    GobWriter::Builder b;
    // Ref gets a bare pointer and size, so kmi and swz are named locals that outlive the Write
    // call below.
    b.Root().Child("Models").Ref("hiRes", Gobs::Element::cObject, kmi.data(), kmi.size(), 0, 128);
    b.Root().Child("Swiz").Ref("hiRes", Gobs::Element::cObject, swz.data(), swz.size(), 0, 16);
    WriteRaw(file, b.Write());
  }
  void WriteRaw(const char* file, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before Mount takes the disc's layout.
    std::ofstream(disc / "RIPTYD" / "GOBS" / "TEAMS" / "USA" / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Mount();
  }
  // A slot counts only while swzLoaded is set, so a pointer left behind in an unloaded slot isn't
  // taken for a live texture.
  bool InWorld(const void* swz) const {
    for (int i = 0; i < cMaxNumberSwzTex; ++i)
      if (world->swzLoaded[i] && world->swzTex[i] == swz) return true;
    return false;
  }
  // Addresses are compared as 32-bit values, in a half-open range: for a heap of 0x100000 bytes,
  // offset 0xFFFFF is inside and 0x100000 is not.
  bool InHeap(const PresPlayerVarietyMgr& m, const void* p) const {
    const uint32_t a = uint32_t(reinterpret_cast<uintptr_t>(p));
    return a >= m.presVarHeap.heap && a < m.presVarHeap.heap + uint32_t(m.presVarHeap.size);
  }

  std::filesystem::path disc;
  KyrCore::ZFileSystem fs;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<KyrEngine::TextureManager> txMan;
  std::unique_ptr<KyrEngine::RenderContext> rc;
  // Declared after the allocator, texture manager and render context it points to, so it is
  // destroyed before them.
  std::unique_ptr<HyWorld> world;
  PresentationRider rider;
  void* baseSwz = nullptr;
  void* baseKmi = nullptr;
  int baseKmiBytes = 0;
  // Stays -1 until SetUp has added the base texture to the world.
  int baseIndex = -1;
};

TEST_F(PresVariations, AVariationIsReadIntoTheHeapAndReplacesTheRidersModelAndTexture) {
  WriteOutfit("USCH02PR.GOB", 0xFF00FF00u);
  PresPlayerVarietyMgr& m = Manager(0x100000, 0x40000);
  EXPECT_GT(world->presVariations.ArchiveBytes(false, 0, 2), 0);
  {
    WorldTest::Report report;
    m.SetActiveRiderVariation(0, 2);
  }
  // One variety was registered by Manager, and the load adds the second.
  ASSERT_EQ(m.GetNumRiderVarieties(0), 2);
  EXPECT_EQ(m.GetActiveRiderVariation(0), 2);
  KyrEngine::ZModel* kmi = m.GetActiveRiderKmi(0);
  ASSERT_NE(kmi, nullptr);
  EXPECT_NE(kmi, baseKmi);
  EXPECT_TRUE(InHeap(m, kmi));
  EXPECT_EQ(rider.GetCharKmi(), kmi);
  EXPECT_TRUE(InHeap(m, rider.GetCharSwiz()));
  const int index = m.GetActiveRiderSwzIndex(0);
  EXPECT_EQ(rider.GetSwzIndex(), index);
  // Must hold before index is used as a subscript into swzTex below.
  ASSERT_GE(index, 0);
  EXPECT_NE(index, baseIndex);
  // The manager, the rider and the world must agree on one slot: the index the manager reports is
  // the rider's, and the world's entry there is the rider's texture.
  EXPECT_EQ(world->swzTex[index], rider.GetCharSwiz());

  // Back to the outfit a slot holds: nothing is read.
  const int32_t used = m.presVarHeap.sizeUsed;
  m.SetActiveRiderVariation(0, 1);
  EXPECT_EQ(rider.GetCharKmi(), baseKmi);
  EXPECT_EQ(rider.GetCharSwiz(), baseSwz);
  // An unchanged count shows both that nothing was read and that variation 2 keeps its bytes while
  // the base is shown.
  EXPECT_EQ(m.presVarHeap.sizeUsed, used);
}

TEST_F(PresVariations, RefusedArchivesLeaveTheBaseVariationAndTheHeap) {
  WriteOutfit("USCH02PR.GOB", 0xFF00FF00u);
  // The junk file exists and has a size, so it gets past the lookup and is refused for its
  // contents. Variation 3 is never written, which makes it the absent case.
  std::vector<uint8_t> junk(4096, 0x5A);
  WriteRaw("USCH04PR.GOB", junk);
  const int archive = world->presVariations.ArchiveBytes(false, 0, 2);
  const struct {
    const char* what;
    int heapSize, variation;
    const char* message;
  } kCases[] = {
      {"absent", 0x100000, 3, "no archive for rider team 0 variation 3"},
      {"damaged", 0x100000, 4, "UsCh04Pr.GOB"},
      {"larger than the heap", archive - 16, 2, "larger than the variation heap"},
      {"no room for its catalogue", archive + 64, 2, "does not fit the variation heap"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh layer drops the previous case's manager, so each case starts from one variety and an
    // empty variation heap.
    world->presentation = PresentationLayer();
    rider.SetModel(static_cast<KyrEngine::ZModel*>(baseKmi));
    // Rounding down to 16 keeps both size cases on their side of the limit. With an archive of
    // 1000 bytes, 984 becomes 976, too small for the file, and 1064 becomes 1056, which holds the
    // file but leaves only 56 bytes over.
    PresPlayerVarietyMgr& m = Manager(c.heapSize & ~15, 0);
    // Taken after Manager has run, so any difference later comes from the refused load alone.
    const int texturesBefore = world->numberSwzTex;
    WorldTest::Report report;
    m.SetActiveRiderVariation(0, c.variation);
    EXPECT_TRUE(report.Has(c.message)) << report.Text();
    EXPECT_EQ(m.GetNumRiderVarieties(0), 1);
    EXPECT_EQ(m.GetActiveRiderVariation(0), 1);
    EXPECT_EQ(rider.GetCharKmi(), baseKmi);
    EXPECT_EQ(m.presVarHeap.sizeUsed, 0) << "a refused archive keeps no bytes of the heap";
    EXPECT_EQ(world->numberSwzTex, texturesBefore);
  }
}

TEST_F(PresVariations, APurgeTakesTheLoadedTexturesOutOfTheWorldAndKeepsTheBase) {
  WriteOutfit("USCH02PR.GOB", 0xFF00FF00u);
  WriteOutfit("USCH03PR.GOB", 0xFFFF0000u);
  // A heap whose largest archive is its whole size: every load after the
  // first purges.
  PresPlayerVarietyMgr& m = Manager(0x100000, 0x100000);
  m.SetActiveRiderVariation(0, 2);
  // The base texture and variation 2's.
  ASSERT_EQ(world->numberSwzTex, 2);
  {
    WorldTest::Report report;
    m.SetActiveRiderVariation(0, 3);
    EXPECT_TRUE(report.Has("Purging Rider Craft Variation Heap"));
  }
  // The third outfit took the purged one's bytes and its texture slot.
  EXPECT_EQ(world->numberSwzTex, 2) << "the purged outfit's texture stays in the world";
  // The base lies outside the variation heap, so a purge of that heap must leave it loaded.
  EXPECT_TRUE(InWorld(baseSwz));
  EXPECT_EQ(m.GetNumRiderVarieties(0), 2);
  EXPECT_EQ(m.RiderIndexFromVariationIndex(0, 1), 0);
  // Variation 2 went with the purge, so its lookup gives -1, while the base is still at index 0.
  // The two varieties counted above are therefore the base and variation 3.
  EXPECT_EQ(m.RiderIndexFromVariationIndex(0, 2), -1);
  EXPECT_EQ(m.GetActiveRiderVariation(0), 3);
  EXPECT_TRUE(InWorld(rider.GetCharSwiz()));
  m.SetActiveRiderVariation(0, 1);
  EXPECT_EQ(rider.GetCharKmi(), baseKmi);
  EXPECT_EQ(rider.GetCharSwiz(), baseSwz);
}

}  // namespace

namespace {

// Every wetsuit and decal of the sample disc the selects can show, as the
// build made them, loads through the game's own reading and checks: the
// team's own (1) and the further ones (2-4) of every rider and craft, and
// the locked look (0) of every craft but the first generic one, which is
// never locked.
TEST_F(PresVariations, TheSampleDiscsOutfitsAndDecalsAllLoad) {
  const std::filesystem::path sample = TestPaths::BinaryDir() / "disc";
  ASSERT_TRUE(std::filesystem::is_directory(sample / "RIPTYD" / "GOBS" / "TEAMS")) << sample;
  // Replaces the scratch disc that SetUp mounted; the file system's \RIPTYD root serves for this
  // one too.
  ASSERT_TRUE(Host::Disc::Mount(sample.string()));
  KyrCore::StackHeap varHeap;
  // 0x100000 is 1048576 bytes. The largest archive accepted below is 0xBB800, or 768000, which
  // leaves at least 280576 for whatever else a load puts in the heap.
  varHeap.SetHeap(alloc.zmallocAligned(0x100000, 4), 0x100000);
  KyrCore::ZStackAllocator varAlloc(&varHeap);
  // Riders give 8 * 4 = 32 archives. Craft give 9 * 5 + 4 = 49, since team 8 starts at variation
  // 1, for 81 loads in all.
  for (const bool craft : {false, true})
    for (int team = 0; team < (craft ? 10 : 8); ++team)
      for (int variation = craft && team != 8 ? 0 : 1; variation <= 4; ++variation) {
        SCOPED_TRACE((craft ? "craft " : "rider ") + std::to_string(team) + " variation " + std::to_string(variation));
        const int bytes = world->presVariations.ArchiveBytes(craft, team, variation);
        ASSERT_GT(bytes, 0);
        EXPECT_LE(bytes, 0xBB800) << "larger than the largest variation archive the heap is set up for";
        // The heap is rewound by hand, so each archive overwrites the last and is measured against
        // an empty heap. Both fields have to be reset together, or the top and the used count
        // would disagree.
        varHeap.tos = varHeap.heap;
        varHeap.sizeUsed = 0;
        PresVariationSource::Loaded got;
        // Made anew for each archive, so a failure prints only the messages of the load that
        // failed.
        WorldTest::Report report;
        ASSERT_TRUE(world->presVariations.Load(craft, team, variation, varAlloc, &got)) << report.Text();
        EXPECT_NE(got.kmi, nullptr);
        ASSERT_NE(got.swz, nullptr);
        // The texture has to leave the world before the next pass rewinds the heap under it, and
        // its slot is needed again: the loop loads far more textures than it ever holds at once.
        EXPECT_TRUE(world->RemoveSwzRef(got.swzIndex, got.swz));
      }
}

}  // namespace
