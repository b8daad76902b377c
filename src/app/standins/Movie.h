// Stand-in of the movie player: there is no decoder yet, so a movie plays as
// nothing and the call returns at once.
#pragma once

// Plays an MPEG-2 program stream full screen (volume 0-100, skippable once
// bypassFrame frames are decoded); the stand-in plays nothing.
void PlayMovie(const char* path, int volume, int bypassFrame);
