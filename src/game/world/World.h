// The world library's public header: what the program and the screens use
// of it. The world object (HyWorld, with the rescue world deriving from it
// elsewhere), the table-driven world loader with the load records it takes
// (HyWorldLoaderV2, PlayerDef, WorldLoadConfig, PresConfig,
// AppSpecifiedData), the load report, and the services the program hands
// the world (WorldApp: its configuration and display-list writers).
//
// The program constructs a world in the game heap, initialises it, and
// loads it with a loader on its stack; see the headers below for what each
// owns and how it fails.
#pragma once

#include "game/world/HyWorld.h"
#include "game/world/WorldApp.h"
#include "game/world/WorldLoadReport.h"
#include "game/world/WorldLoader.h"
