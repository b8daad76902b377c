// The game modes: the rules of a race behind the game-mode interface
// (game/race/HyBaseGame.h). HyRace runs a combo race, HyTime a time race and
// HyTrick a trick race. The application builds one of them after the world
// is loaded; the race loader gives it the AI race; the application, the
// world's trigger dispatch, the players, the audio and the front end then
// reach it through HyBaseGame's operations.
#pragma once

#include "game/modes/HyRace.h"
// The rescue mode (HyRescue) and its world (HyRescueWorld).
#include "game/modes/Rescue.h"
