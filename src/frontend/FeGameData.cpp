/*
 * Connects the race and the menus to the save rules: it gathers what the rules need from the
 * running game and FeDB, calls them on the player and records files, and puts the results back
 * into FeDB. After a race, ProcessPostGameConditions enters the records first and then, in season
 * mode, has the points added, the standings sorted and the goals evaluated. Setting up a new
 * player works on the current file, while race results, unlock queries and the copies to and from
 * FeDB use the temporary one.
 */
#include "frontend/FeGameData.h"

#include <algorithm>
#include <cstring>

#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

namespace {

const Config::Unlock* g_unlock = nullptr;

// Settings given to TmpSetUnlockConfig win over the app's own. Without either the result is null,
// which callers must test.
const Config::Unlock* UnlockSettings() {
  if (g_unlock) return g_unlock;
  return g_HyApp ? &g_HyApp->memStore.config.unlockConfig : nullptr;
}

// The rider the selection screens ask about.
int CurrentRider() {
  const FeDB& fe = g_HyAppFeDB;
  if (fe.mode == cModeSeason) return TmpGetTempPlayerFile()->worldTourRider;
  return fe.currPlayer == 2 ? fe.rider2 : fe.rider;
}

HyWorld* RaceWorld() {
  if (!g_HyApp || !g_HyApp->game) return nullptr;
  return g_HyApp->game->world;
}

// The racers of the running race in a placement; their number.
int Placement(bool byScore, BasePlayer** out) {
  // Clearing all eight slots first ends a shorter field with null, the mark at which Racers and
  // TmpGetOverallResults stop.
  for (int i = 0; i < 8; ++i) out[i] = nullptr;
  if (!g_HyApp || !g_HyApp->game || !gGameLinks.placement) return 0;
  return std::clamp(gGameLinks.placement(g_HyApp->game, byScore, out), 0, 8);
}

int Racers(BasePlayer* const* players, HySeasonRacer* out) {
  int n = 0;
  // Stops at the first null, so players behind a gap are not seen; three pointers and then null
  // give 3. out needs room for eight.
  for (int i = 0; i < 8 && players[i]; ++i) out[n++] = {players[i]->GetId(), players[i]->IsCpuPlayer()};
  return n;
}

// Counterpart of FromFeDB: a new notice that should survive an evaluation must be added to both.
// nextTrack and movieFlag stay out of the pair and are applied by the caller.
void ToFeDB(const HySeasonNotices& n) {
  FeDB& fe = g_HyAppFeDB;
  fe.attributePoints = n.attributePoints;
  fe.newDataNotSaved = n.newDataNotSaved;
  fe.qualified = n.qualified;
  fe.unlockedRider = n.unlockedRider;
  fe.unlockedWetsuit = n.unlockedWetsuit;
  fe.unlockedCraft = n.unlockedCraft;
  fe.unlockedDecal = n.unlockedDecal;
  fe.unlockedDifficulty = n.unlockedDifficulty;
  fe.unlockedTrack = n.unlockedTrack;
  fe.unlockedMovie = n.unlockedMovie;
}

HySeasonNotices FromFeDB() {
  const FeDB& fe = g_HyAppFeDB;
  HySeasonNotices n;
  n.attributePoints = fe.attributePoints;
  n.newDataNotSaved = fe.newDataNotSaved;
  n.qualified = fe.qualified;
  n.unlockedRider = fe.unlockedRider;
  n.unlockedWetsuit = fe.unlockedWetsuit;
  n.unlockedCraft = fe.unlockedCraft;
  n.unlockedDecal = fe.unlockedDecal;
  n.unlockedDifficulty = fe.unlockedDifficulty;
  n.unlockedTrack = fe.unlockedTrack;
  n.unlockedMovie = fe.unlockedMovie;
  return n;
}

}  // namespace

void TmpInitRecordData() { InitRecordDefaults(FeDB::recordFile); }

void TmpInitPlayer1Data() {
  const Config::Unlock* unlock = UnlockSettings();
  InitPlayerDefaults(FeDB::playerFile, unlock && unlock->unlockAll);
  InitCraftAttributes(&FeDB::playerFile);
}

void ResetCraftAttributes(int rider) {
  if (rider < 0 || rider >= kPlayerFileRiders) return;
  // A whole fresh file is initialised, but just this rider's row is copied, so the other riders
  // keep their points.
  HyPlayerFile fresh{};
  InitCraftAttributes(&fresh);
  std::memcpy(FeDB::playerFile.craftAttrPoints[rider], fresh.craftAttrPoints[rider],
              sizeof fresh.craftAttrPoints[rider]);
}

void TmpReInitPlayer1Data(int rider, int wetsuit, int craft) {
  ReInitPlayerForRider(FeDB::playerFile, rider, wetsuit, craft);
  ResetCraftAttributes(rider);
}

void TmpResetPlayer1Data() { ResetSeasonState(*TmpGetTempPlayerFile()); }

void UnlockAll() { UnlockEverything(FeDB::playerFile); }

// The pointer is kept, not a copy of the settings, so they must outlive their use; null returns to
// the app's configuration.
void TmpSetUnlockConfig(const Config::Unlock* unlock) { g_unlock = unlock; }

bool TmpUnlockNameMatches(const char* name) {
  const Config::Unlock* unlock = UnlockSettings();
  return unlock && IsUnlockName(name, unlock->unlockName);
}

void TmpCopyFEDataFromPlayerFile(int copyName) {
  FeDB& fe = g_HyAppFeDB;
  const HyPlayerFile& f = *TmpGetTempPlayerFile();
  if (copyName) {
    std::memcpy(fe.playerName, f.playerName, sizeof fe.playerName);
    fe.playerName[sizeof fe.playerName - 1] = 0;
  }
  // Both values index arrays below, so they are clamped before use: a stored craft of 5 becomes 2.
  const int r = std::clamp<int>(f.worldTourRider, 0, kPlayerFileRiders - 1);
  const int c = std::clamp<int>(f.worldTourCraft[r], 0, 2);
  fe.rider = RiderID(r);
  fe.craft = CraftID(c);
  fe.wetsuit = WetsuitID(f.worldTourWetsuit[r]);
  fe.decal = DecalID(f.worldTourDecal[r][c]);
  fe.track = TrackID(f.worldTourTrack);
  fe.difficulty = DiffID(f.worldTourDifficulty);
  fe.raceType = RaceTypeID(f.worldTourRaceType);
}

void SyncFrontEndRiderOutfit() {
  if (!g_HyApp || g_HyApp->game || !g_HyApp->world) return;
  const FeDB& fe = g_HyAppFeDB;
  g_HyApp->world->presentation.GetPlayerVarietyMngr().SetActiveRiderVariation(fe.rider, fe.wetsuit);
}

void TmpCopyPlayerFileFromFEData() {
  const FeDB& fe = g_HyAppFeDB;
  HyPlayerFile& f = *TmpGetTempPlayerFile();
  std::memcpy(f.playerName, fe.playerName, sizeof f.playerName);
  f.playerName[sizeof f.playerName - 1] = 0;
  if (fe.rider < 0 || fe.rider >= kPlayerFileRiders) return;
  const int r = fe.rider;
  f.worldTourRider = int8_t(r);
  f.worldTourCraft[r] = int8_t(fe.craft);
  f.worldTourWetsuit[r] = int8_t(fe.wetsuit);
  // Decals are kept for craft 0 to 2, so another id would index outside the row. Such an id is
  // still stored as the craft above, and the copy back to FeDB clamps it.
  if (fe.craft >= 0 && fe.craft < 3) f.worldTourDecal[r][fe.craft] = int8_t(fe.decal);
  f.worldTourTrack = int8_t(fe.track);
  f.worldTourDifficulty = int8_t(fe.difficulty);
  f.worldTourRaceType = int8_t(fe.raceType);
}

int TmpMergeRecordData() { return MergeAndSaveRecordData(g_HyAppFeDB.GetTrack()); }

int ProcessPostGameConditions() {
  FeDB& fe = g_HyAppFeDB;
  HyWorld* world = RaceWorld();
  const int track = fe.GetTrack();
  // Without a race world, or on a track outside the courses, no records are entered and the record
  // flags in FeDB keep their earlier values.
  if (world && track >= 1 && track <= kPlayerFileTracks) {
    HyRaceResults race;
    race.track = track;
    race.mode = fe.mode;
    race.raceType = fe.raceType;
    race.numPlayers = std::clamp(world->GetNumberHumanPlayers(), 1, 2);
    race.rider[0] = fe.rider;
    race.rider[1] = fe.rider2;
    for (int p = 0; p < race.numPlayers; ++p) {
      HumanPlayer* human = world->GetHumanPlayer(p);
      race.time[p] = human ? human->GetRaceTime() : kNoTime;
      race.score[p] = g_HyApp->game->GetScore(p);
    }
    HyRecordPlaces places;
    EnterRaceRecords(race, *TmpGetTempRecordFile(), *TmpGetTempPlayerFile(), places);
    fe.newAbsTimeRecord_Player1 = places.absTime[0];
    fe.newAbsTimeRecord_Player2 = places.absTime[1];
    fe.newAbsScoreRecord_Player1 = places.absScore[0];
    fe.newAbsScoreRecord_Player2 = places.absScore[1];
    fe.newRaceRecord_Player1 = places.race[0];
    fe.newRaceRecord_Player2 = places.race[1];
    fe.newTrickRecord_Player1 = places.trick[0];
    fe.newTrickRecord_Player2 = places.trick[1];
    if (fe.mode == cModeSeason) {
      fe.newPerTimeRecord_Player1 = places.perTime;
      fe.newPerScoreRecord_Player1 = places.perScore;
    }
  }
  if (fe.mode == cModeSeason) {
    if (track < 1 || track > kPlayerFileTracks) return 0;
    // The season goals count tracks from zero, so track 3 is passed as 2. The 2 returned below is
    // the result for every mode but the season.
    return CalculateCompletedSeasonGoals(track - 1);
  }
  if (fe.mode == cModeRescue) CalculateCompletedRescueGoals();
  return 2;
}

int CalculateCompletedSeasonGoals(int t) {
  FeDB& fe = g_HyAppFeDB;
  HyPlayerFile& f = *TmpGetTempPlayerFile();
  BasePlayer* order[8];
  // The racers go through AddSeasonPoints twice, in finishing order and in score order, and both
  // passes must be done before the standings are sorted by points.
  for (bool byScore : {false, true}) {
    HySeasonRacer racers[8];
    Placement(byScore, order);
    AddSeasonPoints(f, racers, Racers(order, racers));
  }
  // The standings screen lists FeDB's players: in the order of the season's
  // points (the finishing order among equal points), not the results
  // screen's trick-score order that they last held.
  Placement(false, order);
  // This also sets fe.overallRank, which EvaluateSeason is given below, so it has to run first.
  TmpGetOverallResults(order);
  std::copy(order, order + 8, fe.players);
  // Starting from the present flags lets those that the evaluation leaves alone survive the copy
  // back.
  HySeasonNotices n = FromFeDB();
  const int qualified = EvaluateSeason(f, t, fe.raceType, fe.timeRank, fe.scoreRank, fe.overallRank, n);
  ToFeDB(n);
  if (n.nextTrack) fe.SetNextTrack(n.nextTrack);
  if (n.movieFlag >= 0 && g_HyApp) g_HyApp->feMovieFlag = n.movieFlag;
  return qualified;
}

void UpdatePointTotals() {
  HySeasonRacer racers[8];
  AddSeasonPoints(*TmpGetTempPlayerFile(), racers, Racers(g_HyAppFeDB.players, racers));
}

void TmpGetOverallResults(BasePlayer** players) {
  if (!players) return;
  HySeasonRacer racers[8];
  // The sort moves only pairs of id and CPU flag, so this map leads from an id back to its player.
  // If ids 3, 0, 5 are sorted as 0, 5, 3, the pointers are rewritten in that order.
  BasePlayer* byId[8] = {};
  int n = 0;
  for (; n < 8 && players[n]; ++n) {
    racers[n] = {players[n]->GetId(), players[n]->IsCpuPlayer()};
    if (racers[n].playerId >= 0 && racers[n].playerId < 8) byId[racers[n].playerId] = players[n];
  }
  g_HyAppFeDB.overallRank = SortSeasonStandings(*TmpGetTempPlayerFile(), racers, n);
  for (int i = 0; i < n; ++i)
    if (racers[i].playerId >= 0 && racers[i].playerId < 8 && byId[racers[i].playerId])
      players[i] = byId[racers[i].playerId];
}

// The point total is restored even without a world. Rider points return only for ids 0 to 7 found
// in the world, the race's if there is one and otherwise the app's; other entries keep their
// values.
void RestoreSeasonPoints() {
  HyPlayerFile& temp = *TmpGetTempPlayerFile();
  const HyPlayerFile& backup = *TmpGetBackupPlayerFile();
  temp.currentPointTotal = backup.currentPointTotal;
  HyWorld* world = RaceWorld() ? RaceWorld() : (g_HyApp ? g_HyApp->world : nullptr);
  if (!world) return;
  for (int i = 0; i < world->GetNumberTotalPlayers() && i < 8; ++i) {
    const BasePlayer* p = world->GetPlayer(i);
    const int id = p ? p->GetId() : -1;
    if (id >= 0 && id < 8) temp.riderPoints[id] = backup.riderPoints[id];
  }
}

void CalculateCompletedRescueGoals() {}

void CalcUnlockedWetsuits(int8_t out[4]) { UnlockedWetsuits(*TmpGetTempPlayerFile(), CurrentRider(), out); }
void CalcUnlockedRiders(int8_t out[8]) { UnlockedRiders(*TmpGetTempPlayerFile(), out); }
void CalcUnlockedTracks(int8_t out[8]) { UnlockedTracks(*TmpGetTempPlayerFile(), out); }

int CalcMaxSeasonDiffIndex() {
  const FeDB& fe = g_HyAppFeDB;
  const HyPlayerFile& f = *TmpGetTempPlayerFile();
  if (fe.mode == cModeSeason) return MaxSeasonDiffIndex(f, f.worldTourRider);
  // With two players and no loaded file the higher of the two riders' indices counts: 1 and 2 give
  // 2. A loaded file lets its own rider decide alone.
  if (fe.numPlayers >= 2) {
    if (fe.playerFileLoaded) return MaxSeasonDiffIndex(f, f.worldTourRider);
    return std::max(MaxSeasonDiffIndex(f, fe.rider), MaxSeasonDiffIndex(f, fe.rider2));
  }
  return MaxSeasonDiffIndex(f, fe.playerFileLoaded ? static_cast<int>(f.worldTourRider) : static_cast<int>(fe.rider));
}
