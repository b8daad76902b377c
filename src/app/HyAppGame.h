// The player definitions of a load and the rider and craft keys.
#pragma once

#include "app/core/GameChoices.h"
#include "game/world/World.h"

// Fills the static definitions for the front end's choices (the human
// players, then the computer racers), sets *out to them and returns how many
// were filled: never more than 8.
int CreatePlayerDefs(PlayerDef** out);

// The key under which a rider's or a craft's data are found; null and false
// for an id out of range.
bool RiderIDtoNames(RiderID id, const char** out);
bool CraftIDtoNames(CraftID id, const char** out);
