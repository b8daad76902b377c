#include "app/core/MemStore.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/fw/UxAssetMgr.h"
#include "common/gob/Gob.h"
#include "game/config/Debug.h"
#include "platform/cdvd/Cdvd.h"

using KyrCore::ZFileSystem;
using KyrCore::zprintf;

namespace {

ZFileSystem* gStoreFileSystem = nullptr;

// folder + name into out; false when it does not fit.
bool Join(char (&out)[ZFileSystem::kMaxPath], const char* folder, const char* name) {
  if (!name) return false;
  int n = std::snprintf(out, sizeof out, "%s%s", folder ? folder : "", name);
  return n >= 0 && n < static_cast<int>(sizeof out);
}

void* ReadWhole(ZFileSystem::LogicalDevice device, const char* folder, const char* name,
                KyrCore::ZAllocator& allocator) {
  char path[ZFileSystem::kMaxPath];
  void* data = nullptr;
  if (gStoreFileSystem && Join(path, folder, name)) data = gStoreFileSystem->ReadFile(device, path, &allocator);
  if (!data) zprintf("    cannot read %s\n", name ? name : "(null)");
  return data;
}

}  // namespace

MemStore::MemStore()
    : config{},
      fePoolPtr(nullptr),
      cardPoolPtr(nullptr),
      feAdb(nullptr),
      creditsAdb(nullptr),
      introAdb(nullptr),
      gameAdb(nullptr),
      cvSdb(nullptr),
      narSdb(nullptr),
      ppSdb(nullptr),
      configGob(nullptr),
      commonGob(nullptr),
      commonGobP(nullptr),
      gameGob(nullptr),
      gameGobP(nullptr),
      aiHeapBuffer(nullptr),
      feLogoAdb(nullptr),
      previousMemStats{},
      reportCount(0) {}

void MemStore::SetFileSystem(ZFileSystem* fs) { gStoreFileSystem = fs; }
ZFileSystem* MemStore::GetFileSystem() { return gStoreFileSystem; }

std::string MemStore::Where(const char* folder, const char* name) {
  char path[ZFileSystem::kMaxPath] = "";
  char devPath[ZFileSystem::kMaxPath] = "";
  if (!Join(path, folder, name) || !gStoreFileSystem) return std::string(folder ? folder : "") + (name ? name : "");
  gStoreFileSystem->GetFileSpec(ZFileSystem::cLogDev_AUTO_FilesRoot, path, devPath);
  std::string where = path;
  std::string dev = devPath;
  if (dev.empty()) return where;
  where += " (" + dev;
  // A disc file: its host file, or where it would be under the disc folder.
  static const std::string kCd = "cdrom0:";
  if (dev.compare(0, kCd.size(), kCd) == 0 && Host::Disc::IsMounted()) {
    std::string discPath = dev.substr(kCd.size());
    if (auto semi = discPath.find(';'); semi != std::string::npos) discPath.resize(semi);
    std::string host;
    if (const Host::Disc::Entry* e = Host::Disc::Find(discPath)) {
      host = e->hostPath;
    } else {
      // The console path is upper case: keep the case the program asked for.
      const std::string asked = path;
      if (discPath.size() >= asked.size()) discPath.replace(discPath.size() - asked.size(), asked.size(), asked);
      host = Host::Disc::Folder();
      for (char c : discPath) host += c == '\\' ? '/' : c;
    }
    where += ", on the host " + host;
  }
  return where + ")";
}

void* MemStore::ReadRequired(const char* what, const char* folder, const char* name,
                             KyrCore::ZAllocator& allocator) {
  void* data = ReadFile(folder, name, allocator);
  if (data) return data;
  debugBigWarning("failed opening %s:  file = %s\\%s", what, folder, name);
  std::fprintf(stderr, "riptyd: cannot read the required file %s\n", Where(folder, name).c_str());
  std::fflush(stderr);
  return nullptr;
}

void* MemStore::ReadArchive(const char* what, const char* folder, const char* name, KyrCore::ZAllocator& allocator) {
  void* data = ReadRequired(what, folder, name, allocator);
  if (!data) return nullptr;
  char path[ZFileSystem::kMaxPath] = "";
  unsigned int bytes = 0, allocSize = 0;
  const bool sized = Join(path, folder, name) && gStoreFileSystem &&
                     gStoreFileSystem->GetSizes(ZFileSystem::cLogDev_AUTO_FilesRoot, path, &bytes, &allocSize);
  char why[256] = "its size cannot be read";
  if (sized && Gobs::Gob::Validate(data, bytes, "", why, sizeof why)) return data;
  // Validate's "<fileName>: damaged archive: <fault>", here with no name.
  const char* fault = std::strstr(why, "damaged archive: ");
  fault = fault ? fault + std::strlen("damaged archive: ") : why;
  zprintf("<< err: archive %s is damaged: %s\n", path, fault);
  std::fprintf(stderr, "riptyd: the archive %s is damaged: %s\n", Where(folder, name).c_str(), fault);
  std::fflush(stderr);
  return nullptr;
}

void* MemStore::ReadDatabase(const char* what, const char* name, KyrCore::ZAllocator& allocator, bool required) {
  const char* folder = Config::System::binFolder;
  void* data = required ? ReadRequired(what, folder, name, allocator) : ReadFile(folder, name, allocator);
  if (!data) return nullptr;
  char path[ZFileSystem::kMaxPath] = "";
  unsigned int bytes = 0, allocSize = 0;
  const bool sized = Join(path, folder, name) && gStoreFileSystem &&
                     gStoreFileSystem->GetSizes(ZFileSystem::cLogDev_AUTO_FilesRoot, path, &bytes, &allocSize);
  if (sized && UxAssetMgr_ValidateAssetDef(static_cast<const UxAssetDef*>(data), bytes)) return data;
  std::fprintf(stderr, "riptyd: the UI database %s is damaged (--log names the fault)\n", Where(folder, name).c_str());
  std::fflush(stderr);
  return nullptr;
}

bool MemStore::AppInit() {
  config.Init();
  config.Edit();
  if (config.systemConfig.logAppFlow) debugAppFlow("enter MemStore::AppInit");
  reporting = config.memoryConfig.memoryReporting != 0;
  systemReporting = config.memoryConfig.systemMemoryReporting != 0;

  if (!MemPartition::Init(config.memoryConfig.memParams)) {
    debugBigWarning("no block for the memory partition");
    std::fprintf(stderr, "riptyd: the data store cannot take its block of memory\n");
    std::fflush(stderr);
    return false;
  }

  configGob = ReadArchive("configGob", Config::System::gobFolder, Config::FileNames::configGob, appHeapAllocator);
  if (!configGob) return false;
  if (Config::readConfigFromGob) {
    if (!ConfigParse(configGob, &config)) {
      debugBigWarning("failed parsing configGob:  file = %s\\%s", Config::System::gobFolder,
                      Config::FileNames::configGob);
      return false;
    }
  } else {
    debugBigWarning("config params from Config.cpp (NOT using values in config gob");
  }
  config.Edit();

  fePoolPtr = PAlloc(static_cast<unsigned int>(config.fwConfig.poolSize), 6);
  if (!fePoolPtr) return false;
  cardPoolPtr = PAlloc(kCardPoolSize, 6);
  if (!cardPoolPtr) return false;

  void* pres = PAlloc(static_cast<unsigned int>(config.appConfig.presHeapSize), 6);
  presHeap.SetHeap(pres, config.appConfig.presHeapSize);
  presHeapAllocator.Init(&presHeap);

  const char* bin = Config::System::binFolder;
  const Config::FileNames& names = config.fileNames;
  // The intro runs without its database when it cannot be read.
  introAdb = ReadDatabase("introAdb", names.introAdb, presHeapAllocator, false);
  if (!(creditsAdb = ReadDatabase("creditsAdb", names.creditsAdb, appHeapAllocator, true))) return false;
  if (!(gameAdb = ReadDatabase("gameAdb", names.gameAdb, appHeapAllocator, true))) return false;
  if (!(cvSdb = ReadRequired("cvSdb", bin, names.cvSdb, appHeapAllocator))) return false;
  if (!(narSdb = ReadRequired("narSdb", bin, names.narSdb, appHeapAllocator))) return false;
  if (!(ppSdb = ReadRequired("ppSdb", bin, names.ppSdb, appHeapAllocator))) return false;
  return true;
}

bool MemStore::EnterPhase(const char* label) {
  if (SetState(cGameInit, label)) return true;
  std::fprintf(stderr, "riptyd: no room for the game heap (%s): the memory partition is too small\n",
               label ? label : "");
  std::fflush(stderr);
  return false;
}

bool MemStore::FeInit(bool loadFeAdb, const char* label) {
  if (config.systemConfig.logAppFlow) debugAppFlow("enter MemStore::FeInit");
  if (!EnterPhase(label)) return false;
  if (loadFeAdb) {
    feAdb = ReadDatabase("feAdb", config.fileNames.feAdb, gameHeapAllocator, true);
    if (!feAdb) return false;
  }
  return true;
}

bool MemStore::GameInit(const char* label) {
  if (config.systemConfig.logAppFlow) debugAppFlow("enter MemStore::GameInit");
  return EnterPhase(label);
}

bool MemStore::MoviePlayerInit() {
  if (config.systemConfig.logAppFlow) debugAppFlow("enter MemStore::MoviePlayerInit");
  return SetState(cGameInit, "movie");
}

void MemStore::FinishedInit() { SetState(cGame, nullptr); }

void* MemStore::PAlloc(unsigned int size, int alignLog2) {
  return appHeapAllocator.zmallocAligned(size, static_cast<unsigned int>(alignLog2));
}

void* MemStore::Alloc(unsigned int size, int alignLog2) {
  return gameHeapAllocator.zmallocAligned(size, static_cast<unsigned int>(alignLog2));
}

void* MemStore::ReadFile(const char* folder, const char* name, KyrCore::ZAllocator& allocator) {
  return ReadWhole(ZFileSystem::cLogDev_AUTO_FilesRoot, folder, name, allocator);
}

void* MemStore::ReadFileHost(const char* folder, const char* name, KyrCore::ZAllocator& allocator) {
  return ReadWhole(ZFileSystem::cLogDev_HOST_FilesRoot, folder, name, allocator);
}

bool MemStore::ReadFile(const char* path, int, int size, void* dest) {
  bool ok = gStoreFileSystem && path && dest && size > 0 &&
            gStoreFileSystem->ReadFile(ZFileSystem::cLogDev_AUTO_FilesRoot, path, static_cast<unsigned char*>(dest), 0,
                                       static_cast<unsigned int>((int64_t{size} + 2047) / 2048));
  if (!ok) zprintf("    cannot read %s\n", path ? path : "(null)");
  return ok;
}

bool MemStore::GetFileSizes(const char* path, unsigned int* bytes, unsigned int* allocSize) {
  bool ok = gStoreFileSystem && path && bytes && allocSize &&
            gStoreFileSystem->GetSizes(ZFileSystem::cLogDev_AUTO_FilesRoot, path, bytes, allocSize);
  if (!ok) zprintf("    MemStore::GetFileSizes:Cannot read %s\n", path ? path : "(null)");
  return ok;
}
