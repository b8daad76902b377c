/*
 * Builds and serves the single record of menu choices, settings and name tables. The constructor
 * fills the tables with pointers to constant strings, sets the starting values and computes the
 * season goals; the setters then drop ids outside their range, and the getters turn the current
 * choices into names. Race type and mode steer the lookups: trick races keep their track in a
 * field of their own, and rescue mode replaces the track's names with those of the rescue world.
 * The fields are public, so other code can write them without the setters' checks.
 */
#include "frontend/FeDB.h"

#include <cstring>

#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"

FeDB g_HyAppFeDB;
// These bind to the save data's own objects, so a write through FeDB changes the current file
// itself and not a copy.
HyPlayerFile& FeDB::playerFile = *TmpGetCurrentPlayerFile();
HyRecordFile& FeDB::recordFile = *TmpGetCurrentRecordFile();

namespace {

constexpr const char* kCharacterNames[FeDB::cNumRiders] = {"JAKE", "CLAIRE", "ANDERS", "MARISOL",
                                                           "NIKOLAI", "LUCA", "TIAGO", "KENJI"};
constexpr const char* kCountryKeys[FeDB::cNumRiders] = {"USA",    "France", "Sweden", "Spain",
                                                        "Russia", "Italy",  "Brazil", "Japan"};
constexpr const char* kRiderTexNames[FeDB::cNumRiders] = {
    "USAWetSuit01",    "FranceWetSuit01", "SwedenWetSuit01", "SpainWetSuit01",
    "RussiaWetSuit01", "ItalyWetSuit01",  "BrazilWetSuit01", "JapanWetSuit01"};
constexpr const char* kTrackNames[FeDB::cNumTracks] = {"FRONTEND",     "MIRROR LAKE", "BAYOU RUN",
                                                       "RED ROCK CANYON", "JUNGLE FALLS", "ICE FLOES",
                                                       "BIG SURF",     "SUNKEN CITY", "HARBOUR LIGHTS"};
// Indexed by TrackID like kTrackNames, so both tables must keep the same order: entry 6 is BIG
// SURF and HawaiiLevel, entry 0 the front end.
constexpr const char* kTrackGobNames[FeDB::cNumTracks] = {"FrontEndLevel", "LakeLevel",   "SwampLevel",
                                                          "CanyonLevel",   "JungleLevel", "ArcticLevel",
                                                          "HawaiiLevel",   "AtlantisLevel", "CityLevel"};
constexpr const char* kRescueNames[3] = {"Jungle", "Arctic", "Canyon"};
constexpr const char* kRescueGobNames[3] = {"RescueJungleLevel", "RescueArcticLevel", "RescueCanyonLevel"};
constexpr const char* kSoundPresetNames[6] = {"CUSTOM", "NORMAL", "MUSIC UP", "SFX UP", "ENGINES UP", "NO DIALOG"};
constexpr const char* kSoundModeNames[3] = {"SURROUND", "STEREO", "MONO"};
constexpr const char* kDifficultyNames[3] = {"Easy", "Medium", "Difficult"};
constexpr const char* kCollisionSuffixes[3] = {"gobe", "gobm", "gobd"};
constexpr const char* kMusicNames[FeDB::cNumMusic] = {
    "FULL THROTTLE", "WHITE WATER", "SPRAY",       "HOLESHOT",    "BACKFLIP",  "TIDAL",      "RIPTIDE",
    "HEAT WAVE",     "DEEP BLUE",   "CROSSWIND",   "NIGHT SURF",  "BREAKER",   "LAST BUOY"};
// The name-entry keys: the 95 printable characters in the keyboard's order.
constexpr const char kKeys[] =
    "~!@#$%^&*()_+`1234567890-=abcdefghijklmnopqrstuvwxyz{}|:\"<>?[]\\;',./ ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The terminating zero is not counted; adding or dropping a key without changing cNumKeys stops
// the build.
static_assert(sizeof kKeys - 1 == FeDB::cNumKeys);
// One string per key.
char gKeyStrings[FeDB::cNumKeys][2];

// Only the pointers are copied, so the strings must live as long as the database. N comes from the
// destination, and src needs at least that many entries.
template <class T, size_t N>
void Fill(const char* (&dst)[N], const T& src) {
  for (size_t i = 0; i < N; ++i) dst[i] = src[i];
}

// The entry of a name table, or "" for an index outside it.
template <class T, size_t N>
const char* Name(T (&table)[N], int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < N ? table[i] : "";
}

bool ValidTrack(int32_t id) { return id >= cTrackFE && id <= cTrackCity; }

// The craft name entry of a craft id: the eight country craft by country,
// the two generic craft (and any unknown id) by the first entry.
int32_t CraftEntry(int32_t craft) { return craft >= cCraftUSA && craft <= cCraftJAPAN ? craft - cCraftUSA : 0; }

}  // namespace

FeDB::FeDB() {
  mode = cModeSingle;
  raceType = cRaceTypeCombo;
  rescueType = cRescueTypeFreeRide;
  rider = rider2 = cRiderUSA;
  wetsuit = wetsuit2 = cWetsuit1;
  craft = craft2 = cCraftGENERIC1;
  decal = decal2 = cDecal1;
  track = cTrackLake;
  nextTrack = cTrackFE;
  rescue = cRescueJungle;
  trick = cTrackFE;
  event = cEventRace;
  difficulty = cDiffAmateur;
  option = cOptSound;
  unlockedItem = static_cast<UnlockedID>(0);
  for (BasePlayer*& p : players) p = nullptr;
  timeRank = scoreRank = overallRank = -1;
  attributePoints = 0;
  optionCaller = -1;
  numPlayers = 1;
  currPlayer = 1;
  numCraft = 0;
  curKey = 0;
  std::memset(playerName, 0, sizeof playerName);
  std::memset(playerName2, 0, sizeof playerName2);
  playerRider = nullptr;
  Fill(characterNames, kCharacterNames);
  // Each entry of keyTable points at a two-byte string of its own, so key 0 reads as "~" followed
  // by its terminating zero.
  for (int i = 0; i < cNumKeys; ++i) {
    gKeyStrings[i][0] = kKeys[i];
    gKeyStrings[i][1] = '\0';
    keyTable[i] = gKeyStrings[i];
  }
  trackName = "ArcticLevel";
  // Preset 1 is NORMAL in soundPresetNames, and the sound mode 0 set below is SURROUND.
  soundPreset[0] = soundPreset[1] = 1;
  for (int i = 0; i < 2; ++i) {
    musicVol[i] = 85;
    voicesVol[i] = 100;
    announcerVol[i] = 100;
    soundfxVol[i] = 85;
    enginesVol[i] = 85;
    soundMode[i] = 0;
  }
  Fill(soundPresetNames, kSoundPresetNames);
  Fill(soundModeNames, kSoundModeNames);
  musicTrack = -1;
  Fill(musicNames, kMusicNames);
  units = 1;
  maxOpponents = 6;
  widescreen = 0;
  splitScreenType = 0;
  vibra1P = vibra2P = 1;
  ctrlConfig1P = ctrlConfig2P = 0;
  recordFileLoaded = playerFileLoaded = 0;
  newAbsTimeRecord_Player1 = newAbsScoreRecord_Player1 = newPerTimeRecord_Player1 = newPerScoreRecord_Player1 = 0;
  newAbsTimeRecord_Player2 = newAbsScoreRecord_Player2 = newPerTimeRecord_Player2 = newPerScoreRecord_Player2 = 0;
  qualified = quitSeason = newDataNotSaved = 0;
  unlockedRider = unlockedWetsuit = unlockedCraft = unlockedDecal = unlockedDifficulty = unlockedTrack =
      unlockedMovie = 0;
  newRaceRecord_Player1 = newTrickRecord_Player1 = newRaceRecord_Player2 = newTrickRecord_Player2 = 0;
  Fill(riderTexNames, kRiderTexNames);
  Fill(riderKmiNames, kCountryKeys);
  Fill(craftTexNames, kCountryKeys);
  Fill(craftKmiNames, kCountryKeys);
  Fill(trackNames, kTrackNames);
  Fill(trackGobNames, kTrackGobNames);
  seasonGobNames[0] = "FrontEndLevel";
  for (int i = 1; i < cNumTracks; ++i) seasonGobNames[i] = "HawaiiLevel";
  Fill(rescueTrackGobNames, kRescueGobNames);
  Fill(difficultyNames, kDifficultyNames);
  Fill(levelCollisionGobFileNames, kCollisionSuffixes);
  std::memset(levelGoalTable, 0, sizeof levelGoalTable);
  // This writes through g_HyAppFeDB and not through this, so the constructor fills the goals only
  // for that global object.
  TmpInitLevelGoals();
  SetDefault();
}

// Only the fields listed here change: trick, nextTrack, rescue, the sound settings and the player
// names keep their values. As the race type becomes combo, GetTrack returns the Lake afterwards,
// whatever trick holds.
void FeDB::SetDefault() {
  mode = cModeSingle;
  track = cTrackLake;
  rider = rider2 = cRiderUSA;
  wetsuit = wetsuit2 = cWetsuit1;
  craft = craft2 = cCraftGENERIC1;
  decal = decal2 = cDecal1;
  raceType = cRaceTypeCombo;
  event = cEventRace;
  difficulty = cDiffAmateur;
}

// The choices overwritten here are not kept, so a caller that wants them back must save them
// first.
void FeDB::PreDemo() { SetDefault(); }

void FeDB::PostDemo() { TmpRestoreTempPlayerFile(); }

// raceType must be set before the track, because it decides which field receives the id. Setting
// the Lake in a combo race and then switching to a trick race makes GetTrack return the older
// trick value.
void FeDB::SetTrack(int32_t id) {
  if (!ValidTrack(id)) return;
  if (raceType == cRaceTypeTrick) trick = static_cast<TrackID>(id);
  else track = static_cast<TrackID>(id);
}

TrackID FeDB::GetTrack() const { return raceType == cRaceTypeTrick ? trick : track; }

void FeDB::SetNextTrack(int32_t id) {
  if (ValidTrack(id)) nextTrack = static_cast<TrackID>(id);
}

void FeDB::SetEvent(int32_t e) {
  if (e == cEventRace || e == cEventFreeRide) event = static_cast<EventID>(e);
}

void FeDB::SetDifficulty(int32_t d) {
  if (d >= cDiffAmateur && d <= cDiffExpert) difficulty = static_cast<DiffID>(d);
}

const char* FeDB::GetTrackGobName() const {
  // Rescue mode is tested first, so race type and track have no effect on the name in that mode.
  if (mode == cModeRescue) return Name(rescueTrackGobNames, rescue);
  return Name(trackGobNames, GetTrack());
}

const char* FeDB::GetTrackName() const {
  if (mode == cModeRescue) return Name(kRescueNames, rescue);
  return Name(trackNames, GetTrack());
}

const char* FeDB::GetDifficultyName() const { return Name(difficultyNames, difficulty); }

// The comparison is exact and case-sensitive: "USA" gives "JAKE", while "usa" comes back
// unchanged. A null key is returned as null, and an unmatched key is the caller's own pointer,
// valid only as long as that string.
const char* FeDB::ConvertCountryToName(const char* key) const {
  if (!key) return key;
  for (int i = 0; i < cNumRiders; ++i)
    if (std::strcmp(key, riderKmiNames[i]) == 0) return characterNames[i];
  return key;
}

const char* FeDB::GetRiderTexName() const { return Name(riderTexNames, rider); }
const char* FeDB::GetRiderKmiName() const { return Name(riderKmiNames, rider); }
const char* FeDB::GetRider2TexName() const { return Name(riderTexNames, rider2); }
const char* FeDB::GetRider2KmiName() const { return Name(riderKmiNames, rider2); }
// The table is indexed without Name's range check because CraftEntry already sends other ids to
// entry 0: cCraftGENERIC1 yields "USA", the same as cCraftUSA.
const char* FeDB::GetCraftTexName() const { return craftTexNames[CraftEntry(craft)]; }
const char* FeDB::GetCraftKmiName() const { return craftKmiNames[CraftEntry(craft)]; }
const char* FeDB::GetCraft2TexName() const { return craftTexNames[CraftEntry(craft2)]; }
const char* FeDB::GetCraft2KmiName() const { return craftKmiNames[CraftEntry(craft2)]; }

// Beside the database: its constructor runs it before main.
void TmpInitLevelGoals() {
  FeDB& fe = g_HyAppFeDB;
  std::memset(fe.levelGoalTable, 0, sizeof fe.levelGoalTable);
  // t is the track id minus one, so the Lake is row 0. Only the combo race's pointsNeeded is
  // filled; the other race types and the score and time goals stay zero.
  for (int t = 0; t < 8; ++t)
    for (int d = 0; d < 3; ++d) fe.levelGoalTable[t][d][cRaceTypeCombo].pointsNeeded = uint32_t(SeasonPointsNeeded(t, d));
}
