// Blob stores in memory, through the kernel's file calls and through the
// logical-device file system.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/gob/BlobStore.h"
#include "common/gob/tests/GobTestSupport.h"
#include "gobwriter/BlobStoreWriter.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(BlobStore, InMemoryReadsChecksAndDirectory) {
  GobWriter::BlobStoreWriter w;
  auto a = Pattern(100, 1);
  Bf::BlobRef ra = w.Add(a.data(), a.size(), 5);
  std::vector<uint8_t> image = w.Write();
  Bf::BlobStore store(GobTest::InMain(image), static_cast<unsigned int>(image.size()));
  ASSERT_TRUE(store.Valid());

  std::vector<uint8_t> out(100);
  EXPECT_EQ(store.Read(ra, out.data(), 100), out.data());  // max equal to the size
  EXPECT_EQ(out, a);
  EXPECT_EQ(store.Read(ra, out.data(), 99), nullptr);      // one byte short
  EXPECT_EQ(store.Read(ra, out.data(), 0), out.data());    // no limit given
  EXPECT_EQ(std::memcmp(store.Ptr(ra), a.data(), 100), 0);

  struct { const char* what; Bf::BlobRef ref; } refused[] = {
      {"empty", {ra.offset, 0, 0}},
      {"offset at the end", {static_cast<uint32_t>(image.size()), 1, 0}},
      {"running past the end", {ra.offset, static_cast<uint32_t>(image.size()), 0}},
      {"wrapping", {ra.offset, 0xFFFFFFF0u, 0}},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(store.Read(r.ref, out.data(), 0), nullptr) << r.what;
    EXPECT_EQ(store.Ptr(r.ref), nullptr) << r.what;
  }

  Bf::BlobRef d = store.Directory(0);
  EXPECT_EQ(d.offset, ra.offset);
  EXPECT_EQ(d.size, 100u);
  EXPECT_EQ(d.type, 5);
  Bf::BlobRef none = store.Directory(1);
  EXPECT_EQ(none.offset | none.size | static_cast<uint32_t>(none.type), 0u);
}

TEST(BlobStore, InMemoryStoreLargerThanItsImage) {
  GobWriter::BlobStoreWriter w;
  auto a = Pattern(64, 3);
  Bf::BlobRef ra = w.Add(a.data(), a.size());
  std::vector<uint8_t> image = w.Write();
  // Only the first blob's first half is in memory; the header claims all.
  const unsigned int have = ra.offset + 32;
  Bf::BlobStore store(GobTest::InMain(image), have);
  EXPECT_EQ(store.Ptr(ra), nullptr);
  EXPECT_EQ(store.Directory(0).size, 0u);  // the directory lies beyond the image
  Bf::BlobStore tooShort(GobTest::InMain(image), 100);
  EXPECT_FALSE(tooShort.Valid());
  EXPECT_EQ(tooShort.Ptr(ra), nullptr);
}

TEST(BlobStore, SceBlobFileReadsThroughTheKernel) {
  auto dir = TestPaths::ScratchDir("sceblob");
  Host::FileIo::SetDataRoot(dir.string());
  GobWriter::BlobStoreWriter w(2048);
  auto a = Pattern(3000, 9);
  auto b = Pattern(10, 4);
  Bf::BlobRef ra = w.Add(a.data(), a.size(), 1);
  Bf::BlobRef rb = w.Add(b.data(), b.size(), 2);
  std::vector<uint8_t> image = w.Write();
  WriteFile(dir / "store.blb", image);

  Bf::SceBlobFile file;
  EXPECT_FALSE(file);
  ASSERT_TRUE(file.Open("host:store.blb"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file.Directory(1).offset, rb.offset);
  EXPECT_EQ(file.Directory(2).size, 0u);
  EXPECT_EQ(file.LargestBlob(), 4096u);  // 3000 in sectors of 2048

  std::vector<uint8_t> out(3000);
  EXPECT_EQ(file.Read(ra, out.data(), 3000), out.data());
  EXPECT_EQ(out, a);
  EXPECT_EQ(file.Read(ra, out.data(), 2999), nullptr);
  EXPECT_EQ(file.Ptr(rb), nullptr);  // no buffer yet
  file.SetPtrBuffer(nullptr, 16);    // takes a buffer of its own, a sector at least
  const auto* p = static_cast<const uint8_t*>(file.Ptr(rb));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 10), b);
  EXPECT_EQ(file.Ptr(ra), nullptr);  // 3000 bytes do not fit the sector buffer
  EXPECT_EQ(file.Read(Bf::BlobRef{ra.offset, 0, 0}, out.data(), 0), nullptr);
  file.Close();

  Bf::SceBlobFile missing;
  EXPECT_FALSE(missing.Open("host:nothing.blb"));

  // A store that claims more bytes than its file holds is refused.
  image.resize(image.size() - 1);
  WriteFile(dir / "cut.blb", image);
  Bf::SceBlobFile cut;
  EXPECT_TRUE(cut.Open("host:cut.blb"));
  EXPECT_FALSE(cut);
  EXPECT_EQ(cut.GetHeader()->identifier[0], '\0');
}

TEST(BlobStore, SceBlobFileLargestBlobRoundsToSectors) {
  auto dir = TestPaths::ScratchDir("sceblob-largest");
  Host::FileIo::SetDataRoot(dir.string());
  GobWriter::BlobStoreWriter w;
  auto a = Pattern(16, 1);
  w.Add(a.data(), a.size());
  std::vector<uint8_t> image = w.Write();
  struct { uint32_t largest, sector, expect; } cases[] = {{3000, 2048, 4096}, {2048, 2048, 2048}, {5, 0, 5}, {0, 2048, 0}};
  for (const auto& c : cases) {
    GobTest::Put32(image, offsetof(Bf::BlobStore::Header, largestBlob), c.largest);
    GobTest::Put32(image, offsetof(Bf::BlobStore::Header, sectorSize), c.sector);
    WriteFile(dir / "s.blb", image);
    Bf::SceBlobFile f;
    ASSERT_TRUE(f.Open("host:s.blb"));
    EXPECT_EQ(f.LargestBlob(), c.expect) << c.largest << " in " << c.sector;
  }
}

class ZBlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestPaths::ScratchDir("zblob");
    Host::FileIo::SetDataRoot(dir.string());
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, true);
    heap.SetHeap(Host::Mem::MainMemory() + (96u << 20), 8u << 20);
    alloc.Init(&heap);
  }
  std::filesystem::path dir;
  KyrCore::ZFileSystem fs;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
};

TEST_F(ZBlobFileTest, ReadsExactlyTheBlobInSectors) {
  GobWriter::BlobStoreWriter w(2048);
  auto a = Pattern(5000, 2);  // two whole sectors and a part
  auto b = Pattern(7, 8);
  Bf::BlobRef ra = w.Add(a.data(), a.size(), 1);
  Bf::BlobRef rb = w.Add(b.data(), b.size(), 2);
  WriteFile(dir / "z.blb", w.Write());

  Bf::ZBlobFile file(&fs, &alloc, "z.blb");
  ASSERT_TRUE(file);
  EXPECT_EQ(file.LargestBlob(), 6144u);
  EXPECT_EQ(file.Directory(0).size, 5000u);
  EXPECT_EQ(file.Directory(1).type, 2);
  EXPECT_EQ(file.Directory(2).size, 0u);

  // Exactly sized destinations: a read of whole sectors would overrun them.
  std::vector<uint8_t> out(a.size());
  EXPECT_EQ(file.Read(ra, out.data(), static_cast<unsigned int>(out.size())), out.data());
  EXPECT_EQ(out, a);
  std::vector<uint8_t> small(b.size());
  EXPECT_EQ(file.Read(rb, small.data(), 0), small.data());
  EXPECT_EQ(small, b);
  EXPECT_EQ(file.Read(rb, small.data(), 6), nullptr);

  std::vector<uint8_t> ptrBuffer(7);
  file.SetPtrBuffer(ptrBuffer.data(), 7);
  EXPECT_EQ(file.Ptr(rb), ptrBuffer.data());
  EXPECT_EQ(ptrBuffer, b);
  EXPECT_EQ(file.Ptr(ra), nullptr);  // larger than the buffer
  // Blobs must start on a sector; this one does not.
  EXPECT_EQ(file.Read(Bf::BlobRef{ra.offset + 4, 8, 0}, out.data(), 0), nullptr);
  // Nor may they leave the store.
  EXPECT_EQ(file.Read(Bf::BlobRef{rb.offset, 1u << 20, 0}, out.data(), 0), nullptr);
}

TEST_F(ZBlobFileTest, MissingOrDamagedFilesStayInvalid) {
  Bf::ZBlobFile missing(&fs, &alloc, "none.blb");
  EXPECT_FALSE(missing);
  ASSERT_NE(missing.GetHeader(), nullptr);
  EXPECT_EQ(missing.GetHeader()->identifier[0], '\0');
  EXPECT_EQ(missing.Read(Bf::BlobRef{2048, 4, 0}, nullptr, 0), nullptr);

  GobWriter::BlobStoreWriter w(2048);
  auto a = Pattern(100, 2);
  w.Add(a.data(), a.size());
  std::vector<uint8_t> image = w.Write();
  // A directory that runs past the store.
  GobTest::Put32(image, offsetof(Bf::BlobStore::Header, number), 0x10000000);
  WriteFile(dir / "bad.blb", image);
  Bf::ZBlobFile bad(&fs, &alloc, "bad.blb");
  EXPECT_FALSE(bad);

  // A long name is cut to 63 characters.
  std::string longName(100, 'n');
  Bf::ZBlobFile cut(&fs, &alloc, longName.c_str());
  EXPECT_EQ(std::string(cut.FileName()).size(), 63u);
}

}  // namespace
