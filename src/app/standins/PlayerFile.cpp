#include "app/standins/PlayerFile.h"

namespace {
HyTempPlayerFile g_tempPlayerFile;
}

HyTempPlayerFile gTmpBackupPlayerFile;
uint32_t gTmpSyncBackupPlayerFileCalls = 0;

HyTempPlayerFile* TmpGetTempPlayerFile() { return &g_tempPlayerFile; }

void TmpSyncBackupPlayerFile() {
  gTmpBackupPlayerFile = g_tempPlayerFile;
  ++gTmpSyncBackupPlayerFileCalls;
}
