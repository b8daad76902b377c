// Stand-in of the save data's season rules and player and records files,
// which the front-end database refers to: the files are empty records, the
// season goals stay zero, and restoring the temporary player file only
// counts its calls.
#pragma once

#include <cstdint>

struct HyPlayerFile {};
struct HyRecordFile {};

// Fills FeDB::levelGoalTable of g_HyAppFeDB with the season goals (left zero here).
void TmpInitLevelGoals();
// Copies the saved backup of the player file into the temporary copy.
void TmpRestoreTempPlayerFile();
// Calls of TmpRestoreTempPlayerFile so far.
extern uint32_t gTmpRestoreTempPlayerFileCalls;
