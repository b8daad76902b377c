#include "common/KyrCore/ZFileSystem.h"

#include <cstdio>
#include <cstring>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/FileIo.h"

namespace KyrCore {

unsigned char ZFileSystem::sectorBuffer[kSectorSize];

char gPrefix[256] = "host0:";
char gDrive[256] = "";
char gFileRoot[256] = "";

namespace {

// Appends src to out[pos..] within kMaxPath; false when it does not fit.
bool Append(char* out, size_t& pos, const char* src) {
  size_t n = std::strlen(src);
  if (pos + n >= static_cast<size_t>(ZFileSystem::kMaxPath)) return false;
  std::memcpy(out + pos, src, n + 1);
  pos += n;
  return true;
}

unsigned int RoundUp(unsigned int v, unsigned int to) { return (v + to - 1) / to * to; }

}  // namespace

void ZFileSystem::Initialize(KyrCdType type, bool hostIO) {
  cdType = type;
  useHostIO = hostIO;
  deviceAndRoot_HOST_Files = "host:";
  deviceAndRoot_HOST_IOP = "host:/usr/local/sce/iop/modules/";
  deviceAndRoot_HOST_DEBUG = "host:~/";
  deviceAndRoot_CD_Files = "\\";
  deviceAndRoot_CD_IOP = "\\";
}

bool ZFileSystem::UseKernelIO(LogicalDevice device) const {
  switch (device) {
    case cLogDev_AUTO_FilesRoot:
    case cLogDev_AUTO_IOP_Modules: return useHostIO != 0;
    case cLogDev_HOST_FilesRoot:
    case cLogDev_HOST_IOP_Modules:
    case cLogDev_HOST_Debug: return true;
    default: return false;
  }
}

void ZFileSystem::HOST_MungeFileSpec(const char* prefix, const char* path, char* out) {
  size_t pos = 0;
  out[0] = '\0';
  if (!Append(out, pos, prefix) || !Append(out, pos, path)) out[0] = '\0';
}

void ZFileSystem::CD_MungeFileSpec(const char* prefix, const char* path, char* out) {
  size_t pos = 0;
  out[0] = '\0';
  if (!Append(out, pos, prefix)) return;
  for (const char* p = path; *p; ++p) {
    char c = *p == '/' ? '\\' : (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    if (pos + 1 >= static_cast<size_t>(kMaxPath)) { out[0] = '\0'; return; }
    out[pos++] = c;
    out[pos] = '\0';
  }
  if (!Append(out, pos, ";1")) out[0] = '\0';
}

bool ZFileSystem::Munge(LogicalDevice device, const char* path, char* out, bool* disc) {
  const char* prefix = nullptr;
  switch (device) {
    case cLogDev_AUTO_FilesRoot: prefix = useHostIO ? deviceAndRoot_HOST_Files : deviceAndRoot_CD_Files; break;
    case cLogDev_CDorDVD_FilesRoot: prefix = deviceAndRoot_CD_Files; break;
    case cLogDev_HOST_FilesRoot: prefix = deviceAndRoot_HOST_Files; break;
    case cLogDev_AUTO_IOP_Modules: prefix = useHostIO ? deviceAndRoot_HOST_IOP : deviceAndRoot_CD_IOP; break;
    case cLogDev_CDorDVD_IOP_Modules: prefix = deviceAndRoot_CD_IOP; break;
    case cLogDev_HOST_IOP_Modules: prefix = deviceAndRoot_HOST_IOP; break;
    case cLogDev_HOST_Debug: prefix = deviceAndRoot_HOST_DEBUG; break;
    default: return false;
  }
  if (!path) path = "";
  *disc = !UseKernelIO(device);
  if (*disc) CD_MungeFileSpec(prefix, path, out);
  else HOST_MungeFileSpec(prefix, path, out);
  if (out[0] == '\0') {
    zprintf("<< err: path too long for device %d: %s\n", static_cast<int>(device), path);
    return false;
  }
  return true;
}

bool ZFileSystem::MungeFileSpec(LogicalDevice device, const char* path, char* out) {
  bool disc;
  if (!Munge(device, path, out, &disc)) { out[0] = '\0'; return false; }
  return true;
}

char* ZFileSystem::GetFileSpec(LogicalDevice device, const char* path, char* out) {
  char devPath[kMaxPath];
  out[0] = '\0';
  if (!MungeFileSpec(device, path, devPath)) return out;
  if (useHostIO) {
    std::memcpy(out, devPath, std::strlen(devPath) + 1);
  } else {
    if (std::strlen(devPath) + 7 >= static_cast<size_t>(kMaxPath)) return out;
    std::snprintf(out, kMaxPath, "cdrom0:%s", devPath);
  }
  return out;
}

bool ZFileSystem::HOST_GetSizes(const char* devPath, unsigned int* size, unsigned int* allocSize) {
  *size = *allocSize = 0;
  int fd = sceOpen(devPath, SCE_RDONLY);
  if (fd < 0) return false;
  int end = sceLseek(fd, 0, SCE_SEEK_END);
  sceClose(fd);
  if (end < 0) return false;
  *size = static_cast<unsigned int>(end);
  *allocSize = RoundUp(*size, 16);
  return true;
}

bool ZFileSystem::CD_SearchFile(const char* devPath, unsigned int* lsn, unsigned int* size) {
  sceCdlFILE f;
  for (int attempt = 0; attempt < kDiscAttempts; ++attempt) {
    if (sceCdSearchFile(&f, devPath)) {
      *lsn = f.lsn;
      *size = f.size;
      return true;
    }
  }
  zprintf("<< err: disc file not found: %s\n", devPath);
  return false;
}

bool ZFileSystem::CD_GetSizes(const char* devPath, unsigned int* size, unsigned int* allocSize) {
  unsigned int lsn;
  *size = *allocSize = 0;
  if (!CD_SearchFile(devPath, &lsn, size)) return false;
  *allocSize = RoundUp(*size, kSectorSize);
  return true;
}

bool ZFileSystem::GetSizes(LogicalDevice device, const char* path, unsigned int* size, unsigned int* allocSize) {
  char devPath[kMaxPath];
  bool disc;
  *size = *allocSize = 0;
  if (!Munge(device, path, devPath, &disc)) return false;
  return disc ? CD_GetSizes(devPath, size, allocSize) : HOST_GetSizes(devPath, size, allocSize);
}

bool ZFileSystem::CD_SynchedRead(unsigned int lsn, unsigned int sectors, unsigned char* buffer) {
  sceCdRMode mode{20, 0, SCECdSecS2048, 0};
  for (int attempt = 0; attempt < kDiscAttempts; ++attempt) {
    if (sceCdRead(lsn, sectors, buffer, &mode)) {
      while (sceCdSync(1)) {
      }
      if (sceCdGetError() == SCECdErNO) return true;
    }
  }
  zprintf("<< err: disc read of %u sectors at %u failed\n", sectors, lsn);
  return false;
}

bool ZFileSystem::HOST_ReadFile(const char* devPath, unsigned char* buffer, unsigned int startSector,
                                unsigned int maxSectors) {
  int fd = sceOpen(devPath, SCE_RDONLY);
  if (fd < 0) return false;
  int end = sceLseek(fd, 0, SCE_SEEK_END);
  uint64_t start = uint64_t{startSector} * kSectorSize;
  if (end < 0 || start >= static_cast<uint64_t>(end)) {
    sceClose(fd);
    return end >= 0 && start == 0 && end == 0;  // an empty file read from its start is complete
  }
  uint64_t count = static_cast<uint64_t>(end) - start;
  if (maxSectors != 0 && count > uint64_t{maxSectors} * kSectorSize) count = uint64_t{maxSectors} * kSectorSize;
  bool ok = sceLseek(fd, static_cast<int>(start), SCE_SEEK_SET) >= 0 &&
            sceRead(fd, buffer, static_cast<int>(count)) == static_cast<int>(count);
  sceClose(fd);
  if (!ok) zprintf("<< err: short read of %s\n", devPath);
  return ok;
}

bool ZFileSystem::CD_ReadFile(const char* devPath, unsigned char* buffer, unsigned int startSector,
                              unsigned int maxSectors) {
  unsigned int lsn, size;
  if (!CD_SearchFile(devPath, &lsn, &size)) return false;
  unsigned int total = (size + kSectorSize - 1) / kSectorSize;
  if (startSector >= total) return size == 0 && startSector == 0;
  unsigned int sectors = total - startSector;
  if (maxSectors != 0 && maxSectors < sectors) sectors = maxSectors;
  return CD_SynchedRead(lsn + startSector, sectors, buffer);
}

bool ZFileSystem::ReadFile(LogicalDevice device, const char* path, unsigned char* buffer, unsigned int startSector,
                           unsigned int maxSectors) {
  char devPath[kMaxPath];
  bool disc;
  if (!buffer || !Munge(device, path, devPath, &disc)) return false;
  return disc ? CD_ReadFile(devPath, buffer, startSector, maxSectors)
              : HOST_ReadFile(devPath, buffer, startSector, maxSectors);
}

unsigned char* ZFileSystem::ReadFile(LogicalDevice device, const char* path, ZAllocator* allocator) {
  char devPath[kMaxPath];
  bool disc;
  if (!allocator || !Munge(device, path, devPath, &disc)) return nullptr;
  unsigned int size, allocSize;
  if (!(disc ? CD_GetSizes(devPath, &size, &allocSize) : HOST_GetSizes(devPath, &size, &allocSize))) return nullptr;
  auto* block = static_cast<unsigned char*>(allocator->zmallocAligned(allocSize ? allocSize : 16, 6));
  if (!block) return nullptr;
  bool ok = disc ? CD_ReadFile(devPath, block, 0, 0) : HOST_ReadFile(devPath, block, 0, 0);
  if (!ok) {
    allocator->zfree(block);
    return nullptr;
  }
  return block;
}

bool ZFileSystem::InitializeFileSystem() {
  if (cdType == cFSM_NONE) return true;
  if (!sceCdInit(SCECdINIT)) return false;
  for (int attempt = 0; attempt < kDiscAttempts && sceCdDiskReady(0) != SCECdComplete; ++attempt) {
  }
  sceCdStandby();
  return true;
}

bool ZFileSystem::CD_IsISO_Compliant() {
  if (!CD_SynchedRead(16, 1, sectorBuffer)) return false;
  return std::memcmp(sectorBuffer + 1, "CD001", 5) == 0;
}

uintptr_t ReadBlobFile(const char* fullPath, unsigned char* buffer, int size, int offset) {
  int fd = sceOpen(fullPath, SCE_RDONLY);
  if (fd < 0) return 0;
  int fileSize = sceLseek(fd, 0, SCE_SEEK_END);
  if (!buffer || fileSize < 0) {
    sceClose(fd);
    return fileSize < 0 ? 0 : static_cast<uintptr_t>(fileSize);
  }
  if (size == 0) size = fileSize;
  int got = -1;
  if (size >= 0 && sceLseek(fd, offset, SCE_SEEK_SET) >= 0) got = sceRead(fd, buffer, size);
  sceClose(fd);
  if (got != size) return 0;
  return reinterpret_cast<uintptr_t>(buffer + size);
}

void InitAtmon(int argc, char** argv) {
  if (argc < 1 || !argv || !argv[0] || std::strncmp(argv[0], "atfile", 6) != 0) return;
  if (char* comma = std::strchr(argv[0], ',')) *comma = '\0';
  if (argc < 3) return;
  char* dst[3] = {gPrefix, gDrive, gFileRoot};
  for (int i = 0; i < 3; ++i) {
    std::strncpy(dst[i], argv[i] ? argv[i] : "", 255);
    dst[i][255] = '\0';
  }
}

}  // namespace KyrCore
