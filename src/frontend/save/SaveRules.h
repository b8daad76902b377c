// The game data rules: the three in-memory copies of the player file and of
// the records file (current: the image read from and written to the card;
// temporary: the working copy screens and rules edit; backup: a snapshot of
// the temporary copy that undoes a race's changes) and the operations that
// move data between them.
//
// Who calls it: the front-end database (the current copies are its
// playerFile and recordFile), the card screens, the selection and post-race
// screens, the race gameplay (craft attribute points, best times).
//
// What it owns: the six copies, zero until defaults or a card give them
// contents. It allocates nothing and cannot fail.
#pragma once

#include "frontend/save/SaveFiles.h"

// The current copies (FeDB::playerFile and FeDB::recordFile).
HyPlayerFile* TmpGetCurrentPlayerFile();
HyRecordFile* TmpGetCurrentRecordFile();
// The temporary (working) copies and the backup of the player file.
HyPlayerFile* TmpGetTempPlayerFile();
HyRecordFile* TmpGetTempRecordFile();
HyPlayerFile* TmpGetBackupPlayerFile();
HyRecordFile* TmpGetBackupRecordFile();

// current -> temporary
void TmpSyncTempPlayerFile();
void TmpSyncTempRecordFile();
// temporary -> current
void TmpSyncPlayerFile();
void TmpSyncRecordFile();
// temporary -> backup
void TmpSyncBackupPlayerFile();
void TmpSyncBackupRecordFile();
// backup -> temporary
void TmpRestoreTempPlayerFile();
void TmpRestoreTempRecordFile();

// Fills FeDB::levelGoalTable of g_HyAppFeDB with the season goals (left zero here).
void TmpInitLevelGoals();
// After a race: enters the times and scores into the records, evaluates the
// season goals and raises the new-record flags (here: nothing yet).
void ProcessPostGameConditions();
