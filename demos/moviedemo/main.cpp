// moviedemo: plays one movie of the disc (default: the build's sample disc)
// with the game's movie player, as the game does (volume 90; Start or Cross
// skips it after 30 pictures), then says what it did: the pictures decoded
// and shown, the fields the movie took and the sound sent to the driver.
//
//   moviedemo [options] MOVIES/USA.PSS
//
// A path without a device is a file of the disc ("cdrom0:"); "host0:..." and
// the like are opened as they stand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/SndEngine/SndEngine.h"
#include "common/fw/PadMgr.h"
#include "demokit/DemoKit.h"
#include "frontend/movie/Movie.h"
#include "platform/sif/Sif.h"

namespace {

KyrCore::ZStackAllocator* g_heap = nullptr;

void* Alloc(unsigned int size, int alignLog2) { return g_heap->zmallocAligned(size, static_cast<unsigned>(alignLog2)); }

// The host options that take a value: the movie is the one other word.
bool TakesValue(const char* a) {
  for (const char* o : {"--disc", "--memcard", "--frames", "--screenshot", "--screenshot-dir", "--input", "--wav",
                        "--scale"})
    if (std::strcmp(a, o) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string movie;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && argv[i][0] != '-' && !std::strchr(argv[i], '=') && !TakesValue(argv[i - 1]) && movie.empty())
      movie = argv[i];
    else
      args.push_back(argv[i]);
  }
  DemoKit::Setup setup{"moviedemo", {0, 0, 0, 0}};
  setup.defaultFrames = 36000;  // a movie ends the demo before that
  setup.mountDisc = true;
  setup.extraHelp = "  MOVIE               the movie: a disc path (MOVIES/USA.PSS) or a device path\n";
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(static_cast<int>(args.size()), args.data(), setup, &demo); status >= 0)
    return status;
  if (movie.empty()) {
    std::fprintf(stderr, "moviedemo: which movie? (e.g. moviedemo --headless MOVIES/USA.PSS)\n");
    return 2;
  }
  const std::string path = movie.find(':') == std::string::npos ? "cdrom0:/" + movie : movie;

  if (sceSifLoadModule("cdrom0:\\RIPTYD\\MODULES\\WEXLSND.IRX;1", 0, nullptr) < 0 || snd_StartSoundSystem() != 1)
    std::fprintf(stderr, "moviedemo: no sound driver: the movie plays silently\n");
  gPadMgr.Start(1);
  g_heap = demo.heap;

  PlayMovieWith(Alloc, path.c_str(), 90, 30);

  const MovieReport& r = LastMovieReport();
  if (!r.opened) {
    std::fprintf(stderr, "moviedemo: cannot open %s\n", path.c_str());
    return 1;
  }
  std::printf("moviedemo: %s: %d pictures decoded, %d shown, %d fields (%d without a new picture)%s\n", path.c_str(),
              r.pictures, r.shown, r.fields, r.missedFields, r.skipped ? ", skipped" : "");
  std::printf("moviedemo: sound %s: %lld bytes sent to the driver of %lld taken from the movie\n",
              r.sound ? "played" : "silent", static_cast<long long>(r.soundBytes),
              static_cast<long long>(r.soundTaken));
  return r.pictures > 0 ? 0 : 1;
}
