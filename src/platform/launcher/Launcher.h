// The disc launcher's interface (the console's sceDemoStart / sceDemoEnd):
// a program started from a launcher disc reads its settings from the
// launcher's arguments and tells the launcher why it ended. On the host the
// launcher's arguments are the program's own: any argument of the form
// NAME=VALUE with one of the names below sets that value; the rest keep the
// launcher's defaults.
#pragma once

enum { SCE_DEMO_ENDREASON_ATTRACT_INTERRUPTED = 0, SCE_DEMO_ENDREASON_ATTRACT_COMPLETE = 1,
       SCE_DEMO_ENDREASON_PLAYABLE_INACTIVITY_TIMEOUT = 2, SCE_DEMO_ENDREASON_PLAYABLE_GAMEPLAY_TIMEOUT = 3,
       SCE_DEMO_ENDREASON_PLAYABLE_COMPLETE = 4, SCE_DEMO_ENDREASON_PLAYABLE_QUIT = 5 };

// Names: language, aspect, playmode, to_inactive, to_gameplay,
// mastervolumescale (0-10, default 10), directorysectornum.
void sceDemoStart(int argc, char** argv, unsigned short* language, unsigned short* aspect,
                  unsigned short* playmode, unsigned short* to_inactive, unsigned short* to_gameplay,
                  unsigned short* mastervolumescale, unsigned short* directorysectornum);
void sceDemoEnd(int reason);

namespace Host::Launcher {
// The reason given to sceDemoEnd, or -1 while it has not been called.
int EndReason();
}  // namespace Host::Launcher
