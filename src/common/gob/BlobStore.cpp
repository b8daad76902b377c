#include "common/gob/BlobStore.h"

#include <cstdlib>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "platform/kernel/FileIo.h"

namespace Bf {
namespace {
constexpr uint32_t kHeaderSize = sizeof(BlobStore::Header);

uint32_t FieldOf(const BlobStore::Header* h, size_t at) {
  uint32_t v = 0;
  if (h) std::memcpy(&v, reinterpret_cast<const uint8_t*>(h) + at, 4);
  return v;
}
uint32_t StoreSize(const BlobStore::Header* h) { return FieldOf(h, offsetof(BlobStore::Header, size)); }
uint32_t Number(const BlobStore::Header* h) { return FieldOf(h, offsetof(BlobStore::Header, number)); }
uint32_t DirOffset(const BlobStore::Header* h) { return FieldOf(h, offsetof(BlobStore::Header, blobDirectoryOffset)); }

// The directory lies inside the first limit bytes.
bool DirectoryFits(const BlobStore::Header* h, uint32_t limit) {
  return uint64_t{DirOffset(h)} + uint64_t{Number(h)} * sizeof(BlobRef) <= limit;
}
}  // namespace

// ---------------------------------------------------------------------------
// BlobStore

BlobStore::BlobStore(void* image, unsigned int imageSize) : _header(nullptr), _imageSize(0) {
  if (!image || imageSize < kHeaderSize) {
    KyrCore::zprintf("<< err: blob store of %u bytes is shorter than its header\n", imageSize);
    return;
  }
  _header = static_cast<Header*>(image);
  _imageSize = imageSize;
}

uint32_t BlobStore::Limit() const {
  const uint32_t size = StoreSize(_header);
  return _imageSize && _imageSize < size ? _imageSize : size;
}

bool BlobStore::Contains(const BlobRef& ref) const {
  return _header && ref.size != 0 && ref.offset < Limit() && uint64_t{ref.offset} + ref.size <= Limit();
}

void* BlobStore::Read(const BlobRef& ref, void* buffer, unsigned int max) {
  if (!Contains(ref) || !buffer || (max != 0 && max < ref.size)) return nullptr;
  std::memcpy(buffer, reinterpret_cast<uint8_t*>(_header) + ref.offset, ref.size);
  return buffer;
}

void* BlobStore::Ptr(const BlobRef& ref) {
  if (!Contains(ref)) return nullptr;
  return reinterpret_cast<uint8_t*>(_header) + ref.offset;
}

BlobRef BlobStore::Directory(unsigned int i) {
  BlobRef r{0, 0, 0};
  if (!_header || DirOffset(_header) == 0 || i >= Number(_header) || !DirectoryFits(_header, Limit())) return r;
  std::memcpy(&r, reinterpret_cast<uint8_t*>(_header) + DirOffset(_header) + uint64_t{i} * sizeof(BlobRef), sizeof r);
  return r;
}

// ---------------------------------------------------------------------------
// SceBlobFile

SceBlobFile::SceBlobFile() : _file(-1), _buffer(nullptr), _bufferSize(0), _valid(false), _blobDirectory(nullptr) {}

SceBlobFile::SceBlobFile(int fd) : SceBlobFile() { _valid = Init(fd); }

SceBlobFile::~SceBlobFile() {
  std::free(_header);
  std::free(_blobDirectory);
  std::free(_buffer);
}

bool SceBlobFile::Open(const char* path) {
  const int fd = path ? sceOpen(path, SCE_RDONLY) : -1;
  if (fd < 0) return false;
  _valid = Init(fd);
  return true;
}

unsigned int SceBlobFile::ReadAt(int fd, unsigned int offset, void* buffer, unsigned int n) {
  if (offset > 0x7FFFFFFFu || sceLseek(fd, static_cast<int>(offset), SCE_SEEK_SET) != static_cast<int>(offset)) return 0;
  unsigned int got = 0;
  while (got < n) {
    const unsigned int chunk = n - got > 0x40000000u ? 0x40000000u : n - got;
    const int r = sceRead(fd, static_cast<uint8_t*>(buffer) + got, static_cast<int>(chunk));
    if (r <= 0) break;
    got += static_cast<unsigned int>(r);
  }
  return got;
}

bool SceBlobFile::Init(int fd) {
  _file = fd;
  std::free(_header);
  std::free(_blobDirectory);
  _blobDirectory = nullptr;
  _header = static_cast<Header*>(std::calloc(1, kHeaderSize));
  if (!_header) return false;
  std::memcpy(_header->identifier, "blo", 4);
  if (ReadAt(fd, 0, _header, kHeaderSize) < kHeaderSize) {
    _header->identifier[0] = '\0';
    return false;
  }
  // The store must not claim more bytes than the file holds.
  const int end = sceLseek(fd, 0, SCE_SEEK_END);
  _imageSize = end > 0 ? static_cast<uint32_t>(end) : 0;
  if (_imageSize < _header->size) {
    KyrCore::zprintf("<< err: blob file of %u bytes claims %u\n", _imageSize, _header->size);
    _header->identifier[0] = '\0';
    return false;
  }
  if (_header->blobDirectoryOffset == 0 || _header->number == 0) return true;
  if (!DirectoryFits(_header, Limit())) {
    KyrCore::zprintf("<< err: blob directory of %u entries lies outside the store\n", _header->number);
    _header->identifier[0] = '\0';
    return false;
  }
  const unsigned int bytes = _header->number * static_cast<unsigned int>(sizeof(BlobRef));
  _blobDirectory = static_cast<BlobRef*>(std::calloc(_header->number, sizeof(BlobRef)));
  if (!_blobDirectory || ReadAt(fd, _header->blobDirectoryOffset, _blobDirectory, bytes) < bytes) {
    _header->identifier[0] = '\0';
    return false;
  }
  return true;
}

void* SceBlobFile::Ptr(const BlobRef& ref) {
  if (!Contains(ref) || !_buffer || ref.size > _bufferSize) return nullptr;
  return ReadAt(_file, ref.offset, _buffer, ref.size) == ref.size ? _buffer : nullptr;
}

void* SceBlobFile::Read(const BlobRef& ref, void* buffer, unsigned int max) {
  if (!Contains(ref) || !buffer || (max != 0 && max < ref.size)) return nullptr;
  return ReadAt(_file, ref.offset, buffer, ref.size) == ref.size ? buffer : nullptr;
}

BlobRef SceBlobFile::Directory(unsigned int i) {
  if (!_blobDirectory || !_header || i >= _header->number) return BlobRef{0, 0, 0};
  return _blobDirectory[i];
}

void SceBlobFile::SetPtrBuffer(void*, unsigned int n) {
  const uint32_t sector = _header ? _header->sectorSize : 0;
  const unsigned int bytes = n > sector ? n : sector;
  std::free(_buffer);
  _buffer = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  _bufferSize = _buffer ? bytes : 0;
}

unsigned int SceBlobFile::LargestBlob() const {
  if (!_header) return 0;
  const uint64_t sector = _header->sectorSize ? _header->sectorSize : 1;  // a store without sectors: bytes
  const uint64_t rounded = (uint64_t{_header->largestBlob} + sector - 1) / sector * sector;
  return rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(rounded);
}

void SceBlobFile::Close() {
  if (_file >= 0) sceClose(_file);
  _file = -1;
}

// ---------------------------------------------------------------------------
// ZBlobFile

ZBlobFile::ZBlobFile(KyrCore::ZFileSystem* fileSystem, KyrCore::ZAllocator* allocator, const char* fileName)
    : _zFileSystem(fileSystem), _allocator(allocator), _fileName{}, _buffer(nullptr), _bufferSize(0), _valid(false),
      _blobDirectory(nullptr), _largestBlob(0), _fileSize(0) {
  if (fileName) std::strncpy(_fileName, fileName, sizeof _fileName - 1);
  if (Init()) {
    _valid = true;
  } else {
    Fail();
  }
}

bool ZBlobFile::Init() {
  if (!_zFileSystem || !_allocator) return false;
  _header = static_cast<Header*>(_allocator->zmallocAligned(kSector, 6));
  if (!_header) return false;
  std::memset(_header, 0, kSector);
  std::memcpy(_header->identifier, "blo", 4);
  const auto device = KyrCore::ZFileSystem::cLogDev_AUTO_FilesRoot;
  unsigned int fileSize = 0, allocSize = 0;
  if (!_zFileSystem->GetSizes(device, _fileName, &fileSize, &allocSize) || fileSize < kHeaderSize) return false;
  _fileSize = fileSize;
  if (!_zFileSystem->ReadFile(device, _fileName, reinterpret_cast<unsigned char*>(_header), 0, 1)) return false;
  if (_header->size > _fileSize) {
    KyrCore::zprintf("<< err: blob file %s of %u bytes claims %u\n", _fileName, _fileSize, _header->size);
    return false;
  }
  _largestBlob = AllocBytes(_header->largestBlob);
  if (_header->blobDirectoryOffset != 0 && _header->number != 0) {
    if (!DirectoryFits(_header, _header->size) || _header->blobDirectoryOffset % kSector != 0) return false;
    const unsigned int bytes = _header->number * static_cast<unsigned int>(sizeof(BlobRef));
    _blobDirectory = static_cast<BlobRef*>(Alloc(bytes));
    if (!_blobDirectory) return false;
    std::memset(_blobDirectory, 0, AllocBytes(bytes));
    BlobRef whole{_header->blobDirectoryOffset, bytes, 0};
    if (!ReadBlob(whole, reinterpret_cast<uint8_t*>(_blobDirectory))) return false;
  }
  return true;
}

void ZBlobFile::Fail() {
  KyrCore::zprintf("Cannot read %s\n", _fileName);
  if (_header) _header->identifier[0] = '\0';
  _valid = false;
}

void* ZBlobFile::Alloc(unsigned int n) {
  if (!_allocator || n > 0xFFFFFFFFu - kSector) return nullptr;
  return _allocator->zmallocAligned(AllocBytes(n), 6);
}

// Reads ref.size bytes from a sector-aligned offset: whole sectors straight
// into out, the last partial sector through the store's sector buffer.
bool ZBlobFile::ReadBlob(const BlobRef& ref, uint8_t* out) {
  if (ref.offset % kSector != 0) {
    KyrCore::zprintf("<< err: blob at %u in %s does not start on a sector\n", ref.offset, _fileName);
    return false;
  }
  const auto device = KyrCore::ZFileSystem::cLogDev_AUTO_FilesRoot;
  const unsigned int first = ref.offset / kSector;
  const unsigned int whole = ref.size / kSector;
  const unsigned int rest = ref.size % kSector;
  if (whole && !_zFileSystem->ReadFile(device, _fileName, out, first, whole)) return false;
  if (rest) {
    std::memset(_sector, 0, kSector);
    if (!_zFileSystem->ReadFile(device, _fileName, _sector, first + whole, 1)) return false;
    std::memcpy(out + uint64_t{whole} * kSector, _sector, rest);
  }
  return true;
}

void* ZBlobFile::Ptr(const BlobRef& ref) {
  if (!_valid || !Contains(ref) || !_buffer || ref.size > _bufferSize) return nullptr;
  return ReadBlob(ref, _buffer) ? _buffer : nullptr;
}

void* ZBlobFile::Read(const BlobRef& ref, void* buffer, unsigned int max) {
  if (!_valid || !Contains(ref) || !buffer || (max != 0 && max < ref.size)) return nullptr;
  return ReadBlob(ref, static_cast<uint8_t*>(buffer)) ? buffer : nullptr;
}

BlobRef ZBlobFile::Directory(unsigned int i) {
  if (!_blobDirectory || !_header || i >= _header->number) return BlobRef{0, 0, 0};
  return _blobDirectory[i];
}

void ZBlobFile::SetPtrBuffer(void* address, unsigned int n) {
  _buffer = static_cast<uint8_t*>(address);
  _bufferSize = address ? n : 0;
}

}  // namespace Bf
