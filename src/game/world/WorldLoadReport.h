// The short report of a loaded world that a successful world load prints
// through the diagnostic print (riptyd --log): whether the water is there,
// the players (humans among them), the presentation shots, and whether the
// start and finish regions were found (trigger regions of object type 0x200
// and 0x300, static or moving with an animated object). One line each; a
// world with presentation riders or craft (the front end's background) adds
// a line counting them (craft in the water beyond the players' own).
//
// Called by the table-driven loader at the end of a load; reads the world
// only and owns nothing. It cannot fail.
#pragma once

#include <string>

class HyWorld;

// The report's lines; levelName null reads "(none)".
std::string WorldLoadReport(const HyWorld& world, const char* levelName);
void PrintWorldLoadReport(const HyWorld& world, const char* levelName);
