// The ids of the front end's choices (mode, race type, riders, wetsuits,
// craft, decals, courses, rescue worlds, event, difficulty, option and
// unlock): the types of the front-end database's fields (frontend/FeDB.h),
// shared with the loads and the subsystems that act on the choices.
#pragma once

#include <cstdint>

enum ModeID : int32_t { cModeSingle = 0, cModeSeason = 1, cModeRescue = 2 };
enum RaceTypeID : int32_t { cRaceTypeCombo = 0, cRaceTypeTrick = 1, cRaceTypeTime = 2 };
enum RescueTypeID : int32_t { cRescueTypeTimeAttack = 0, cRescueTypeFreeRide = 1 };
enum RiderID : int32_t {
  cRiderUSA = 0, cRiderFRANCE = 1, cRiderSWEDEN = 2, cRiderSPAIN = 3,
  cRiderRUSSIA = 4, cRiderITALY = 5, cRiderBRAZIL = 6, cRiderJAPAN = 7,
};
enum WetsuitID : int32_t { cWetsuitLocked = 0, cWetsuit1 = 1, cWetsuit2 = 2, cWetsuit3 = 3, cWetsuit4 = 4 };
enum CraftID : int32_t {
  cCraftGENERIC1 = 0, cCraftGENERIC2 = 1, cCraftUSA = 2, cCraftFRANCE = 3, cCraftSWEDEN = 4,
  cCraftSPAIN = 5, cCraftRUSSIA = 6, cCraftITALY = 7, cCraftBRAZIL = 8, cCraftJAPAN = 9,
};
enum DecalID : int32_t { cDecalLocked = 0, cDecal1 = 1, cDecal2 = 2, cDecal3 = 3, cDecal4 = 4 };
enum TrackID : int32_t {
  cTrackFE = 0, cTrackLake = 1, cTrackSwamp = 2, cTrackCanyon = 3, cTrackJungle = 4,
  cTrackArctic = 5, cTrackHawaii = 6, cTrackAtlantis = 7, cTrackCity = 8,
};
enum RescueID : int32_t { cRescueJungle = 0, cRescueArctic = 1, cRescueCanyon = 2 };
enum EventID : int32_t { cEventRace = 0, cEventFreeRide = 1 };
enum DiffID : int32_t { cDiffAmateur = 0, cDiffPro = 1, cDiffExpert = 2 };
enum OptionID : int32_t {
  cOptSound = 0, cOptGame = 1, cOptController = 2, cOptMemCard = 3, cOptViewRecords = 4, cOptPlayMovie = 5,
};
enum UnlockedID : int32_t {
  cUnlockedRider = 1, cUnlockedCraft = 2, cUnlockedWetsuit = 3, cUnlockedDecal = 4, cUnlockedDifficulty = 5,
};
