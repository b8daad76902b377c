// The game data rules on the front end's side: the entry points the screens
// call, reading the front-end database (g_HyAppFeDB), the configuration, the
// world and the running game mode, applying the save data's rules
// (frontend/save/SaveRules.h) to the player and records files and writing
// the results back into the database (ranks, record places, notices).
//
// Who calls it: the FeDB constructor (TmpInitLevelGoals), the main menu, the
// selection screens, name entry, the card screens and the post-race screens.
//
// What it owns: nothing; the files are the save data's copies.
//
// How it fails: outside a race (no game or world) the post-race rules enter
// nothing; a track outside 1-8 gives no record and no season goal; card
// failures return 0 as SaveRules.h says.
#pragma once

#include <cstdint>

#include "game/config/Config.h"

class BasePlayer;

// (In FeDB.cpp.) FeDB::levelGoalTable's season goals: the points needed of the combo race
// type; every other entry zero.
void TmpInitLevelGoals();

// The current records' defaults.
void TmpInitRecordData();
// The current player file's defaults (unlocks by the configuration's
// unlock-all switch) with every rider's craft at the craft's own ratings.
void TmpInitPlayer1Data();
// Every rider's (one rider's) craft attribute points of the current player
// file from the craft table.
void ResetCraftAttributes(int rider);
// Starts the current player file's season choices for a rider.
void TmpReInitPlayer1Data(int rider, int wetsuit, int craft);
// Resets the season state of the temporary player file.
void TmpResetPlayer1Data();
// Unlocks all content in the current player file.
void UnlockAll();
// The unlock settings the rules read (the program's start-up gives the
// configuration's unlockConfig); none set: the application's configuration,
// and without an application nothing is unlocked.
void TmpSetUnlockConfig(const Config::Unlock* unlock);
// Whether a new player's name is the configured unlock name (unlockName;
// empty or none: no name is).
bool TmpUnlockNameMatches(const char* name);

// The front end's selections from the temporary player file (the name too
// when copyName is nonzero), and back (the name always).
void TmpCopyFEDataFromPlayerFile(int copyName);
void TmpCopyPlayerFileFromFEData();
// The front end's presentation rider of the chosen rider shows the chosen
// wetsuit (read from the disc when the variety manager does not hold it);
// nothing without a front-end world.
void SyncFrontEndRiderOutfit();

// Merges the card's records of the race's track (GetTrack: the trick track
// in trick races) into the current records and saves them: 1 or 0.
int TmpMergeRecordData();

// After a race: the humans' times and scores into the temporary records of
// the race's track (GetTrack; none outside 1-8) with their places in the
// new-record fields, personal bests in a season, then the season rules.
// The season rules' qualified flag in season mode, 2 otherwise.
int ProcessPostGameConditions();
// The season rules of track index t: the race's points twice (finishing
// order, trick-score order), the overall place, the goals, qualification
// and the season's end. The qualified flag.
int CalculateCompletedSeasonGoals(int t);
// Season points for FeDB's players in their current order.
void UpdatePointTotals();
// The race's racers ordered by season points (equal points keep their
// order) into players; sets FeDB's overallRank.
void TmpGetOverallResults(BasePlayer** players);
// The season points of the race's racers from the backup player file.
void RestoreSeasonPoints();
// Rescue goals: none.
void CalculateCompletedRescueGoals();

// The selection screens' queries on the temporary player file, for the
// current rider (player 1's or 2's by currPlayer; the season's in a season).
void CalcUnlockedWetsuits(int8_t out[4]);
void CalcUnlockedRiders(int8_t out[8]);
void CalcUnlockedTracks(int8_t out[8]);
int CalcMaxSeasonDiffIndex();
