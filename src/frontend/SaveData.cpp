#include "frontend/SaveData.h"

uint32_t gTmpRestoreTempPlayerFileCalls = 0;

void TmpInitLevelGoals() {}

void TmpRestoreTempPlayerFile() { ++gTmpRestoreTempPlayerFileCalls; }
