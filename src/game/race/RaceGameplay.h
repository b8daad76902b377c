// Race gameplay: the racers of a race and what each one is made of. The
// world creates the players when a course loads, runs each human player's
// craft controller every frame and draws each human view through that
// player's chase camera; the game modes read and write the players' race
// bookkeeping. This header is the library's public face: callers outside
// src/game/race include it and nothing else.
#pragma once

#include "game/race/AnimatingRider.h"
#include "game/race/Boost.h"
#include "game/race/CraftController.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/RiderAnim.h"
#include "game/race/RiderAnimDB.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/race/Replay.h"
