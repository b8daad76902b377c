// The front-end database: the one record through which the front end hands
// the player's choices to the game and back (mode, race type, riders, craft,
// track, difficulty, the option screens' settings, the names shown in the
// menus, the flags the post-race screens raise and the season goals). One
// global object, g_HyAppFeDB, built before main and never destroyed.
#pragma once

#include <cstdint>

#include "app/core/GameChoices.h"
#include "frontend/save/SaveRules.h"

class BasePlayer;

class FeDB {
 public:
  static constexpr int cNumRiders = 8;
  static constexpr int cNumTracks = 9;  // the front end's and the eight courses
  static constexpr int cNumKeys = 95;
  static constexpr int cNumMusic = 13;

  // One season goal.
  struct LevelGoal {
    uint32_t highScore, midScore, lowScore;
    float fastTime, midTime, slowTime;  // seconds
    uint32_t pointsNeeded;
  };

  // The name tables and defaults, then the season goals and SetDefault.
  FeDB();

  // Single race on the Lake, both players' rider 0 with wetsuit 1, craft 0
  // and decal 1, combo race, race event, amateur.
  void SetDefault();
  // Before the attract cycle: the same as SetDefault.
  void PreDemo();
  // After the attract cycle: the temporary player file is restored.
  void PostDemo();

  // Ids 0-8 set `trick` in trick races, `track` otherwise; others are ignored.
  void SetTrack(int32_t id);
  TrackID GetTrack() const;
  // Ids 0-8; others are ignored.
  void SetNextTrack(int32_t id);
  // 0 and 1; others are ignored.
  void SetEvent(int32_t e);
  // 0, 1 and 2; others are ignored.
  void SetDifficulty(int32_t d);

  // The level archive of the rescue world (rescue mode) or of the track.
  const char* GetTrackGobName() const;
  // "Jungle", "Arctic" or "Canyon" in rescue mode, else the track's display name.
  const char* GetTrackName() const;
  const char* GetDifficultyName() const;
  // The rider's display name for a rider model key; any other key itself.
  const char* ConvertCountryToName(const char* key) const;
  const char* GetRiderTexName() const;
  const char* GetRiderKmiName() const;
  const char* GetRider2TexName() const;
  const char* GetRider2KmiName() const;
  const char* GetCraftTexName() const;
  const char* GetCraftKmiName() const;
  const char* GetCraft2TexName() const;
  const char* GetCraft2KmiName() const;

  // Fields, in order.
  ModeID mode;
  RaceTypeID raceType;
  RescueTypeID rescueType;
  RiderID rider, rider2;
  WetsuitID wetsuit, wetsuit2;
  CraftID craft, craft2;
  DecalID decal, decal2;
  TrackID track;
  TrackID nextTrack;
  RescueID rescue;
  TrackID trick;
  EventID event;
  DiffID difficulty;
  OptionID option;
  UnlockedID unlockedItem;
  BasePlayer* players[8];
  int32_t timeRank, scoreRank, overallRank;
  int32_t attributePoints;
  int8_t optionCaller;
  uint8_t numPlayers;
  uint8_t currPlayer;
  uint8_t numCraft;
  int32_t curKey;
  char playerName[8];
  char playerName2[8];
  const char* playerRider;
  const char* characterNames[cNumRiders];
  const char* keyTable[cNumKeys];
  const char* trackName;
  int8_t soundPreset[2];
  int16_t musicVol[2], voicesVol[2], announcerVol[2], soundfxVol[2], enginesVol[2];
  int8_t soundMode[2];
  const char* soundPresetNames[6];
  const char* soundModeNames[3];
  int8_t musicTrack;
  const char* musicNames[cNumMusic];
  uint8_t units;
  uint16_t maxOpponents;
  uint8_t widescreen;
  uint8_t splitScreenType;
  uint8_t vibra1P, vibra2P;
  uint8_t ctrlConfig1P, ctrlConfig2P;
  int8_t recordFileLoaded, playerFileLoaded;
  int8_t newAbsTimeRecord_Player1, newAbsScoreRecord_Player1, newPerTimeRecord_Player1, newPerScoreRecord_Player1;
  int8_t newAbsTimeRecord_Player2, newAbsScoreRecord_Player2, newPerTimeRecord_Player2, newPerScoreRecord_Player2;
  int8_t qualified, quitSeason, newDataNotSaved;
  int8_t unlockedRider, unlockedWetsuit, unlockedCraft, unlockedDecal, unlockedDifficulty, unlockedTrack,
      unlockedMovie;
  int8_t newRaceRecord_Player1, newTrickRecord_Player1, newRaceRecord_Player2, newTrickRecord_Player2;
  const char* riderTexNames[cNumRiders];
  const char* riderKmiNames[cNumRiders];
  const char* craftTexNames[cNumRiders];
  const char* craftKmiNames[cNumRiders];
  const char* trackNames[cNumTracks];
  const char* trackGobNames[cNumTracks];
  const char* seasonGobNames[cNumTracks];
  const char* rescueTrackGobNames[3];
  const char* difficultyNames[3];
  const char* levelCollisionGobFileNames[3];
  LevelGoal levelGoalTable[8][3][3];  // [track - 1][difficulty][race type]

  static HyPlayerFile& playerFile;  // the current copies, held by the save data
  static HyRecordFile& recordFile;
};

extern FeDB g_HyAppFeDB;
