// The game's call: buffers from the application's data store, and nothing
// when the configuration turns movies off.
#include "app/core/HyApp.h"
#include "frontend/movie/Movie.h"

namespace {

void* GameAlloc(unsigned int size, int alignLog2) { return g_HyApp->memStore.Alloc(size, alignLog2); }

}  // namespace

void PlayMovie(const char* path, int volume, int bypassFrame) {
  if (!g_HyApp || !g_HyApp->memStore.config.fwConfig.playMovieFlag) return;
  PlayMovieWith(GameAlloc, path, volume, bypassFrame);
}
