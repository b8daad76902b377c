#include "game/world/WorldInitializer.h"
#include "game/world/GobLoader.h"
