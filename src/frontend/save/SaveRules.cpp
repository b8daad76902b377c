/*
 * Holds the player and records data in memory, applies the rules that change it, and moves it to
 * and from the card. The card functions work on the current copies, while edits are meant for the
 * temporary ones, so a change reaches the card only after a temporary-to-current sync and a save.
 * Results enter the best-five tables through a small view type that also drives merging, so a time
 * table and a score table differ only in the direction of comparison. After a season race, points
 * have to be added before the season is evaluated, because qualification reads the running total.
 * Evaluation then writes unlocks into the player file and reports them through a separate notices
 * structure.
 */
#include "frontend/save/SaveRules.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
HyPlayerFile g_currentPlayerFile;
HyRecordFile g_currentRecordFile;
HyPlayerFile g_tempPlayerFile;
HyRecordFile g_tempRecordFile;
HyPlayerFile g_backupPlayerFile;
HyRecordFile g_backupRecordFile;

constexpr int kAttempts = 5;
// Passed to UxCardMgr_Delay before each attempt except the first, so five failed attempts wait
// four times.
constexpr int kRetryDelay = 15;

// Taking the array by reference keeps sizeof at the full field size. Clearing first and copying at
// most kSaveNameSize - 1 characters guarantees a terminator and a zero tail. A null name gives an
// empty one.
void SetName(char (&dst)[kSaveNameSize], const char* name) {
  std::memset(dst, 0, sizeof dst);
  if (name) std::memcpy(dst, name, strnlen(name, kSaveNameSize - 1));
}

bool ValidRider(int r) { return r >= 0 && r < kPlayerFileRiders; }

// One best-five table: values (float or uint32_t), names and riders.
template <class V>
struct Table {
  V* values;
  char (*names)[kSaveNameSize];
  int8_t* riders;
  bool lowerIsBetter;

  // The comparison is strict, so equal values do not beat each other. Insert relies on this to
  // leave ties in place, and Merge uses it as its sort order.
  bool Beats(V a, V b) const { return lowerIsBetter ? a < b : a > b; }

  // Relies on the five entries already being sorted best first. For example, a time of 310 against
  // 270, 300, 330, 360, 390 stops at p = 2, gives 270, 300, 310, 330, 360 and returns 3.
  int Insert(int first, V value, int rider) const {
    if (first < 0 || first > kRecordEntries - kRecordPlaces || first % kRecordPlaces) return 0;
    int p = 0;
    while (p < kRecordPlaces && !Beats(value, values[first + p])) ++p;
    if (p == kRecordPlaces) return 0;
    // Runs from the last place upwards so that each entry is copied down before it is overwritten.
    for (int i = kRecordPlaces - 1; i > p; --i) {
      values[first + i] = values[first + i - 1];
      std::memcpy(names[first + i], names[first + i - 1], kSaveNameSize);
      riders[first + i] = riders[first + i - 1];
    }
    values[first + p] = value;
    // The old name has just moved down with its owner, so it must be cleared here.
    // TmpSetRecordName can fill in the new one later.
    std::memset(names[first + p], 0, kSaveNameSize);
    riders[first + p] = static_cast<int8_t>(rider);
    return p + 1;
  }
};

// The initialisers follow the field order of Table. The last one picks the direction: true for
// times, where smaller wins, and false for scores.
Table<float> ComboTimes(HyRecordFile& f) {
  return {f.recordLevelTimes, f.recordLevelTimePlayers, f.recordLevelTimeRiders, true};
}
Table<uint32_t> ComboScores(HyRecordFile& f) {
  return {f.recordLevelScores, f.recordLevelScorePlayers, f.recordLevelScoreRiders, false};
}
Table<float> RaceTimes(HyRecordFile& f) { return {f.recordRaceTimes, f.recordRacePlayers, f.recordRaceRiders, true}; }
Table<uint32_t> TrickScores(HyRecordFile& f) {
  return {f.recordTrickScores, f.recordTrickPlayers, f.recordTrickRiders, false};
}

template <class V>
void Merge(int first, const Table<V>& card, const Table<V>& current) {
  if (first < 0 || first > kRecordEntries - kRecordPlaces || first % kRecordPlaces) return;
  struct Entry {
    V value;
    char name[kSaveNameSize];
    int8_t rider;
  };
  auto entryAt = [first](const Table<V>& t, int i) {
    Entry e{t.values[first + i], {}, t.riders[first + i]};
    std::memcpy(e.name, t.names[first + i], kSaveNameSize);
    // A stored name may fill its whole field, and strcmp in same needs a terminator.
    e.name[kSaveNameSize - 1] = 0;
    return e;
  };
  auto same = [](const Entry& a, const Entry& b) {
    return a.value == b.value && a.rider == b.rider && std::strcmp(a.name, b.name) == 0;
  };
  std::vector<Entry> all;
  // The current entries go in without a duplicate check, which guarantees at least five in the
  // list for the write-back loop. Going first also puts them ahead of equal card values, since the
  // sort is stable.
  for (int i = 0; i < kRecordPlaces; ++i) all.push_back(entryAt(current, i));
  for (int i = 0; i < kRecordPlaces; ++i) {
    const Entry e = entryAt(card, i);
    // The check covers the whole list so far, so a card entry repeated on the card itself is also
    // dropped.
    if (std::none_of(all.begin(), all.end(), [&](const Entry& k) { return same(k, e); })) all.push_back(e);
  }
  std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) { return current.Beats(a.value, b.value); });
  for (int i = 0; i < kRecordPlaces; ++i) {
    current.values[first + i] = all[i].value;
    std::memcpy(current.names[first + i], all[i].name, kSaveNameSize);
    current.riders[first + i] = all[i].rider;
  }
}

// Player 1's place when player 2 entered the same table after it.
void AfterPlayer2(int8_t& p1, int8_t p2) {
  if (p1 == 0 || p2 == 0 || p2 > p1) return;
  p1 = p1 == kRecordPlaces ? 0 : static_cast<int8_t>(p1 + 1);
}

// One row per difficulty, one column per track index. The figures are running totals, not points
// for a single race.
const int kPointsNeeded[kPlayerFileDifficulties][kPlayerFileTracks] = {
    {20, 45, 80, 120, 0, 0, 0, 0},
    {25, 60, 95, 130, 165, 205, 0, 0},
    {35, 70, 105, 145, 185, 225, 265, 305},
};

// The goals' bookkeeping for one race.
struct Goals {
  HyPlayerFile& f;
  HySeasonNotices& n;
  int r;

  void Gain(int k) {
    // Without this test a goal worth nothing would still mark the data as unsaved.
    if (k <= 0) return;
    n.attributePoints += k;
    n.newDataNotSaved = 1;
  }
  // Acts only on the change from locked to unlocked, so something already open raises no second
  // notice and does not mark the data as unsaved.
  bool Unlock(int8_t& entry, int8_t& notice) {
    if (entry) return false;
    entry = 1;
    n.newDataNotSaved = 1;
    notice = 1;
    return true;
  }
  void Decal(int craft, int k) { Unlock(f.unlockedDecals[r][craft][k], n.unlockedDecal); }
  void Wetsuit(int k) { Unlock(f.unlockedWetSuits[r][k], n.unlockedWetsuit); }
};

// The lower bound matters: a rank of 0 or less means no place and must not pass as better than
// first.
bool Placed(int rank, int atMost) { return rank >= 1 && rank <= atMost; }

}  // namespace

// These getters return the objects themselves, so a write through the pointer changes that copy at
// once and no other.
HyPlayerFile* TmpGetCurrentPlayerFile() { return &g_currentPlayerFile; }
HyRecordFile* TmpGetCurrentRecordFile() { return &g_currentRecordFile; }
HyPlayerFile* TmpGetTempPlayerFile() { return &g_tempPlayerFile; }
HyRecordFile* TmpGetTempRecordFile() { return &g_tempRecordFile; }
HyPlayerFile* TmpGetBackupPlayerFile() { return &g_backupPlayerFile; }
HyRecordFile* TmpGetBackupRecordFile() { return &g_backupRecordFile; }

// Whole-structure copies. Backups are taken from the temporary copy, so to snapshot the current
// data the current-to-temporary sync must run first. A restore likewise changes only the temporary
// copy, and the current one follows only after TmpSyncPlayerFile or TmpSyncRecordFile.
void TmpSyncTempPlayerFile() { g_tempPlayerFile = g_currentPlayerFile; }
void TmpSyncTempRecordFile() { g_tempRecordFile = g_currentRecordFile; }
void TmpSyncPlayerFile() { g_currentPlayerFile = g_tempPlayerFile; }
void TmpSyncRecordFile() { g_currentRecordFile = g_tempRecordFile; }
void TmpSyncBackupPlayerFile() { g_backupPlayerFile = g_tempPlayerFile; }
void TmpSyncBackupRecordFile() { g_backupRecordFile = g_tempRecordFile; }
void TmpRestoreTempPlayerFile() { g_tempPlayerFile = g_backupPlayerFile; }
void TmpRestoreTempRecordFile() { g_tempRecordFile = g_backupRecordFile; }

// ---- Defaults ----------------------------------------------------------------

void InitRecordDefaults(HyRecordFile& f) {
  static const char* const kNames[kRecordPlaces] = {"A", "B", "C", "D", "E"};
  for (int t = 0; t < kPlayerFileTracks; ++t) {
    for (int p = 0; p < kRecordPlaces; ++p) {
      const int i = t * kRecordPlaces + p;
      // Index p = 2, for instance, gets 330 s and 30000 points. Each table must start sorted best
      // first, because Insert stops at the first entry the new value beats.
      f.recordLevelTimes[i] = f.recordRaceTimes[i] = 270.0f + 30.0f * p;
      f.recordLevelScores[i] = f.recordTrickScores[i] = 50000u - 10000u * p;
      for (auto* names : {f.recordLevelTimePlayers, f.recordLevelScorePlayers, f.recordRacePlayers,
                          f.recordTrickPlayers})
        SetName(names[i], kNames[p]);
      f.recordLevelTimeRiders[i] = f.recordLevelScoreRiders[i] = f.recordRaceRiders[i] = f.recordTrickRiders[i] =
          static_cast<int8_t>(p);
    }
  }
}

namespace {
// memset stores v in each byte, which yields a proper 0 or 1 only while these flags are one byte
// wide.
void SetUnlocks(HyPlayerFile& f, int8_t v) {
  std::memset(f.unlockedRiders, v, sizeof f.unlockedRiders);
  std::memset(f.unlockedCraft, v, sizeof f.unlockedCraft);
  std::memset(f.unlockedWetSuits, v, sizeof f.unlockedWetSuits);
  std::memset(f.unlockedDecals, v, sizeof f.unlockedDecals);
  std::memset(f.unlockedMovies, v, sizeof f.unlockedMovies);
  std::memset(f.unlockedTracks, v, sizeof f.unlockedTracks);
  // The third flag of each rider is left alone. EvaluateSeason sets that one together with the
  // rider's movie.
  for (auto& d : f.unlockedSeasonDiff) d[0] = d[1] = v;
  std::memset(f.unlockedRescueDiff, v, sizeof f.unlockedRescueDiff);
}
}  // namespace

void InitPlayerDefaults(HyPlayerFile& f, bool unlockAll) {
  f.worldTourTrack = 1;
  f.activeWorldTour = f.activeSeason = 0;
  f.currentPointTotal = 0;
  f.worldTourRider = f.worldTourDifficulty = 0;
  for (int r = 0; r < kPlayerFileRiders; ++r) {
    f.worldTourCraft[r] = 0;
    f.worldTourWetsuit[r] = 1;
    for (int8_t& d : f.worldTourDecal[r]) d = 1;
  }
  for (int t = 0; t < kPlayerFileTracks; ++t) {
    f.highScores[t] = 0;
    // EnterRaceRecords replaces a best only with a smaller time, so kNoTime has to be larger than
    // real race times for a first finish to count.
    f.bestTimes[t] = kNoTime;
  }
  SetUnlocks(f, unlockAll ? 1 : 0);
  // SetUnlocks does not touch the third difficulty flag, so a locked start has to clear it
  // separately.
  if (!unlockAll)
    for (auto& d : f.unlockedSeasonDiff) d[2] = 0;
  std::memset(f.cpuRiders, 0, sizeof f.cpuRiders);
  std::memset(f.riderPoints, 0, sizeof f.riderPoints);
}

void UnlockEverything(HyPlayerFile& f) { SetUnlocks(f, 1); }

// An invalid rider changes nothing. Only this rider's rows are cleared; the shared unlocks of
// riders and tracks, the season points and the third difficulty flag keep their values.
void ReInitPlayerForRider(HyPlayerFile& f, int rider, int wetsuit, int craft) {
  if (!ValidRider(rider)) return;
  f.worldTourRider = static_cast<int8_t>(rider);
  f.worldTourCraft[rider] = static_cast<int8_t>(craft);
  f.worldTourWetsuit[rider] = static_cast<int8_t>(wetsuit);
  for (int8_t& d : f.worldTourDecal[rider]) d = 1;
  std::memset(f.unlockedCraft[rider], 0, sizeof f.unlockedCraft[rider]);
  std::memset(f.unlockedWetSuits[rider], 0, sizeof f.unlockedWetSuits[rider]);
  std::memset(f.unlockedDecals[rider], 0, sizeof f.unlockedDecals[rider]);
  f.unlockedSeasonDiff[rider][0] = f.unlockedSeasonDiff[rider][1] = 0;
  std::memset(f.unlockedRescueDiff[rider], 0, sizeof f.unlockedRescueDiff[rider]);
  f.unlockedMovies[rider] = 0;
}

// Overlaps InitPlayerDefaults but keeps the personal bests, the riders' craft, wetsuit and decal
// choices, and every unlock except the tracks.
void ResetSeasonState(HyPlayerFile& f) {
  f.worldTourTrack = 1;
  f.activeWorldTour = f.activeSeason = 0;
  f.currentPointTotal = 0;
  f.worldTourRider = f.worldTourDifficulty = 0;
  std::memset(f.cpuRiders, 0, sizeof f.cpuRiders);
  std::memset(f.riderPoints, 0, sizeof f.riderPoints);
  std::memset(f.unlockedTracks, 0, sizeof f.unlockedTracks);
}

bool IsUnlockName(const char* typed, const char* unlockName) {
  return typed && unlockName && unlockName[0] && std::strcmp(typed, unlockName) == 0;
}

// ---- Records -----------------------------------------------------------------

int CheckForNewAbsoluteTimeRecord(int first, HyRecordFile* f, float time, int rider) {
  return f ? ComboTimes(*f).Insert(first, time, rider) : 0;
}
int CheckForNewAbsoluteScoreRecord(int first, HyRecordFile* f, uint32_t score, int rider) {
  return f ? ComboScores(*f).Insert(first, score, rider) : 0;
}
int CheckForNewRaceRecord(int first, HyRecordFile* f, float time, int rider) {
  return f ? RaceTimes(*f).Insert(first, time, rider) : 0;
}
int CheckForNewTrickRecord(int first, HyRecordFile* f, uint32_t score, int rider) {
  return f ? TrickScores(*f).Insert(first, score, rider) : 0;
}

// place is a zero-based offset here, while the record checks return a 1-based place, so a returned
// 3 is named with place 2. An index outside the table or an unknown table is ignored.
void TmpSetRecordName(const char* name, int first, int place, int table) {
  const int i = first + place;
  if (i < 0 || i >= kRecordEntries) return;
  HyRecordFile& f = g_tempRecordFile;
  switch (table) {
    case cRecordComboTimes: SetName(f.recordLevelTimePlayers[i], name); break;
    case cRecordComboScores: SetName(f.recordLevelScorePlayers[i], name); break;
    case cRecordRaceTimes: SetName(f.recordRacePlayers[i], name); break;
    case cRecordTrickScores: SetName(f.recordTrickPlayers[i], name); break;
    default: break;
  }
}

void MergeTimeRecords(int first, const HyRecordFile* card, HyRecordFile* current) {
  // The const_cast is needed because Table holds plain pointers. Merge writes only through its
  // second table, so the card's record is not modified.
  if (card && current) Merge(first, ComboTimes(const_cast<HyRecordFile&>(*card)), ComboTimes(*current));
}
void MergeScoreRecords(int first, const HyRecordFile* card, HyRecordFile* current) {
  if (card && current) Merge(first, ComboScores(const_cast<HyRecordFile&>(*card)), ComboScores(*current));
}
void MergeRaceRecords(int first, const HyRecordFile* card, HyRecordFile* current) {
  if (card && current) Merge(first, RaceTimes(const_cast<HyRecordFile&>(*card)), RaceTimes(*current));
}
void MergeTrickRecords(int first, const HyRecordFile* card, HyRecordFile* current) {
  if (card && current) Merge(first, TrickScores(const_cast<HyRecordFile&>(*card)), TrickScores(*current));
}

void TmpMergeCardRecords(const HyRecordFile& card, HyRecordFile& current, int track) {
  if (track < 1 || track > kPlayerFileTracks) return;
  const int first = (track - 1) * kRecordPlaces;
  MergeTimeRecords(first, &card, &current);
  MergeScoreRecords(first, &card, &current);
  MergeRaceRecords(first, &card, &current);
  MergeTrickRecords(first, &card, &current);
}

// ---- After a race ------------------------------------------------------------

bool EnterRaceRecords(const HyRaceResults& race, HyRecordFile& records, HyPlayerFile& player,
                      HyRecordPlaces& places) {
  // Cleared before the track check, so a rejected race reports no places instead of those of an
  // earlier one.
  places = HyRecordPlaces{};
  if (race.track < 1 || race.track > kPlayerFileTracks) return false;
  const int t = race.track - 1;
  const int first = t * kRecordPlaces;
  // Limits the count to 1 or 2, since the result and place arrays hold two entries.
  const int humans = race.numPlayers >= 2 ? 2 : 1;
  for (int p = 0; p < humans; ++p) {
    const int rider = race.rider[p];
    switch (race.raceType) {
      case 0:
        places.absTime[p] = static_cast<int8_t>(CheckForNewAbsoluteTimeRecord(first, &records, race.time[p], rider));
        places.absScore[p] =
            static_cast<int8_t>(CheckForNewAbsoluteScoreRecord(first, &records, race.score[p], rider));
        break;
      case 2: places.race[p] = static_cast<int8_t>(CheckForNewRaceRecord(first, &records, race.time[p], rider)); break;
      case 1:
        places.trick[p] = static_cast<int8_t>(CheckForNewTrickRecord(first, &records, race.score[p], rider));
        break;
      default: break;
    }
    // Only player 1 in season mode updates the personal bests, whatever the race type. Both
    // comparisons are strict, so equalling a best does not report a new one.
    if (p == 0 && race.mode == 1) {
      places.perTime = race.time[0] < player.bestTimes[t];
      if (places.perTime) player.bestTimes[t] = race.time[0];
      places.perScore = race.score[0] > player.highScores[t];
      if (places.perScore) player.highScores[t] = race.score[0];
    }
  }
  // Must wait until both players are entered. If a 310 takes third and player 2's 305 then also
  // takes third, both read 3 until this step makes player 1 fourth.
  if (humans == 2) {
    AfterPlayer2(places.absTime[0], places.absTime[1]);
    AfterPlayer2(places.absScore[0], places.absScore[1]);
    AfterPlayer2(places.race[0], places.race[1]);
    AfterPlayer2(places.trick[0], places.trick[1]);
  }
  return true;
}

int SeasonPointsNeeded(int trackIndex, int difficulty) {
  if (trackIndex < 0 || trackIndex >= kPlayerFileTracks || difficulty < 0 || difficulty >= kPlayerFileDifficulties)
    return 0;
  return kPointsNeeded[difficulty][trackIndex];
}

// racers must be in finishing order, as the index alone decides the points. A racer with an
// invalid id still uses up its place, so those behind do not move up.
void AddSeasonPoints(HyPlayerFile& f, const HySeasonRacer* racers, int n) {
  if (!racers) return;
  for (int i = 0; i < n && i < 8; ++i) {
    const HySeasonRacer& r = racers[i];
    if (r.playerId < 0 || r.playerId >= 8) continue;
    // The sum is formed as an int and capped at INT16_MAX before narrowing, so a large total stays
    // at the limit instead of wrapping negative.
    f.riderPoints[r.playerId] = static_cast<int16_t>(std::min(f.riderPoints[r.playerId] + kPlacePoints[i], INT16_MAX));
    if (!r.cpu) f.currentPointTotal = static_cast<int16_t>(std::min(f.currentPointTotal + kPlacePoints[i], INT16_MAX));
  }
}

// Reorders the caller's array in place. A racer with an id outside 0-7 counts as having 0 points.
int SortSeasonStandings(const HyPlayerFile& f, HySeasonRacer* racers, int n) {
  if (!racers || n <= 0) return 0;
  auto points = [&f](const HySeasonRacer& r) { return r.playerId >= 0 && r.playerId < 8 ? f.riderPoints[r.playerId] : 0; };
  std::stable_sort(racers, racers + n, [&](const HySeasonRacer& a, const HySeasonRacer& b) { return points(a) > points(b); });
  for (int i = 0; i < n; ++i)
    if (!racers[i].cpu) return i + 1;
  return 0;
}

// Goals are settled first, then the season total decides between falling short, moving to the next
// track and ending the season. The points of this race must already be in currentPointTotal.
int EvaluateSeason(HyPlayerFile& f, int t, int raceType, int T, int S, int O, HySeasonNotices& n) {
  // Both values come from the player file and index arrays below, so they are clamped rather than
  // trusted to be in range.
  const int d = std::clamp<int>(f.worldTourDifficulty, 0, kPlayerFileDifficulties - 1);
  const int r = std::clamp<int>(f.worldTourRider, 0, kPlayerFileRiders - 1);
  const int length = kSeasonLength[d];
  if (t < 0 || t >= length) return 0;
  Goals g{f, n, r};
  // Once the rider has this difficulty's flag, the goals give no more attribute points. Decals and
  // wetsuits are tested outside this condition and can still be earned.
  const bool done = f.unlockedSeasonDiff[r][d] != 0;
  auto A = [&] { g.Gain(O == 1 ? 3 : O == 2 ? 2 : O == 3 ? 1 : 0); };
  auto B = [&] { g.Gain(O == 1 ? 3 : O == 2 ? 2 : 0); };
  // The goals for the hardest difficulty, where only first places count. Winning all three gives 1
  // + 1 + 3 = 5 points.
  auto E = [&] {
    if (T == 1) g.Gain(1);
    if (S == 1) g.Gain(1);
    if (O == 1) g.Gain(3);
  };
  auto plus = [&](bool c) {
    if (c) g.Gain(1);
  };

  if (d == 0) {
    switch (t) {
      case 0:
        // The commas keep all the goals in one statement under the if; with semicolons only the
        // first would depend on done. Finishing second, with a trick-score place of 4 and first
        // overall, gives 1 + 0 + 3 = 4 points.
        if (!done) plus(Placed(T, 3)), plus(Placed(S, 3)), A();
        break;
      case 1:
        if (Placed(T, 3)) g.Decal(0, 0);
        if (!done) plus(Placed(S, 3)), A();
        break;
      case 2:
        if (Placed(T, 3)) g.Decal(0, 1);
        if (Placed(S, 3)) g.Wetsuit(0);
        if (!done) A();
        break;
      case 3:
        if (Placed(T, 2)) g.Decal(0, 2);
        if (!done) plus(Placed(S, 3)), A();
        break;
    }
  } else if (d == 1) {
    switch (t) {
      case 0:
        if (Placed(T, 2)) g.Decal(1, 0);
        if (!done) plus(Placed(S, 2)), B();
        break;
      case 1:
        if (Placed(T, 2)) g.Wetsuit(1);
        if (!done) plus(Placed(S, 2)), B();
        break;
      case 2:
        if (Placed(T, 2)) g.Decal(1, 1);
        if (!done) plus(Placed(S, 2)), B();
        break;
      case 4:
        if (Placed(T, 1)) g.Decal(1, 2);
        if (!done) plus(Placed(S, 2)), B();
        break;
      case 3:
      case 5:
        if (!done) plus(Placed(T, 2)), plus(Placed(S, 2)), B();
        break;
    }
  } else {
    // On this track a first place in trick score earns a wetsuit instead of a point. The other
    // tracks of this difficulty use E.
    if (t == 6) {
      if (!done) plus(Placed(T, 1)), g.Gain(O == 1 ? 3 : 0);
      if (Placed(S, 1)) g.Wetsuit(2);
    } else if (!done) {
      E();
    }
  }

  // Qualification and the season's end.
  const int needed = raceType == 0 ? SeasonPointsNeeded(t, d) : 0;
  if (f.currentPointTotal < needed) {
    // Only these notices are withdrawn. Unlock flags already set in f stay set, and qualified goes
    // back as the caller passed it.
    n.unlockedWetsuit = 0;
    n.attributePoints = 0;
    n.unlockedDecal = 0;
    return n.qualified;
  }
  n.qualified = 1;
  if (t + 1 < length) {
    // t counts from 0 and worldTourTrack from 1, so after index 0 the next track is 2.
    f.worldTourTrack = static_cast<int8_t>(t + 2);
    n.nextTrack = f.worldTourTrack;
    return n.qualified;
  }
  // The craft flag stands for the whole set of rewards. If it is already set, the difficulty and
  // tracks are skipped as well, and a season won again raises none of these notices.
  auto seasonOpens = [&](int8_t& craft, int diff, int trackA, int trackB) {
    if (craft) return;
    craft = 1;
    f.unlockedSeasonDiff[r][diff] = 1;
    f.unlockedTracks[trackA] = f.unlockedTracks[trackB] = 1;
    n.newDataNotSaved = 1;
    n.unlockedCraft = n.unlockedDifficulty = n.unlockedTrack = 1;
  };
  if (d == 0) {
    // Only the first four riders have a counterpart to unlock. Flag k stands for rider 4 + k in
    // UnlockedRiders, so finishing with rider 2 opens rider 6.
    if (r < 4) g.Unlock(f.unlockedRiders[r], n.unlockedRider);
    seasonOpens(f.unlockedCraft[r][0], 0, 0, 1);
  } else if (d == 1) {
    seasonOpens(f.unlockedCraft[r][1], 1, 2, 3);
  } else {
    if (!f.unlockedMovies[r]) {
      f.unlockedMovies[r] = 1;
      f.unlockedSeasonDiff[r][2] = 1;
      n.newDataNotSaved = 1;
      n.unlockedMovie = 1;
    }
    // Set outside the test above, so the movie is requested each time this season is completed,
    // not just when it is first unlocked.
    n.movieFlag = r;
  }
  // The season is closed and the track returns to the first, but the points stay until
  // ResetSeasonState or InitPlayerDefaults clears them.
  f.worldTourTrack = 1;
  f.activeSeason = 0;
  return n.qualified;
}

// ---- Queries -----------------------------------------------------------------

void UnlockedWetsuits(const HyPlayerFile& f, int rider, int8_t out[4]) {
  if (!out || !ValidRider(rider)) return;
  for (int k = 0; k < 3; ++k) out[1 + k] = f.unlockedWetSuits[rider][k] != 0;
}

// Only ever writes 1, so the caller must clear out[4] to out[7] beforehand or old values remain.
// UnlockedTracks works the same way, while UnlockedWetsuits writes both 0 and 1.
void UnlockedRiders(const HyPlayerFile& f, int8_t out[8]) {
  if (!out) return;
  for (int k = 0; k < 4; ++k)
    if (f.unlockedRiders[k]) out[4 + k] = 1;
}

void UnlockedTracks(const HyPlayerFile& f, int8_t out[8]) {
  if (!out) return;
  for (int k = 0; k < 4; ++k)
    if (f.unlockedTracks[k]) out[4 + k] = 1;
}

// The second flag counts only when the first is set, and the third is not consulted.
int MaxSeasonDiffIndex(const HyPlayerFile& f, int rider) {
  if (!ValidRider(rider) || !f.unlockedSeasonDiff[rider][0]) return 0;
  return f.unlockedSeasonDiff[rider][1] ? 2 : 1;
}

// ---- The card ----------------------------------------------------------------

namespace {

// Builds a new image for each attempt, and a failed create uses one up just as a failed write
// does. recordSize must be at least sizeof(UxCardFile), because the record's own leading bytes are
// skipped in favour of the header made by Create.
int WriteCurrent(const char* name, int kind, const void* record, size_t recordSize) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt) UxCardMgr_Delay(kRetryDelay);
    UxCardFile* image = UxCardMgr_Create(0, name, kind);
    if (!image) continue;
    // The record after Create's header; the rest of the image stays zero.
    std::memcpy(reinterpret_cast<uint8_t*>(image) + sizeof(UxCardFile),
                static_cast<const uint8_t*>(record) + sizeof(UxCardFile), recordSize - sizeof(UxCardFile));
    if (UxCardMgr_Write(0, name, image, kind) == 0) return 1;
  }
  return 0;
}

template <class Record>
int ReadInto(const std::string& fileName, int kind, Record& current,
             bool (*parse)(std::span<const uint8_t>, const char*, Record&, std::string*)) {
  const size_t size = size_t(gFileTypeList[kind].reqdClusters) * 1024;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt) UxCardMgr_Delay(kRetryDelay);
    UxCardFile* image = nullptr;
    if (UxCardMgr_Read(0, fileName.c_str(), &image, kind) != kUxCardReadOk || !image) continue;
    Record read;
    if (parse({reinterpret_cast<const uint8_t*>(image), size}, fileName.c_str(), read, nullptr)) {
      current = read;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int TmpSavePlayer1Data(const char* name) {
  return WriteCurrent(name ? name : "", cFileType_Game, &g_currentPlayerFile, sizeof g_currentPlayerFile);
}

int TmpReadPlayer1Data(const char* name) {
  return ReadInto(PlayerFileName(name), cFileType_Game, g_currentPlayerFile, ParsePlayerImage);
}

int TmpSaveRecordData() {
  return WriteCurrent("Record", cFileType_Records, &g_currentRecordFile, sizeof g_currentRecordFile);
}

int TmpReadRecordData() { return ReadInto(RecordFileName(), cFileType_Records, g_currentRecordFile, ParseRecordImage); }

// The card has to be read before the save replaces its file, or its better results for this track
// would be lost. Only the given track is merged; the others are written as they stand in memory.
int MergeAndSaveRecordData(int track) {
  HyRecordFile card;
  if (ReadInto(RecordFileName(), cFileType_Records, card, ParseRecordImage)) TmpMergeCardRecords(card, g_currentRecordFile, track);
  return TmpSaveRecordData();
}
