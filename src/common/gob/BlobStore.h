// Blob stores: large items of raw data kept outside a gob archive and located
// by a BlobRef {offset, size, type}.
//
//   BlobStore    a store image held whole in memory
//   SceBlobFile  reads blobs on demand through the kernel's file calls
//   ZBlobFile    reads blobs on demand through the logical-device file
//                system in 2048-byte sectors
//
// Store file: a 124-byte header (below), a directory of `number` BlobRefs at
// `blobDirectoryOffset` (0 = none), blobs at their offsets. Every blob range
// and the directory are checked against the store's size before anything is
// read; a range that leaves the store is refused like a missing blob.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZFileSystem.h"

namespace Bf {

struct BlobRef {
  uint32_t offset;
  uint32_t size;
  int32_t type;
};
static_assert(sizeof(BlobRef) == 12);

class BlobStore {
 public:
  struct Header {
    char identifier[4];
    char comment[64];
    char date[32];
    uint32_t size;
    uint32_t number;
    uint32_t sectorSize;
    uint32_t blobDirectoryOffset;
    uint32_t largestBlob;
    uint32_t appData;
  };
  static_assert(sizeof(Header) == 124);

  BlobStore() : _header(nullptr), _imageSize(0) {}
  // A store image of imageSize bytes in memory. An image shorter than its
  // header is refused (the store stays empty); blobs and the directory must
  // lie inside both the header's size and the image.
  BlobStore(void* image, unsigned int imageSize);
  virtual ~BlobStore() {}

  // Copies the blob into buffer: null when the blob is empty or does not lie
  // inside the store, or when max is not 0 and smaller than the blob.
  virtual void* Read(const BlobRef& ref, void* buffer, unsigned int max);
  // Address of the blob, or null (empty blob, outside the store).
  virtual void* Ptr(const BlobRef& ref);
  // Directory entry i, or zeros.
  virtual BlobRef Directory(unsigned int i);

  Header* GetHeader() const { return _header; }
  bool Valid() const { return _header != nullptr; }

 protected:
  // The bytes a blob may reach: the header's size, never more than the image.
  uint32_t Limit() const;
  // ref lies wholly inside [0, Limit()) and is not empty.
  bool Contains(const BlobRef& ref) const;

  Header* _header;
  uint32_t _imageSize;  // bytes of the image in memory (0 for the file stores)
};

class SceBlobFile : public BlobStore {
 public:
  SceBlobFile();
  explicit SceBlobFile(int fd);
  ~SceBlobFile() override;

  bool Open(const char* path);
  bool Init(int fd);
  void* Read(const BlobRef& ref, void* buffer, unsigned int max) override;
  void* Ptr(const BlobRef& ref) override;
  BlobRef Directory(unsigned int i) override;
  virtual void SetPtrBuffer(void* address, unsigned int n);

  unsigned int LargestBlob() const;
  static unsigned int ReadAt(int fd, unsigned int offset, void* buffer, unsigned int n);
  void Close();
  explicit operator bool() const { return _valid; }

 private:
  int _file;
  uint8_t* _buffer;
  uint32_t _bufferSize;
  bool _valid;
  BlobRef* _blobDirectory;
};

class ZBlobFile : public BlobStore {
 public:
  static constexpr unsigned int kSector = 2048;

  ZBlobFile(KyrCore::ZFileSystem* fileSystem, KyrCore::ZAllocator* allocator, const char* fileName);
  ~ZBlobFile() override {}

  // Both read exactly ref.size bytes into the destination (the last partial
  // sector goes through a sector buffer of the store's own).
  void* Read(const BlobRef& ref, void* buffer, unsigned int max) override;
  void* Ptr(const BlobRef& ref) override;
  BlobRef Directory(unsigned int i) override;
  virtual void SetPtrBuffer(void* address, unsigned int n);

  unsigned int LargestBlob() const { return _largestBlob; }
  explicit operator bool() const { return _valid; }
  const char* FileName() const { return _fileName; }

  void* Alloc(unsigned int n);
  static unsigned int AllocBytes(unsigned int n) { return Sectors2Bytes(Bytes2Sectors(n)); }
  static unsigned int Bytes2Sectors(unsigned int n) { return n / kSector + (n % kSector ? 1 : 0); }
  static unsigned int Sectors2Bytes(unsigned int n) { return n * kSector; }

 private:
  bool Init();
  bool ReadBlob(const BlobRef& ref, uint8_t* out);
  void Fail();

  KyrCore::ZFileSystem* _zFileSystem;
  KyrCore::ZAllocator* _allocator;
  char _fileName[64];
  uint8_t* _buffer;
  uint32_t _bufferSize;
  bool _valid;
  BlobRef* _blobDirectory;
  uint32_t _largestBlob;
  uint32_t _fileSize;
  alignas(64) uint8_t _sector[kSector];
};

}  // namespace Bf
