/*
 * Runs the memory card manager against a card kept as an ordinary host folder, then checks return
 * codes, the manager's cached directory and the bytes on disk. The fixture mounts the folder,
 * starts the card library, hands the manager a temp pool and registers two file types, so a test
 * begins with SetUp's state and goes through the public calls. Faults such as a removed, full or
 * unformatted card are injected with Host::Mc::Apply, while Slurp and Spit reach the files behind
 * the manager's back. The last tests need no card: they check the checksum, the Shift-JIS
 * conversion, the save verdicts and the message drawing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fw/UxCardMgr.h"
#include "common/fw/UxCardStates.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "platform/mc/Mc.h"
#include "platform/mc/McCard.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using Host::Mc::Control;

constexpr const char* kDir = "/BAQTRV-52814R";
constexpr const char* kPlayerPrefix = "BAQTRV-52814G";
constexpr const char* kRecordsName = "BAQTRV-52814RRecord";

std::vector<uint8_t> IconBytes() {
  std::vector<uint8_t> icon(2500);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = static_cast<uint8_t>(i * 7 + 3);
  return icon;
}
// Must stay above kTypes, which stores this vector's data pointer: objects in one source file are
// initialised in order of definition. The vector is const, so the pointer stays valid for the
// whole run.
const std::vector<uint8_t> kIcon = IconBytes();

// The position in this table is the kind passed to GameImage and to the manager's read and write
// calls: 0 is a player file, 1 the records file. The 8 and 16 are sizes in 1024-byte clusters, so
// a player file is 8192 bytes on disk.
const UxFileType kTypes[2] = {
    {0, "BAQTRV-52814G0000000", "RIPTYD ", 8, 39, 0x30, kIcon.data(), static_cast<int32_t>(kIcon.size()),
     "RIPTYD.ICN"},
    {1, "BAQTRV-52814R0000000", "RIPTYD Records", 16, 37, 0x29, kIcon.data(), static_cast<int32_t>(kIcon.size()),
     "RIPTYD.ICN"},
};

alignas(16) uint8_t gTemp[24 * 1024];

// A file that can't be opened gives an empty string, just like an empty file, so tests that need
// the file to exist also check its size or contents.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces the whole file but doesn't create folders, and a failed open goes unreported. Callers
// therefore save through the manager first, which makes the save folder.
void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The meaning of value depends on the kind: for kFull it is the number of clusters left free.
// calls is a bit mask of the card calls that are to fail, and a mask of 0 ends the failures.
Control Ctl(Control::Kind kind, int value = 0, uint32_t calls = 0) {
  Control c;
  c.kind = kind;
  c.value = value;
  c.calls = calls;
  return c;
}

class CardMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TestPaths::ScratchDir("cardmgr") / "cards";
    std::string error;
    // A fatal failure here skips the test body, but gtest still runs TearDown.
    ASSERT_TRUE(Host::Mc::Mount(root.string(), &error)) << error;
    ASSERT_EQ(sceMcInit(), 0);
    UxMemoryMgr_InitTempPool(gTemp, sizeof gTemp, nullptr);
    UxCardMgr_Init(kTypes, 2, kDir);
    // Slot numbers in the manager's calls start at 0, so slot 0 is the host folder "slot1".
    save = root / "slot1" / "BAQTRV-52814R";
  }
  void TearDown() override {
    Host::Mc::Unmount();
    UxMemoryMgr_Init();
  }
  // The poll call that checks the cards (the period is tested on its own).
  void Poll() {
    // Stands in for the idle calls before a check. The event bit raised by that check stays
    // visible until the next UxCardMgr_Process, so tests compare the state before calling it
    // again.
    gCardMgr.pollCount = gCardMgr.pollDelay;
    UxCardMgr_Process();
  }
  // A game image of the kind (zero header, as the game writes it) whose data
  // bytes are a pattern.
  UxCardFile* GameImage(int kind, uint8_t seed = 1) {
    UxCardFile* f = UxCardMgr_Create(0, "", kind);
    EXPECT_NE(f, nullptr);
    memset(f, 0, sizeof(UxCardFile));
    auto* b = reinterpret_cast<uint8_t*>(f);
    // Bytes below 104 are the header, with the checksum at 100, and stay zero here. The seed
    // changes the pattern, which lets a test tell an overwritten file from the old one: with seed
    // 3, byte 500 is 1500 + 128 = 1628, stored as 92.
    for (int i = 104; i < 720; ++i) b[i] = static_cast<uint8_t>(i * seed + 0x80);
    return f;
  }
  int SavePlayer(const char* name, uint8_t seed = 1) { return UxCardMgr_Write(0, name, GameImage(0, seed), 0); }
  int SaveRecords() { return UxCardMgr_Write(0, "Record", GameImage(1), 1); }

  fs::path root, save;
};

TEST_F(CardMgr, PollChecksEvery31stCallAndReportsChangesForOneCall) {
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_NoCard);
  for (int i = 0; i < 30; ++i) UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_NoCard) << "no check before the 31st call";
  UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(UxCardMgr_GetState(1), cCardState_NoCard) << "slot 2 is empty: no event";
  EXPECT_EQ(UxCardMgr_IsCardFormatted(0), 1);
  // This call makes no card check; it only ends the one-call event, so the high bit disappears and
  // the plain state is left.
  UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_Ready);
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_Ready) << "the same card";

  // Pulling the card changes nothing in the manager by itself; the state follows at the next
  // check, here with 0x40000000 as the removal event.
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kRemove)));
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), 0x40000002);
  UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_NoCard);
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_NoCard) << "still out: no event";
  EXPECT_EQ(UxCardMgr_IsCardFormatted(0), 1) << "removal keeps the flag";

  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), static_cast<int32_t>(0x80000001u));
  UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_Ready);
}

TEST_F(CardMgr, UnformattedAndForeignCards) {
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kUnformat)));
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), static_cast<int32_t>(0x80000009u));
  EXPECT_EQ(UxCardMgr_IsCardFormatted(0), 0);
  // A second full check, not just a call that ends the event, so it also shows that an unchanged
  // unformatted card raises no new event.
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_Unformatted) << "the same unformatted card stays unformatted";
  // Formatting returns the new state word with its insertion bit, not a plain 0 for success.
  EXPECT_EQ(UxCardMgr_FormatCard(0), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(UxCardMgr_IsCardFormatted(0), 1);
  // Free space is reported after the reserve is taken off, so callers can compare it directly with
  // the clusters they need.
  EXPECT_EQ(UxCardMgr_FreeClusters(0), Host::Mc::kBlankFreeClusters - kUxCardReserve);

  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kForeign)));
  Poll();
  EXPECT_EQ(UxCardMgr_GetState(0), cCardState_Foreign);

  UxCardMgr_UpdateCards();
  EXPECT_EQ(UxCardMgr_GetState(0), 0x20000002);
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
  // Calls UxCardMgr_Process directly because Poll would set the counter itself and hide whether
  // UxCardMgr_UpdateCards had forced the check.
  UxCardMgr_Process();
  EXPECT_EQ(UxCardMgr_GetState(0), static_cast<int32_t>(0x80000001u)) << "the forced check runs at once";
}

TEST_F(CardMgr, FirstSaveMakesTheFolderIconSysIconAndMarker) {
  ASSERT_EQ(SavePlayer("PLAYER1"), 0);
  EXPECT_EQ(Slurp(save / "BAQTRV-52814GPLAYER1").size(), 8192u);
  const std::string iconSys = Slurp(save / "icon.sys");
  ASSERT_EQ(iconSys.size(), 964u);
  EXPECT_EQ(iconSys.substr(0, 4), "PS2D");
  EXPECT_EQ(static_cast<uint8_t>(iconSys[6]), 20);
  EXPECT_EQ(static_cast<uint8_t>(iconSys[12]), 96);
  const char kTitle[] = "\x82\x71\x82\x68\x82\x6f\x82\x73\x82\x78\x82\x63\x81\x40";  // "RIPTYD "
  // Seven characters take 14 bytes, and sizeof adds the terminator, so the 15 bytes compared also
  // prove that the title ends there.
  EXPECT_EQ(iconSys.substr(192, sizeof kTitle), std::string(kTitle, sizeof kTitle));
  for (int offset : {260, 324, 388}) EXPECT_STREQ(iconSys.c_str() + offset, "RIPTYD.ICN");
  EXPECT_EQ(Slurp(save / "RIPTYD.ICN"), std::string(kIcon.begin(), kIcon.end()));
  // The marker is 24 bytes: the 13-character folder name padded with zeros.
  EXPECT_EQ(Slurp(save / "BAQTRV-52814R"), std::string("BAQTRV-52814R") + std::string(11, '\0'));

  // The cache: the marker is counted but not cached; a 7-character name
  // gives the prefix and exactly those characters.
  EXPECT_EQ(gCardMgr.dir[0].numEntries, 1);
  EXPECT_EQ(gCardMgr.dir[0].defaultRecord, 1);
  // The sum of the one cached entry and the marker, which is recorded in defaultRecord.
  EXPECT_EQ(UxCardMgr_NumFiles(0), 2);
  EXPECT_STREQ(gCardMgr.dir[0].dir[0].title, "RIPTYD PLAYER1");
  EXPECT_EQ(gCardMgr.dir[0].dir[0].blockSize, 8);
  ASSERT_EQ(SaveRecords(), 0);
  // With a null list the call only counts the matches; with a list, as below, it also fills in
  // indices into the cached directory.
  EXPECT_EQ(UxCardMgr_GetFilesByType(0, 1, nullptr), 1);
  EXPECT_TRUE(UxCardMgr_TitleExists(0, "PLAYER1", 0, nullptr));
  int idx[16];
  ASSERT_EQ(UxCardMgr_GetFilesByType(0, 1, idx), 1);
  EXPECT_STREQ(gCardMgr.dir[0].dir[idx[0]].title, "RIPTYD Records");
  EXPECT_STREQ(gCardMgr.dir[0].dir[idx[0]].fileName, kRecordsName);
}

TEST_F(CardMgr, WriteStampsTheHeaderAndReadTakesItBack) {
  ASSERT_EQ(SavePlayer("PLAYER1LONGER", 3), 0);  // the name is cut to 7
  UxCardFile* file = nullptr;
  ASSERT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GPLAYER1", &file, 0), kUxCardReadOk) << UxCardMgr_LastError();
  // The file is returned in place at the start of the temp pool, so the caller gets no separate
  // allocation to free.
  ASSERT_EQ(file, reinterpret_cast<UxCardFile*>(gTemp));
  EXPECT_EQ(memcmp(file->header.magic, "SC", 2), 0);
  EXPECT_EQ(file->header.type, 0x11);
  EXPECT_EQ(file->header.numClusters, 8);
  EXPECT_EQ(file->version, 0x30);
  const char kTitle[] = "\x82\x71\x82\x68\x82\x6f\x82\x73\x82\x78\x82\x63\x81\x40\x82\x6f";  // "RIPTYD P"
  // Compares only the first 8 characters, 16 bytes, and leaves out the terminator because the
  // title goes on after the "P".
  EXPECT_EQ(memcmp(file->header.title, kTitle, sizeof kTitle - 1), 0);
  EXPECT_EQ(strlen(file->header.title), 28u) << "prefix and 7 characters, two bytes each";
  auto* b = reinterpret_cast<uint8_t*>(file);
  EXPECT_EQ(b[500], static_cast<uint8_t>(500 * 3 + 0x80));
  EXPECT_EQ(b[720], 0);
}

TEST_F(CardMgr, DamagedFilesAreRefusedNamingTheFile) {
  ASSERT_EQ(SavePlayer("GOOD"), 0);
  const std::string good = Slurp(save / "BAQTRV-52814GGOOD");
  ASSERT_EQ(good.size(), 8192u);
  // Rewrites the stored checksum so that only the header is wrong.
  auto resum = [](std::string s) {
    // The sum covers bytes 104 to 8191 and is stored just before them, at 100. Header bytes lie
    // outside it, which is why the changed title at byte 10 still reads back as kUxCardReadOk.
    int32_t sum = UxCardMgr_CheckSum(reinterpret_cast<const uint8_t*>(s.data()) + 104, 8192 - 104);
    memcpy(s.data() + 100, &sum, 4);
    return s;
  };
  auto with = [&](size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  // The wrong cluster count 16 and the wrong version 0x29 are the values of the records type, so a
  // header that would suit the other kind is refused too.
  struct Case {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"a data byte changed", with(5000, static_cast<char>(good[5000] ^ 1)), kUxCardReadBadChecksum},
      {"the last byte changed", with(8191, static_cast<char>(good[8191] + 1)), kUxCardReadBadChecksum},
      {"truncated", good.substr(0, 8191), kUxCardReadBadSize},
      {"empty", std::string(), kUxCardReadBadSize},
      {"one byte longer", good + '\0', kUxCardReadBadSize},
      {"wrong magic", resum(with(0, 'X')), kUxCardReadBadHeader},
      {"wrong type", resum(with(2, 0x12)), kUxCardReadBadHeader},
      {"wrong clusters", resum(with(3, 16)), kUxCardReadBadHeader},
      {"wrong version", resum(with(96, 0x29)), kUxCardReadBadHeader},
      {"the title changed", with(10, 'Z'), kUxCardReadOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(save / "BAQTRV-52814GBAD", c.bytes);
    // Reset for each case, so that a pointer left by an earlier read can't be mistaken for the
    // result of this one.
    UxCardFile* file = nullptr;
    EXPECT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GBAD", &file, 0), c.result);
    if (c.result != kUxCardReadOk) {
      EXPECT_EQ(file, nullptr);
      EXPECT_NE(std::string(UxCardMgr_LastError()).find("BAQTRV-52814GBAD"), std::string::npos)
          << UxCardMgr_LastError();
    }
  }
  // A missing file gives the same code as one of the wrong length, so callers can't tell the two
  // apart by the result.
  EXPECT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GNONE", nullptr, 0), kUxCardReadBadSize);
  // Kind 1 expects 16 clusters, 16384 bytes, and the player file has 8192, so the size check
  // refuses it.
  EXPECT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GGOOD", nullptr, 1), kUxCardReadBadSize) << "a player file read as records";
}

TEST_F(CardMgr, FullFolderRefusesNewFilesOnlyAndTheCacheStopsAt16) {
  // The marker and 15 player files fill the folder.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(SavePlayer(("P" + std::to_string(i)).c_str()), 0) << i;
  EXPECT_EQ(UxCardMgr_NumFiles(0), 16);
  // 1 is the folder-full result, distinct from the card library's error codes, and nothing is
  // written.
  EXPECT_EQ(SavePlayer("NEW"), 1);
  EXPECT_FALSE(fs::exists(save / "BAQTRV-52814GNEW"));
  EXPECT_EQ(SavePlayer("P3", 9), 0) << "an existing file is overwritten on a full folder";
  UxCardFile* file = nullptr;
  ASSERT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GP3", &file, 0), kUxCardReadOk);
  // 300 * 9 + 128 = 2828, stored as 12, whereas seed 1 would have left 172; the new contents did
  // reach the card.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(file)[300], static_cast<uint8_t>(300 * 9 + 0x80));
  EXPECT_EQ(SaveRecords(), 0) << "the records file is not refused";

  // More game files than the cache holds (put there by another program): 16
  // are cached, the rest make the folder full.
  for (int i = 0; i < 4; ++i) Spit(save / ("BAQTRV-52814GX" + std::to_string(i)), std::string(8192, '\0'));
  // The extra files were added without the manager, so the cache has to be rebuilt to see them.
  // There are now 15 + 1 + 4 = 20 game files for 16 entries.
  EXPECT_EQ(UxCardMgr_BuildDir(0, 0, kDir), 0);
  EXPECT_EQ(gCardMgr.dir[0].numEntries, kUxCardDirEntries);
  EXPECT_EQ(gCardMgr.dir[0].overflow, 1);
  EXPECT_EQ(SavePlayer("NEW"), 1);
}

TEST_F(CardMgr, FailedWritesKeepTheOldFileAndNoCardIsUnusable) {
  ASSERT_EQ(SavePlayer("KEEP", 1), 0);
  const std::string before = Slurp(save / "BAQTRV-52814GKEEP");
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFail, 0, 1u << kMcCallWrite)));
  EXPECT_EQ(SavePlayer("KEEP", 5), kMcDenied);
  EXPECT_NE(std::string(UxCardMgr_LastError()).find("BAQTRV-52814GKEEP"), std::string::npos);
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFail, 0, 0)));
  EXPECT_EQ(Slurp(save / "BAQTRV-52814GKEEP"), before);

  // Three free clusters can't hold an 8-cluster player file, and the failed save must not leave a
  // partial new file behind.
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 3)));
  EXPECT_EQ(SavePlayer("BIG"), kMcFull);
  EXPECT_FALSE(fs::exists(save / "BAQTRV-52814GBIG"));

  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kRemove)));
  // There is no Poll after the removal: the write itself has to notice that the card is gone.
  EXPECT_EQ(SavePlayer("KEEP", 5), kUxCardWriteUnusable);
  EXPECT_EQ(UxCardMgr_Read(0, "BAQTRV-52814GKEEP", nullptr, 0), kUxCardReadBadSize);
}

TEST_F(CardMgr, DeletingTheLastFileRemovesTheFolder) {
  ASSERT_EQ(SavePlayer("ONE"), 0);
  ASSERT_EQ(SavePlayer("TWO"), 0);
  ASSERT_EQ(SaveRecords(), 0);
  EXPECT_EQ(UxCardMgr_Delete(0, "BAQTRV-52814GONE"), 0);
  EXPECT_FALSE(fs::exists(save / "BAQTRV-52814GONE"));
  // The records file is not deleted: the marker is written instead.
  fs::remove(save / "BAQTRV-52814R");
  EXPECT_EQ(UxCardMgr_Delete(0, kRecordsName), 0);
  EXPECT_TRUE(fs::exists(save / kRecordsName));
  EXPECT_TRUE(fs::exists(save / "BAQTRV-52814R"));
  // Takes the records file out by hand, since the manager won't delete it; PLAYER file TWO is then
  // the last game file, and deleting it clears the folder.
  fs::remove(save / kRecordsName);
  EXPECT_EQ(UxCardMgr_Delete(0, "BAQTRV-52814GTWO"), 0);
  EXPECT_FALSE(fs::exists(save)) << "icon.sys, the icon and the marker went with the folder";
  EXPECT_EQ(UxCardMgr_NumFiles(0), 0);
  EXPECT_EQ(GetRequiredClusters(0), 63);
}

TEST_F(CardMgr, SpaceChecks) {
  EXPECT_EQ(GetRequiredClusters(0), 63) << "no save folder";
  int free = -1, status = -1;
  EXPECT_EQ(UxCardMgr_PreGameCheckCard(0, 63, &free, &status), 1);
  EXPECT_EQ(status, kUxCardCheckOk);
  EXPECT_EQ(free, Host::Mc::kBlankFreeClusters - 2);

  ASSERT_EQ(SavePlayer("A"), 0);  // ".", "..", icon.sys, icon, marker, file: 3 full clusters
  // Directory entries go two to a cluster. Six entries fill three clusters, so a new player file
  // needs 8 clusters for its data and 1 for its entry; with a seventh entry the free half is
  // reused and 8 are enough.
  EXPECT_EQ(GetRequiredClusters(0), 9);
  ASSERT_EQ(SaveRecords(), 0);  // a seventh entry: one slot left
  EXPECT_EQ(GetRequiredClusters(0), 8);

  // The reserve is 2 clusters: 10 free on the card gives 8 usable, too few for 9, while 11 gives
  // exactly 9. With only 1 left the figure stops at 0 instead of going negative. An unformatted
  // card still returns 1, so callers must look at the status as well. A free of -1 means the
  // figure isn't checked.
  struct Case {
    const char* what;
    Control control;
    int needed, result, status, free;
  } cases[] = {
      {"too little", Ctl(Control::kFull, 10), 9, 0, kUxCardCheckNoSpace, 8},
      {"just enough", Ctl(Control::kFull, 11), 9, 1, kUxCardCheckOk, 9},
      {"reserve only", Ctl(Control::kFull, 1), 0, 1, kUxCardCheckOk, 0},
      {"unformatted", Ctl(Control::kUnformat), 9, 1, kUxCardCheckUnformatted, -1},
      {"foreign", Ctl(Control::kForeign), 9, 0, kUxCardCheckNoCard, -1},
      {"no card", Ctl(Control::kRemove), 9, 0, kUxCardCheckNoCard, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts a usable card back first, so that a case doesn't inherit the foreign or removed card of
    // the one before.
    ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
    ASSERT_TRUE(Host::Mc::Apply(c.control));
    free = -1;
    EXPECT_EQ(UxCardMgr_PreGameCheckCard(0, c.needed, &free, &status), c.result);
    EXPECT_EQ(status, c.status);
    if (c.free >= 0) {
      EXPECT_EQ(free, c.free);
    }
  }
}

TEST(CardMgrText, CheckSumSumsWordsAndSignedTailBytes) {
  const uint8_t words[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(UxCardMgr_CheckSum(words, 8), 0x04030200) << "little-endian words, modulo 2^32";
  const uint8_t tail[] = {0x10, 0, 0, 0, 0x80, 0x01, 0xFF};
  // The first four bytes form the word 16; the other three are added one by one as -128, 1 and -1,
  // giving -112.
  EXPECT_EQ(UxCardMgr_CheckSum(tail, 7), 16 - 128 + 1 - 1) << "tail bytes are signed";
  EXPECT_EQ(UxCardMgr_CheckSum(tail, 0), 0);
}

TEST(CardMgrText, Ascii2SJIS) {
  char out[64];
  char* end = Ascii2SJIS(out, "Az0z9!_ #");
  // Letters and digits get their full-width codes. '#' comes out as 0x8140, the same as the space,
  // so a character without a mapping still takes two bytes. The returned end points at the
  // terminator, 9 * 2 = 18 bytes in.
  const uint8_t want[] = {0x82, 0x60, 0x82, 0x9A, 0x82, 0x4F, 0x82, 0x9A, 0x82, 0x58,
                          0x81, 0x49, 0x81, 0x51, 0x81, 0x40, 0x81, 0x40, 0x00};
  ASSERT_EQ(end - out, 18);
  EXPECT_EQ(memcmp(out, want, sizeof want), 0);
}

TEST(CardStates, MessagesAndSaveVerdicts) {
  char line[80];
  MemCardDeleteConfirmText("PLAYER1", line, sizeof line);
  EXPECT_STREQ(line, "Are you sure you want to delete the file \"PLAYER1\"?");
  EXPECT_EQ(strlen(line), 51u);
  for (int s = 0; s < cState_Count; ++s) {
    const MemCardMessageLine* lines = nullptr;
    const int n = MemCardMessageLines(static_cast<State>(s), &lines);
    // The states that have no message text; for these the line count must be 0.
    const bool none = s == 1 || (s >= 9 && s <= 14) || s == 23 || s == 35;
    EXPECT_EQ(n == 0, none) << "state " << s;
    for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(lines[i].text).find("PlayStation"), std::string::npos);
  }
  const MemCardMessageLine* lines = nullptr;
  ASSERT_EQ(MemCardMessageLines(cState_FileLimit, &lines), 1);
  EXPECT_STREQ(lines[0].text, "Player file limit of 10 has been reached.");

  // An existing file is asked about first, whatever the free space or file count, because it is
  // overwritten. For a new file, free space equal to the need is enough, and the tenth file is
  // still allowed: 9 files pass, 10 don't.
  struct Case {
    int free, reqd;
    bool exists;
    int files;
    State want;
  } cases[] = {
      {100, 9, false, 3, cState_SaveAsk2},  {5, 9, false, 3, cState_NotEnoughSpace},
      {5, 9, true, 3, cState_SaveAsk1},     {100, 9, false, 10, cState_FileLimit},
      {100, 9, true, 10, cState_SaveAsk1},  {9, 9, false, 9, cState_SaveAsk2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MemCard_SaveVerdict(c.free, c.reqd, c.exists, c.files), c.want)
        << c.free << " " << c.reqd << " " << c.exists << " " << c.files;
}

TEST(CardStates, MessagesAreDrawnLineByLineInTheMessageFont) {
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  UxFontMgr_Init();
  // A non-zero start value, so that the 0 expected below proves the drawing code resets it.
  gPort->spaceAfter = 3;
  DisplayMemCardMessage(cState_SaveFailed);  // three lines
  EXPECT_EQ(gPort->font, 18);
  EXPECT_EQ(gPort->textColor, 10);
  EXPECT_EQ(gPort->spaceAfter, 0);
  // Lines start at y 184 and are 20 apart; the pen stays on the third line, at 224.
  EXPECT_EQ(gPort->penLoc.y, 184 + 2 * 20);
  // Moves the pen away from the message area, so a state without text shows up as a pen that
  // hasn't moved.
  UxGraphicsMgr_MoveTo(0, 0);
  DisplayMemCardMessage(cState_MemCardSlot1);  // no block
  EXPECT_EQ(gPort->penLoc.y, 0);
  DisplayMemCardMessage_NotEnoughSpace(63);  // two lines and the figure
  EXPECT_EQ(gPort->penLoc.y, 184 + 2 * 20);
}

}  // namespace
