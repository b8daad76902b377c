// The race gameplay's pieces the application and the screens reach through
// this header: the craft controller, the replay clock and the chase camera,
// all of them the race library's (game/race).
#pragma once

#include "game/race/CraftController.h"
#include "game/race/HyCamera.h"
#include "game/race/Replay.h"
