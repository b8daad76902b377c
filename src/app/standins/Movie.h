// Stand-in of the movie player: there is no decoder yet, so a movie plays as
// nothing and the call returns at once.
#pragma once

#include <cstdint>
#include <string>

// Plays an MPEG-2 program stream full screen (volume 0-100, skippable once
// bypassFrame frames are decoded); the stand-in only notes the call.
void PlayMovie(const char* path, int volume, int bypassFrame);
// The calls so far and the last movie asked for.
extern uint32_t gPlayMovieCalls;
extern std::string gLastMoviePath;
