/*
 * Keeps a working player file and a backup as static objects and copies them whole, so a restore
 * drops every change since the last sync.
 */
#include "frontend/save/SaveData.h"

namespace {
HyPlayerFile g_tempPlayerFile;
HyPlayerFile g_backupPlayerFile;
}  // namespace

HyPlayerFile* TmpGetTempPlayerFile() { return &g_tempPlayerFile; }
HyPlayerFile* TmpGetBackupPlayerFile() { return &g_backupPlayerFile; }

void TmpSyncBackupPlayerFile() { g_backupPlayerFile = g_tempPlayerFile; }

void TmpRestoreTempPlayerFile() { g_tempPlayerFile = g_backupPlayerFile; }

void TmpInitLevelGoals() {}

void ProcessPostGameConditions() {}
