/*
 * Drives the card library through its public calls and checks each result, the reported free space
 * and the host folder behind the card. The fixture mounts a scratch folder for each test, and its
 * helpers turn each two-step request into one call that returns the collected result. Controls
 * applied between requests take cards in and out, limit their space or make calls fail. The card
 * state belongs to the library rather than the fixture, so setup resets it, and the steps within a
 * test build on one another. The control-word parser is tested without a card.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mc/Mc.h"
#include "platform/mc/McCard.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using Host::Mc::Control;

// The result of the request just made (it must have been taken).
int Res(int request) {
  // A refused request leaves the earlier result waiting, and the sync below would then hand that
  // one back as if it were this request's. Collecting here also lets the next request be taken.
  EXPECT_EQ(request, 0) << "request refused";
  int cmd = 0, result = 0;
  EXPECT_EQ(sceMcSync(0, &cmd, &result), sceMcExecFinish);
  return result;
}

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Builds a control for Apply, so frame stays 0. With kFail and no further arguments the call mask
// is 0, which ends an earlier failure.
Control Ctl(Control::Kind kind, int port = 0, int value = 0, uint32_t calls = 0) {
  Control c;
  c.kind = kind;
  c.port = port;
  c.value = value;
  c.calls = calls;
  return c;
}

class McTest : public ::testing::Test {
 protected:
  // Mounting makes the card count as new to the next GetInfo, which several tests rely on for
  // their first result. sceMcInit then drops handles, current folders and any uncollected result
  // that an earlier test left behind.
  void SetUp() override {
    dir = TestPaths::ScratchDir("mc") / "cards";
    std::string error;
    ASSERT_TRUE(Host::Mc::Mount(dir.string(), &error)) << error;
    ASSERT_EQ(sceMcInit(), 0);
    slot1 = dir / "slot1";
  }
  // Schedule and counter are cleared too, as they would otherwise act on the cards of the next
  // test.
  void TearDown() override {
    Host::Mc::Schedule({});
    Host::Mc::SetFrameCounter(nullptr);
    Host::Mc::Unmount();
  }
  // Writes a whole file (open, write, close); the first failure's result.
  int WriteFile(const char* name, const std::string& bytes, int mode = SCE_CREAT | SCE_WRONLY) {
    int fd = Res(sceMcOpen(0, 0, name, mode));
    if (fd < 0) return fd;
    // The handle is closed even after a failed write, to release it and discard its temporary
    // copy. The write's result wins because the close of such a handle reports only kMcDenied,
    // which would hide a kMcFull.
    int w = Res(sceMcWrite(fd, bytes.data(), static_cast<int>(bytes.size())));
    int c = Res(sceMcClose(fd));
    return w < 0 ? w : c;
  }
  // Returns the file's bytes, at most 64 KiB from a single read. A failed open comes back as text
  // such as "<-4>", so a comparison with expected bytes fails and shows the code.
  std::string ReadFile(const char* name) {
    int fd = Res(sceMcOpen(0, 0, name, SCE_RDONLY));
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    std::string out(64 * 1024, '\0');
    int n = Res(sceMcRead(fd, out.data(), static_cast<int>(out.size())));
    EXPECT_EQ(Res(sceMcClose(fd)), 0);
    out.resize(n < 0 ? 0 : n);
    return out;
  }
  // Asks through GetInfo, so it also uses up the card's "new" state: a GetInfo after it reports
  // kMcOk unless the card changes again. It gives -1 when there is no card.
  int Free() {
    int type = 0, free = -1, format = 0;
    Res(sceMcGetInfo(0, 0, &type, &free, &format));
    return free;
  }
  // Host entries of the card folder, hidden ones included (but not ".card").
  std::vector<std::string> HostTree() {
    // Sorted because directory iteration has no set order. The iterator does not descend into
    // linked folders, and fs::relative resolves links, so a link is listed by its target, such as
    // "../outside/secret".
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(slot1)) {
      std::string rel = fs::relative(e.path(), slot1).string();
      if (rel != ".card") out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir, slot1;
};

// The rows run in order on the same two slots, so each expected result depends on the controls and
// GetInfo calls of the rows before it.
TEST_F(McTest, CardsComeAndGoAsGetInfoReportsThem) {
  EXPECT_TRUE(fs::is_directory(slot1)) << "a new folder gets a blank card in slot 1";
  EXPECT_FALSE(fs::exists(dir / "slot2"));
  struct Step {
    const char* what;
    int control;  // -1 none, else a Control::Kind
    int port, result, type, free, format;
  } steps[] = {
      {"first look at a blank card", -1, 0, kMcNewFormatted, 2, 8000, 1},
      {"the same card", -1, 0, kMcOk, 2, 8000, 1},
      {"no card in slot 2", -1, 1, kMcNoCard, -1, -1, -1},
      {"removed", Control::kRemove, 0, kMcNoCard, -1, -1, -1},
      {"inserted again: new", Control::kInsert, 0, kMcNewFormatted, 2, 8000, 1},
      {"unformatted: new", Control::kUnformat, 0, kMcNewUnformatted, 2, 0, 0},
      {"still unformatted", -1, 0, kMcOk, 2, 0, 0},
      {"a foreign card", Control::kForeign, 0, kMcNewFormatted, 1, 0, 1},
      {"a card in slot 2", Control::kInsert, 1, kMcNewFormatted, 2, 8000, 1},
  };
  for (const Step& s : steps) {
    if (s.control >= 0) {
      ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::Kind(s.control), s.port)));
    }
    // Starting from -1 shows that a missing card leaves the three out-parameters untouched, as the
    // kMcNoCard rows expect.
    int type = -1, free = -1, format = -1;
    EXPECT_EQ(Res(sceMcGetInfo(s.port, 0, &type, &free, &format)), s.result) << s.what;
    EXPECT_EQ(type, s.type) << s.what;
    EXPECT_EQ(free, s.free) << s.what;
    EXPECT_EQ(format, s.format) << s.what;
  }
  // The folder was absent at the start of the test; the insert control for port 1 made it.
  EXPECT_TRUE(fs::is_directory(dir / "slot2"));
  // An unformatted card refuses file work until formatted; formatting erases.
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
  // The foreign card did not change the folder's own state, so putting the real card back finds it
  // still unformatted from the earlier step.
  EXPECT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), kMcNewUnformatted);
  EXPECT_EQ(Res(sceMcFormat(0, 0)), 0);
  EXPECT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  EXPECT_EQ(Res(sceMcFormat(0, 0)), 0);
  // The second format ran on a card that was already formatted and held SAVE, so the missing
  // folder shows that formatting erases in that case too.
  EXPECT_EQ(Res(sceMcChdir(0, 0, "/SAVE", nullptr)), kMcNoEntry);
}

TEST_F(McTest, FormatAndCapacityAreKeptWithTheCard) {
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 0, 5)));
  std::string error;
  // Mounting again reads the card's state from its hidden file, so a limit or format state kept
  // only in memory would be lost here.
  ASSERT_TRUE(Host::Mc::Mount(dir.string(), &error)) << error;
  EXPECT_EQ(Free(), 5);
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kUnformat)));
  ASSERT_TRUE(Host::Mc::Mount(dir.string(), &error)) << error;
  int format = -1;
  EXPECT_EQ(Res(sceMcGetInfo(0, 0, nullptr, nullptr, &format)), kMcNewUnformatted);
  EXPECT_EQ(format, 0);
}

// The free count is traced through one folder. Each file is charged its size in whole clusters,
// and its folder one more cluster whenever the entry count, "." and ".." included, passes an even
// number.
TEST_F(McTest, ExactlyTheFreeSpaceFitsAndOneClusterMoreFails) {
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  EXPECT_EQ(Free(), 7999) << "a folder's \".\" and \"..\" take one cluster";
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 0, 10)));
  // A new entry in a folder whose last cluster is full takes a cluster: 9 stay.
  EXPECT_EQ(WriteFile("/SAVE/A", std::string(9 * 1024, 'a')), 0);
  EXPECT_EQ(Free(), 0);
  // The folder's last cluster has room for one more entry, but not its byte.
  EXPECT_EQ(WriteFile("/SAVE/B", "b"), kMcFull);
  // B does not exist at this point, since the failed write above was discarded at close. It
  // becomes the folder's fourth entry and fills the second folder cluster.
  EXPECT_EQ(WriteFile("/SAVE/B", ""), 0) << "an empty file takes no cluster";
  EXPECT_EQ(WriteFile("/SAVE/C", ""), kMcFull) << "a third entry needs a new folder cluster";
  // Replacing charges only the growth.
  EXPECT_EQ(WriteFile("/SAVE/A", std::string(9 * 1024, 'z')), 0);
  EXPECT_EQ(ReadFile("/SAVE/A"), std::string(9 * 1024, 'z'));
  // One byte over 9 KiB rounds up to 10 clusters, a growth of one with none free. The old bytes
  // must survive the refusal.
  EXPECT_EQ(WriteFile("/SAVE/A", std::string(9 * 1024 + 1, 'y')), kMcFull);
  EXPECT_EQ(ReadFile("/SAVE/A"), std::string(9 * 1024, 'z'));
  // With one cluster free, the same replacement that just failed fits exactly.
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 0, 1)));
  EXPECT_EQ(WriteFile("/SAVE/A", std::string(9 * 1024 + 1, 'y')), 0);
  EXPECT_EQ(Free(), 0);
  EXPECT_EQ(Res(sceMcMkdir(0, 0, "/MORE")), kMcFull);
  // Deleting gives the clusters back.
  EXPECT_EQ(Res(sceMcDelete(0, 0, "/SAVE/A")), 0);
  // A held 10 clusters. Its folder drops from four entries to three, which still take two
  // clusters, so no folder space comes back.
  EXPECT_EQ(Free(), 10);
}

TEST_F(McTest, AFirstSaveTakesSixtyThreeClusters) {
  // Folder (seven entries: 4 clusters), icon.sys, a 33 KiB icon, the marker,
  // a player file and the records file.
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 0, 63)));
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/BAQTRV-52814R")), 0);
  // The files below are given by bare name, so they land in the save folder only because it is the
  // current one.
  ASSERT_EQ(Res(sceMcChdir(0, 0, "/BAQTRV-52814R", nullptr)), 0);
  const std::pair<const char*, size_t> files[] = {
      {"icon.sys", 964}, {"RIPTYD.ICN", 33 * 1024}, {"BAQTRV-52814R", 24},
      {"BAQTRV-52814GPLAYER1", 8 * 1024}, {"BAQTRV-52814RRecord", 16 * 1024},
  };
  for (const auto& [name, size] : files) EXPECT_EQ(WriteFile(name, std::string(size, 'x')), 0) << name;
  // Folder 4, icon.sys 1, icon 33, marker 1, player file 8 and records 16 make 63. Mkdir takes the
  // first folder cluster; the third, fifth and seventh entries take the other three.
  EXPECT_EQ(Free(), 0);
}

// The answer alternates with the entry count: two entries ("." and "..") leave 0, three leave 1,
// four leave 0 again.
TEST_F(McTest, EntrySpaceIsTheRoomInAFoldersLastCluster) {
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  EXPECT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), kMcNoEntry) << "exists";
  EXPECT_EQ(Res(sceMcGetEntSpace(0, 0, "/SAVE")), 0);
  ASSERT_EQ(WriteFile("/SAVE/icon.sys", "i"), 0);
  EXPECT_EQ(Res(sceMcGetEntSpace(0, 0, "/SAVE")), 1);
  ASSERT_EQ(WriteFile("/SAVE/RIPTYD.ICN", "c"), 0);
  EXPECT_EQ(Res(sceMcGetEntSpace(0, 0, "/SAVE")), 0);
  EXPECT_EQ(Res(sceMcGetEntSpace(0, 0, "/NONE")), kMcNoEntry);
}

TEST_F(McTest, FoldersListAndDeleteLikeACard) {
  EXPECT_EQ(Res(sceMcChdir(0, 0, "/SAVE", nullptr)), kMcNoEntry);
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  char previous[64] = {};
  ASSERT_EQ(Res(sceMcChdir(0, 0, "/SAVE", previous)), 0);
  EXPECT_STREQ(previous, "/");
  ASSERT_EQ(WriteFile("b2", std::string(1500, 'x')), 0);  // relative to the current folder
  // Written after b2 but expected before it in the listing, so creation order cannot pass for name
  // order.
  ASSERT_EQ(WriteFile("a1", "xyz"), 0);
  std::ofstream(slot1 / "SAVE" / ".hidden") << "not on the card";
  sceMcTblGetDir t[8];
  ASSERT_EQ(Res(sceMcGetDir(0, 0, "*", 0, 8, t)), 4);
  const char* names[] = {".", "..", "a1", "b2"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(t[i].EntryName, names[i]);
  EXPECT_EQ(t[2].FileSizeByte, 3u);
  // The size listed is the exact byte count, not the 2,048 bytes of the two clusters the file is
  // charged.
  EXPECT_EQ(t[3].FileSizeByte, 1500u);
  EXPECT_TRUE(t[3].AttrFile & sceMcFileAttrFile);
  EXPECT_TRUE(t[0].AttrFile & sceMcFileAttrSubdir);
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "*", 0, 3, t)), 3) << "at most maxEntries";
  // The pattern applies to "." and ".." as well, so only b2 matches.
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/SAVE/b*", 0, 8, t)), 1);
  // The root has no "." and "..", and the hidden .card file is not listed, which leaves SAVE
  // alone.
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/*", 0, 8, t)), 1);
  EXPECT_STREQ(t[0].EntryName, "SAVE");
  EXPECT_EQ(Res(sceMcDelete(0, 0, "/SAVE")), kMcNotEmpty);
  EXPECT_EQ(Res(sceMcDelete(0, 0, "a1")), 0);
  EXPECT_EQ(Res(sceMcDelete(0, 0, "a1")), kMcNoEntry);
  EXPECT_EQ(Res(sceMcDelete(0, 0, "/SAVE/b2")), 0);
  EXPECT_EQ(Res(sceMcDelete(0, 0, "/SAVE")), 0) << "hidden host files do not keep a folder alive";
  EXPECT_FALSE(fs::exists(slot1 / "SAVE"));
}

TEST_F(McTest, BadNamesAndLinksAreRefusedAndNothingLeavesTheCard) {
  // The link targets lie beside slot1, not in it, so a followed link would show as a change to the
  // secret file.
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret") << "keep";
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  fs::create_symlink(outside / "secret", slot1 / "SAVE" / "link");
  fs::create_directory_symlink(outside, slot1 / "LDIR");
  const std::vector<std::string> before = HostTree();
  struct Case {
    const char* path;
    int result;  // of a read open and of a create
  } cases[] = {
      {"../x", kMcDenied},          {"a/b", kMcDenied},         {".x", kMcDenied},
      {"..", kMcDenied},            {"", kMcDenied},            {"a\\b", kMcDenied},
      {"/SAVE/../x", kMcDenied},    {"/A/B/C", kMcDenied},      {"/SAVE/", kMcDenied},
      {"tab\there", kMcDenied},     {"0123456789012345678901234567890123", kMcDenied},
      {"/SAVE/link", kMcDenied},    {"/LDIR/secret", kMcNoEntry},  {"/LDIR", kMcDenied},
  };
  for (const Case& c : cases) {
    // A link as the last part of a path is denied, whereas a link in the folder position counts as
    // no such folder, hence kMcNoEntry for "/LDIR/secret".
    EXPECT_EQ(Res(sceMcOpen(0, 0, c.path, SCE_RDONLY)), c.result) << c.path;
    EXPECT_EQ(Res(sceMcOpen(0, 0, c.path, SCE_CREAT | SCE_RDWR)), c.result) << c.path;
    // Only failure is required here, as the code may differ between the cases and from that of an
    // open.
    EXPECT_LT(Res(sceMcDelete(0, 0, c.path)), 0) << c.path;
    EXPECT_LT(Res(sceMcMkdir(0, 0, c.path)), 0) << c.path;
  }
  EXPECT_EQ(Res(sceMcChdir(0, 0, "/LDIR", nullptr)), kMcNoEntry);
  EXPECT_EQ(Res(sceMcChdir(0, 0, "..", nullptr)), kMcDenied);
  EXPECT_EQ(Res(sceMcGetEntSpace(0, 0, "/LDIR")), kMcNoEntry);
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/LDIR/*", 0, 0, nullptr)), kMcNoEntry);
  sceMcTblGetDir t[8];
  // The two entries are "." and "..".
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/SAVE/*", 0, 8, t)), 2) << "a link is not listed";
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/*", 0, 8, t)), 1);
  EXPECT_EQ(Slurp(outside / "secret"), "keep");
  EXPECT_EQ(HostTree(), before);
  // A card folder that is a link is no card.
  fs::remove_all(slot1);
  // remove_all deletes links themselves and not what they point to, so the outside folder is still
  // there to be linked as the slot.
  fs::create_directory_symlink(outside, slot1);
  std::string error;
  EXPECT_FALSE(Host::Mc::Mount(dir.string(), &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  EXPECT_EQ(Slurp(outside / "secret"), "keep");
}

// Each round writes the old bytes, opens the file for writing, breaks one step and then checks
// that the old bytes are back and no temporary remains.
TEST_F(McTest, AFailureBeforeCloseKeepsTheOldBytes) {
  ASSERT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), 0);
  const std::string old(3000, 'o'), fresh(3000, 'n');
  struct Case {
    const char* what;
    uint32_t failing;
    bool remove;
    int write, close;
  } cases[] = {
      {"write fails", 1u << kMcCallWrite, false, kMcDenied, kMcDenied},
      {"close fails", 1u << kMcCallClose, false, 3000, kMcDenied},
      {"card removed", 0, true, 3000, kMcNoCard},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WriteFile("/SAVE/F", old), 0);
    int fd = Res(sceMcOpen(0, 0, "/SAVE/F", SCE_CREAT | SCE_WRONLY));
    ASSERT_GE(fd, 0);
    // Applied after the open, so that only the write or the close can fail. The removal round
    // passes a mask of 0, and its write succeeds in full before the card goes.
    ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFail, 0, 0, c.failing)));
    EXPECT_EQ(Res(sceMcWrite(fd, fresh.data(), 3000)), c.write) << c.what;
    if (c.remove) {
      ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kRemove)));
    }
    EXPECT_EQ(Res(sceMcClose(fd)), c.close) << c.what;
    // Failing has to end and the card has to be back in before the file can be read, and before
    // the next round can write its old bytes.
    ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFail)));
    ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
    EXPECT_EQ(ReadFile("/SAVE/F"), old) << c.what;
    EXPECT_EQ(HostTree(), (std::vector<std::string>{"SAVE", "SAVE/F"})) << c.what << ": no temporary left";
  }
  // A good close replaces the bytes; a read-write open starts from them.
  ASSERT_EQ(WriteFile("/SAVE/F", fresh), 0);
  EXPECT_EQ(ReadFile("/SAVE/F"), fresh);
  // Without SCE_CREAT the open needs the existing file. Writing starts at its beginning, so two
  // bytes change and the other 2,998 stay.
  ASSERT_EQ(WriteFile("/SAVE/F", "ab", SCE_RDWR), 0);
  EXPECT_EQ(ReadFile("/SAVE/F"), "ab" + fresh.substr(2));
  // A temporary left by a crash goes at the next mount.
  std::ofstream(slot1 / "SAVE" / ".F.new") << "half";
  std::string error;
  ASSERT_TRUE(Host::Mc::Mount(dir.string(), &error)) << error;
  EXPECT_EQ(HostTree(), (std::vector<std::string>{"SAVE", "SAVE/F"}));
}

TEST_F(McTest, RequestsWaitForSyncAndHandlesAreChecked) {
  int cmd = -1, result = -1;
  // Nothing has been requested since sceMcInit, so no result waits.
  EXPECT_EQ(sceMcSync(0, &cmd, &result), sceMcExecIdle);
  ASSERT_EQ(sceMcMkdir(0, 0, "/SAVE"), 0);
  EXPECT_EQ(sceMcMkdir(0, 0, "/OTHER"), -1) << "the previous result is not collected";
  EXPECT_EQ(sceMcSync(1, &cmd, &result), sceMcExecFinish);
  EXPECT_EQ(cmd, kMcCallMkdir);
  // This is the first Mkdir's result; the refused one did not replace it.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Res(sceMcOpen(0, 0, "/SAVE/none", SCE_RDONLY)), kMcNoEntry);
  EXPECT_EQ(Res(sceMcOpen(0, 0, "/SAVE", SCE_RDONLY)), kMcDenied) << "a folder is no file";
  EXPECT_EQ(Res(sceMcOpen(0, 1, "/SAVE/x", SCE_CREAT | SCE_WRONLY)), kMcDenied) << "sub-slot 1";
  char buf[4];
  // No open has succeeded yet in this test, so 3 names no open file.
  EXPECT_EQ(Res(sceMcRead(3, buf, 4)), kMcDenied) << "not open";
  EXPECT_EQ(Res(sceMcClose(99)), kMcDenied);
  int fd = Res(sceMcOpen(0, 0, "/SAVE/x", SCE_CREAT | SCE_WRONLY));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Res(sceMcOpen(0, 0, "/SAVE/x", SCE_CREAT | SCE_WRONLY)), kMcDenied) << "written by one handle at a time";
  EXPECT_EQ(Res(sceMcRead(fd, buf, 4)), kMcDenied) << "write-only";
  // Nothing was written, yet a good close puts an empty x in place. The read-only opens below need
  // it, as they do not pass SCE_CREAT.
  EXPECT_EQ(Res(sceMcClose(fd)), 0);
  std::vector<int> fds;
  for (int i = 0; i < 8; ++i) fds.push_back(Res(sceMcOpen(0, 0, "/SAVE/x", SCE_RDONLY)));
  EXPECT_EQ(Res(sceMcOpen(0, 0, "/SAVE/x", SCE_RDONLY)), kMcTooManyFiles);
  for (int f : fds) EXPECT_EQ(Res(sceMcClose(f)), 0);
}

TEST_F(McTest, ScheduledControlsFollowTheFrameCounter) {
  // Static, so that the lambda can read it without a capture and still convert to the plain
  // function pointer SetFrameCounter takes.
  static uint64_t frame = 0;
  Host::Mc::SetFrameCounter([] { return frame; });
  Control remove = Ctl(Control::kRemove), insert = Ctl(Control::kInsert), fail = Ctl(Control::kFail, 0, 0, 1u << kMcCallMkdir);
  remove.frame = 100;
  insert.frame = 200;
  fail.frame = 200;
  Host::Mc::Schedule({remove, insert, fail});
  struct Step {
    uint64_t frame;
    int getInfo;
  } steps[] = {{0, kMcNewFormatted}, {99, kMcOk}, {100, kMcNoCard}, {150, kMcNoCard}, {200, kMcNewFormatted}};
  // Frames 99 and 100 sit on either side of the removal and show that a control acts at its own
  // frame, not after it. Frame 150 shows that the card stays out until the insert.
  for (const Step& s : steps) {
    frame = s.frame;
    EXPECT_EQ(Res(sceMcGetInfo(0, 0, nullptr, nullptr, nullptr)), s.getInfo) << s.frame;
  }
  // The insert and the failure share frame 200, and both are in force by now. The listing that
  // follows succeeds, so only Mkdir is failing.
  EXPECT_EQ(Res(sceMcMkdir(0, 0, "/SAVE")), kMcDenied) << "fail=Mkdir";
  EXPECT_EQ(Res(sceMcGetDir(0, 0, "/*", 0, 0, nullptr)), 0);
}

TEST(McControlTest, ControlWordsParse) {
  struct Case {
    const char* word;
    bool ok;
    Control::Kind kind;
    int value;
    uint32_t calls;
  } cases[] = {
      {"insert", true, Control::kInsert, 0, 0},     {"REMOVE", true, Control::kRemove, 0, 0},
      {"unformat", true, Control::kUnformat, 0, 0}, {"foreign", true, Control::kForeign, 0, 0},
      {"full=0", true, Control::kFull, 0, 0},       {"full=63", true, Control::kFull, 63, 0},
      {"fail=write", true, Control::kFail, 0, 1u << kMcCallWrite},
      {"fail=GetEntSpace", true, Control::kFail, 0, 1u << kMcCallGetEntSpace},
      {"fail=none", true, Control::kFail, 0, 0},
      {"full=", false, {}, 0, 0}, {"full=-1", false, {}, 0, 0}, {"full=x", false, {}, 0, 0},
      {"fail=Jump", false, {}, 0, 0}, {"eject", false, {}, 0, 0},
  };
  // For a rejected word only the error text is checked, which must quote the word; the kind, value
  // and calls in those rows are fillers.
  for (const Case& c : cases) {
    Control out;
    std::string error;
    EXPECT_EQ(Host::Mc::ParseControl(c.word, &out, &error), c.ok) << c.word;
    if (!c.ok) {
      EXPECT_NE(error.find(c.word), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(out.kind, c.kind) << c.word;
    EXPECT_EQ(out.value, c.value) << c.word;
    // The mask has one bit per call number: Write is 5, so "fail=write" gives 32, and GetEntSpace
    // is 9, which gives 512.
    EXPECT_EQ(out.calls, c.calls) << c.word;
  }
}

}  // namespace
