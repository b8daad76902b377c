// The combo race (HyRace), the time race (HyTime) and the trick race (HyTrick).
#pragma once

#include "game/race/HyBaseGame.h"
