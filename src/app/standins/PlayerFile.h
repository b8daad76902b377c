// Stand-in of the working copy of the player file, as far as a game load
// uses it: the season's line-up of computer riders. The save data's own
// player file (frontend/SaveData.h) takes this over once it has its fields.
#pragma once

#include <cstdint>

struct HyTempPlayerFile {
  int8_t cpuRiders[8];
  int32_t activeWorldTour;  // truth value
};

// The temporary (working) copy of the player file.
HyTempPlayerFile* TmpGetTempPlayerFile();
// Copies the temporary player file into the backup copy.
void TmpSyncBackupPlayerFile();
// The backup copy and the calls of TmpSyncBackupPlayerFile so far.
extern HyTempPlayerFile gTmpBackupPlayerFile;
extern uint32_t gTmpSyncBackupPlayerFileCalls;
