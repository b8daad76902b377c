// The game data rules: the three in-memory copies of the player file and of
// the records file (current: the image read from and written to the card;
// temporary: the working copy screens and rules edit; backup: a snapshot of
// the temporary copy that undoes a race's changes), their defaults, the
// best-five records tables (a new result, a merge with the card's copy), the
// season rules after a race (points, goals that earn attribute points,
// unlocks, qualification, the season's end), the unlock queries, and the
// loading and saving of both files on the card in slot 1 with retries.
//
// The rules here work on the records and on plain descriptions of a race;
// the front end's side (src/frontend/FeGameData.h) reads the front-end
// database, the world and the game mode, calls these and writes the notices
// back.
//
// Who calls it: the front-end database (the current copies are its
// playerFile and recordFile) and FeGameData, the card screens, the race
// gameplay (craft attribute points, best times, the season's line-up).
//
// What it owns: the six copies, zero until defaults or a card give them
// contents. It allocates nothing.
//
// How it fails: a record result for a track outside 1-8 is not entered; a
// failed load leaves the current copy as it was and returns 0; a failed save
// returns 0 and leaves the data in memory.
#pragma once

#include <cstdint>

#include "frontend/save/SaveFiles.h"

// ---- The copies ------------------------------------------------------------

// The current copies (FeDB::playerFile and FeDB::recordFile).
HyPlayerFile* TmpGetCurrentPlayerFile();
HyRecordFile* TmpGetCurrentRecordFile();
// The temporary (working) copies and the backups.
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

// ---- Defaults ----------------------------------------------------------------

// Every track's five places of the four tables: names "A" to "E", riders 0
// to 4, times 270 to 390 s, scores 50000 down to 10000.
void InitRecordDefaults(HyRecordFile& file);
// A new player: no season, first track, amateur, every rider's first craft
// with wetsuit and decals 1, no scores, best times kNoTime, no points, no
// line-up; every unlock set (unlockAll) or clear. The craft attribute points
// are the caller's (the craft table is the race gameplay's).
void InitPlayerDefaults(HyPlayerFile& file, bool unlockAll);
// The unlocks of a new player under the unlock-all switch, nothing else.
void UnlockEverything(HyPlayerFile& file);
// A season started with a rider: the choices of the rider and its unlocks
// of craft, wetsuits, decals, difficulties and movie cleared. The craft
// attribute points of the rider are the caller's.
void ReInitPlayerForRider(HyPlayerFile& file, int rider, int wetsuit, int craft);
// The season state reset: first track, no season, amateur, rider 0, no
// points or line-up, the four later tracks locked again.
void ResetSeasonState(HyPlayerFile& file);

// Whether a typed player name is the configured unlock name; an empty or
// missing configured name matches nothing.
bool IsUnlockName(const char* typed, const char* unlockName);

// ---- Records -----------------------------------------------------------------

// The four best-five tables of the records file.
enum RecordTable { cRecordComboTimes = 0, cRecordComboScores = 1, cRecordRaceTimes = 2, cRecordTrickScores = 3 };

// Enters a result into a track's five entries from `first` (track index x 5):
// at the first place it beats (a smaller time, a larger score; an equal one
// does not displace), the lower entries moving down and the fifth dropped;
// the new entry's name empty. The 1-based place, or 0 for none (or a `first`
// that is not a track's first entry).
int CheckForNewAbsoluteTimeRecord(int first, HyRecordFile* file, float time, int rider);
int CheckForNewAbsoluteScoreRecord(int first, HyRecordFile* file, uint32_t score, int rider);
int CheckForNewRaceRecord(int first, HyRecordFile* file, float time, int rider);
int CheckForNewTrickRecord(int first, HyRecordFile* file, uint32_t score, int rider);
// Names entry `first` + `place` of a table of the temporary records file
// (at most 7 characters kept).
void TmpSetRecordName(const char* name, int first, int place, int table);

// Merges a track's five entries of the card's copy into the current one:
// the best five of both, an entry found in both (value, rider and name)
// counted once, the current one first among equal values.
void MergeTimeRecords(int first, const HyRecordFile* card, HyRecordFile* current);
void MergeScoreRecords(int first, const HyRecordFile* card, HyRecordFile* current);
void MergeRaceRecords(int first, const HyRecordFile* card, HyRecordFile* current);
void MergeTrickRecords(int first, const HyRecordFile* card, HyRecordFile* current);
// All four tables of track 1-8; nothing for any other track.
void TmpMergeCardRecords(const HyRecordFile& card, HyRecordFile& current, int track);

// ---- After a race ------------------------------------------------------------

// One race's results as the records rules need them.
struct HyRaceResults {
  int track = 0;        // 1-8 (the trick track in trick races); others enter nothing
  int mode = 0;         // ModeID: 0 single race, 1 season, 2 rescue
  int raceType = 0;     // RaceTypeID: 0 combo, 1 trick, 2 time
  int numPlayers = 1;   // human players, 1 or 2
  float time[2] = {};   // the humans' race times, seconds
  uint32_t score[2] = {};
  int rider[2] = {};
};

// The places the results took (0 none), and the season's personal bests.
struct HyRecordPlaces {
  int8_t absTime[2] = {}, absScore[2] = {}, race[2] = {}, trick[2] = {};
  int8_t perTime = 0, perScore = 0;
};

// Enters the humans' results into the records by race type (combo: time
// and score; time race; trick race) and, in a season, the personal bests of
// the player file. With two players in one table, player 1's place moves
// down when player 2's is the same or better (a fifth place becomes none).
// False, nothing entered, for a track outside 1-8.
bool EnterRaceRecords(const HyRaceResults& race, HyRecordFile& records, HyPlayerFile& player,
                      HyRecordPlaces& places);

// Points by place, first to eighth.
constexpr int kPlacePoints[8] = {20, 17, 15, 13, 11, 9, 7, 5};
// The running season total needed after each track, by difficulty and
// track index (0 past the season's end).
int SeasonPointsNeeded(int trackIndex, int difficulty);

// A racer in a placement.
struct HySeasonRacer {
  int playerId;  // 0-7: its riderPoints entry
  bool cpu;
};
// Season points for one placement: racer i gets the points of place i, and
// a human's also count to the player's total. Racers with an id outside 0-7
// get none.
void AddSeasonPoints(HyPlayerFile& file, const HySeasonRacer* racers, int n);
// Orders the racers by season points, most first, equal points keeping
// their order; the 1-based place of the first human (0 when none).
int SortSeasonStandings(const HyPlayerFile& file, HySeasonRacer* racers, int n);

// What the season rules tell the screens (the front-end database's fields
// of the same names); attributePoints accumulates.
struct HySeasonNotices {
  int32_t attributePoints = 0;
  int8_t newDataNotSaved = 0, qualified = 0;
  int8_t unlockedRider = 0, unlockedWetsuit = 0, unlockedCraft = 0, unlockedDecal = 0, unlockedDifficulty = 0,
         unlockedTrack = 0, unlockedMovie = 0;
  int32_t nextTrack = 0;    // the next season track when the season goes on, else 0
  int32_t movieFlag = -1;   // the rider whose victory movie plays next, -1 none
};

// A season race's goals, qualification and the season's end, for track
// index 0-7 with the finishing place T, trick-score place S and overall
// place O (1 first; 0 or less: no place). Reads the season rider and
// difficulty and the season total from the player file. Returns the
// qualified flag; does nothing (0) for a track index outside the season.
int EvaluateSeason(HyPlayerFile& file, int trackIndex, int raceType, int timeRank, int scoreRank, int overallRank,
                   HySeasonNotices& notices);

// ---- Queries -----------------------------------------------------------------

// out[1..3]: the rider's wetsuits 2-4 unlocked; out[0] is the caller's.
void UnlockedWetsuits(const HyPlayerFile& file, int rider, int8_t out[4]);
// out[4+k]: rider 4 + k (track 5 + k) unlocked; the other entries are the caller's.
void UnlockedRiders(const HyPlayerFile& file, int8_t out[8]);
void UnlockedTracks(const HyPlayerFile& file, int8_t out[8]);
// The highest season difficulty the rider may choose: 0, 1 or 2.
int MaxSeasonDiffIndex(const HyPlayerFile& file, int rider);

// ---- The card (slot 1) -----------------------------------------------------

// Writes the current player file as the player's file (5 attempts): 1 or 0.
int TmpSavePlayer1Data(const char* name);
// Reads the player's file (5 attempts) into the current copy: 1 or 0.
int TmpReadPlayer1Data(const char* name);
// Writes (reads) the current records file: 1 or 0.
int TmpSaveRecordData();
int TmpReadRecordData();
// Reads the card's records, merges the track's tables (1-8; no merge for
// another) into the current records and saves them; when the card's copy
// cannot be read the current records are saved as they are. 1 or 0.
int MergeAndSaveRecordData(int track);
