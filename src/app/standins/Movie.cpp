#include "app/standins/Movie.h"

#include "common/KyrCore/ZLog.h"

void PlayMovie(const char* path, int, int) { KyrCore::zprintf("movie %s: no movie player yet\n", path ? path : ""); }
