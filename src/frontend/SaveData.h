// Stand-in of the save data's season rules and player and records files,
// which the front-end database refers to: the files are empty records, the
// season goals stay zero, and restoring the temporary player file and the
// post-race processing only count their calls.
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
// After a race: enters the times and scores into the records, evaluates the
// season goals and raises the new-record flags (here: only counts its calls).
void ProcessPostGameConditions();
extern uint32_t gProcessPostGameConditionsCalls;
