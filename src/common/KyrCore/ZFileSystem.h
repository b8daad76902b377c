// Reads files from the logical devices: the game disc and the development
// host, for game files, I/O processor modules and debug output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrCore/ZAllocator.h"

namespace KyrCore {

class ZFileSystem {
 public:
  enum KyrCdType { cFSM_CD = 0, cFSM_DVD = 1, cFSM_NONE = -1 };
  enum LogicalDevice {
    cLogDev_AUTO_FilesRoot = 0,
    cLogDev_CDorDVD_FilesRoot = 1,
    cLogDev_HOST_FilesRoot = 2,
    cLogDev_AUTO_IOP_Modules = 3,
    cLogDev_CDorDVD_IOP_Modules = 4,
    cLogDev_HOST_IOP_Modules = 5,
    cLogDev_HOST_Debug = 6,
  };

  static constexpr int kSectorSize = 2048;
  // A full device path, terminator included, fits in this many bytes.
  static constexpr int kMaxPath = 128;
  // A disc search or read request is tried this many times before the read
  // fails (the drive reports a missing file or a bad request at once here).
  static constexpr int kDiscAttempts = 8;

  void Initialize(KyrCdType type, bool hostIO);

  void SetDeviceAndRoot_HOST_Files(const char* s) { deviceAndRoot_HOST_Files = s; }
  void SetDeviceAndRoot_HOST_IOP(const char* s) { deviceAndRoot_HOST_IOP = s; }
  void SetDeviceAndRoot_HOST_DEBUG(const char* s) { deviceAndRoot_HOST_DEBUG = s; }
  void SetDeviceAndRoot_CD_Files(const char* s) { deviceAndRoot_CD_Files = s; }
  void SetDeviceAndRoot_CD_IOP(const char* s) { deviceAndRoot_CD_IOP = s; }

  // Writes the device path into out (kMaxPath bytes). Returns false, writing
  // an empty string, for a bad device or a path that does not fit.
  bool MungeFileSpec(LogicalDevice device, const char* path, char* out);
  // "cdrom0:" + munged path on the disc, the munged path alone with host I/O.
  char* GetFileSpec(LogicalDevice device, const char* path, char* out);

  bool GetSizes(LogicalDevice device, const char* path, unsigned int* size, unsigned int* allocSize);
  // Reads from startSector to the end of the file (at most maxSectors when
  // not 0). False when the file is missing, the start lies at or past the
  // end of the file, or fewer bytes than asked for arrive.
  bool ReadFile(LogicalDevice device, const char* path, unsigned char* buffer, unsigned int startSector,
                unsigned int maxSectors);
  // Reads the whole file into a new 64-byte-aligned block, or returns null.
  // A block taken for a read that then fails is given back when it was the
  // allocator's latest.
  unsigned char* ReadFile(LogicalDevice device, const char* path, ZAllocator* allocator);

  bool InitializeFileSystem();
  bool CD_IsISO_Compliant();

  // Single steps of the operations above.
  void HOST_MungeFileSpec(const char* prefix, const char* path, char* out);
  void CD_MungeFileSpec(const char* prefix, const char* path, char* out);
  bool UseKernelIO(LogicalDevice device) const;
  bool HOST_GetSizes(const char* devPath, unsigned int* size, unsigned int* allocSize);
  bool CD_GetSizes(const char* devPath, unsigned int* size, unsigned int* allocSize);
  bool CD_SearchFile(const char* devPath, unsigned int* lsn, unsigned int* size);
  bool HOST_ReadFile(const char* devPath, unsigned char* buffer, unsigned int startSector, unsigned int maxSectors);
  bool CD_ReadFile(const char* devPath, unsigned char* buffer, unsigned int startSector, unsigned int maxSectors);
  bool CD_SynchedRead(unsigned int lsn, unsigned int sectors, unsigned char* buffer);

  int32_t cdType = cFSM_DVD;
  int32_t useHostIO = 0;
  const char* deviceAndRoot_HOST_Files = "host:";
  const char* deviceAndRoot_HOST_IOP = "host:/usr/local/sce/iop/modules/";
  const char* deviceAndRoot_HOST_DEBUG = "host:~/";
  const char* deviceAndRoot_CD_Files = "\\";
  const char* deviceAndRoot_CD_IOP = "\\";

  static unsigned char sectorBuffer[kSectorSize];

 private:
  bool Munge(LogicalDevice device, const char* path, char* out, bool* disc);
};

// Reads a file by full device path through the kernel's file calls. With a
// null buffer returns the file's size; otherwise reads size bytes (the whole
// file when size is 0) from offset and returns the address just past the
// data. 0 when the file does not open or fewer bytes come back.
uintptr_t ReadBlobFile(const char* fullPath, unsigned char* buffer, int size, int offset);

extern char gPrefix[256];
extern char gDrive[256];
extern char gFileRoot[256];
void InitAtmon(int argc, char** argv);

}  // namespace KyrCore
