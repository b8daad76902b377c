#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MemStore.h"
#include "dbwriter/AdbWriter.h"
#include "gobwriter/GobWriter.h"
#include "common/KyrCore/ZFileSystem.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

using Host::Mem::ToAddr;
using KyrCore::ZFileSystem;

namespace {

// Disc path (below the files root) -> size; each file holds its own name
// repeated, so a read can be checked against what it should hold.
const std::map<std::string, size_t> kDiscFiles = {
    {"GOBS/CFG.GOB", 3000},    {"HY/introass.adb", 700}, {"HY/feass.adb", 5000},
    {"HY/credass.adb", 2048},  {"HY/gameass.adb", 100},  {"HY/cv.sdb", 4097},
    {"HY/nar.sdb", 1},         {"HY/pp.sdb", 640},       {"GOBS/BIG.GOB", 100000},
};

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The UI databases begin with an empty database and the archives with a
// small archive, which the store checks.
std::string Contents(const std::string& name, size_t size) {
  std::string s;
  if (EndsWith(name, ".adb")) {
    const std::vector<uint8_t> db = AdbWriter::Write(0, {});
    s.assign(db.begin(), db.end());
  } else if (EndsWith(name, ".GOB")) {
    GobWriter::Builder b;
    b.Root().Int("laps", 3);
    const std::vector<uint8_t> gob = b.Write();
    s.assign(gob.begin(), gob.end());
  }
  while (s.size() < size) s += name + "|";
  s.resize(size);
  return s;
}

bool Holds(const void* p, const std::string& name) {
  const std::string want = Contents(name, kDiscFiles.at(name));
  return p && std::memcmp(p, want.data(), want.size()) == 0;
}

// Builds a disc with every file but the one left out and mounts it.
void MountDisc(const std::string& leftOut = "") {
  auto disc = TestPaths::ScratchDir("store-disc");
  for (auto& [name, size] : kDiscFiles) {
    if (name == leftOut) continue;
    auto path = disc / "RIPTYD" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << Contents(name, size);
  }
  ASSERT_TRUE(Host::Disc::Mount(disc.string()));
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.Initialize(ZFileSystem::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    MemStore::SetFileSystem(&fs);
    store = std::make_unique<MemStore>();
  }
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  bool InAppHeap(const void* p) const {
    uint32_t a = ToAddr(p);
    return a >= store->appHeap.heap && a < store->appHeap.tos;
  }

  ZFileSystem fs;
  std::unique_ptr<MemStore> store;
};

}  // namespace

TEST_F(Store, StartUpReadsTheArchiveAndDatabases) {
  MountDisc();
  ASSERT_TRUE(store->AppInit());
  EXPECT_EQ(store->state, MemPartition::cAppInit);
  EXPECT_TRUE(store->reporting);
  EXPECT_FALSE(store->systemReporting);
  EXPECT_EQ(store->config.fwConfig.poolSize, 65536);  // the host's values are in

  EXPECT_TRUE(Holds(store->configGob, "GOBS/CFG.GOB"));
  EXPECT_TRUE(InAppHeap(store->configGob));
  const std::pair<void*, const char*> adbs[] = {
      {store->creditsAdb, "HY/credass.adb"}, {store->gameAdb, "HY/gameass.adb"}, {store->cvSdb, "HY/cv.sdb"},
      {store->narSdb, "HY/nar.sdb"},         {store->ppSdb, "HY/pp.sdb"},
  };
  for (auto& [p, name] : adbs) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Holds(p, name));
    EXPECT_TRUE(InAppHeap(p));
    EXPECT_EQ(ToAddr(p) % 64, 0u);
  }

  // Pools and the presentation heap lie in the application heap, 64-byte aligned.
  for (void* p : {store->fePoolPtr, store->cardPoolPtr}) {
    EXPECT_TRUE(InAppHeap(p));
    EXPECT_EQ(ToAddr(p) % 64, 0u);
  }
  EXPECT_GE(ToAddr(store->cardPoolPtr), ToAddr(store->fePoolPtr) + 65536u);
  EXPECT_EQ(store->presHeap.size, store->config.appConfig.presHeapSize);
  EXPECT_EQ(store->presHeap.heap % 64, 0u);
  EXPECT_GE(store->presHeap.heap, ToAddr(store->cardPoolPtr) + MemStore::kCardPoolSize);
  EXPECT_LE(store->presHeap.heap + static_cast<uint32_t>(store->presHeap.size), store->appHeap.tos);
  // The intro database went into the presentation heap.
  EXPECT_TRUE(Holds(store->introAdb, "HY/introass.adb"));
  EXPECT_EQ(ToAddr(store->introAdb), store->presHeap.heap);
  EXPECT_EQ(store->presHeap.sizeUsed, 2048);  // 700 bytes, in whole sectors

  // Phases: the front-end database is read into the game heap, which every
  // phase empties again.
  ASSERT_TRUE(store->FeInit(true, "fe"));
  EXPECT_EQ(store->state, MemPartition::cGameInit);
  EXPECT_TRUE(Holds(store->feAdb, "HY/feass.adb"));
  EXPECT_EQ(ToAddr(store->feAdb), store->gameHeap.heap);
  ASSERT_TRUE(store->GameInit("game"));
  EXPECT_EQ(static_cast<uint8_t*>(store->feAdb)[0], 0);
  store->FinishedInit();
  EXPECT_EQ(store->state, MemPartition::cGame);
  EXPECT_EQ(store->tmpHeapBoundaryChecker.boundaryMinimum, ToAddr(store->highMemoryStart - 1) - 4096000u);
  ASSERT_TRUE(store->MoviePlayerInit());
  EXPECT_EQ(store->state, MemPartition::cGameInit);
  EXPECT_EQ(store->markLabel, std::string("MemPartition::cGameInit"));
}

TEST_F(Store, MissingFiles) {
  struct {
    std::string missing;
    bool appInit;
  } cases[] = {
      {"GOBS/CFG.GOB", false}, {"HY/credass.adb", false}, {"HY/gameass.adb", false}, {"HY/cv.sdb", false},
      {"HY/nar.sdb", false},   {"HY/pp.sdb", false},      {"HY/introass.adb", true}, {"HY/feass.adb", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.missing);
    MountDisc(c.missing);
    store = std::make_unique<MemStore>();
    testing::internal::CaptureStderr();
    bool ok = store->AppInit();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.appInit);
    std::string leaf = c.missing.substr(c.missing.find('/') + 1);
    if (!c.appInit) {
      EXPECT_NE(err.find("riptyd: cannot read the required file"), std::string::npos) << err;
      EXPECT_NE(err.find(leaf), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  // The last disc lacks only the front-end database: start-up goes through,
  // the front end cannot begin.
  EXPECT_NE(store->introAdb, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store->FeInit(true, "fe"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "riptyd: cannot read the required file \\HY\\feass.adb (cdrom0:\\RIPTYD\\HY\\FEASS.ADB;1, on the host " +
                     Host::Disc::Folder() + "/RIPTYD/HY/feass.adb)\n");
  EXPECT_TRUE(store->FeInit(false, "intro"));

  // Without its database the intro still starts.
  MountDisc("HY/introass.adb");
  store = std::make_unique<MemStore>();
  ASSERT_TRUE(store->AppInit());
  EXPECT_EQ(store->introAdb, nullptr);
  EXPECT_EQ(store->presHeap.sizeUsed, 0);
}

TEST_F(Store, ADamagedArchiveStopsStartUpNamingTheFileAndTheFault) {
  MountDisc();
  const auto cfg = std::filesystem::path(Host::Disc::Folder()) / "RIPTYD" / "GOBS" / "CFG.GOB";
  const std::string whole = Contents("GOBS/CFG.GOB", kDiscFiles.at("GOBS/CFG.GOB"));
  const std::string cases[] = {whole.substr(0, 100), std::string(3000, '\0'), "GOB"};
  for (const std::string& damaged : cases) {
    std::ofstream(cfg, std::ios::binary | std::ios::trunc) << damaged;
    ASSERT_TRUE(Host::Disc::Mount(Host::Disc::Folder()));
    store = std::make_unique<MemStore>();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->AppInit());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("riptyd: the archive \\GOBS\\CFG.GOB (cdrom0:\\RIPTYD\\GOBS\\CFG.GOB;1, on the host " +
                            cfg.string() + ") is damaged: ",
                        0),
              0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(store->configGob, nullptr);
  }
}

TEST_F(Store, FileOperations) {
  MountDisc();
  ASSERT_TRUE(store->AppInit());
  KyrCore::ZStackAllocator& app = store->appHeapAllocator;

  // Folder and name are joined; the world loaders pass an empty folder.
  EXPECT_TRUE(Holds(MemStore::ReadFile("", "\\HY\\cv.sdb", app), "HY/cv.sdb"));
  EXPECT_TRUE(Holds(MemStore::ReadFile("\\HY\\", "pp.sdb", app), "HY/pp.sdb"));
  EXPECT_EQ(MemStore::ReadFile("\\HY\\", "none.adb", app), nullptr);
  EXPECT_EQ(MemStore::ReadFile("\\HY\\", nullptr, app), nullptr);
  std::string longName(130, 'a');
  EXPECT_EQ(MemStore::ReadFile("\\HY\\", longName.c_str(), app), nullptr);
  EXPECT_EQ(MemStore::ReadFile(std::string(125, 'b').c_str(), "cv.sdb", app), nullptr);

  // Temporary-heap reads stop at the heap below instead of ending the program.
  ASSERT_TRUE(store->FeInit(false, nullptr));
  ASSERT_NE(store->gameHeapAllocator.zmallocAligned(static_cast<unsigned>(store->gameHeap.size), 4), nullptr);
  EXPECT_EQ(MemStore::ReadFile("\\GOBS\\", "BIG.GOB", store->tmpHeapAllocator), nullptr);
  EXPECT_EQ(store->tmpHeap.sizeUsed, 0);
  void* small = MemStore::ReadFile("\\HY\\", "cv.sdb", store->tmpHeapAllocator);
  EXPECT_TRUE(Holds(small, "HY/cv.sdb"));
  EXPECT_GE(ToAddr(small), store->gameHeap.tos);

  // Sector reads into a caller's buffer.
  alignas(64) static uint8_t buf[3 * 2048];
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_TRUE(MemStore::ReadFile("\\GOBS\\CFG.GOB", 0, 3000, buf));
  EXPECT_TRUE(Holds(buf, "GOBS/CFG.GOB"));
  EXPECT_EQ(buf[2 * 2048], 0xEE);  // two sectors, no more
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_TRUE(MemStore::ReadFile("\\HY\\feass.adb", 0, 100, buf));
  EXPECT_EQ(buf[2048], 0xEE);  // one sector
  EXPECT_FALSE(MemStore::ReadFile("\\HY\\feass.adb", 0, 0, buf));  // nothing asked for: not the whole file
  EXPECT_EQ(buf[2048], 0xEE);
  EXPECT_FALSE(MemStore::ReadFile("\\HY\\missing.adb", 0, 100, buf));

  unsigned int bytes = 1, alloc = 1;
  EXPECT_TRUE(MemStore::GetFileSizes("\\GOBS\\CFG.GOB", &bytes, &alloc));
  EXPECT_EQ(bytes, 3000u);
  EXPECT_EQ(alloc, 4096u);
  EXPECT_FALSE(MemStore::GetFileSizes("\\GOBS\\NONE.GOB", &bytes, &alloc));
  EXPECT_EQ(bytes, 0u);

  // No file system bound: every read fails cleanly.
  MemStore::SetFileSystem(nullptr);
  EXPECT_EQ(MemStore::ReadFile("\\HY\\", "cv.sdb", app), nullptr);
  EXPECT_FALSE(MemStore::GetFileSizes("\\GOBS\\CFG.GOB", &bytes, &alloc));
}

TEST_F(Store, BumpAllocation) {
  MountDisc();
  ASSERT_TRUE(store->AppInit());
  ASSERT_TRUE(store->GameInit("game"));
  auto* game = static_cast<uint8_t*>(store->gameHeapAllocator.zmallocAligned(3, 0));
  std::memset(game, 0xAB, 3);
  auto* a = static_cast<uint8_t*>(store->Alloc(10, 6));
  EXPECT_EQ(ToAddr(a) % 64, 0u);
  EXPECT_EQ(ToAddr(a), store->gameHeap.heap + 64);
  for (uint8_t* p = game + 3; p < a; ++p) EXPECT_EQ(*p, 0) << "gap not zeroed";
  EXPECT_EQ(store->gameHeap.sizeUsed, 64 + 10);
  // The latest bump can be given back through the heap's allocator.
  store->gameHeapAllocator.zfree(a);
  EXPECT_EQ(store->gameHeap.sizeUsed, 3);
  auto* b = static_cast<uint8_t*>(store->Alloc(1));
  EXPECT_EQ(ToAddr(b) % 16, 0u);

  uint32_t before = store->appHeap.tos;
  auto* c = static_cast<uint8_t*>(store->PAlloc(100, 8));
  EXPECT_EQ(ToAddr(c) % 256, 0u);
  EXPECT_GE(ToAddr(c), before);
  EXPECT_EQ(store->appHeap.tos, ToAddr(c) + 100);
}

TEST(StoreDeath, OverrunningAHeapEndsTheProgramNamingIt) {
  MountDisc();
  ZFileSystem fs;
  fs.Initialize(ZFileSystem::cFSM_DVD, false);
  fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  MemStore::SetFileSystem(&fs);
  auto store = std::make_unique<MemStore>();
  ASSERT_TRUE(store->AppInit());
  ASSERT_TRUE(store->FeInit(false, nullptr));
  // Past the trim the application heap has only its over-allocation left.
  EXPECT_EXIT(store->PAlloc(0x8000 + 64, 4), testing::ExitedWithCode(71), "out of memory in appHeap");
  MemStore::SetFileSystem(nullptr);
}
