/*
 * Two entry points only raise global counters; the season goals function does nothing.
 */
#include "frontend/SaveData.h"

uint32_t gTmpRestoreTempPlayerFileCalls = 0;
uint32_t gProcessPostGameConditionsCalls = 0;

void TmpInitLevelGoals() {}

void TmpRestoreTempPlayerFile() { ++gTmpRestoreTempPlayerFileCalls; }

void ProcessPostGameConditions() { ++gProcessPostGameConditionsCalls; }
