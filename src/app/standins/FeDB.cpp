#include "app/standins/FeDB.h"

FeDB g_HyAppFeDB;

void FeDB::Defaults() {
  mode = cModeSingle;
  raceType = cRaceTypeCombo;
  rider = rider2 = 0;
  track = cTrackLake;
  numPlayers = 1;
}

const char* FeDB::GetTrackGobName() const {
  static const char* const kNames[] = {"FrontEndLevel", "Lake", "Swamp", "Canyon", "Jungle",
                                       "Arctic", "Hawaii", "Atlantis", "City"};
  return track >= cTrackFE && track <= cTrackCity ? kNames[track] : "Lake";
}
