/*
 * Checks the folder-backed disc through its public calls: name lookup and layout, direct sector
 * reads, streaming, and the kernel's file calls on the disc and host devices. The fixture writes a
 * small tree with chosen sizes and mounts it, so sector numbers can be worked out by hand. Tests
 * that add files must mount again before the disc shows them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

namespace {

// Makes missing parent folders first, since an ofstream does not create them and its failure would
// go unnoticed here.
void WriteFile(const std::filesystem::path& p, size_t size, char fill) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, fill);
}

// The sizes pick out the edge cases: 2049 bytes is one past a sector, 4096 is exactly two, 10 is
// less than one, and 0 still takes one. One path is in lower case to show that the disc path is
// upper-cased.
class DiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TestPaths::ScratchDir("disc");
    WriteFile(root / "RIPTYD/GOBS/CFG.GOB", 2049, 'c');
    WriteFile(root / "RIPTYD/MODULES/PADMAN.IRX", 10, 'p');
    WriteFile(root / "riptyd/hy/font.kti", 4096, 'f');
    WriteFile(root / "RIPTYD/EMPTY.BIN", 0, 'e');
    ASSERT_TRUE(Host::Disc::Mount(root.string()));
  }
  std::filesystem::path root;
};

TEST_F(DiscTest, SearchIsIsoStyleAndLayoutIsStable) {
  sceCdlFILE f;
  ASSERT_EQ(sceCdSearchFile(&f, "\\RIPTYD\\GOBS\\CFG.GOB;1"), 1);
  EXPECT_EQ(f.size, 2049u);
  EXPECT_STREQ(f.name, "CFG.GOB;1");
  sceCdlFILE g;
  ASSERT_EQ(sceCdSearchFile(&g, "\\riptyd\\gobs\\cfg.gob"), 1);
  EXPECT_EQ(g.lsn, f.lsn);
  // Device prefix, forward slashes and version together still find the file written as
  // riptyd/hy/font.kti.
  ASSERT_EQ(sceCdSearchFile(&g, "cdrom0:/RIPTYD/HY/FONT.KTI;1"), 1);
  EXPECT_EQ(sceCdSearchFile(&g, "\\RIPTYD\\GOBS\\MISSING.GOB;1"), 0);

  // Sorted by disc path, each file on whole sectors; an empty file keeps one.
  const auto& e = Host::Disc::Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].discPath, "\\RIPTYD\\EMPTY.BIN");
  EXPECT_EQ(e[0].lsn, Host::Disc::kFirstFileSector);
  EXPECT_EQ(e[1].discPath, "\\RIPTYD\\GOBS\\CFG.GOB");
  EXPECT_EQ(e[1].lsn, e[0].lsn + 1);
  EXPECT_EQ(e[2].lsn, e[1].lsn + 2);  // 2049 bytes take two sectors
  uint32_t firstLayout = e[1].lsn;
  // Mounting the unchanged tree a second time must give the same sectors.
  ASSERT_TRUE(Host::Disc::Mount(root.string()));
  EXPECT_EQ(Host::Disc::Entries()[1].lsn, firstLayout);
}

TEST_F(DiscTest, SectorReadsStayInsideTheirFile) {
  sceCdlFILE f;
  ASSERT_EQ(sceCdSearchFile(&f, "\\RIPTYD\\GOBS\\CFG.GOB;1"), 1);
  // Filled with 0xAA so that the zeros checked below must have been written by the read.
  std::vector<unsigned char> buf(4096, 0xAA);
  sceCdRMode mode{20, 0, SCECdSecS2048, 0};
  ASSERT_EQ(sceCdRead(f.lsn, 2, buf.data(), &mode), 1);
  EXPECT_EQ(sceCdSync(0), 0);
  EXPECT_EQ(sceCdGetError(), SCECdErNO);
  // Offset 2048 is the file's last byte, the only one in its second sector.
  EXPECT_EQ(buf[2048], 'c');
  EXPECT_EQ(buf[2049], 0);  // the rest of the last sector is zero
  EXPECT_EQ(buf[4095], 0);
  // Past the end of the file, and sectors that belong to no file.
  EXPECT_EQ(sceCdRead(f.lsn + 1, 2, buf.data(), &mode), 0);
  // The read began at sector 1 of a two-sector run, and 1 + 2 is more than 2, so it is refused
  // whole.
  EXPECT_EQ(sceCdGetError(), SCECdErREAD);
  // Sector 0 lies before kFirstFileSector, and 100000 lies beyond the last file's run.
  EXPECT_EQ(sceCdRead(0, 1, buf.data(), &mode), 0);
  EXPECT_EQ(sceCdRead(100000, 1, buf.data(), &mode), 0);
}

TEST_F(DiscTest, StreamsReadAFileInOrderAndStopAtItsEnd) {
  // A three-sector file whose sectors are told apart by their bytes.
  std::string bytes;
  for (char c : {'x', 'y', 'z'}) bytes += std::string(kCdSectorSize, c);
  // Cuts the data to 4196 bytes, so the third sector holds 100 'z' bytes and the rest must read as
  // zeros.
  bytes.resize(2 * kCdSectorSize + 100);
  std::filesystem::create_directories(root / "MOVIES");
  std::ofstream(root / "MOVIES/A.PSS", std::ios::binary) << bytes;
  // The fixture mounted before this file existed, so the layout is built again.
  ASSERT_TRUE(Host::Disc::Mount(root.string()));
  sceCdlFILE f;
  ASSERT_EQ(sceCdSearchFile(&f, "cdrom0:\\MOVIES\\A.PSS;1"), 1);
  sceCdRMode mode{0, 0, 0, 0};
  // Four sectors counted in 32-bit words; the last read asks for that many.
  std::vector<uint32_t> buf(4 * kCdSectorSize / 4, 0xAAAAAAAA);
  auto byteAt = [&](size_t i) { return reinterpret_cast<const char*>(buf.data())[i]; };
  // A value that neither outcome writes, so the checks show that err was set.
  uint32_t err = 99;

  // Not started: nothing.
  EXPECT_EQ(sceCdStRead(1, buf.data(), 1, &err), 0);
  EXPECT_EQ(err, uint32_t{SCECdErREAD});
  EXPECT_EQ(sceCdStStart(f.lsn, &mode), 0);  // no sceCdStInit yet
  ASSERT_EQ(sceCdStInit(80, 5, 0x10000), 1);

  // Whole file in two reads; the second is cut at the file's last sector.
  ASSERT_EQ(sceCdStStart(f.lsn, &mode), 1);
  EXPECT_EQ(sceCdStRead(2, buf.data(), 1, &err), 2);
  EXPECT_EQ(err, uint32_t{SCECdErNO});
  EXPECT_EQ(byteAt(0), 'x');
  EXPECT_EQ(byteAt(kCdSectorSize), 'y');
  // Four sectors are asked for and one is left, so the count is 1 and the data starts at the front
  // of buf again.
  EXPECT_EQ(sceCdStRead(4, buf.data(), 1, &err), 1);
  EXPECT_EQ(byteAt(0), 'z');
  EXPECT_EQ(byteAt(100), 0);  // past the file's bytes: zeros
  // At the end: nothing more, and no error.
  EXPECT_EQ(sceCdStRead(4, buf.data(), 1, &err), 0);
  EXPECT_EQ(err, uint32_t{SCECdErNO});

  // A second start begins again, anywhere in the file.
  ASSERT_EQ(sceCdStStart(f.lsn + 1, &mode), 1);
  // A null err is allowed, and mode 0 gives the same data as mode 1.
  EXPECT_EQ(sceCdStRead(1, buf.data(), 0, nullptr), 1);
  EXPECT_EQ(byteAt(0), 'y');

  // A sector of no file does not start; stopping ends the stream.
  EXPECT_EQ(sceCdStStart(100000, &mode), 0);
  // The failed start also ended the stream that had been running.
  EXPECT_EQ(sceCdStRead(1, buf.data(), 1, &err), 0);
  ASSERT_EQ(sceCdStStart(f.lsn, &mode), 1);
  EXPECT_EQ(sceCdStStop(), 1);
  EXPECT_EQ(sceCdStRead(1, buf.data(), 1, &err), 0);
  EXPECT_EQ(err, uint32_t{SCECdErREAD});
}

// Reads of "host:" paths come from the data root, while "host:~/" paths go to the output root. The
// disc is read-only and reached through the same open call.
TEST_F(DiscTest, KernelFilesOnDeviceRootsAreConfined) {
  auto out = TestPaths::ScratchDir("host-out");
  auto data = TestPaths::ScratchDir("host-data");
  WriteFile(data / "logs/in.txt", 5, 'x');
  Host::FileIo::SetDataRoot(data.string());
  Host::FileIo::SetOutputRoot(out.string());

  int fd = sceOpen("host:logs/in.txt", SCE_RDONLY);
  ASSERT_GE(fd, 0);
  // Seeking to the end returns the new position, which is the file's length.
  EXPECT_EQ(sceLseek(fd, 0, SCE_SEEK_END), 5);
  sceClose(fd);
  // The debug folder is not made by the test, so the open has to create it.
  fd = sceOpen("host:~/debug/out.txt", SCE_WRONLY | SCE_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceWrite(fd, "hello", 5), 5);
  sceClose(fd);
  EXPECT_TRUE(std::filesystem::exists(out / "debug/out.txt"));
  fd = sceOpen("cdrom0:\\RIPTYD\\MODULES\\PADMAN.IRX;1", SCE_RDONLY);
  ASSERT_GE(fd, 0);
  char b[16];
  // Asks for 16 bytes and gets the file's 10: the sector padding does not show at this level.
  EXPECT_EQ(sceRead(fd, b, 16), 10);
  sceClose(fd);

  // Paths that climb out of a root or are absolute, writes to the data root or the disc, a name
  // not on the disc, and a device the call does not serve.
  struct { const char* path; int flags; } refused[] = {
      {"host:../escape.txt", SCE_RDONLY},         {"host:logs/../../escape.txt", SCE_RDONLY},
      {"host:/etc/passwd", SCE_RDONLY},           {"host0:../x", SCE_WRONLY | SCE_CREAT},
      {"host:~/../x", SCE_WRONLY | SCE_CREAT},    {"host:logs/in.txt", SCE_WRONLY},
      {"cdrom0:\\RIPTYD\\NONE;1", SCE_RDONLY},    {"mc0:/x", SCE_RDONLY},
      {"cdrom0:\\RIPTYD\\MODULES\\PADMAN.IRX;1", SCE_WRONLY},
  };
  for (auto& r : refused) EXPECT_LT(sceOpen(r.path, r.flags), 0) << r.path;
  // This is where "host:~/../x" would have landed.
  EXPECT_FALSE(std::filesystem::exists(out.parent_path() / "x"));
}

}  // namespace
