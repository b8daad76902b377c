// The race gameplay's HyGame classes the application uses (the craft
// controller's modes, the replay clock, the chase camera) are the race
// library's (game/race); this header includes them for the application's
// readers.
#pragma once

#include "game/race/RaceGameplay.h"
