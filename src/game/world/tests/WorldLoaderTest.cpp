// The world loader's base: what it takes from the data store, the player
// definitions it keeps, the files it reads, and the two kinds of load options.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "game/world/WorldLoader.h"
#include "game/world/tests/WorldTestKit.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

// Runs the world loader against a small scratch disc instead of a real one. SetUp writes a single
// archive, mounts the directory as the disc, points the file system at it and hands that to the
// data store before creating one. Each test then builds its own loader on this store, so option
// handling, player definitions and file reads start from a known state.
class LoaderBase : public testing::Test {
 protected:
  void SetUp() override {
    auto disc = TestPaths::ScratchDir("world-loader-disc");
    std::filesystem::create_directories(disc / "RIPTYD" / "GOBS");
    std::ofstream(disc / "RIPTYD" / "GOBS" / "COMMON.GOB", std::ios::binary) << "common archive";
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
    // With this root, the loader's "\GOBS\" folder resolves to the directory created above.
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    MemStore::SetFileSystem(&fs);
    store = std::make_unique<MemStore>();
  }
  // The store class keeps a static pointer to fs, a member of this fixture, so it is cleared
  // before fs is destroyed.
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  KyrCore::ZFileSystem fs;
  std::unique_ptr<MemStore> store;
};

TEST_F(LoaderBase, TakesTheStoreAndOptions) {
  HyWorldLoader::WorldLoadConfig options = HyWorldLoader::FrontEndLoadConfig("FrontEndLevel");
  EXPECT_STREQ(options.difficulty, "");
  EXPECT_FALSE(options.loadInGameRiders);
  EXPECT_TRUE(options.loadFeAnimationDB);
  HyWorldLoader loader(nullptr, store.get(), options);
  EXPECT_FALSE(loader.configGob);  // the store holds no configuration archive
  EXPECT_STREQ(loader.levelName, "FrontEndLevel");
  EXPECT_STREQ(loader.gobFileFolder, "\\GOBS\\");
  // Comparing addresses proves the loader uses the store's own heap rather than a copy.
  EXPECT_EQ(&loader.gameAllocator, &store->gameHeapAllocator);
  EXPECT_EQ(loader.numberPlayerDefs, 0);
  EXPECT_EQ(loader.animDb, nullptr);

  const HyWorldLoader::WorldLoadConfig game = HyWorldLoader::InGameLoadConfig("LakeLevel", "Medium");
  EXPECT_TRUE(game.loadInGameRiders && game.loadInGameAnimationDB && game.loadInGameTextures);
  EXPECT_FALSE(game.loadFeAnimationDB);
}

TEST_F(LoaderBase, KeepsAtMostEightPlayerDefinitions) {
  HyWorldLoader::WorldLoadConfig options = HyWorldLoader::InGameLoadConfig("LakeLevel", "Easy");
  HyWorldLoader loader(nullptr, store.get(), options);
  PlayerDef defs[9] = {};
  // Values start at 1, so a filled slot differs from a zeroed one.
  for (int i = 0; i < 9; ++i) defs[i].riderWetsuitVariation = i + 1;
  struct Case {
    int count;
    bool ok;
    int kept;
  };
  // The rows share one loader, so their order matters. An accepted call replaces the count: 0
  // after 6 leaves 0. A refused call changes nothing, so 9 and -1 both still show the 8 kept
  // before them.
  const Case cases[] = {{6, true, 6}, {0, true, 0}, {8, true, 8}, {9, false, 8}, {-1, false, 8}};
  for (const Case& c : cases) {
    // One report per row: its destructor ends the capture even when the text is not checked, and
    // googletest allows only one stderr capture at a time.
    WorldTest::Report report;
    EXPECT_EQ(loader.AddPlayerDefs(defs, c.count), c.ok) << c.count;
    EXPECT_EQ(loader.numberPlayerDefs, c.kept) << c.count;
    if (!c.ok) {
      EXPECT_TRUE(report.Has("player definitions, at most 8")) << report.Text();
    }
  }
  // defs[7] was given 7 + 1 = 8, and the refused calls after it left the slot alone.
  EXPECT_EQ(loader.playerDefs[7].riderWetsuitVariation, 8);
}

TEST_F(LoaderBase, ReadsWholeFilesAndNamesAMissingOne) {
  HyWorldLoader::WorldLoadConfig options = HyWorldLoader::InGameLoadConfig("LakeLevel", "Easy");
  HyWorldLoader loader(nullptr, store.get(), options);
  KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x05000000u, 0x00100000);
  heap.SetName("loader test heap");
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  void* data = loader.ReadFile("\\GOBS\\", "COMMON.GOB", alloc, false);
  ASSERT_NE(data, nullptr);
  // The file holds exactly these 14 characters, with no terminator.
  EXPECT_EQ(std::memcmp(data, "common archive", 14), 0);
  WorldTest::Report report;
  EXPECT_EQ(loader.ReadFile("\\GOBS\\", "MISSING.GOB", alloc, true), nullptr);
  // The first Has ends the capture and keeps the text, so the read must come before it and the
  // next check searches the same output.
  EXPECT_TRUE(report.Has("      ..file: MISSING.GOB\n")) << report.Text();
  EXPECT_TRUE(report.Has("failed opening file = \\GOBS\\\\MISSING.GOB")) << report.Text();
}

}  // namespace
