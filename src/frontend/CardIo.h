// The save data on the memory card: the file-type table the card manager is
// started with (gFileTypeList: the player file and the records file), and
// the loads and saves of the game-data rules, each on MEMORY CARD slot 1
// with up to 5 attempts: the current player or records file (FeDB's) is
// turned into its full card image and written, or a card image is read,
// verified by the card manager, checked and clamped by the save data and
// copied into the current file.
//
// Callers: the framework's start-up (UxCardMgr_Init with gFileTypeList), the
// memory-card screens, name entry. A failed load leaves the current file as
// it was; every result is 1 (done) or 0 (failed), the reason of the last
// failure in CardIo_LastError (naming the file).
#pragma once

#include "common/fw/UxCardMgr.h"

// The two save-file kinds (row 0 player file, row 1 records file).
extern UxFileType gFileTypeList[2];

// Saves the current player file under `name` (the player prefix and at most
// seven characters).
int TmpSavePlayer1Data(const char* name);
// Reads the player file of `name` into the current player file.
int TmpReadPlayer1Data(const char* name);
// Saves the current records file.
int TmpSaveRecordData();
// Reads the records file into the current records file.
int TmpReadRecordData();
// Merges the card's records of the track being played into the current
// records (the best five of both), then saves them; when the card has no
// readable records file the current records are saved as they are.
int TmpMergeRecordData();

const char* CardIo_LastError();
