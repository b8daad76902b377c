#include <gtest/gtest.h>

#include <fstream>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

using namespace KyrCore;
using FS = ZFileSystem;

namespace {

void WriteFile(const std::filesystem::path& p, size_t size) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream o(p, std::ios::binary);
  for (size_t i = 0; i < size; ++i) o.put(static_cast<char>('A' + i % 26));
}

TEST(FileSystem, MungingTable) {
  FS fs;
  fs.Initialize(FS::cFSM_DVD, false);
  fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  fs.SetDeviceAndRoot_CD_IOP("\\RIPTYD\\MODULES\\");
  struct { FS::LogicalDevice dev; bool host; const char* in; const char* munged; const char* devPath; } cases[] = {
      {FS::cLogDev_CDorDVD_FilesRoot, false, "/gobs/cfg.gob", "\\RIPTYD\\GOBS\\CFG.GOB;1", "cdrom0:\\RIPTYD\\GOBS\\CFG.GOB;1"},
      {FS::cLogDev_CDorDVD_FilesRoot, false, "\\HY\\FONT_01.KTI", "\\RIPTYD\\HY\\FONT_01.KTI;1", nullptr},
      {FS::cLogDev_CDorDVD_IOP_Modules, false, "IOPRP23.IMG", "\\RIPTYD\\MODULES\\IOPRP23.IMG;1", "cdrom0:\\RIPTYD\\MODULES\\IOPRP23.IMG;1"},
      {FS::cLogDev_AUTO_IOP_Modules, true, "SIO2MAN.IRX", "host:/usr/local/sce/iop/modules/SIO2MAN.IRX", "host:/usr/local/sce/iop/modules/SIO2MAN.IRX"},
      {FS::cLogDev_AUTO_FilesRoot, true, "gobs/x.gob", "host:gobs/x.gob", nullptr},
      {FS::cLogDev_AUTO_FilesRoot, false, "/gobs/x.gob", "\\RIPTYD\\GOBS\\X.GOB;1", nullptr},
      {FS::cLogDev_HOST_Debug, false, "log.txt", "host:~/log.txt", nullptr},
      {FS::cLogDev_HOST_FilesRoot, false, "a/b", "host:a/b", nullptr},
  };
  for (auto& c : cases) {
    fs.useHostIO = c.host;
    char out[FS::kMaxPath];
    ASSERT_TRUE(fs.MungeFileSpec(c.dev, c.in, out)) << c.in;
    EXPECT_STREQ(out, c.munged);
    if (c.devPath) { EXPECT_STREQ(fs.GetFileSpec(c.dev, c.in, out), c.devPath); }
  }
  char out[FS::kMaxPath] = "unchanged";
  EXPECT_FALSE(fs.MungeFileSpec(static_cast<FS::LogicalDevice>(7), "x", out));
  std::string longPath(200, 'a');
  EXPECT_FALSE(fs.MungeFileSpec(FS::cLogDev_CDorDVD_FilesRoot, longPath.c_str(), out));
  EXPECT_STREQ(out, "");
}

class FileSystemReads : public ::testing::Test {
 protected:
  void SetUp() override {
    auto disc = TestPaths::ScratchDir("fs-disc");
    WriteFile(disc / "RIPTYD/GOBS/CFG.GOB", 2049);
    WriteFile(disc / "RIPTYD/GOBS/BIG.GOB", 3 * 2048);
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    auto data = TestPaths::ScratchDir("fs-host");
    WriteFile(data / "h.bin", 17);
    Host::FileIo::SetDataRoot(data.string());
    fs.Initialize(FS::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    heap.SetHeap(Host::Mem::MainMemory() + 0x200000, 0x10000);
    alloc.Init(&heap);
  }
  FS fs;
  StackHeap heap;
  ZStackAllocator alloc;
};

TEST_F(FileSystemReads, SizesAndWholeFileReads) {
  unsigned int size, allocSize;
  ASSERT_TRUE(fs.GetSizes(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/cfg.gob", &size, &allocSize));
  EXPECT_EQ(size, 2049u);
  EXPECT_EQ(allocSize, 4096u);
  ASSERT_TRUE(fs.GetSizes(FS::cLogDev_HOST_FilesRoot, "h.bin", &size, &allocSize));
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(allocSize, 32u);
  EXPECT_FALSE(fs.GetSizes(FS::cLogDev_HOST_FilesRoot, "none.bin", &size, &allocSize));
  EXPECT_EQ(size, 0u);

  unsigned char* block = fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/cfg.gob", &alloc);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  EXPECT_EQ(block[2048], 'A' + 2048 % 26);
  EXPECT_EQ(heap.sizeUsed, 4096);

  unsigned char* h = fs.ReadFile(FS::cLogDev_HOST_FilesRoot, "h.bin", &alloc);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[16], 'Q');
}

TEST_F(FileSystemReads, MissingFilesFailAfterBoundedRetriesWithoutLeaking) {
  int32_t used = heap.sizeUsed;
  EXPECT_EQ(fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/missing.gob", &alloc), nullptr);
  EXPECT_EQ(heap.sizeUsed, used);
  unsigned char buf[2048];
  EXPECT_FALSE(fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/missing.gob", buf, 0, 0));
  EXPECT_FALSE(fs.ReadFile(FS::cLogDev_HOST_FilesRoot, "missing", buf, 0, 0));
}

TEST_F(FileSystemReads, SectorRangesAndTheirEnds) {
  std::vector<unsigned char> buf(4 * 2048, 0xEE);
  ASSERT_TRUE(fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/big.gob", buf.data(), 1, 1));
  EXPECT_EQ(buf[0], 'A' + 2048 % 26);
  EXPECT_EQ(buf[2048], 0xEE);  // one sector only
  ASSERT_TRUE(fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/big.gob", buf.data(), 1, 0));
  EXPECT_EQ(buf[2048], 'A' + 4096 % 26);
  EXPECT_FALSE(fs.ReadFile(FS::cLogDev_CDorDVD_FilesRoot, "/gobs/big.gob", buf.data(), 3, 0));
  EXPECT_FALSE(fs.ReadFile(FS::cLogDev_HOST_FilesRoot, "h.bin", buf.data(), 1, 0));
}

TEST_F(FileSystemReads, ReadBlobFileSizesAndReads) {
  EXPECT_EQ(ReadBlobFile("host:h.bin", nullptr, 0, 0), 17u);
  unsigned char buf[32] = {};
  EXPECT_EQ(ReadBlobFile("host:h.bin", buf, 0, 0), reinterpret_cast<uintptr_t>(buf + 17));
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(ReadBlobFile("host:h.bin", buf, 4, 10), reinterpret_cast<uintptr_t>(buf + 4));
  EXPECT_EQ(buf[0], 'K');
  EXPECT_EQ(ReadBlobFile("host:h.bin", buf, 20, 0), 0u);  // short read
  EXPECT_EQ(ReadBlobFile("host:none", buf, 0, 0), 0u);
  EXPECT_EQ(ReadBlobFile("cdrom0:\\RIPTYD\\GOBS\\CFG.GOB;1", nullptr, 0, 0), 2049u);
}

}  // namespace
