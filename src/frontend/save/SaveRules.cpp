#include "frontend/save/SaveRules.h"

namespace {
HyPlayerFile g_currentPlayerFile;
HyRecordFile g_currentRecordFile;
HyPlayerFile g_tempPlayerFile;
HyRecordFile g_tempRecordFile;
HyPlayerFile g_backupPlayerFile;
HyRecordFile g_backupRecordFile;
}  // namespace

HyPlayerFile* TmpGetCurrentPlayerFile() { return &g_currentPlayerFile; }
HyRecordFile* TmpGetCurrentRecordFile() { return &g_currentRecordFile; }
HyPlayerFile* TmpGetTempPlayerFile() { return &g_tempPlayerFile; }
HyRecordFile* TmpGetTempRecordFile() { return &g_tempRecordFile; }
HyPlayerFile* TmpGetBackupPlayerFile() { return &g_backupPlayerFile; }
HyRecordFile* TmpGetBackupRecordFile() { return &g_backupRecordFile; }

void TmpSyncTempPlayerFile() { g_tempPlayerFile = g_currentPlayerFile; }
void TmpSyncTempRecordFile() { g_tempRecordFile = g_currentRecordFile; }
void TmpSyncPlayerFile() { g_currentPlayerFile = g_tempPlayerFile; }
void TmpSyncRecordFile() { g_currentRecordFile = g_tempRecordFile; }
void TmpSyncBackupPlayerFile() { g_backupPlayerFile = g_tempPlayerFile; }
void TmpSyncBackupRecordFile() { g_backupRecordFile = g_tempRecordFile; }
void TmpRestoreTempPlayerFile() { g_tempPlayerFile = g_backupPlayerFile; }
void TmpRestoreTempRecordFile() { g_tempRecordFile = g_backupRecordFile; }

void TmpInitLevelGoals() {}

void ProcessPostGameConditions() {}
