// riptyd: start-up on the host. Reads the host options, mounts the disc and
// runs the boot path.
#include <cstdio>
#include <string>

#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/demo/Demo.h"
#include "platform/host/Options.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"
#include "platform/kernel/Sif.h"
#include "platform/mem/Memory.h"

namespace {

int Boot(const Host::Options& opt, int argc, char** argv) {
  using KyrCore::ZFileSystem;
  if (!Host::Disc::Mount(opt.disc)) {
    std::fprintf(stderr, "riptyd: the disc folder %s does not exist (see --disc)\n", opt.disc.c_str());
    return 2;
  }
  Host::FileIo::SetDataRoot(opt.disc);
  Host::FileIo::SetOutputRoot(Host::DataHome() + "/host");
  std::string error;
  if (!Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "riptyd: %s\n", error.c_str());
    return 2;
  }

  unsigned short language, aspect, playmode, toInactive, toGameplay, volume, dirSector;
  sceDemoStart(argc, argv, &language, &aspect, &playmode, &toInactive, &toGameplay, &volume, &dirSector);

  ZFileSystem fs;
  fs.Initialize(ZFileSystem::cFSM_DVD, false);
  fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  fs.SetDeviceAndRoot_CD_IOP("\\RIPTYD\\MODULES\\");

  char path[ZFileSystem::kMaxPath];
  sceSifInitRpc(0);
  sceCdInit(SCECdINIT);
  fs.GetFileSpec(ZFileSystem::cLogDev_CDorDVD_IOP_Modules, "IOPRP23.IMG", path);
  while (!sceSifRebootIop(path)) {
  }
  while (!sceSifSyncIop()) {
  }
  sceSifInitRpc(0);
  sceSifInitIopHeap();
  sceCdInit(SCECdINIT);
  sceCdMmode(SCECdDVD);
  for (const char* m : {"SIO2MAN.IRX", "PADMAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "LIBSD.IRX"}) {
    fs.GetFileSpec(ZFileSystem::cLogDev_AUTO_IOP_Modules, m, path);
    if (sceSifLoadModule(path, 0, nullptr) < 0) std::printf("Can't load module \"%s\"\n", path);
  }

  std::printf("riptyd: console memory mapped at 0x%08x (%u MiB), scratchpad at 0x%08x\n", Host::Mem::kMainBase,
              Host::Mem::kMainSize >> 20, Host::Mem::kScratchBase);
  std::printf("riptyd: disc %s mounted: %zu files\n", opt.disc.c_str(), Host::Disc::Entries().size());
  std::printf("riptyd: I/O processor rebooted with %s; modules:", Host::Sif::IopImage().c_str());
  for (const auto& m : Host::Sif::LoadedModules()) std::printf(" %s", m.c_str());
  std::printf("\nriptyd: master volume %u/10\n", volume);
  std::printf("riptyd: boot path complete; the game itself is not built yet\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "riptyd: %s\n%s", error.c_str(), Host::OptionsHelp(argv[0]).c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp(argv[0]).c_str(), stdout);
    return 0;
  }
  if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
  KyrCore::SetDiagnosticsEnabled(opt.log || KyrCore::DiagnosticsEnabled());
  return Boot(opt, argc, argv);
}
