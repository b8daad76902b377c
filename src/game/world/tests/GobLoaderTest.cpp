// The gob loader and the data pass: archives shared by name whatever the
// letter case, the loader's capacities, node expansion and its overflow,
// the node readers' lookups and checks, the constants readers and the
// static pass after the temporary heap was purged, and damaged or missing
// archives named.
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
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/gob/Gob.h"
#include "game/config/Config.h"
#include "game/world/GobLoader.h"
#include "game/world/WorldData.h"
#include "game/world/WorldInitializer.h"
#include "game/world/tests/WorldTestKit.h"
#include "gobwriter/GobWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

using Cat = WorldDataCategory;
using WorldTest::Report;
using Gobs::Element;

// Both heaps are offsets into main memory: the world heap covers 0x05000000 to 0x051FFFFF and the
// temporary heap 0x05400000 to 0x055FFFFF. They never overlap, so the address of a piece of data
// tells which heap it came from.
constexpr uint32_t kWorldHeapAt = 0x05000000u;
constexpr uint32_t kTempHeapAt = 0x05400000u;
constexpr uint32_t kHeapBytes = 0x00200000u;

// One 8 by 8 texture, hence 64 texels. The texture's name is part of the image and turns up again
// in a reader's report. EXPECT is used because gtest's ASSERT macros cannot stand in a function
// that returns a value.
std::vector<uint8_t> KtiImage() {
  KtiTool::KtiWriter w;
  KtiTool::Image img;
  img.width = img.height = 8;
  img.texels.assign(64, KtiTool::Rgba{10, 20, 30, 128});
  std::string error;
  EXPECT_TRUE(w.AddTexture("reeds", KyrEngine::cTexPSMCT32, img, {}, &error)) << error;
  return w.Build();
}

// Bytes standing for one file of a node: a size word and a tag.
struct Blob {
  // The tests store 8 here, the size of the Blob itself. The tag differs from element to element,
  // so comparing it shows which element reached an item.
  uint32_t size;
  uint32_t tag;
};

class GobLoad : public testing::Test {
 protected:
  // The order matters: the folders must exist before the disc is mounted, the file system must be
  // set up before MemStore is pointed at it, and each heap needs its memory before an allocator is
  // bound to it.
  void SetUp() override {
    disc = TestPaths::ScratchDir("world-gob-loader-disc");
    // Archives left by an earlier test are deleted first, since one of the tests depends on an
    // archive not being there.
    std::filesystem::remove_all(disc / "RIPTYD");
    std::filesystem::create_directories(disc / "RIPTYD" / "GOBS");
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    MemStore::SetFileSystem(&fs);
    worldHeap.SetHeap(Host::Mem::MainMemory() + kWorldHeapAt, kHeapBytes);
    worldHeap.SetName("gob loader test world heap");
    tempHeap.SetHeap(Host::Mem::MainMemory() + kTempHeapAt, kHeapBytes);
    tempHeap.SetName("gob loader test temporary heap");
    worldAlloc.Init(&worldHeap);
    // The reload allocator draws on the same heap as the world allocator. Only tempAlloc has
    // memory of its own, which is what a purge may take back.
    reloadAlloc.Init(&worldHeap);
    tempAlloc.Init(&tempHeap);
    ASSERT_TRUE(wdd.InitStandardGobLoadSettings(worldAlloc, "LAKE\\"));
    config.Init();
    wdd.config = &config;
  }
  // MemStore was given a pointer to the fixture's own file system, which dies with the fixture.
  // Clearing it keeps a later test from reaching a dead object.
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  // Writes archive GOBS\<NAME>.GOB (the disc holds upper-case names).
  void WriteGob(const char* name, GobWriter::Builder& b) { WriteBytes(name, b.Write()); }
  // Takes raw bytes, so a test can store a damaged archive or a file that is no archive at all.
  // The stream is closed before mounting so that the whole file is on the disc by then.
  void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(disc / "RIPTYD" / "GOBS" / (std::string(name) + ".GOB"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));  // the disc's directory is read at mounting
  }
  Cat& Category(Cat::CatTypeId type) { return *wdd.GetWDCbyType(type); }
  // Returns the index of the new item in its category, which callers use to reach item[i]. The
  // world allocator is passed whatever the purgable flag says; that flag changes the heap only for
  // the archive, in Pass.
  int AddItem(Cat::CatTypeId type, const char* node, const char* gob, int flags = 0, bool purgable = false,
              bool duplicate = false) {
    return Category(type).AddGobItem(node, gob, flags, worldAlloc, purgable, duplicate);
  }
  // Both passes' gob reading and data pass as the load road runs them.
  void Pass(bool purgable) {
    // The gob reading comes first because it gives the items their gobFile, and the data pass
    // looks the nodes up through that pointer. A purgable pass puts the archives in the temporary
    // heap, the other in the world heap.
    loader.LoadGobs(wdd, purgable ? static_cast<KyrCore::ZAllocator&>(tempAlloc) : worldAlloc, purgable);
    init.LoadWorldData(wdd, worldAlloc, reloadAlloc, tempAlloc, purgable);
  }

  std::filesystem::path disc;
  KyrCore::ZFileSystem fs;
  KyrCore::StackHeap worldHeap, tempHeap;
  KyrCore::ZStackAllocator worldAlloc, reloadAlloc, tempAlloc;
  WorldDataDefinition wdd;
  // The definition holds a pointer to this object, so values read from constants nodes land here,
  // where the tests compare them.
  Config config{};
  GobLoader loader;
  WorldInitializer init;
};

TEST_F(GobLoad, ItemsNamingOneArchiveInAnyCaseShareOneRead) {
  GobWriter::Builder b;
  const Blob hull{8, 1}, tweaks{8, 2};
  b.Root().Child("Hcp").Ref("hcp1", Element::cUnknown, &hull, sizeof hull, 0, 16);
  b.Root().Child("Swiz").Ref("loRes", Element::cUnknown, &tweaks, sizeof tweaks, 0, 16);
  WriteGob("COMMON", b);
  AddItem(Cat::cCraftContactData, "Hcp", "\\gobs\\COMMON");
  AddItem(Cat::cCraftSwizData, "Swiz", "\\GOBS\\Common");  // read first: table order

  Report report;
  Pass(false);
  // Two spellings of one path must end in a single loader slot with two references, not in two
  // slots. Both items then point at the same archive in memory, and the tags 1 and 2 show that
  // each still got its own node.
  ASSERT_EQ(loader.gobCount, 1);
  EXPECT_EQ(loader.gobLoads[0].numItems, 2);
  const Cat::DataItem& a = Category(Cat::cCraftContactData).item[0];
  const Cat::DataItem& t = Category(Cat::cCraftSwizData).item[0];
  ASSERT_NE(a.gobFile, nullptr);
  EXPECT_EQ(a.gobFile, t.gobFile);
  EXPECT_EQ(a.dataState, Cat::cDataFilesRead);
  EXPECT_EQ(t.dataState, Cat::cDataFilesRead);
  EXPECT_EQ(static_cast<const Blob*>(a.data)->tag, 1u);
  EXPECT_EQ(static_cast<const Blob*>(t.data)->tag, 2u);
  const std::string& text = report.Text();
  // The forward search wants the full line with the spelling of the item read first; the backward
  // search wants only its prefix. A second load line, under either spelling, would move the
  // backward result and break the equality.
  EXPECT_EQ(text.find("    loaded \\GOBS\\Common.GOB"), text.rfind("    loaded ")) << text;
}

TEST_F(GobLoad, RefusesA41stReferenceAndA21stArchive) {
  Cat& wc = Category(Cat::cKmiData);
  // Fills one archive's reference list to its limit, with indices from 0 to kMaxGobReferences - 1.
  // The next call must fail although the table of archives still has room.
  for (int i = 0; i < GobLoader::kMaxGobReferences; ++i) EXPECT_TRUE(loader.AddItemReference("\\GOBS\\A", &wc, i, tempAlloc));
  {
    Report report;
    // The lower-case path must be matched to the full entry. If case counted, this would open a
    // new slot and succeed instead of being refused.
    EXPECT_FALSE(loader.AddItemReference("\\gobs\\a", &wc, 40, tempAlloc));
    EXPECT_TRUE(report.Has("too many references to this gob")) << report.Text();
  }
  EXPECT_EQ(loader.gobLoads[0].numItems, GobLoader::kMaxGobReferences);

  char names[GobLoader::kMaxGobs][16];
  // Starts at 1 because \GOBS\A already holds the first slot, so the loop fills exactly the
  // remaining ones. Each name has its own buffer that lasts to the end of the test, so no name
  // changes after it was handed over.
  for (int g = 1; g < GobLoader::kMaxGobs; ++g) {
    std::snprintf(names[g], sizeof names[g], "\\GOBS\\G%d", g);
    EXPECT_TRUE(loader.AddItemReference(names[g], &wc, 0, tempAlloc));
  }
  Report report;
  EXPECT_FALSE(loader.AddItemReference("\\GOBS\\TWENTYFIRST", &wc, 0, tempAlloc));
  EXPECT_TRUE(report.Has("too many gob files in this pass; \\GOBS\\TWENTYFIRST is not loaded")) << report.Text();
  // A refused archive must not raise the count, or later walks over gobLoads would run past the
  // table.
  EXPECT_EQ(loader.gobCount, GobLoader::kMaxGobs);
  EXPECT_FALSE(loader.AddItemReference(nullptr, &wc, 0, tempAlloc));
  EXPECT_FALSE(loader.AddItemReference("\\GOBS\\A", nullptr, 0, tempAlloc));
}

// One item goes in and five come out: element 0 stays with the item that named the node, and
// elements 1 to 4 get new items behind it. That is why the category counts 5 while the report
// speaks of 4.
TEST_F(GobLoad, ANodeOfFiveElementsBecomesFiveItems) {
  GobWriter::Builder b;
  auto& node = b.Root().Child("Particles");
  Blob blobs[5];
  for (uint32_t k = 0; k < 5; ++k) {
    blobs[k] = Blob{8, 100 + k};
    node.Ref(("emitters" + std::to_string(k)).c_str(), Element::cUnknown, &blobs[k], sizeof blobs[k], 0, 16);
  }
  WriteGob("LAKEP", b);
  // A duplicate item: each element is copied out of the (purgeable) archive.
  AddItem(Cat::cParticleData, "Particles", "\\GOBS\\LAKEP", 0, true, true);

  Report report;
  Pass(true);
  Cat& wc = Category(Cat::cParticleData);
  ASSERT_EQ(wc.numCatItems, 5);
  for (int i = 0; i < 5; ++i) {
    const Cat::DataItem& it = wc.item[i];
    EXPECT_EQ(it.dataState, Cat::cDataFilesRead) << i;
    ASSERT_NE(it.data, nullptr) << i;
    EXPECT_EQ(static_cast<const Blob*>(it.data)->tag, 100u + i) << i;
    EXPECT_EQ(it.fileSize, sizeof(Blob)) << i;
    // The added items carry the node name and both flags of the item they came from, so later
    // passes treat all five alike.
    EXPECT_STREQ(it.catItemGobName, "Particles") << i;
    EXPECT_TRUE(it.purgable && it.duplicate) << i;
    // The copies live in the world heap, not in the archive's.
    const auto at = static_cast<uint32_t>(static_cast<const uint8_t*>(it.data) - Host::Mem::MainMemory());
    EXPECT_TRUE(at >= kWorldHeapAt && at < kWorldHeapAt + kHeapBytes) << i;
  }
  EXPECT_TRUE(report.Has(" node expanded to 4 items.\n")) << report.Text();
}

// The category takes 29 items. With 27 in place and the 28th naming a node of three elements, 30
// would be needed, so one element finds no room.
TEST_F(GobLoad, AnExpansionPast29ItemsDropsTheRestAndExpandsNothingTwice) {
  GobWriter::Builder b;
  auto& node = b.Root().Child("Regions");
  Blob blobs[3];
  for (uint32_t k = 0; k < 3; ++k) {
    blobs[k] = Blob{8, 200 + k};
    node.Ref(("crg" + std::to_string(k)).c_str(), Element::cUnknown, &blobs[k], sizeof blobs[k], 0, 16);
  }
  WriteGob("LAKE", b);
  Cat& wc = Category(Cat::cCollisionRegionData);
  for (int i = 0; i < 27; ++i) {
    AddItem(Cat::cCollisionRegionData, "Earlier", "\\GOBS\\LAKE");
    // Marked as already in the world, so the 28th item is the one left with data to read. The 28
    // references to LAKE also stay below the loader's limit for one archive.
    wc.item[i].dataState = Cat::cDataAddedToWorld;
  }
  AddItem(Cat::cCollisionRegionData, "Regions", "\\GOBS\\LAKE");  // the 28th

  Report report;
  Pass(false);
  ASSERT_EQ(wc.numCatItems, 29);
  EXPECT_TRUE(report.Has("too many items added to this category: COL_REG\n")) << report.Text();
  // Element 0 for the item, element 1 for the 29th; element 2 dropped.
  for (int i : {27, 28}) {
    EXPECT_EQ(wc.item[i].dataState, Cat::cDataFilesRead) << i;
    // Item 27 must hold tag 200 and item 28 tag 201: the elements are given out in stored order
    // and the last one, 202, is the one lost.
    EXPECT_EQ(static_cast<const Blob*>(wc.item[i].data)->tag, 200u + (i - 27)) << i;
  }
  EXPECT_TRUE(report.Has(" node expanded to 1 items.\n")) << report.Text();
  // One expansion only: element 0 went to one item.
  const std::string& text = report.Text();
  // Equal positions mean that the overflow was reported once. Expanding the node again for the
  // item it had just added would meet the full category a second time and repeat the message.
  EXPECT_EQ(text.find("too many items added"), text.rfind("too many items added")) << text;
}

TEST_F(GobLoad, NodePathsByCategoryAndResolution) {
  GobWriter::Builder b;
  const Blob models[2] = {{8, 1}, {8, 2}}, swiz[2] = {{8, 3}, {8, 4}};
  auto& m = b.Root().Child("Models");
  m.Ref("hiRes", Element::cUnknown, &models[0], sizeof(Blob), 0, 16);
  m.Ref("loRes", Element::cUnknown, &models[1], sizeof(Blob), 0, 16);
  auto& s = b.Root().Child("Swiz");
  s.Ref("hiRes", Element::cUnknown, &swiz[0], sizeof(Blob), 0, 16);
  s.Ref("loRes", Element::cUnknown, &swiz[1], sizeof(Blob), 0, 16);
  b.Root().Ref("Water", Element::cUnknown, &swiz[0], sizeof(Blob), 0, 16);  // not a node
  // The element exists but has length 0, so the lookup succeeds and the read is what fails, with a
  // message of its own.
  b.Root().Child("Hcp").Ref("hcp1", Element::cUnknown, &models[0], 0, 0, 16);  // empty
  WriteGob("USCR01IN", b);

  struct Case {
    Cat::CatTypeId type;
    int flags;
    uint32_t tag;  // 0: no data
    const char* message;
  };
  // The node comes from the category and the flags, not from the item's name: the archive has no
  // node called Team. With kHiRes the rider model is Models/hiRes, tag 1; with no flags at all the
  // craft model falls to Models/loRes, tag 2. The swiz rows work alike with tags 3 and 4.
  const Case cases[] = {
      {Cat::cInGameRiderData, WorldGobFlags::kHiRes, 1, nullptr},
      {Cat::cInGameCraftData, WorldGobFlags::kLoRes, 2, nullptr},
      {Cat::cPresCraftData, 0, 2, nullptr},
      {Cat::cRiderSwizData, WorldGobFlags::kHiRes | WorldGobFlags::kInGame, 3, nullptr},
      {Cat::cCraftSwizData, WorldGobFlags::kInGame, 4, nullptr},
      {Cat::cSwzListData, 0, 0, "<< errors getting swiz list from gob node WaterFoam\n"},
      {Cat::cCraftContactData, 0, 0, "file length was zero. err in getting file from gob.\n"},
      {Cat::cSoundData, 0, 0, "!! warning: cat type: 20 is not in a gob\n."},
  };
  // A single reference makes the loader read the archive once. The cases then share it and call
  // the node reader directly, without the two passes.
  loader.AddItemReference("\\GOBS\\USCR01IN", &Category(Cat::cKmiData), 0, worldAlloc);
  loader.LoadReferencedGobs(worldAlloc);
  ASSERT_TRUE(loader.gobLoads[0].loaded);
  for (const Case& c : cases) {
    Cat& wc = Category(c.type);
    const int i = AddItem(c.type, c.type == Cat::cSwzListData ? "WaterFoam" : "Team", "\\GOBS\\USCR01IN", c.flags);
    // Done by hand here because LoadGobs, which otherwise sets it, is not run.
    // LoadAndExpandNodeData finds its node through this pointer.
    wc.item[i].gobFile = loader.gobLoads[0].gobFile;
    Cat::ExpandedNodeItems expanded{};
    Report report;
    EXPECT_EQ(wc.LoadAndExpandNodeData(i, worldAlloc, expanded), c.tag != 0) << c.type;
    if (c.tag) {
      ASSERT_NE(wc.item[i].data, nullptr) << c.type;
      EXPECT_EQ(static_cast<const Blob*>(wc.item[i].data)->tag, c.tag) << c.type;
    } else {
      // A failed lookup must leave the data pointer null as well as return false, so the item
      // cannot be taken for a loaded one.
      EXPECT_EQ(wc.item[i].data, nullptr) << c.type;
      EXPECT_TRUE(report.Has(c.message)) << c.type << report.Text();
    }
  }
}

TEST_F(GobLoad, NodeReadersLeaveDamagedElementsOut) {
  std::vector<uint8_t> good = KtiImage(), bad = KtiImage();
  // A texture count past the file: the relocation would run outside the element.
  auto* header = reinterpret_cast<KyrEngine::KtiHeader*>(bad.data());
  // The file holds one texture. Everything else in the image stays valid, so the count alone must
  // lead to the refusal.
  header->nTextures = 1000;
  // Camera paths: a first word (the record's size) inside, then past, its element.
  const uint32_t pathOk[4] = {16, 1, 2, 3}, pathLong[4] = {4096, 1, 2, 3};
  GobWriter::Builder b;
  auto& ktis = b.Root().Child("Ktis");
  ktis.Ref("reeds", Element::cUnknown, good.data(), good.size(), 0, 16);
  ktis.Ref("broken", Element::cUnknown, bad.data(), bad.size(), 0, 16);
  auto& cams = b.Root().Child("Cameras").Child("FlyThru");
  cams.Ref("path0", Element::cUnknown, pathOk, sizeof pathOk, 0, 16);
  cams.Ref("path1", Element::cUnknown, pathLong, sizeof pathLong, 0, 16);
  WriteGob("LAKEP", b);
  AddItem(Cat::cKtiListData, "LevelKtis", "\\GOBS\\LAKEP");
  AddItem(Cat::cCameraPathData, "FlyThru", "\\GOBS\\LAKEP", 0, false, true);

  Report report;
  Pass(false);
  const Cat::DataItem& k = Category(Cat::cKtiListData).item[0];
  ASSERT_EQ(k.dataState, Cat::cDataFilesRead);
  const auto* list = static_cast<const KtiList*>(k.data);
  // One damaged element does not fail the node: the item still reaches cDataFilesRead, and the
  // list counts only the images kept.
  ASSERT_EQ(list->numKtis, 1);
  EXPECT_EQ(list->ktis[0]->nTextures, 1u);
  // The header's target word must equal the low 32 bits of its own address, which shows that the
  // image was relocated to the place where it now lies.
  EXPECT_EQ(list->ktis[0]->target, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list->ktis[0])));
  EXPECT_TRUE(report.Has("texture file broken (element 1 of node LevelKtis) is damaged; left out")) << report.Text();
  EXPECT_TRUE(report.Has("         1 Ktis in node: reeds\n")) << report.Text();

  const Cat::DataItem& c = Category(Cat::cCameraPathData).item[0];
  ASSERT_EQ(c.dataState, Cat::cDataFilesRead);
  const auto* group = static_cast<const CamShotGroup*>(c.data);
  ASSERT_EQ(group->numShots, 1);
  EXPECT_EQ(std::memcmp(group->camShots[0], pathOk, sizeof pathOk), 0);
  EXPECT_TRUE(report.Has("camera path 1 of node FlyThru is damaged; left out")) << report.Text();
}

TEST_F(GobLoad, ConstantsKeepMissingKeysAndTheStaticPassReadsNoPurgedArchive) {
  GobWriter::Builder b;
  auto& fog = b.Root().Child("Config").Child("Fog");
  fog.Int("fogRed", 11).Int("fogGreen", 22).Float("fogIntensity", 0.5f).Float("fogDensity", 0.25f);
  auto& spray = b.Root().Child("CraftSprayConfig");
  spray.Float("rateSide", 7.5f).Float("angleHorzRearTrailing", -12.0f);
  WriteGob("LAKEP", b);
  AddItem(Cat::cConstantsData, "Config", "\\GOBS\\LAKEP", 0, true);
  AddItem(Cat::cConstantsData, "CraftSprayConfig", "\\GOBS\\LAKEP", 0, true);
  // Taken after Config::Init, so it holds the defaults. Fields whose keys are absent from the
  // archive must still equal this copy after the pass.
  const Config before = config;

  {
    Report report;
    Pass(true);
    EXPECT_EQ(config.fogConfig.fogRed, 11);
    EXPECT_EQ(config.fogConfig.fogGreen, 22);
    EXPECT_EQ(config.fogConfig.fogBlue, before.fogConfig.fogBlue);
    EXPECT_EQ(config.fogConfig.fogIntensity, 0.5f);
    EXPECT_EQ(config.fogConfig.fogDensity, 0.25f);
    EXPECT_EQ(config.fogConfig.fogDistance, before.fogConfig.fogDistance);
    EXPECT_EQ(config.fogConfig.drawFog, before.fogConfig.drawFog);
    EXPECT_EQ(config.sprayConfig.rateSide, 7.5f);
    EXPECT_EQ(config.sprayConfig.angleHorzRearTrailing, -12.0f);
    EXPECT_EQ(config.sprayConfig.rateJet, before.sprayConfig.rateJet);
    for (const char* key : {"fogBlue", "fogDistance", "rateJet", "speedMax"}) {
      EXPECT_TRUE(report.Has((std::string("!! warning: key ") + key + " missing").c_str())) << key;
    }
  }
  // The purge: the temporary heap is reset and its memory reused.
  GobLoader::ForgetPurgedGobs(wdd);
  std::memset(Host::Mem::MainMemory() + kTempHeapAt, 0xA5, kHeapBytes);
  // Values the archive does not hold: it has 11 and 7.5. If the static pass read the constants
  // again, they would be overwritten and the checks below would show it.
  config.fogConfig.fogRed = 99;
  config.sprayConfig.rateSide = 1.0f;

  Report report;
  Pass(false);
  EXPECT_EQ(config.fogConfig.fogRed, 99);
  EXPECT_EQ(config.sprayConfig.rateSide, 1.0f);
  EXPECT_FALSE(report.Has("<< err")) << report.Text();
  EXPECT_EQ(Category(Cat::cConstantsData).item[0].gobFile, nullptr);
}

TEST_F(GobLoad, AMissingOrDamagedArchiveIsNamedAndItsItemsWait) {
  GobWriter::Builder b;
  const Blob hull{8, 1};
  b.Root().Child("Hcp").Ref("hcp1", Element::cUnknown, &hull, sizeof hull, 0, 16);
  std::vector<uint8_t> damaged = b.Write();
  // Half of a valid archive: the start is sound but the contents are cut off, so the file is found
  // and read, then refused. The second archive is never written, which gives the other kind of
  // failure.
  damaged.resize(damaged.size() / 2);
  WriteBytes("DAMAGED", damaged);

  AddItem(Cat::cCraftContactData, "Hcp", "\\GOBS\\Damaged");
  AddItem(Cat::cCraftTweaksData, "HyCraftTweaks", "\\GOBS\\Missing");
  Report report;
  Pass(false);
  const char* named[] = {"<< err: loading gob file \\GOBS\\Damaged.GOB\n", "damaged archive",
                         "<< err: loading gob file \\GOBS\\Missing.GOB\n", "missing"};
  for (const char* text : named) EXPECT_TRUE(report.Has(text)) << text << report.Text();
  for (Cat::CatTypeId type : {Cat::cCraftContactData, Cat::cCraftTweaksData}) {
    const Cat::DataItem& it = Category(type).item[0];
    EXPECT_EQ(it.gobFile, nullptr) << type;
    // The items stay in the state they had before the read, with no archive assigned. Pass runs
    // the data pass even after a failed load, so that pass must cope with such items.
    EXPECT_EQ(it.dataState, Cat::cDataNamesRead) << type;
  }
  EXPECT_TRUE(report.Has("has not been loaded/assigned")) << report.Text();
}

TEST_F(GobLoad, DiscFilesAreReadWholeOrFailNamed) {
  // Seven bytes are no multiple of a word, so a size rounded up to a block or an alignment would
  // be noticed. The content is no archive, as LoadFile hands over raw bytes.
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  WriteBytes("HYANIMG", bytes);  // GOBS\HYANIMG.GOB
  void* data = nullptr;
  unsigned int size = 0;
  EXPECT_TRUE(init.LoadFile(&data, "\\GOBS\\HyAnimG.GOB", worldAlloc, size, false));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);

  Report report;
  // Reset so that the check after the failed call shows that no pointer was handed out.
  data = nullptr;
  EXPECT_FALSE(init.LoadFile(&data, "\\GOBS\\HyAnimX.GOB", worldAlloc, size, true));
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(report.Has("loading \\GOBS\\HyAnimX.GOB...\n")) << report.Text();
  EXPECT_TRUE(report.Has(" << err loading!\n")) << report.Text();
}

}  // namespace
