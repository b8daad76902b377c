// riptyd: the program's entry. On the host it first reads the host options,
// mounts the disc and brings the stand-in console up; then it runs as on the
// console: the launcher's arguments, the application object's Init, Run and
// Shutdown, and the return to the launcher.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/HyApp.h"
#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/FileIo.h"
#include "platform/launcher/Launcher.h"
#include "platform/mem/Memory.h"

namespace {

// Host start-up; false (with a message) when the program cannot run.
bool StartHost(int argc, char** argv, int* status, Host::Options& opt) {
  Host::Mem::Init();
  std::string error;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "riptyd: %s\n%s", error.c_str(), Host::OptionsHelp(argv[0]).c_str());
    *status = 2;
    return false;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp(argv[0]).c_str(), stdout);
    *status = 0;
    return false;
  }
  if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
  KyrCore::SetDiagnosticsEnabled(opt.log || KyrCore::DiagnosticsEnabled());
  if (!Host::Disc::Mount(opt.disc)) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(opt.disc, ec);
    std::fprintf(stderr, "riptyd: the disc folder %s %s (see --disc)\n", opt.disc.c_str(),
                 exists ? "is not a folder" : "does not exist");
    *status = 2;
    return false;
  }
  Host::FileIo::SetDataRoot(opt.disc);
  Host::FileIo::SetOutputRoot(Host::DataHome() + "/host");
  if (!Host::Console::OpenMemcard(opt, &error) || !Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "riptyd: %s\n", error.c_str());
    *status = 2;
    return false;
  }
  // --frames reached or the window closed: shut the engine down first.
  Host::Video::SetExitHandler([](int code) {
    if (g_HyApp) g_HyApp->Shutdown();
    Host::Video::Shutdown();
    ExitSampler(code);
  });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  Host::Options opt;
  if (!StartHost(argc, argv, &status, opt)) return status;

  unsigned short language, aspect, playmode, toInactive, toGameplay, volume, dirSector;
  sceDemoStart(argc, argv, &language, &aspect, &playmode, &toInactive, &toGameplay, &volume, &dirSector);
  g_SampVolScale = MasterVolumeScale(volume);

  g_HyApp = new HyApp();
  g_HyApp->Init();
  // --no-movies: the compiled-in configuration's movie switch, off.
  if (opt.noMovies) g_HyApp->memStore.config.fwConfig.playMovieFlag = 0;
  const bool started = g_HyApp->rc != nullptr;
  if (!started) std::fprintf(stderr, "riptyd: start-up stopped (see the message above)\n");
  g_HyApp->Run();
  g_HyApp->Shutdown();
  Host::Video::Shutdown();
  ExitSampler(started ? 0 : 1);
}
