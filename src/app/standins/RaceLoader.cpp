#include "app/standins/RaceLoader.h"

HyRaceLoader::HyRaceLoader(HyRace* r, HyWorldLoader* l, const char* level, const char* diff)
    : race(r), loader(l), levelName(level), difficulty(diff) {}

int HyRaceLoader::Load() { return 1; }
