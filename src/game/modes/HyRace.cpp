#include "game/modes/HyRace.h"
