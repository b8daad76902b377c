/*
 * Checks the front-end database FeDB: its constructed defaults, its name tables, the setters that
 * refuse ids out of range, and the getters that turn the current choices into names. Each test but
 * the last builds its own FeDB, so choices do not carry over between them. The attract cycle
 * checks also work on the shared temporary and backup player files, which that test resets at its
 * end. The last test reads g_HyAppFeDB itself and needs its optionCaller still unchanged when it
 * runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/FeDB.h"

namespace {

TEST(FeDB, ConstructionGivesTheDefaultsOfEveryChoiceAndSetting) {
  const FeDB db;
  EXPECT_EQ(db.mode, cModeSingle);
  EXPECT_EQ(db.raceType, cRaceTypeCombo);
  EXPECT_EQ(db.rescueType, cRescueTypeFreeRide);
  EXPECT_EQ(db.rider, cRiderUSA);
  EXPECT_EQ(db.wetsuit2, cWetsuit1);
  EXPECT_EQ(db.craft, cCraftGENERIC1);
  EXPECT_EQ(db.decal2, cDecal1);
  EXPECT_EQ(db.track, cTrackLake);
  EXPECT_EQ(db.trick, cTrackFE);
  EXPECT_EQ(db.event, cEventRace);
  EXPECT_EQ(db.difficulty, cDiffAmateur);
  for (BasePlayer* p : db.players) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(db.timeRank, -1);
  EXPECT_EQ(db.overallRank, -1);
  EXPECT_EQ(db.optionCaller, -1);
  EXPECT_EQ(db.numPlayers, 1);
  EXPECT_EQ(db.currPlayer, 1);
  EXPECT_STREQ(db.playerName, "");
  EXPECT_EQ(db.playerRider, nullptr);
  EXPECT_STREQ(db.trackName, "ArcticLevel");
  // The sound settings are kept per player, so both entries are checked against the same defaults.
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(db.soundPreset[p], 1);
    EXPECT_EQ(db.musicVol[p], 85);
    EXPECT_EQ(db.voicesVol[p], 100);
    EXPECT_EQ(db.announcerVol[p], 100);
    EXPECT_EQ(db.soundfxVol[p], 85);
    EXPECT_EQ(db.enginesVol[p], 85);
    EXPECT_EQ(db.soundMode[p], 0);
  }
  EXPECT_EQ(db.musicTrack, -1);
  EXPECT_EQ(db.units, 1);
  EXPECT_EQ(db.maxOpponents, 6);
  EXPECT_EQ(db.vibra1P, 1);
  EXPECT_EQ(db.vibra2P, 1);
  EXPECT_EQ(db.ctrlConfig2P, 0);
  EXPECT_EQ(db.newAbsTimeRecord_Player2, 0);
  EXPECT_EQ(db.unlockedMovie, 0);
  // An entry well inside the table is read, so clearing just its start would not be enough.
  EXPECT_EQ(db.levelGoalTable[7][2][2].pointsNeeded, 0u);
}

TEST(FeDB, NameTablesHoldTheirEntriesInIdOrder) {
  const FeDB db;
  EXPECT_STREQ(db.soundPresetNames[4], "ENGINES UP");
  EXPECT_STREQ(db.soundModeNames[2], "MONO");
  EXPECT_STREQ(db.riderTexNames[cRiderJAPAN], "JapanWetSuit01");
  EXPECT_STREQ(db.riderKmiNames[cRiderFRANCE], "France");
  // The craft names are indexed by rider id here, not by craft id.
  EXPECT_STREQ(db.craftKmiNames[cRiderRUSSIA], "Russia");
  EXPECT_STREQ(db.trackNames[cTrackFE], "FRONTEND");
  EXPECT_STREQ(db.trackGobNames[cTrackAtlantis], "AtlantisLevel");
  EXPECT_STREQ(db.seasonGobNames[0], "FrontEndLevel");
  // Entry 0 belongs to the front end; the tracks from 1 on share a single season name.
  for (int t = 1; t < FeDB::cNumTracks; ++t) EXPECT_STREQ(db.seasonGobNames[t], "HawaiiLevel");
  EXPECT_STREQ(db.rescueTrackGobNames[cRescueCanyon], "RescueCanyonLevel");
  EXPECT_STREQ(db.difficultyNames[cDiffPro], "Medium");
  EXPECT_STREQ(db.levelCollisionGobFileNames[cDiffExpert], "gobd");
  // Only that the names are not empty is checked, so their wording can change without touching
  // this test.
  for (const char* n : db.characterNames) EXPECT_GT(std::strlen(n), 0u);
  for (const char* n : db.musicNames) EXPECT_GT(std::strlen(n), 0u);

  // The name-entry keys: every printable character once, one per string.
  std::string keys;
  // Joining the one-character strings lets a single comparison fix the content, the order and the
  // absence of repeats.
  for (const char* k : db.keyTable) {
    ASSERT_EQ(std::strlen(k), 1u);
    keys += k;
  }
  EXPECT_EQ(keys, "~!@#$%^&*()_+`1234567890-=abcdefghijklmnopqrstuvwxyz{}|:\"<>?[]\\;',./ "
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(FeDB, SettersTakeOnlyTheirIdsAndTrickRacesKeepTheirOwnTrack) {
  FeDB db;
  // Ids on both sides of the valid range are ignored, not clamped: the track stays the default
  // one.
  db.SetTrack(9);
  db.SetTrack(-1);
  EXPECT_EQ(db.track, cTrackLake);
  db.SetTrack(cTrackCity);
  EXPECT_EQ(db.track, cTrackCity);
  // In a trick race SetTrack writes trick and GetTrack reads it, while track keeps the city. Going
  // back to a time race below brings the city back without another SetTrack.
  db.raceType = cRaceTypeTrick;
  db.SetTrack(cTrackCanyon);
  EXPECT_EQ(db.trick, cTrackCanyon);
  EXPECT_EQ(db.track, cTrackCity);
  EXPECT_EQ(db.GetTrack(), cTrackCanyon);
  EXPECT_STREQ(db.GetTrackGobName(), "CanyonLevel");
  db.raceType = cRaceTypeTime;
  EXPECT_EQ(db.GetTrack(), cTrackCity);

  // The refused 9 leaves nextTrack at its starting value, cTrackFE.
  db.SetNextTrack(9);
  EXPECT_EQ(db.nextTrack, cTrackFE);
  db.SetNextTrack(cTrackHawaii);
  EXPECT_EQ(db.nextTrack, cTrackHawaii);

  db.SetEvent(2);
  EXPECT_EQ(db.event, cEventRace);
  db.SetEvent(cEventFreeRide);
  EXPECT_EQ(db.event, cEventFreeRide);

  // The order of the rows matters, because one database runs through them all. The refused 3 and
  // -1 must leave the expert setting of the first row, and the last row shows that a valid id
  // still gets through.
  const struct {
    int32_t set;
    DiffID expected;
    const char* name;
  } diffs[] = {{cDiffExpert, cDiffExpert, "Difficult"}, {3, cDiffExpert, "Difficult"},
               {-1, cDiffExpert, "Difficult"}, {cDiffPro, cDiffPro, "Medium"}};
  for (const auto& c : diffs) {
    db.SetDifficulty(c.set);
    EXPECT_EQ(db.difficulty, c.expected) << c.set;
    EXPECT_STREQ(db.GetDifficultyName(), c.name) << c.set;
  }

  // The defaults (and the attract cycle's reset) put the choices back.
  db.mode = cModeRescue;
  db.rider2 = cRiderITALY;
  db.craft = cCraftBRAZIL;
  db.decal = cDecal3;
  // By now each choice checked below has been moved off its default, here or in the steps above,
  // so none of the checks on defaults can pass unless PreDemo resets it.
  db.PreDemo();
  EXPECT_EQ(db.mode, cModeSingle);
  EXPECT_EQ(db.raceType, cRaceTypeCombo);
  EXPECT_EQ(db.track, cTrackLake);
  EXPECT_EQ(db.rider2, cRiderUSA);
  EXPECT_EQ(db.craft, cCraftGENERIC1);
  EXPECT_EQ(db.decal, cDecal1);
  EXPECT_EQ(db.event, cEventRace);
  EXPECT_EQ(db.difficulty, cDiffAmateur);
  EXPECT_EQ(db.nextTrack, cTrackHawaii);  // not a choice SetDefault resets

  // After the attract cycle the working player file is the backup again.
  TmpGetTempPlayerFile()->cpuRiders[0] = 5;
  // Saves the value 5 in the backup. The working file is then changed to 2 and marked active, so
  // PostDemo has two differences to undo.
  TmpSyncBackupPlayerFile();
  TmpGetTempPlayerFile()->cpuRiders[0] = 2;
  TmpGetTempPlayerFile()->activeWorldTour = 1;
  db.PostDemo();
  EXPECT_EQ(TmpGetTempPlayerFile()->cpuRiders[0], 5);
  EXPECT_EQ(TmpGetTempPlayerFile()->activeWorldTour, 0);
  *TmpGetTempPlayerFile() = HyPlayerFile{};
  *TmpGetBackupPlayerFile() = HyPlayerFile{};
}

TEST(FeDB, RescueModeNamesTheRescueWorld) {
  FeDB db;
  db.mode = cModeRescue;
  const struct {
    int32_t rescue;
    const char* name;
    const char* gob;
  } cases[] = {{cRescueJungle, "Jungle", "RescueJungleLevel"},
               {cRescueArctic, "Arctic", "RescueArcticLevel"},
               {cRescueCanyon, "Canyon", "RescueCanyonLevel"},
               {3, "", ""},
               {-1, "", ""}};
  for (const auto& c : cases) {
    // The cast lets 3 and -1 into the field, which no enumerator covers. Both must give empty
    // strings, not null pointers.
    db.rescue = static_cast<RescueID>(c.rescue);
    EXPECT_STREQ(db.GetTrackName(), c.name) << c.rescue;
    EXPECT_STREQ(db.GetTrackGobName(), c.gob) << c.rescue;
  }
  // The rescue field still holds -1 from the last case, so these names can come only from the
  // track.
  db.mode = cModeSeason;
  db.track = cTrackSwamp;
  EXPECT_STREQ(db.GetTrackName(), db.trackNames[cTrackSwamp]);
  EXPECT_STREQ(db.GetTrackGobName(), "SwampLevel");
}

TEST(FeDB, NameGettersStayInsideTheirTables) {
  // Fields written directly with ids outside their tables name nothing
  // instead of reading past the tables.
  FeDB db;
  db.track = static_cast<TrackID>(12);
  db.difficulty = static_cast<DiffID>(5);
  db.rider = static_cast<RiderID>(8);
  db.rider2 = static_cast<RiderID>(-3);
  EXPECT_STREQ(db.GetTrackName(), "");
  EXPECT_STREQ(db.GetTrackGobName(), "");
  EXPECT_STREQ(db.GetDifficultyName(), "");
  // The rider id is too high and the rider2 id below is negative, so both ends of the range are
  // tried.
  EXPECT_STREQ(db.GetRiderTexName(), "");
  EXPECT_STREQ(db.GetRider2KmiName(), "");
}

TEST(FeDB, RiderAndCraftNamesFollowTheSelections) {
  FeDB db;
  db.rider = cRiderSPAIN;
  db.rider2 = cRiderBRAZIL;
  EXPECT_STREQ(db.GetRiderTexName(), "SpainWetSuit01");
  EXPECT_STREQ(db.GetRiderKmiName(), "Spain");
  EXPECT_STREQ(db.GetRider2TexName(), "BrazilWetSuit01");
  EXPECT_STREQ(db.GetRider2KmiName(), "Brazil");
  // Country craft by their country; the generic ones (and unknown ids) by the first entry.
  const struct {
    int32_t craft;
    const char* name;
  } crafts[] = {{cCraftUSA, "USA"}, {cCraftJAPAN, "Japan"}, {cCraftSWEDEN, "Sweden"},
                {cCraftGENERIC1, "USA"}, {cCraftGENERIC2, "USA"}, {10, "USA"}};
  for (const auto& c : crafts) {
    // Both craft fields get the same id, so one expected name serves all four getters.
    db.craft = db.craft2 = static_cast<CraftID>(c.craft);
    EXPECT_STREQ(db.GetCraftTexName(), c.name) << c.craft;
    EXPECT_STREQ(db.GetCraftKmiName(), c.name) << c.craft;
    EXPECT_STREQ(db.GetCraft2TexName(), c.name) << c.craft;
    EXPECT_STREQ(db.GetCraft2KmiName(), c.name) << c.craft;
  }
}

TEST(FeDB, CountryKeysConvertToTheRidersNames) {
  const FeDB db;
  for (int r = 0; r < FeDB::cNumRiders; ++r) {
    const std::string key = db.riderKmiNames[r];  // a copy: compared by text
    // Compares pointers, not text: the result must be the table's own entry.
    EXPECT_EQ(db.ConvertCountryToName(key.c_str()), db.characterNames[r]) << key;
  }
  const char* other = "Germany";
  // A key that matches no rider comes back as the very pointer passed in.
  EXPECT_EQ(db.ConvertCountryToName(other), other);
  // Case counts in the match, so the lower-case key is returned unchanged. The std::string makes
  // this a comparison of text.
  EXPECT_EQ(db.ConvertCountryToName("usa"), std::string("usa"));
}

TEST(FeDB, TheGlobalDatabaseIsBuiltBeforeMain) {
  EXPECT_STREQ(g_HyAppFeDB.difficultyNames[0], "Easy");
  EXPECT_EQ(g_HyAppFeDB.optionCaller, -1);
}

}  // namespace
