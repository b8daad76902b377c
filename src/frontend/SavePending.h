// The game-data rules the card screens and name entry call that the save
// data (frontend/save) does not hold yet, each as the save data will: the
// default player and records files, the season reset, unlocking everything,
// the front end's choices from the player file, taking a record out of a
// card image, and merging the card's records of a track into the current
// ones. The definitions are weak: the save data's own replace them as they
// land (this file and its .cpp are deleted then).
//
// Callers: CardScreens, NameEntry, CardIo. Nothing here allocates or fails.
#pragma once

#include "frontend/save/SaveRules.h"
#include "game/config/Config.h"

// The current player file's defaults (the name is kept); with the
// configuration's unlock-all switch every unlockable item is unlocked.
void TmpInitPlayer1Data();
// The season state of the temporary player file back to the start.
void TmpResetPlayer1Data();
// The current records' defaults: names "A" to "E", riders 0 to 4, times 270
// to 390 s, scores 50,000 to 10,000, on every track.
void TmpInitRecordData();
// Unlocks every unlockable item of the current player file.
void UnlockAll();
// FeDB's choices (and with copyName its player name) from the temporary
// player file.
void TmpCopyFEDataFromPlayerFile(int copyName);
// The unlock settings of the configuration (the program's start-up gives
// them; none: nothing is unlocked).
void TmpSetUnlockConfig(const Config::Unlock* unlock);
// Whether a new player's name is the configured unlock name (empty or none:
// no name is).
bool TmpUnlockNameMatches(const char* name);
// Merges the card's five best of every table of the track (1-8; any other
// track: nothing) into the current records: the best five of both, an entry
// the two share counted once.
void TmpMergeCardRecords(const HyRecordFile& card, HyRecordFile& current, int track);
