// Stand-in of the rescue world: the world itself with nothing of rescue
// mode's own.
#pragma once

#include "game/world/World.h"

// The world of rescue mode.
class HyRescueWorld : public HyWorld {};
