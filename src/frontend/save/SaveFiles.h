// The game's two save files as they lie on the memory card: the player file
// (one per named player: the season under way, personal bests, unlocked
// content, season points, craft attribute points) and the records file
// shared by all players (the best five of every track in four tables).
//
// Both records are byte images: every field sits at the offset the card
// image gives it (asserted below), multi-byte values are little-endian (the
// host's order, asserted) and names are zero-terminated 8-bit text. A file
// image on the card is the kind's full size (8 KiB and 16 KiB): the record
// first, zero bytes after it. The first 104 bytes of each record are the card
// manager's header (header, version, checksum), carried along unchanged.
//
// Who calls it: the game data rules (SaveRules.h) keep the working copies;
// the card screens build an image before a write and parse one after a read;
// the race gameplay reads the craft attribute points and best times.
//
// What it owns: nothing; the in-memory copies are their callers'.
//
// How it fails: parsing refuses an image of the wrong size, header (magic,
// type, clusters), version or checksum with a message naming the file;
// everything else in an intact image is clamped into range (indexes, flags,
// attribute points, times, names), so no value read from a card can index
// out of a table or run past a name.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/fw/UxCardMgr.h"

static_assert(std::endian::native == std::endian::little, "the save records are little-endian byte images");

constexpr int kPlayerFileRiders = 8;      // rider indexes 0..7 (USA ... Japan)
constexpr int kPlayerFileCrafts = 10;     // craft indexes 0..9 (Generic1 ... Japan)
constexpr int kPlayerFileCraftAttrs = 4;  // handling, speediness, quickness, stability
constexpr int kPlayerFileTracks = 8;      // track ids 1..8
constexpr int kPlayerFileDifficulties = 3;  // amateur, pro, expert
constexpr int kSaveNameSize = 8;          // a name of at most 7 characters and its zero
constexpr int kRecordPlaces = 5;          // the best five of a track
constexpr int kRecordEntries = kPlayerFileTracks * kRecordPlaces;  // entry = track index x 5 + place
// Tracks of a season by difficulty (the season's track counts from 1).
constexpr int kSeasonLength[kPlayerFileDifficulties] = {4, 6, 8};
constexpr float kNoTime = 9999999.0f;  // a best time not yet set
constexpr int kMaxAttrPoints = 125;    // a full attribute


// A player's save file (the first 720 bytes of its 8 KiB image).
struct HyPlayerFile {
  UxCardFile file;  // the card manager's header, version and checksum
  char playerName[kSaveNameSize];
  int8_t activeWorldTour;  // a season is in progress
  int8_t activeSeason;     // cleared when a season ends
  int8_t currentHeat;
  int8_t pad0;
  int16_t currentPointTotal;  // the player's season points so far
  int8_t worldTourRider;
  int8_t worldTourCraft[kPlayerFileRiders];  // craft choice per rider
  int8_t worldTourTrack;                     // the next season track, from 1
  int8_t worldTourDifficulty;                // 0 amateur, 1 pro, 2 expert
  int8_t worldTourWetsuit[kPlayerFileRiders];
  int8_t worldTourDecal[kPlayerFileRiders][3];  // per rider and craft choice
  int8_t worldTourRaceType;
  int8_t rescueRider;
  int8_t rescueCraft;
  int8_t rescueDifficulty;
  int8_t pad1[3];
  uint32_t highScores[kPlayerFileTracks];  // personal best score per track
  float bestTimes[kPlayerFileTracks];      // personal best time per track, seconds
  int8_t unlockedRiders[4];                // entry k: rider 4 + k
  int8_t unlockedCraft[kPlayerFileRiders][2];
  int8_t unlockedWetSuits[kPlayerFileRiders][3];
  int8_t unlockedDecals[kPlayerFileRiders][2][3];
  int8_t unlockedTracks[4];  // entry k: track 5 + k
  int8_t unlockedMovies[kPlayerFileRiders];
  int8_t unlockedSeasonDiff[kPlayerFileRiders][kPlayerFileDifficulties];
  int8_t unlockedRescueDiff[kPlayerFileRiders][2];
  int8_t cpuRiders[8];    // the season's line-up of computer riders
  int16_t riderPoints[8];  // season points of each racer, by player id
  // The points of each rider's craft by attribute (points x 0.008 is the
  // attribute, 125 a full rating), in craft order.
  int8_t craftAttrPoints[kPlayerFileRiders][kPlayerFileCrafts][kPlayerFileCraftAttrs];
};

// The records file (the first 2,184 bytes of its 16 KiB image).
struct HyRecordFile {
  UxCardFile file;  // the card manager's header, version and checksum
  float recordLevelTimes[kRecordEntries];  // combo-race times, ascending
  char recordLevelTimePlayers[kRecordEntries][kSaveNameSize];
  int8_t recordLevelTimeRiders[kRecordEntries];
  uint32_t recordLevelScores[kRecordEntries];  // combo-race scores, descending
  char recordLevelScorePlayers[kRecordEntries][kSaveNameSize];
  int8_t recordLevelScoreRiders[kRecordEntries];
  float recordRaceTimes[kRecordEntries];  // time-race times, ascending
  char recordRacePlayers[kRecordEntries][kSaveNameSize];
  int8_t recordRaceRiders[kRecordEntries];
  uint32_t recordTrickScores[kRecordEntries];  // trick-race scores, descending
  char recordTrickPlayers[kRecordEntries][kSaveNameSize];
  int8_t recordTrickRiders[kRecordEntries];
};

static_assert(sizeof(HyPlayerFile) == 720);
static_assert(offsetof(HyPlayerFile, playerName) == 104);
static_assert(offsetof(HyPlayerFile, activeWorldTour) == 112);
static_assert(offsetof(HyPlayerFile, activeSeason) == 113);
static_assert(offsetof(HyPlayerFile, currentHeat) == 114);
static_assert(offsetof(HyPlayerFile, currentPointTotal) == 116);
static_assert(offsetof(HyPlayerFile, worldTourRider) == 118);
static_assert(offsetof(HyPlayerFile, worldTourCraft) == 119);
static_assert(offsetof(HyPlayerFile, worldTourTrack) == 127);
static_assert(offsetof(HyPlayerFile, worldTourDifficulty) == 128);
static_assert(offsetof(HyPlayerFile, worldTourWetsuit) == 129);
static_assert(offsetof(HyPlayerFile, worldTourDecal) == 137);
static_assert(offsetof(HyPlayerFile, worldTourRaceType) == 161);
static_assert(offsetof(HyPlayerFile, rescueRider) == 162);
static_assert(offsetof(HyPlayerFile, rescueCraft) == 163);
static_assert(offsetof(HyPlayerFile, rescueDifficulty) == 164);
static_assert(offsetof(HyPlayerFile, highScores) == 168);
static_assert(offsetof(HyPlayerFile, bestTimes) == 200);
static_assert(offsetof(HyPlayerFile, unlockedRiders) == 232);
static_assert(offsetof(HyPlayerFile, unlockedCraft) == 236);
static_assert(offsetof(HyPlayerFile, unlockedWetSuits) == 252);
static_assert(offsetof(HyPlayerFile, unlockedDecals) == 276);
static_assert(offsetof(HyPlayerFile, unlockedTracks) == 324);
static_assert(offsetof(HyPlayerFile, unlockedMovies) == 328);
static_assert(offsetof(HyPlayerFile, unlockedSeasonDiff) == 336);
static_assert(offsetof(HyPlayerFile, unlockedRescueDiff) == 360);
static_assert(offsetof(HyPlayerFile, cpuRiders) == 376);
static_assert(offsetof(HyPlayerFile, riderPoints) == 384);
static_assert(offsetof(HyPlayerFile, craftAttrPoints) == 400);

static_assert(sizeof(HyRecordFile) == 2184);
static_assert(offsetof(HyRecordFile, recordLevelTimes) == 104);
static_assert(offsetof(HyRecordFile, recordLevelTimePlayers) == 264);
static_assert(offsetof(HyRecordFile, recordLevelTimeRiders) == 584);
static_assert(offsetof(HyRecordFile, recordLevelScores) == 624);
static_assert(offsetof(HyRecordFile, recordLevelScorePlayers) == 784);
static_assert(offsetof(HyRecordFile, recordLevelScoreRiders) == 1104);
static_assert(offsetof(HyRecordFile, recordRaceTimes) == 1144);
static_assert(offsetof(HyRecordFile, recordRacePlayers) == 1304);
static_assert(offsetof(HyRecordFile, recordRaceRiders) == 1624);
static_assert(offsetof(HyRecordFile, recordTrickScores) == 1664);
static_assert(offsetof(HyRecordFile, recordTrickPlayers) == 1824);
static_assert(offsetof(HyRecordFile, recordTrickRiders) == 2144);

// The save-file kinds, the rows of the file-type table.
enum FileTypes { cFileType_Game = 0, cFileType_Records = 1, cFileType_Max = 2 };

// The save directory on the card, with its leading "/".
extern const char gDirName[];
// The file-type table handed to UxCardMgr_Init (rows in FileTypes order);
// the start-up sets each row's icon.
extern UxFileType gFileTypeList[cFileType_Max];
// The file names' templates: the first 13 characters are the kind's prefix.
constexpr const char* kPlayerFileTemplate = "BAQTRV-52814G0000000";
constexpr const char* kRecordFileTemplate = "BAQTRV-52814R0000000";
constexpr int kSaveNamePrefixLength = 13;
constexpr int kPlayerFileClusters = 8;   // 8 KiB
constexpr int kRecordFileClusters = 16;  // 16 KiB
constexpr int32_t kPlayerFileVersion = 0x30;
constexpr int32_t kRecordFileVersion = 0x29;
constexpr size_t kPlayerFileImageSize = kPlayerFileClusters * 1024;
constexpr size_t kRecordFileImageSize = kRecordFileClusters * 1024;

// The card file name of a player's file: the player prefix and at most
// seven characters of the name.
std::string PlayerFileName(const char* playerName);
// The records file's name: the records prefix and "Record".
std::string RecordFileName();

// Writes the full card image of a record: its bytes, then zero bytes to the
// kind's size. `image` must be exactly the kind's size; returns false (and
// writes nothing) otherwise.
bool BuildPlayerImage(const HyPlayerFile& file, std::span<uint8_t> image);
bool BuildRecordImage(const HyRecordFile& file, std::span<uint8_t> image);

// Takes a record out of a card image: refuses an image of the wrong size,
// header, version or checksum (false, with the reason naming `fileName` in
// `error` when given; `out` unchanged), else copies the record and clamps it
// (ClampPlayerFile, ClampRecordFile).
bool ParsePlayerImage(std::span<const uint8_t> image, const char* fileName, HyPlayerFile& out, std::string* error);
bool ParseRecordImage(std::span<const uint8_t> image, const char* fileName, HyRecordFile& out, std::string* error);

// Brings every field a rule or screen uses as an index, flag or count into
// range: rider, craft choice, wetsuit and decal indexes; the season's
// difficulty, track (1 to the season's length) and race type (combo);
// flags 0 or 1; points not negative; attribute points 0 to 125; times
// finite and not negative (else "none", 9999999 s); names zero-terminated
// within their 8 bytes, a player's name cut at the first character that is
// not a letter, digit or space.
void ClampPlayerFile(HyPlayerFile& file);
void ClampRecordFile(HyRecordFile& file);

// Copies a whole record, header included, between a card image's first
// bytes and the current copy (FeDB::playerFile, FeDB::recordFile): into the
// current copy when toCurrent is nonzero, else out of it.
void UxCopyHyPlayerFile(void* file, int toCurrent);
void UxCopyHyRecordFile(void* file, int toCurrent);
