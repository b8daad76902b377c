/*
 * Fills, resets, checks and merges player and record data in place. The defaults and the
 * unlock-all rule write the current files, while the season reset and the copy into g_HyAppFeDB
 * use the temporary player file. Card bytes go through a parse first, which checks and repairs
 * them, and the parsed records can then be merged track by track. The unlock settings are a shared
 * pointer, so they have to be set before the player defaults are written for unlock-all to take
 * effect.
 */
#include "frontend/SavePending.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/FeDB.h"
#include "game/race/Players.h"

#define KYR_PENDING __attribute__((weak))

namespace {

template <class T, size_t N>
void Fill(T (&a)[N], T v) {
  std::fill(std::begin(a), std::end(a), v);
}

void SetUnlocks(HyPlayerFile* f, int8_t v) {
  Fill(f->unlockedRiders, v);
  for (auto& r : f->unlockedCraft) Fill(r, v);
  for (auto& r : f->unlockedWetSuits) Fill(r, v);
  for (auto& r : f->unlockedDecals)
    for (auto& c : r) Fill(c, v);
  Fill(f->unlockedMovies, v);
  Fill(f->unlockedTracks, v);
  for (auto& r : f->unlockedSeasonDiff) r[0] = r[1] = v;
  for (auto& r : f->unlockedRescueDiff) Fill(r, v);
}

// Borrowed, not copied: the settings must outlive their use here. While it is null, unlock-all is
// off and no name matches.
const Config::Unlock* gUnlock = nullptr;

bool UnlockAllConfigured() { return gUnlock && gUnlock->unlockAll; }

// One table of a track as (value, rider, name) rows.
template <class V>
struct Row {
  V value;
  int8_t rider;
  char name[kSaveNameSize];
  bool operator==(const Row& o) const {
    return value == o.value && rider == o.rider && std::strncmp(name, o.name, kSaveNameSize) == 0;
  }
};

// Merges the five places from first on. Ascending suits times, where less is better, and
// descending scores. Current times 270, 300, 330, 360, 390 with a card's 280, 300, 330, 360, 390,
// the last four identical in rider and name too, become 270, 280, 300, 330, 360.
template <class V, bool Ascending>
void MergeTable(const V* cardV, const char (*cardN)[kSaveNameSize], const int8_t* cardR, V* curV,
                char (*curN)[kSaveNameSize], int8_t* curR, int first) {
  std::vector<Row<V>> rows;
  auto add = [&rows](V v, int8_t r, const char* n) {
    Row<V> row{v, r, {}};
    std::memcpy(row.name, n, kSaveNameSize);
    row.name[kSaveNameSize - 1] = 0;
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  };
  // Current rows go in first; with the stable sort they stay ahead of card rows of equal value.
  for (int i = first; i < first + kRecordPlaces; ++i) add(curV[i], curR[i], curN[i]);
  for (int i = first; i < first + kRecordPlaces; ++i) add(cardV[i], cardR[i], cardN[i]);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row<V>& a, const Row<V>& b) { return Ascending ? a.value < b.value : a.value > b.value; });
  // Duplicates can leave fewer than five rows; the places after them keep their old entries.
  for (int k = 0; k < kRecordPlaces && k < static_cast<int>(rows.size()); ++k) {
    curV[first + k] = rows[k].value;
    curR[first + k] = rows[k].rider;
    std::memcpy(curN[first + k], rows[k].name, kSaveNameSize);
  }
}

// Works on a local copy, so out is unchanged when the size or version is wrong. The size passed
// must cover the whole Record, as the copy takes sizeof r bytes.
template <class Record>
bool ParseImage(std::span<const uint8_t> image, const char* fileName, size_t size, int32_t version, Record& out,
                std::string* error) {
  if (image.size() != size) {
    if (error) *error = std::string(fileName) + ": the image has the wrong size";
    return false;
  }
  Record r;
  std::memcpy(&r, image.data(), sizeof r);
  if (r.file.version != version) {
    if (error) *error = std::string(fileName) + ": the file has the wrong version";
    return false;
  }
  out = r;
  return true;
}

// Ends the name and turns each character other than an ASCII letter, digit or space into a space:
// "AB_1" becomes "AB 1". It stops at the first zero and keeps the length.
void EndName(char* name) {
  name[kSaveNameSize - 1] = 0;
  for (int i = 0; i < kSaveNameSize - 1 && name[i]; ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    if (!ok) name[i] = ' ';
  }
}

}  // namespace

KYR_PENDING void TmpInitPlayer1Data() {
  HyPlayerFile* f = TmpGetCurrentPlayerFile();
  f->worldTourTrack = 1;
  f->activeWorldTour = f->activeSeason = 0;
  f->currentPointTotal = 0;
  f->worldTourRider = f->worldTourDifficulty = 0;
  Fill(f->worldTourCraft, int8_t{0});
  Fill(f->worldTourWetsuit, int8_t{1});
  for (auto& r : f->worldTourDecal) Fill(r, int8_t{1});
  Fill(f->highScores, 0u);
  // Lower is better, so a huge time loses to a real one; ParseRecordImage uses the same value for
  // bad times.
  Fill(f->bestTimes, 9999999.0f);
  SetUnlocks(f, 0);
  if (UnlockAllConfigured()) SetUnlocks(f, 1);
  Fill(f->cpuRiders, int8_t{0});
  Fill(f->riderPoints, int16_t{0});
  InitCraftAttributes(f);
}

// Best times, high scores, the craft and wetsuit choices and the other unlocks stay; of the
// unlocks only the tracks' are cleared.
KYR_PENDING void TmpResetPlayer1Data() {
  HyPlayerFile* f = TmpGetTempPlayerFile();
  f->worldTourTrack = 1;
  f->activeWorldTour = f->activeSeason = 0;
  f->currentPointTotal = 0;
  f->worldTourRider = f->worldTourDifficulty = 0;
  Fill(f->cpuRiders, int8_t{0});
  Fill(f->riderPoints, int16_t{0});
  Fill(f->unlockedTracks, int8_t{0});
}

KYR_PENDING void TmpInitRecordData() {
  HyRecordFile* r = TmpGetCurrentRecordFile();
  static const char* const kNames[kRecordPlaces] = {"A", "B", "C", "D", "E"};
  for (int t = 0; t < kPlayerFileTracks; ++t) {
    for (int p = 0; p < kRecordPlaces; ++p) {
      // Each track owns a run of five entries: track index 1, place index 2 is entry 7, with 330 s
      // and 30,000 points.
      const int i = t * kRecordPlaces + p;
      const float time = 270.0f + 30.0f * p;
      const uint32_t score = 50000u - 10000u * p;
      r->recordLevelTimes[i] = r->recordRaceTimes[i] = time;
      r->recordLevelScores[i] = r->recordTrickScores[i] = score;
      for (auto* names : {r->recordLevelTimePlayers, r->recordLevelScorePlayers, r->recordRacePlayers,
                          r->recordTrickPlayers}) {
        std::memset(names[i], 0, kSaveNameSize);
        std::strcpy(names[i], kNames[p]);
      }
      r->recordLevelTimeRiders[i] = r->recordLevelScoreRiders[i] = r->recordRaceRiders[i] =
          r->recordTrickRiders[i] = static_cast<int8_t>(p);
    }
  }
}

void TmpSetUnlockConfig(const Config::Unlock* unlock) { gUnlock = unlock; }

KYR_PENDING void UnlockAll() { SetUnlocks(TmpGetCurrentPlayerFile(), 1); }

KYR_PENDING void TmpCopyFEDataFromPlayerFile(int copyName) {
  const HyPlayerFile* f = TmpGetTempPlayerFile();
  FeDB& db = g_HyAppFeDB;
  if (copyName) {
    std::memcpy(db.playerName, f->playerName, sizeof db.playerName);
    db.playerName[sizeof db.playerName - 1] = 0;
  }
  // The rider indexes the arrays below, so a value out of range in the file is brought into range
  // first.
  const int rider = std::clamp<int>(f->worldTourRider, 0, kPlayerFileRiders - 1);
  db.rider = static_cast<RiderID>(rider);
  db.craft = static_cast<CraftID>(f->worldTourCraft[rider]);
  db.wetsuit = static_cast<WetsuitID>(f->worldTourWetsuit[rider]);
  db.decal = static_cast<DecalID>(f->worldTourDecal[rider][std::clamp<int>(f->worldTourCraft[rider], 0, 2)]);
  db.SetTrack(f->worldTourTrack);
  db.SetDifficulty(f->worldTourDifficulty);
  db.raceType = static_cast<RaceTypeID>(f->worldTourRaceType);
}

KYR_PENDING bool TmpUnlockNameMatches(const char* name) {
  const char* unlock = gUnlock ? gUnlock->unlockName : nullptr;
  return unlock && *unlock && name && std::strcmp(name, unlock) == 0;
}

KYR_PENDING void TmpMergeCardRecords(const HyRecordFile& card, HyRecordFile& cur, int track) {
  if (track < 1 || track > kPlayerFileTracks) return;
  // Tracks count from 1: track 3 starts at entry 10 and covers 10 to 14.
  const int first = (track - 1) * kRecordPlaces;
  MergeTable<float, true>(card.recordLevelTimes, card.recordLevelTimePlayers, card.recordLevelTimeRiders,
                          cur.recordLevelTimes, cur.recordLevelTimePlayers, cur.recordLevelTimeRiders, first);
  MergeTable<uint32_t, false>(card.recordLevelScores, card.recordLevelScorePlayers, card.recordLevelScoreRiders,
                              cur.recordLevelScores, cur.recordLevelScorePlayers, cur.recordLevelScoreRiders, first);
  MergeTable<float, true>(card.recordRaceTimes, card.recordRacePlayers, card.recordRaceRiders, cur.recordRaceTimes,
                          cur.recordRacePlayers, cur.recordRaceRiders, first);
  MergeTable<uint32_t, false>(card.recordTrickScores, card.recordTrickPlayers, card.recordTrickRiders,
                              cur.recordTrickScores, cur.recordTrickPlayers, cur.recordTrickRiders, first);
}

KYR_PENDING bool ParsePlayerImage(std::span<const uint8_t> image, const char* fileName, HyPlayerFile& out,
                                  std::string* error) {
  if (!ParseImage(image, fileName, kPlayerFileImageSize, kPlayerFileVersion, out, error)) return false;
  EndName(out.playerName);
  return true;
}

KYR_PENDING bool ParseRecordImage(std::span<const uint8_t> image, const char* fileName, HyRecordFile& out,
                                  std::string* error) {
  if (!ParseImage(image, fileName, kRecordFileImageSize, kRecordFileVersion, out, error)) return false;
  for (auto* names : {out.recordLevelTimePlayers, out.recordLevelScorePlayers, out.recordRacePlayers,
                      out.recordTrickPlayers})
    for (int i = 0; i < kRecordEntries; ++i) names[i][kSaveNameSize - 1] = 0;
  // NaN would break the ordering MergeTable sorts by, and a negative time would take first place,
  // so both, like infinity, become a time that sorts behind real ones.
  for (int i = 0; i < kRecordEntries; ++i)
    for (float* t : {&out.recordLevelTimes[i], &out.recordRaceTimes[i]})
      if (!std::isfinite(*t) || *t < 0) *t = 9999999.0f;
  return true;
}
