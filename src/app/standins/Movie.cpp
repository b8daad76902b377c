#include "app/standins/Movie.h"

#include "common/KyrCore/ZLog.h"

uint32_t gPlayMovieCalls = 0;
std::string gLastMoviePath;

void PlayMovie(const char* path, int, int) {
  ++gPlayMovieCalls;
  gLastMoviePath = path ? path : "";
  KyrCore::zprintf("movie %s: no movie player yet\n", gLastMoviePath.c_str());
}
