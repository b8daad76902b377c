#include "game/modes/Rescue.h"

#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "game/world/Triggers.h"

using KyrCore::zprintf;

// ---- HyRescueWorld ----

void HyRescueWorld::AddTriggerRegions(CollisionRegion** list, int n) {
  HyWorld::AddTriggerRegions(list, n);
  LoadRescueObjects();
}

void HyRescueWorld::Process() {
  HyWorld::Process();
  ProcessRescueObjects();
}

void HyRescueWorld::DisplayWorldCore(HyGame::HyCamera* camera) {
  HyWorld::DisplayWorldCore(camera);
  DisplayRescueObjects();
}

namespace {

// n cleared records of T from the allocator (16-byte aligned); null for
// none or when it has no room.
template <class T>
T* NewTable(KyrCore::ZAllocator* allocator, int n) {
  if (!allocator || n <= 0) return nullptr;
  void* p = allocator->zmallocAligned(unsigned(n) * sizeof(T), 4);
  if (p) std::memset(p, 0, unsigned(n) * sizeof(T));
  return static_cast<T*>(p);
}

}  // namespace

void HyRescueWorld::LoadRescueObjects() {
  // The load hands the regions once per pass: every pass starts afresh.
  trigger2VictimID = trigger2DockID = nullptr;
  victims = nullptr;
  docks = nullptr;
  numVictims = maxNumVictims = numRescueDocks = 0;

  const int n = numberTriggerRegions;
  for (int i = 0; i < n; ++i) {
    if (!triggerRegions[i]) continue;
    const int32_t type = TriggerTypeOf(*triggerRegions[i]);
    if (type == kTriggerVictim) ++maxNumVictims;
    if (type == kTriggerRescueDock) ++numRescueDocks;
  }

  trigger2VictimID = NewTable<int32_t>(allocator, n);
  trigger2DockID = NewTable<int32_t>(allocator, n);
  victims = NewTable<Victim>(allocator, cNumVictims);
  docks = NewTable<RescueDock>(allocator, numRescueDocks);
  if ((n > 0 && (!trigger2VictimID || !trigger2DockID)) || !victims || (numRescueDocks > 0 && !docks)) {
    zprintf("!! warning: no room for the rescue objects (%d trigger regions, %d docks)\n", n, numRescueDocks);
    trigger2VictimID = trigger2DockID = nullptr;
    victims = nullptr;
    docks = nullptr;
    numRescueDocks = 0;
    return;
  }
  for (int i = 0; i < n; ++i) trigger2VictimID[i] = trigger2DockID[i] = -1;
  numVictims = cNumVictims;
  ResetRescueObjects();
}

HyRescueWorld::Victim* HyRescueWorld::GetVictim(int i) const {
  return victims && i >= 0 && i < numVictims ? &victims[i] : nullptr;
}

HyRescueWorld::RescueDock* HyRescueWorld::GetRescueDock(int i) const {
  return docks && i >= 0 && i < numRescueDocks ? &docks[i] : nullptr;
}

HyRescueWorld::RescuePlayer* HyRescueWorld::GetRescuePlayer(int i) {
  return i >= 0 && i < cMaxNumberPlayers ? &rescuePlayers[i] : nullptr;
}

HyRescueWorld::Victim* HyRescueWorld::GetVictimByTriggerID(int t) const {
  if (!trigger2VictimID || t < 0 || t >= numberTriggerRegions) return nullptr;
  return GetVictim(trigger2VictimID[t]);
}

HyRescueWorld::RescueDock* HyRescueWorld::GetRescutDockByTriggerID(int t) const {
  if (!trigger2DockID || t < 0 || t >= numberTriggerRegions) return nullptr;
  return GetRescueDock(trigger2DockID[t]);
}
