#include "game/world/WorldLoadReport.h"

#include <cstdio>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/Ondel/WaterDomain.h"
#include "game/world/HyWorld.h"

namespace {

constexpr int kStartRegion = 0x2;   // object type (high byte of the region type) of the start line
constexpr int kFinishRegion = 0x3;  // and of the finish line

// The world always has a water domain; the water is there once a water
// file was set up in it.
bool HasWater(const HyWorld& w) { return w.water && w.water->waterFile; }

bool HasTrigger(const HyWorld& w, int objectType) {
  for (int i = 0; w.triggerRegions && i < w.numberTriggerRegions; ++i)
    if (w.triggerRegions[i] && w.triggerRegions[i]->GetObjectType() == objectType) return true;
  for (int i = 0; i < w.numberDynamicTriggerRegions && i < cMaxNumberDynamicTriggerRegions; ++i)
    if (w.dynamicTriggerRegions[i] && w.dynamicTriggerRegions[i]->GetObjectType() == objectType) return true;
  return false;
}

int Shots(const HyWorld& w) {
  const PresentationCameraMan* man = w.presentation.presCamMan;
  return man ? man->NumCamDefs() : 0;
}

// Craft in the water beyond the players' own: the presentation craft of
// the front end's background.
int PresentationCraft(const HyWorld& w) {
  const int inWater = w.water ? w.water->GetNumWaterCraft() : 0;
  return inWater > w.numberAllPlayers ? inWater - static_cast<int>(w.numberAllPlayers) : 0;
}

}  // namespace

std::string WorldLoadReport(const HyWorld& w, const char* levelName) {
  char text[512];
  std::snprintf(text, sizeof text,
                "world %s loaded\n"
                "  water: %s\n"
                "  players: %d (%d human)\n"
                "  shots: %d\n"
                "  start: %s\n"
                "  finish: %s\n",
                levelName ? levelName : "(none)", HasWater(w) ? "loaded" : "none", static_cast<int>(w.numberAllPlayers),
                static_cast<int>(w.numberHumanPlayers), Shots(w), HasTrigger(w, kStartRegion) ? "found" : "none",
                HasTrigger(w, kFinishRegion) ? "found" : "none");
  std::string report = text;
  if (w.numPresRiders > 0 || PresentationCraft(w) > 0) {
    std::snprintf(text, sizeof text, "  presentation: %d riders, %d craft\n", static_cast<int>(w.numPresRiders),
                  PresentationCraft(w));
    report += text;
  }
  return report;
}

void PrintWorldLoadReport(const HyWorld& w, const char* levelName) {
  KyrCore::zprintf("%s", WorldLoadReport(w, levelName).c_str());
}
