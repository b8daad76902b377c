#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/fw/UxCardMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "frontend/save/SaveRules.h"
#include "platform/mc/Mc.h"
#include "platform/mc/McCard.h"
#include "support/TestPaths.h"

namespace {

HyRecordFile Defaults() {
  HyRecordFile r{};
  InitRecordDefaults(r);
  return r;
}

TEST(SaveRecords, InsertionPlacesShiftsAndRefuses) {
  struct Case {
    const char* what;
    float time;
    int place;
  };
  // Default times of every track: 270, 300, 330, 360, 390.
  const Case cases[] = {
      {"equal to the fifth: no record", 390.0f, 0},
      {"slower than all", 400.0f, 0},
      {"equal to the first goes below it", 270.0f, 2},
      {"best", 100.0f, 1},
      {"between third and fourth", 340.0f, 4},
  };
  for (const Case& c : cases) {
    HyRecordFile r = Defaults();
    const int first = 2 * kRecordPlaces;  // track 3
    EXPECT_EQ(CheckForNewAbsoluteTimeRecord(first, &r, c.time, 6), c.place) << c.what;
    if (c.place == 0) continue;
    const int at = first + c.place - 1;
    EXPECT_EQ(r.recordLevelTimes[at], c.time) << c.what;
    EXPECT_EQ(r.recordLevelTimeRiders[at], 6) << c.what;
    EXPECT_STREQ(r.recordLevelTimePlayers[at], "") << c.what;
    // The displaced entry moved down with its name and rider; the fifth is gone.
    if (at + 1 < first + kRecordPlaces) {
      EXPECT_EQ(std::string(r.recordLevelTimePlayers[at + 1]), std::string(1, char('A' + c.place - 1))) << c.what;
    }
    EXPECT_STREQ(r.recordLevelTimePlayers[first + 4], c.place == 5 ? "" : "D") << c.what;
    EXPECT_EQ(r.recordLevelTimes[first + 5], 270.0f) << c.what << ": the next track is untouched";
  }
  HyRecordFile r = Defaults();
  EXPECT_EQ(CheckForNewAbsoluteScoreRecord(0, &r, 10000, 1), 0) << "an equal score does not displace";
  EXPECT_EQ(CheckForNewAbsoluteScoreRecord(0, &r, 45000, 1), 2);
  EXPECT_EQ(r.recordLevelScores[0], 50000u);
  EXPECT_EQ(r.recordLevelScores[1], 45000u);
  EXPECT_EQ(r.recordLevelScores[2], 40000u);
  EXPECT_EQ(CheckForNewTrickRecord(3, &r, 99999, 1), 0) << "not a track's first entry";
  EXPECT_EQ(CheckForNewRaceRecord(40, &r, 1.0f, 1), 0) << "past the last track";
}

TEST(SaveRecords, MergeKeepsTheBestFiveOfBoth) {
  HyRecordFile current = Defaults(), card = Defaults();
  const float mine[5] = {100, 270, 300, 330, 360};
  const float theirs[5] = {200, 250, 260, 265, 268};
  for (int i = 0; i < 5; ++i) {
    current.recordRaceTimes[5 + i] = mine[i];
    card.recordRaceTimes[5 + i] = theirs[i];
    std::snprintf(card.recordRacePlayers[5 + i], 8, "CARD%d", i);
    card.recordRaceRiders[5 + i] = int8_t(7 - i);
  }
  TmpMergeCardRecords(card, current, 2);
  const float want[5] = {100, 200, 250, 260, 265};
  const char* names[5] = {"A", "CARD0", "CARD1", "CARD2", "CARD3"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(current.recordRaceTimes[5 + i], want[i]) << i;
    EXPECT_STREQ(current.recordRacePlayers[5 + i], names[i]) << i;
  }
  EXPECT_EQ(current.recordRaceRiders[6], 7);

  // Entries on both (the card's copy was loaded) count once.
  HyRecordFile same = Defaults(), again = Defaults();
  CheckForNewAbsoluteScoreRecord(0, &same, 45000, 3);
  again = same;
  TmpMergeCardRecords(again, same, 1);
  EXPECT_EQ(std::memcmp(&same, &again, sizeof same), 0);

  // A track outside 1-8 merges nothing.
  HyRecordFile before = current;
  TmpMergeCardRecords(card, current, 9);
  TmpMergeCardRecords(card, current, 0);
  EXPECT_EQ(std::memcmp(&before, &current, sizeof before), 0);
}

HyRaceResults Race(int track, int raceType, int mode = 0) {
  HyRaceResults r;
  r.track = track;
  r.raceType = raceType;
  r.mode = mode;
  r.time[0] = 250.0f;
  r.score[0] = 60000;
  r.rider[0] = 2;
  return r;
}

TEST(SaveRecords, RaceResultsGoToTheTableOfTheRaceType) {
  HyRecordFile records = Defaults();
  HyPlayerFile player{};
  InitPlayerDefaults(player, false);
  HyRecordPlaces places;

  ASSERT_TRUE(EnterRaceRecords(Race(4, 1), records, player, places));  // trick race on track 4
  EXPECT_EQ(places.trick[0], 1);
  EXPECT_EQ(records.recordTrickScores[15], 60000u);
  EXPECT_EQ(records.recordLevelScores[15], 50000u) << "trick results stay out of the combo tables";

  for (int track : {0, 9, -1}) {
    const HyRecordFile before = records;
    EXPECT_FALSE(EnterRaceRecords(Race(track, 0, 1), records, player, places)) << track;
    EXPECT_EQ(std::memcmp(&before, &records, sizeof before), 0) << track;
  }

  // A season race: any first time is a personal best.
  ASSERT_TRUE(EnterRaceRecords(Race(1, 0, 1), records, player, places));
  EXPECT_EQ(places.absTime[0], 1);
  EXPECT_EQ(places.absScore[0], 1);
  EXPECT_EQ(places.perTime, 1);
  EXPECT_EQ(player.bestTimes[0], 250.0f);
  EXPECT_EQ(places.perScore, 1);
  ASSERT_TRUE(EnterRaceRecords(Race(1, 0, 1), records, player, places));
  EXPECT_EQ(places.perTime, 0) << "an equal time is no personal best";

  // Two players in one table: player 2 equal or better moves player 1 down.
  struct Case {
    float t1, t2;
    int p1, p2;
  };
  const Case cases[] = {
      {280.0f, 275.0f, 3, 2},  // player 2 better: 2 -> 3
      {280.0f, 280.0f, 2, 3},  // equal: player 2 does not displace player 1
      {375.0f, 100.0f, 0, 1},  // player 1 fifth, pushed out
      {100.0f, 280.0f, 1, 3},  // player 1 better: unchanged
  };
  for (const Case& c : cases) {
    HyRecordFile r = Defaults();
    HyRaceResults race = Race(5, 2);
    race.numPlayers = 2;
    race.time[0] = c.t1;
    race.time[1] = c.t2;
    ASSERT_TRUE(EnterRaceRecords(race, r, player, places));
    EXPECT_EQ(places.race[0], c.p1) << c.t1 << " " << c.t2;
    EXPECT_EQ(places.race[1], c.p2) << c.t1 << " " << c.t2;
  }
}

// A season player on the given rider, difficulty and track.
HyPlayerFile Season(int rider, int difficulty) {
  HyPlayerFile f{};
  InitPlayerDefaults(f, false);
  f.worldTourRider = int8_t(rider);
  f.worldTourDifficulty = int8_t(difficulty);
  f.activeWorldTour = f.activeSeason = 1;
  return f;
}

TEST(SeasonRules, AmateurFirstTrackWinAndSecondInTricks) {
  HyPlayerFile f = Season(1, 0);
  // Finishing order: the human (id 0) first; trick order: second.
  HySeasonRacer finish[6] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}};
  HySeasonRacer tricks[6] = {{3, true}, {0, false}, {1, true}, {2, true}, {4, true}, {5, true}};
  AddSeasonPoints(f, finish, 6);
  AddSeasonPoints(f, tricks, 6);
  EXPECT_EQ(f.currentPointTotal, 37);
  EXPECT_EQ(f.riderPoints[0], 37);
  EXPECT_EQ(f.riderPoints[3], 13 + 20);
  HySeasonRacer overall[6] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}};
  EXPECT_EQ(SortSeasonStandings(f, overall, 6), 1);

  HySeasonNotices n;
  EXPECT_EQ(EvaluateSeason(f, 0, 0, 1, 2, 1, n), 1);
  EXPECT_EQ(n.attributePoints, 5);  // T at most 3, S at most 3, first overall
  EXPECT_EQ(n.newDataNotSaved, 1);
  EXPECT_EQ(n.nextTrack, 2);
  EXPECT_EQ(f.worldTourTrack, 2);
  EXPECT_EQ(SeasonPointsNeeded(0, 0), 20);
}

TEST(SeasonRules, StandingsKeepTheOrderOfEqualPoints) {
  HyPlayerFile f{};
  f.riderPoints[4] = 30;
  f.riderPoints[2] = 30;
  f.riderPoints[0] = 10;
  f.riderPoints[1] = 50;
  HySeasonRacer r[4] = {{4, true}, {0, false}, {2, true}, {1, true}};
  EXPECT_EQ(SortSeasonStandings(f, r, 4), 4);
  EXPECT_EQ(r[0].playerId, 1);
  EXPECT_EQ(r[1].playerId, 4);
  EXPECT_EQ(r[2].playerId, 2);
  HySeasonRacer cpus[2] = {{1, true}, {2, true}};
  EXPECT_EQ(SortSeasonStandings(f, cpus, 2), 0);
}

TEST(SeasonRules, GoalsUnlocksAndQualification) {

  {  // Short of points: the race's points and notices go, unlocks stay.
    HyPlayerFile f = Season(2, 0);
    f.currentPointTotal = 30;  // 45 needed after track 2
    HySeasonNotices n;
    EXPECT_EQ(EvaluateSeason(f, 1, 0, 1, 1, 1, n), 0);
    EXPECT_EQ(f.unlockedDecals[2][0][0], 1);
    EXPECT_EQ(n.unlockedDecal, 0);
    EXPECT_EQ(n.attributePoints, 0);
    EXPECT_EQ(n.qualified, 0);
    EXPECT_EQ(f.worldTourTrack, 1) << "not advanced";
  }
  {  // A completed season awards no points again, but its unlocks still happen.
    HyPlayerFile f = Season(3, 1);
    f.unlockedSeasonDiff[3][1] = 1;
    f.currentPointTotal = 25;
    HySeasonNotices n;
    EXPECT_EQ(EvaluateSeason(f, 0, 0, 1, 1, 1, n), 1);
    EXPECT_EQ(n.attributePoints, 0);
    EXPECT_EQ(f.unlockedDecals[3][1][0], 1);
    EXPECT_EQ(n.unlockedDecal, 1);
  }
  {  // No place (ranks not set) earns nothing.
    HyPlayerFile f = Season(0, 2);
    f.currentPointTotal = 500;
    HySeasonNotices n;
    EvaluateSeason(f, 0, 0, -1, 0, -1, n);
    EXPECT_EQ(n.attributePoints, 0);
  }
  {  // Expert track 7: a trick win unlocks the third wetsuit even once done.
    HyPlayerFile f = Season(5, 2);
    f.unlockedSeasonDiff[5][2] = 1;
    f.currentPointTotal = 265;
    HySeasonNotices n;
    EvaluateSeason(f, 6, 0, 1, 1, 1, n);
    EXPECT_EQ(f.unlockedWetSuits[5][2], 1);
    EXPECT_EQ(n.unlockedWetsuit, 1);
    EXPECT_EQ(n.attributePoints, 0);
  }
  {  // A track past the season's length is not a season track.
    HyPlayerFile f = Season(0, 0);
    HySeasonNotices n;
    EXPECT_EQ(EvaluateSeason(f, 4, 0, 1, 1, 1, n), 0);
    EXPECT_EQ(n.attributePoints, 0);
  }
}

TEST(SeasonRules, SeasonEnd) {
  {  // Amateur with rider 1: rider 5, the craft, tracks 5 and 6 and pro open.
    HyPlayerFile f = Season(1, 0);
    f.worldTourTrack = 4;
    f.currentPointTotal = 120;
    HySeasonNotices n;
    EXPECT_EQ(EvaluateSeason(f, 3, 0, 1, 1, 1, n), 1);
    EXPECT_EQ(f.unlockedRiders[1], 1);
    EXPECT_EQ(n.unlockedRider, 1);
    EXPECT_EQ(f.unlockedCraft[1][0], 1);
    EXPECT_EQ(f.unlockedSeasonDiff[1][0], 1);
    EXPECT_EQ(f.unlockedTracks[0] + f.unlockedTracks[1], 2);
    EXPECT_EQ(n.unlockedCraft + n.unlockedDifficulty + n.unlockedTrack, 3);
    EXPECT_EQ(f.worldTourTrack, 1);
    EXPECT_EQ(f.activeSeason, 0);
    EXPECT_EQ(n.nextTrack, 0);
    EXPECT_EQ(MaxSeasonDiffIndex(f, 1), 1);
  }
  {  // The fifth to eighth riders unlock no rider.
    HyPlayerFile f = Season(5, 0);
    f.currentPointTotal = 120;
    HySeasonNotices n;
    EvaluateSeason(f, 3, 0, 4, 4, 4, n);
    EXPECT_EQ(n.unlockedRider, 0);
    for (int8_t u : f.unlockedRiders) EXPECT_EQ(u, 0);
    EXPECT_EQ(f.unlockedCraft[5][0], 1);
  }
  {  // Expert a second time: the movie again, no notice.
    HyPlayerFile f = Season(6, 2);
    f.currentPointTotal = 305;
    HySeasonNotices first;
    EvaluateSeason(f, 7, 0, 1, 1, 1, first);
    EXPECT_EQ(first.unlockedMovie, 1);
    EXPECT_EQ(first.movieFlag, 6);
    EXPECT_EQ(f.unlockedMovies[6], 1);
    HySeasonNotices second;
    EvaluateSeason(f, 7, 0, 1, 1, 1, second);
    EXPECT_EQ(second.unlockedMovie, 0);
    EXPECT_EQ(second.movieFlag, 6);
    EXPECT_EQ(second.attributePoints, 0) << "season done";
  }
}

TEST(SaveDefaults, PlayerAndUnlocks) {
  HyPlayerFile f{};
  std::memset(&f, 0x55, sizeof f);
  InitPlayerDefaults(f, false);
  EXPECT_EQ(f.worldTourTrack, 1);
  EXPECT_EQ(f.bestTimes[3], 9999999.0f);
  EXPECT_EQ(f.worldTourDecal[7][2], 1);
  EXPECT_EQ(f.unlockedSeasonDiff[4][2], 0);
  EXPECT_EQ(f.cpuRiders[0], 0);
  InitPlayerDefaults(f, true);
  EXPECT_EQ(f.unlockedSeasonDiff[4][1], 1);
  EXPECT_EQ(f.unlockedSeasonDiff[4][2], 0) << "expert is earned";
  EXPECT_EQ(f.unlockedRescueDiff[7][1], 1);

  ReInitPlayerForRider(f, 4, 3, 2);
  EXPECT_EQ(f.worldTourRider, 4);
  EXPECT_EQ(f.worldTourWetsuit[4], 3);
  EXPECT_EQ(f.unlockedCraft[4][1], 0);
  EXPECT_EQ(f.unlockedCraft[3][1], 1);

  int8_t riders[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  f.unlockedRiders[2] = 0;
  UnlockedRiders(f, riders);
  EXPECT_EQ(riders[6], 0);
  EXPECT_EQ(riders[7], 1);

  EXPECT_TRUE(IsUnlockName("Brisko", "Brisko"));
  EXPECT_FALSE(IsUnlockName("BRISKO", "Brisko"));
  EXPECT_FALSE(IsUnlockName("", ""));
  EXPECT_FALSE(IsUnlockName("Brisko", ""));
  EXPECT_FALSE(IsUnlockName("Brisko", nullptr));
}

class SaveCard : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(Host::Mc::Mount((TestPaths::ScratchDir("savedata") / "cards").string(), &error)) << error;
    ASSERT_EQ(sceMcInit(), 0);
    UxMemoryMgr_InitTempPool(temp, sizeof temp, nullptr);
    UxCardMgr_Init(gFileTypeList, cFileType_Max, gDirName);
    UxCardMgr_CheckCard(0);
  }
  void TearDown() override {
    Host::Mc::Unmount();
    UxMemoryMgr_Init();
  }
  alignas(16) uint8_t temp[24 * 1024];
};

TEST_F(SaveCard, PlayerAndRecordsSurviveTheCard) {
  HyPlayerFile& current = *TmpGetCurrentPlayerFile();
  InitPlayerDefaults(current, false);
  std::strcpy(current.playerName, "PLAYER1");
  current.currentPointTotal = 77;
  ASSERT_EQ(TmpSavePlayer1Data("PLAYER1"), 1);
  HyRecordFile& records = *TmpGetCurrentRecordFile();
  InitRecordDefaults(records);
  ASSERT_EQ(TmpSaveRecordData(), 1);

  current = HyPlayerFile{};
  ASSERT_EQ(TmpReadPlayer1Data("PLAYER1"), 1);
  EXPECT_STREQ(current.playerName, "PLAYER1");
  EXPECT_EQ(current.currentPointTotal, 77);
  EXPECT_EQ(current.file.version, 0x30);
  EXPECT_EQ(current.file.header.magic[0], 'S');
  EXPECT_EQ(TmpReadPlayer1Data("NOBODY"), 0);
  EXPECT_EQ(current.currentPointTotal, 77) << "a failed load leaves the copy";

  // Someone else's record on the card is kept by the merge.
  HyRecordFile mine = records;
  records.recordLevelTimes[0] = 100.0f;
  ASSERT_EQ(TmpSaveRecordData(), 1);
  records = mine;
  records.recordLevelTimes[1] = 280.0f;  // this run's second place
  ASSERT_EQ(MergeAndSaveRecordData(1), 1);
  EXPECT_EQ(records.recordLevelTimes[0], 100.0f);
  EXPECT_EQ(records.recordLevelTimes[1], 270.0f);
  EXPECT_EQ(records.recordLevelTimes[2], 280.0f);
  records = HyRecordFile{};
  ASSERT_EQ(TmpReadRecordData(), 1);
  EXPECT_EQ(records.recordLevelTimes[2], 280.0f);
}

}  // namespace
