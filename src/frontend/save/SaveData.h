// The save data as far as it is built: the player and records files held by
// the front-end database, the working (temporary) and backup copies of the
// player file, and the season rules' entry points. The files hold only the
// fields the application and the race gameplay read so far; the season goals
// stay zero and the post-race processing does nothing yet. A library of its
// own below the race gameplay (the human players read their craft points
// here) and the front end; it allocates nothing and cannot fail.
#pragma once

#include <cstdint>

constexpr int kPlayerFileRiders = 8;     // rider indexes 0..7 (USA ... Japan)
constexpr int kPlayerFileCrafts = 10;    // craft indexes 0..9 (Generic1 ... Japan)
constexpr int kPlayerFileCraftAttrs = 4;  // handling, speediness, quickness, stability
constexpr int kPlayerFileTracks = 8;     // track ids 1..8

// A player's save file.
struct HyPlayerFile {
  int8_t cpuRiders[8];      // the season's line-up of computer riders
  int32_t activeWorldTour;  // truth value: a season is under way
  // The points of each rider's craft by attribute (points x 0.008 is the
  // attribute, 125 the neutral-to-full scale of a craft's own rating).
  int8_t craftAttrPoints[kPlayerFileRiders][kPlayerFileCrafts][kPlayerFileCraftAttrs];
  float bestTimes[kPlayerFileTracks];  // seconds, by track id - 1
};

// The records file.
struct HyRecordFile {};

// The temporary (working) copy of the player file and its backup, which
// undoes a race's changes.
HyPlayerFile* TmpGetTempPlayerFile();
HyPlayerFile* TmpGetBackupPlayerFile();
// Copies the temporary player file into the backup copy.
void TmpSyncBackupPlayerFile();
// Copies the backup of the player file into the temporary copy.
void TmpRestoreTempPlayerFile();

// Fills FeDB::levelGoalTable of g_HyAppFeDB with the season goals (left zero here).
void TmpInitLevelGoals();
// After a race: enters the times and scores into the records, evaluates the
// season goals and raises the new-record flags (here: nothing yet).
void ProcessPostGameConditions();
