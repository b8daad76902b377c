// Stand-in of the front-end database: the choices the shell reads, with
// their values after construction.
#pragma once

#include <cstdint>

enum ModeID : int32_t { cModeSingle = 0, cModeSeason = 1, cModeRescue = 2 };
enum RaceTypeID : int32_t { cRaceTypeCombo = 0, cRaceTypeTrick = 1, cRaceTypeTime = 2 };
enum TrackID : int32_t {
  cTrackFE = 0, cTrackLake = 1, cTrackSwamp = 2, cTrackCanyon = 3, cTrackJungle = 4,
  cTrackArctic = 5, cTrackHawaii = 6, cTrackAtlantis = 7, cTrackCity = 8,
};

class FeDB {
 public:
  FeDB() { Defaults(); }
  // The attract cycle: the choices back to their defaults.
  void PreDemo() { Defaults(); }
  // After the attract cycle.
  void PostDemo() { ++postDemoCount; }
  const char* GetTrackGobName() const;
  const char* GetDifficultyName() const { return "Easy"; }

  ModeID mode;
  RaceTypeID raceType;
  int32_t rider, rider2;
  TrackID track;
  int32_t numPlayers;
  uint32_t postDemoCount = 0;

 private:
  void Defaults();
};

extern FeDB g_HyAppFeDB;
