/*
 * Runs the rescue as two linked sets of states, one for the victims and one for the players. The
 * trigger handlers of HyRescue start a pick-up or a docking by writing into records that
 * HyRescueWorld holds, and the world's frame step then moves those records on and drags the floats
 * along. Both sides find a record by player id or through the tables indexed by trigger region, so
 * a crossing counts only once LoadRescueObjects has built them. The mode steps the world first,
 * then the widgets, and tests for the end last.
 */
#include "game/modes/Rescue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/audio/Audio.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxApp.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxTextMgr.h"
#include "game/modes/HyRace.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/Triggers.h"

using KyrCore::zprintf;

// ---- HyRescueWorld ----

void HyRescueWorld::AddTriggerRegions(CollisionRegion** list, int n) {
  // The base call has to come first, because LoadRescueObjects takes no arguments and reads the
  // world's own region table and count.
  HyWorld::AddTriggerRegions(list, n);
  LoadRescueObjects();
}

void HyRescueWorld::Process() {
  // The rescue step runs second so that the floats are placed from the craft positions this
  // frame's world step leaves behind.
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
  // Zeroed bytes are a valid start for a victim: status 0 is cNeedsHelp, and a null wsp stands for
  // no water patch found.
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
  // Float indices from an earlier pass stop counting here. VictimFloat answers null until the
  // search has run again, so the reset at the end of the load touches no animated object.
  victimObjectsFound = false;

  const int n = numberTriggerRegions;
  for (int i = 0; i < n; ++i) {
    if (!triggerRegions[i]) continue;
    const int32_t type = TriggerTypeOf(*triggerRegions[i]);
    // Counts every victim region, even those past the limit, while numVictims counts only the
    // placed ones. With 33 victim regions, maxNumVictims is 33, numVictims ends at 30 and the last
    // three regions keep index -1.
    if (type == kTriggerVictim) ++maxNumVictims;
    if (type == kTriggerRescueDock) ++numRescueDocks;
  }

  trigger2VictimID = NewTable<int32_t>(allocator, n);
  trigger2DockID = NewTable<int32_t>(allocator, n);
  // Sized by the limit and not by the count, so the table is non-null after a good load even on a
  // course without victims. ProcessRescueObjects relies on that when it takes a null table as
  // nothing loaded.
  victims = NewTable<Victim>(allocator, cNumVictims);
  docks = NewTable<RescueDock>(allocator, numRescueDocks);
  // NewTable also answers null when asked for no records, so a null table counts as a failure only
  // where records were wanted. On failure all four tables are dropped together, so that no index
  // table can point into a missing record table.
  if ((n > 0 && (!trigger2VictimID || !trigger2DockID)) || !victims || (numRescueDocks > 0 && !docks)) {
    zprintf("!! warning: no room for the rescue objects (%d trigger regions, %d docks)\n", n, numRescueDocks);
    trigger2VictimID = trigger2DockID = nullptr;
    victims = nullptr;
    docks = nullptr;
    numRescueDocks = 0;
    return;
  }
  if (maxNumVictims > cNumVictims)
    zprintf("!! warning: %d victim regions, a rescue holds %d: the surplus is refused\n", maxNumVictims, cNumVictims);

  // Each victim and dock from its region: the middle of the region's box at
  // its foot (a victim's height becomes the water's once the water is
  // there), its index and its region. Only the victims placed count.
  int docksPlaced = 0;
  for (int i = 0; i < n; ++i) {
    // Both entries are set before the region is looked at, so absent regions, regions of other
    // types and refused victims all read as none. GetVictim and GetRescueDock turn -1 into null.
    trigger2VictimID[i] = trigger2DockID[i] = -1;
    const CollisionRegion* region = triggerRegions[i];
    if (!region) continue;
    const KyrMath::Vector3 c = region->Center();
    const KyrMath::Vector3 middle(c.x, c.y, region->boundingBox.mn.z);
    const int32_t type = TriggerTypeOf(*region);
    if (type == kTriggerVictim && numVictims < cNumVictims) {
      Victim& v = victims[numVictims];
      v.pos = middle;
      // The region's number is rounded to the nearest whole point: 149.6 gives 150, while 0 or a
      // negative number gives 100.
      v.points = region->Misc() > 0.0f ? int32_t(std::lround(region->Misc())) : cDefaultVictimPoints;
      v.id = numVictims;
      v.tid = i;
      // The increment comes last, so the record's slot, its id and the table entry all carry the
      // same number.
      trigger2VictimID[i] = numVictims++;
    } else if (type == kTriggerRescueDock && docksPlaced < numRescueDocks) {
      RescueDock& d = docks[docksPlaced];
      d.pos = middle;
      d.id = docksPlaced;
      d.tid = i;
      trigger2DockID[i] = docksPlaced++;
    }
  }
  ResetRescueObjects();
}

void HyRescueWorld::FindVictimObjects() {
  // The flag is set before the search, so it runs once per load even if it finds nothing. It waits
  // for the first frame step, and objects that arrive after that are not matched until the next
  // load.
  victimObjectsFound = true;
  for (int k = 0; k < cNumVictims; ++k) victimObject[k] = -1;
  for (int k = 0; k < numVictims; ++k) {
    Victim& v = victims[k];
    // The water under the victim: its height and its patch.
    if (water) {
      float z = 0.0f;
      KyrMath::Vector2 uv(0.0f, 0.0f);
      OndelEngine::WaterSurfacePatch* wsp = nullptr;
      // The probe uses only the victim's x and y. Where it finds no water the victim keeps the
      // height of its region's foot and its cleared patch.
      if (water->FindSurfaceIntersection(KyrMath::Vector3(v.pos.x, v.pos.y, 0.0f), z, uv, wsp)) {
        v.pos.z = z;
        v.uv = uv;
        v.wsp = wsp;
      }
    }
    // Its float: the object of the group "Victims" whose first pose stands
    // in the victim's region.
    const CollisionRegion* region = v.tid >= 0 && v.tid < numberTriggerRegions ? triggerRegions[v.tid] : nullptr;
    if (!animObjs || !region) continue;
    for (int a = 0; a < animObjs->numAnimObjs; ++a) {
      if (std::strncmp(animObjs->animObj[a].animGroup, "Victims", AnimatedObjects::kNameBytes) != 0) continue;
      float t0 = 0.0f;
      KyrMath::Matrix44 m;
      animObjs->GetMtxAtTime(a, t0, m);
      const KyrMath::Vector3 p = m.GetTranslationV3();
      const KyrMath::Box3& box = region->boundingBox;
      // Height is left out, so a float above or below the box still matches. The edges count as
      // inside, and the first object that fits is taken.
      if (p.x < box.mn.x || p.x > box.mx.x || p.y < box.mn.y || p.y > box.mx.y) continue;
      victimObject[k] = a;
      break;
    }
  }
}

AnimatedObjects::AnimatedObject* HyRescueWorld::VictimFloat(int k) const {
  // The flag matters because victimObject starts out as zeros, and 0 is a valid object index.
  // Without the test, every victim would claim object 0 before the search has filled the array.
  const int a = victimObjectsFound && k >= 0 && k < cNumVictims ? victimObject[k] : -1;
  return animObjs && a >= 0 && a < animObjs->numAnimObjs ? &animObjs->animObj[a] : nullptr;
}

void HyRescueWorld::PlaceVictimObject(int k, const KyrMath::Matrix44& m) {
  AnimatedObjects::AnimatedObject* o = VictimFloat(k);
  if (!o) return;
  o->animating = false;
  o->currMtx = m;
}

// Clears the world's half of the rescue state. The tally numVictimsRescued belongs to HyRescue and
// is cleared by its Init, so a restart needs both; otherwise DetectFinish would compare an old
// tally with victims that need help again.
void HyRescueWorld::ResetRescueObjects() {
  for (RescuePlayer& r : rescuePlayers) {
    r.status = cReady;
    // This has to be -1, since 0 is the id of the first victim.
    r.curVictimID = -1;
    r.rescueScore = 0;
  }
  for (int k = 0; k < numVictims; ++k) {
    victims[k].status = cNeedsHelp;
    victims[k].inactiveTime = 0.0f;
    // The float back at its place, bobbing again.
    AnimatedObjects::AnimatedObject* f = VictimFloat(k);
    if (!f) continue;
    const int a = victimObject[k];
    AnimatedObjects::AnimatedObject& o = *f;
    float t0 = 0.0f;
    animObjs->currTime[a] = 0.0f;
    animObjs->GetMtxAtTime(a, t0, o.currMtx);
    o.drawObject = true;
    // Only an object that has srt data is set animating again; one without it stays still at the
    // pose just written.
    o.animating = o.srt != nullptr;
  }
}

void HyRescueWorld::ProcessRescueObjects() {
  if (!victims) return;
  if (!victimObjectsFound) FindVictimObjects();
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  const float dt = clock ? clock->GetNominalFrameTime() : 0.0f;
  for (int i = 0; i < numberAllPlayers && i < cMaxNumberPlayers; ++i) {
    const BasePlayer* p = allPlayers[i];
    RescuePlayer* r = p ? GetRescuePlayer(p->GetId()) : nullptr;
    if (!r) continue;
    // A dock done: ready for the next victim.
    if (r->status == cDockVictim) r->status = cReady;
    if (r->status != cRecoverVictim && r->status != cHoldVictim) continue;
    Victim* v = GetVictim(r->curVictimID);
    if (!v) continue;
    float share = 1.0f;
    if (r->status == cRecoverVictim) {
      v->inactiveTime += dt;
      // The share is the part of the pick-up already done: at 0.25 s it is 0.25 / 0.5 = 0.5, and
      // the float is halfway to the tow place. The slack below lets a sum such as 0.4999 finish
      // now and not one frame later.
      share = v->inactiveTime / cPickUpTime;
      // (A frame's slack for the sums of frame times.)
      if (v->inactiveTime >= cPickUpTime - 1e-3f) r->status = cHoldVictim, share = 1.0f;
    }
    // The float in tow: alongside the craft, turned with its heading; while
    // the pick-up runs it slides there from its own place.
    const OndelEngine::WaterCraft* craft = p->GetWaterCraft();
    // The timer and the status have already moved on by this point, so a player without a craft
    // still gets to hold the victim; only the float stays where it was.
    if (!craft) continue;
    const KyrMath::Matrix33& o = craft->OrientationMTX();
    KyrMath::Vector3 fwd(o.m[0][0], o.m[0][1], 0.0f);
    const float len = std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y);
    // The craft's forward row is flattened onto the water plane and brought back to length 1, so
    // pitch does not shorten the tow. A craft pointing almost straight up or down has no usable
    // heading; the x axis then stands in and a division by nearly zero is avoided.
    fwd = len > 1e-4f ? KyrMath::Vector3(fwd.x / len, fwd.y / len, 0.0f) : KyrMath::Vector3(1.0f, 0.0f, 0.0f);
    const KyrMath::Vector3 left(-fwd.y, fwd.x, 0.0f);
    // For a craft at (10, 20, 0) heading along x, left is (0, 1, 0) and the tow place is (9, 21.7,
    // -0.4).
    const KyrMath::Vector3 tow =
        craft->position - fwd * cTowBack + left * cTowSide - KyrMath::Vector3(0.0f, 0.0f, cTowDrop);
    KyrMath::Vector3 at = tow;
    if (share < 1.0f && VictimFloat(v->id)) {
      float t0 = 0.0f;
      KyrMath::Matrix44 own;
      // The slide starts from the object's own pose at time 0 and not from currMtx, which
      // PlaceVictimObject overwrites every frame. Starting from currMtx would add each frame's
      // share on top of the last and bend the straight slide.
      animObjs->GetMtxAtTime(victimObject[v->id], t0, own);
      const KyrMath::Vector3 from = own.GetTranslationV3();
      at = from + (tow - from) * share;
    }
    // The axes are the flat heading, left and straight up, so the float turns with the craft but
    // does not roll or pitch with it.
    PlaceVictimObject(v->id, KyrMath::Matrix44(fwd, left, KyrMath::Vector3(0.0f, 0.0f, 1.0f), at));
  }
  // A rescued victim's float is gone.
  for (int k = 0; k < numVictims; ++k)
    if (victims[k].status == cRescued)
      if (AnimatedObjects::AnimatedObject* o = VictimFloat(k)) o->drawObject = false;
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

// ---- HyRescue ----

namespace {

constexpr int kCentred = 16;  // a message's justification: centred
constexpr UxColor kWhite = {255, 255, 255, 255};
constexpr UxColor kYellow = {255, 255, 0, 255};

// The game clock's nominal frame time; 0 without a clock.
float FrameTime() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->GetNominalFrameTime() : 0.0f;
}

// Stops a craft and clears its stuck timers.
void HoldCraft(OndelEngine::WaterCraft* craft) {
  craft->SetAngularVelocity(KyrMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
  craft->SetLinearVelocity(KyrMath::Vector3(0.0f, 0.0f, 0.0f));
  craft->SetStuckTravelTime(0.0f);
  craft->SetStuckThrottleTime(0.0f);
  craft->SetStuckOutOfWaterTime(0.0f);
}

}  // namespace

HyRescue::HyRescue(HyWorld* w, Sound* s) : HyBaseGame(w, s), rescueWorld(dynamic_cast<HyRescueWorld*>(w)) {}

int HyRescue::NumberHumans() const {
  if (!world) return 0;
  const int n = world->GetNumberHumanPlayers();
  // The cap matches the two-element widget arrays that are indexed by human: a count of -1 gives 0
  // and 3 gives 2.
  return n < 0 ? 0 : (n > 2 ? 2 : n);
}

HyRescueWorld::RescuePlayer* HyRescue::RescueRecordOfHuman(int h) const {
  // NumberHumans is 0 without a world, so this test also covers the use of world below. The record
  // is then looked up by player id, which need not equal h.
  if (!rescueWorld || h < 0 || h >= NumberHumans()) return nullptr;
  const HumanPlayer* human = world->GetHumanPlayer(h);
  return human ? rescueWorld->GetRescuePlayer(human->GetId()) : nullptr;
}

void HyRescue::Init() {
  raceStarted = false;
  // SetUpOSD copies this flag into the clocks, so timeAttack has to be set before Init, and Init
  // has to run before InitOSD or ResetOSD.
  freeRideFlag = !timeAttack;
  doneFlag[0] = doneFlag[1] = false;
  raceFinished = false;
  numVictimsRescued = 0;
}

void HyRescue::EnterStartingLine() {
  zprintf("\n.. EnterStartingLine\n\n");
  if (!world) return;
  world->SetupCamerasForGameView();
  world->WarpHumanPlayerCameras();

  // The water under the origin; a course without water there starts at 0.
  float height = 0.0f;
  if (OndelEngine::WaterDomain* water = world->GetWaterDomain()) {
    float z = 0.0f;
    KyrMath::Vector2 uv(0.0f, 0.0f);
    OndelEngine::WaterSurfacePatch* wsp = nullptr;
    if (water->FindSurfaceIntersection(KyrMath::Vector3(0.0f, 0.0f, 0.0f), z, uv, wsp)) height = z;
  }
  const KyrMath::Vector3 start(0.0f, 0.0f, height);
  int triggers = world->GetNumberTriggerRegions();
  if (triggers > cMaxNumberTriggerRegions) triggers = cMaxNumberTriggerRegions;
  for (int i = 0; i < world->GetNumberTotalPlayers(); ++i) {
    BasePlayer* p = world->GetPlayer(i);
    if (!p) continue;
    p->ResetCraft(start, 0.0f);
    for (int t = 0; t < triggers; ++t) p->crossedTrigger[t] = false;
    p->boost.amount = 0.0f;
  }
  // The humans start with a full mega boost.
  for (int h = 0; h < world->GetNumberHumanPlayers(); ++h)
    if (HumanPlayer* p = world->GetHumanPlayer(h)) p->boost.amount = p->boost.GetMaxBoost();
}

void HyRescue::MovePlayer(BasePlayer* player, KyrMath::Vector3 pos) {
  OndelEngine::WaterCraft* craft = player ? player->GetWaterCraft() : nullptr;
  if (!craft) return;
  craft->SetPosition(pos);
  HoldCraft(craft);
}

void HyRescue::MoveVictim(BasePlayer* player, KyrMath::Vector3 pos) {
  OndelEngine::WaterCraft* craft = player ? player->GetWaterCraft() : nullptr;
  if (!craft) return;
  craft->SetPosition(pos);
  const KyrMath::Vector2 point(pos.x, pos.y);
  craft->SetCpuTargetPath(&point, 1, FrameTime());
  HoldCraft(craft);
}

void HyRescue::ProcessStartingLine() {
  if (!world) return;
  for (int i = 0; i < world->GetNumberTotalPlayers(); ++i) {
    BasePlayer* p = world->GetPlayer(i);
    if (!p) continue;
    // The index runs over humans and computer players together, so no two share a spot: player 0
    // waits at (0, 0) and player 2 at (10, 10). Each call puts the craft back, which undoes any
    // drift from the world step below.
    const float d = 5.0f * float(i);
    if (p->IsCpuPlayer())
      MoveVictim(p, KyrMath::Vector3(d, d, 50.0f));
    else
      MovePlayer(p, KyrMath::Vector3(d, d, 1.0f));
  }
  gPadMgr.SetCombineJoyLeftAndDPad(0);
  world->ProcessControllers();
  world->Process();
  if (sound) sound->ProcessGame();
}

void HyRescue::StartRace() {
  osdStartMessage.justify = kCentred;
  osdStartMessage.x = 320;
  osdStartMessage.y = 224;
  osdStartMessage.SetMessage("GO!", 1.0f, 0.1f, 255, 255, 255, 50);
  osdStartMessage.SetFadeOutRate(1.0f);
  osdStartMessage.SetResizeParams(3.0f, 1.0f);
  if (sound) sound->Play(Modes::cSndCountDownGo, 1.0f, 0.0f, 0.0f, 0.0f);
  // The count-down is not touched here; it advances in ProcessOSD.
  raceStarted = true;
}

void HyRescue::Process() {
  if (!world) return;
  world->ProcessControllers();
  if (sound) sound->ProcessGame();
  world->Process();
  ProcessVictim();
  ProcessOSD();
  // The finish test follows ProcessOSD, so a clock that reaches 0 or a last victim docked during
  // this frame's world step ends the rescue in the same frame.
  DetectFinish();
  if (raceFinished) ProcessFinishLine();
}

void HyRescue::Display() {
  if (world) world->DisplayWorld();
}

// This overload moves the first computer craft after a collision and touches no rescue record or
// score. The overload that takes a trigger does the picking up.
void HyRescue::ProcessVictim() {
  if (!world || world->GetNumberCpuPlayers() < 1) return;
  CpuPlayer* victim = world->GetCpuPlayer(0);
  const OndelEngine::WaterCraft* craft = victim ? victim->GetWaterCraft() : nullptr;
  if (!craft || !craft->JustCollidedWithCraft()) return;
  if (sound) sound->Play(Modes::cSndUIPointFlash, 1.0f, 0.0f, 0.0f, 0.0f);
  MoveVictim(victim, KyrMath::Vector3(0.0f, 0.0f, 50.0f));
}

void HyRescue::DetectFinish() {
  // A world without victims (no rescue world, or no room for its records)
  // is never "all rescued".
  const int victims = rescueWorld ? rescueWorld->GetNumVictims() : 0;
  // Only the first human's clock counts; with two humans both clocks start from the same time.
  // GetSplitTime answers 0 when there is no human, which also reads as finished. The test for
  // rescued victims does not look at freeRideFlag.
  raceFinished = (victims > 0 && numVictimsRescued == victims) || GetSplitTime(0) <= 0.0f;
}

void HyRescue::ProcessFinishLine() {
  // The delay doubles as a marker: exactly 0 means the first finished frame, when the messages are
  // posted, and SetUpOSD puts it back to 0. From then on it adds up frame times until it reaches
  // cPostRaceDelay.
  if (postRaceDelay >= cPostRaceDelay) {
    if (gApp) gApp->gameOver = 1;  // the UI record ends the game period
    if (sound) sound->ExitRace();
  } else if (postRaceDelay == 0.0f) {
    PostMessage();
    CalcFinalScore();
  }
  postRaceDelay += FrameTime();
}

void HyRescue::PostMessage() {
  const int humans = NumberHumans();
  for (int h = 0; h < humans; ++h) {
    const HyRescueWorld::RescuePlayer* record = RescueRecordOfHuman(h);
    char number[cUxNumberBufferSize];
    UxTextMgr_FormatNumber(number, record ? record->rescueScore : 0);
    char text[32];
    std::snprintf(text, sizeof text, "YOU GOT %s", number);
    PlayerFEMessage& score = osdFinishMessage[h];
    score.justify = kCentred;
    score.MoveFromCenter(0, -50);
    score.SetMessage(text, 1.0f, 0.0f, kWhite, 0);
    score.SetFadeOutRate(1.0f);

    // With two humans, human 0 uses slots 0 and 2 and human 1 uses slots 1 and 3, so score and
    // outcome never overwrite each other.
    PlayerFEMessage& outcome = osdFinishMessage[h + 2];
    outcome.justify = kCentred;
    outcome.MoveFromCenter(0, -70);
    if (humans >= 2) {
      // Equal scores share rank 1, so with 300 points each both humans read "YOU WIN".
      if (GetRank(h) == 1)
        outcome.SetMessage("YOU WIN", 1.0f, 0.0f, kYellow, 0);
      else
        outcome.SetMessage("YOU LOSE", 1.0f, 0.0f, kWhite, 0);
      outcome.SetFadeOutRate(1.0f);
    }
  }
}

int HyRescue::GetRank(int human) {
  const HyRescueWorld::RescuePlayer* mine = RescueRecordOfHuman(human);
  // A record in hand proves that both world and rescueWorld exist, so the loop uses them without
  // testing again.
  if (!mine) return 0;
  int rank = 1;
  for (int i = 0; i < world->GetNumberTotalPlayers() && i < cMaxNumberPlayers; ++i) {
    const BasePlayer* q = world->GetPlayer(i);
    const HyRescueWorld::RescuePlayer* other = q ? rescueWorld->GetRescuePlayer(q->GetId()) : nullptr;
    // Only strictly better scores count, and computer players are compared too. Scores of 300, 100
    // and 100 give ranks 1, 2 and 2.
    if (other && other->rescueScore > mine->rescueScore) ++rank;
  }
  return rank;
}

uint32_t HyRescue::GetScore(int human) {
  // This is the trick score shown by osdScore; the rescue points are kept in the player's rescue
  // record.
  return human >= 0 && human < NumberHumans() ? osdScore[human].score : 0;
}

float HyRescue::GetSplitTime(int human) {
  return human >= 0 && human < NumberHumans() ? osdTrickTime[human].time : 0.0f;
}

void HyRescue::ResetCraft(HumanPlayer* player) {
  if (player && player->id_human >= 0 && player->id_human < 2) osdTrickPanel[player->id_human].ResetCraft();
}

void HyRescue::ProcessTurboGate(BasePlayer* player, CollisionRegion* region) {
  if (!player || !region) return;
  // The gate's strength is half its region's number, so a misc of 0.5 adds 0.25.
  player->boost.IncreaseBoost(0.5f * region->Misc());
  if (sound) {
    sound->Play(Modes::cSndTurboGateActivated, 1.0f, 0.0f, 0.0f, 0.0f);
    sound->event.SetStateBoostGate(player->GetId());
  }
}

void HyRescue::ProcessOutOfBounds(BasePlayer* player) {
  if (!player) return;
  player->ResetCraft();  // a human's reset also resets its trick panel
  if (!player->IsCpuPlayer() && player->isOutOfBounds()) {
    player->outOfBounds = false;
    player->SetOutOfBoundsTimer(0.0f);
  }
}

void HyRescue::ProcessTimedOutOfBounds(BasePlayer* player, CollisionRegion* region) {
  if (!player || !region) return;
  player->ToggleOutOfBounds();
  // Read after the toggle: the crossing that takes the player out starts the timer at the region's
  // number, and the next one brings the player back and sets it to 0.
  player->SetOutOfBoundsTimer(player->isOutOfBounds() ? region->Misc() : 0.0f);
}

void HyRescue::ProcessVictim(BasePlayer* player, int trigger) {
  if (!player || !rescueWorld) return;
  HyRescueWorld::RescuePlayer* record = rescueWorld->GetRescuePlayer(player->GetId());
  HyRescueWorld::Victim* victim = rescueWorld->GetVictimByTriggerID(trigger);
  // A player who is already picking up, towing or docking is turned away here, so nobody has two
  // victims at once.
  if (!record || !victim || record->status != HyRescueWorld::cReady) return;
  if (player->rider && (player->rider->AreWeInAFallState() || player->rider->AreWeInATrickState())) return;
  // Keeps two players from taking the same victim. Only ResetRescueObjects gives back cNeedsHelp,
  // and it clears inactiveTime with it, so each pick-up is timed from 0.
  if (victim->status != HyRescueWorld::cNeedsHelp) return;
  victim->status = HyRescueWorld::cPickedUp;
  record->status = HyRescueWorld::cRecoverVictim;
  record->curVictimID = victim->id;
  zprintf(".. rescue: player %d picks up victim %d\n", player->GetId(), victim->id);
  if (sound) sound->Play(Modes::cSndUIPointFlash, 1.0f, 0.0f, 0.0f, 0.0f);
}

void HyRescue::ProcessRescueDock(BasePlayer* player, int /*trigger*/) {
  // Without the raceFinished test, a lone player docking after time ran out would gain 5 s, and
  // DetectFinish would then take the finish back.
  if (raceFinished || !player || !rescueWorld) return;
  HyRescueWorld::RescuePlayer* record = rescueWorld->GetRescuePlayer(player->GetId());
  // A dock crossed while the pick-up is still running does nothing; the player has to cross one
  // again once holding the victim.
  if (!record || record->status != HyRescueWorld::cHoldVictim) return;
  HyRescueWorld::Victim* victim = rescueWorld->GetVictim(record->curVictimID);
  if (!victim) return;
  victim->status = HyRescueWorld::cRescued;
  record->status = HyRescueWorld::cDockVictim;
  record->curVictimID = -1;
  record->rescueScore += victim->points;
  // Docks by computer players count as well, since DetectFinish compares this tally with the whole
  // course.
  ++numVictimsRescued;
  zprintf(".. rescue: player %d docks victim %d for %d points (%d of %d rescued)\n", player->GetId(), victim->id,
          victim->points, numVictimsRescued, rescueWorld->GetNumVictims());
  if (!player->IsCpuPlayer()) {
    // The cast relies on every player that is not a computer player being a HumanPlayer.
    const int h = static_cast<HumanPlayer*>(player)->id_human;
    if (h >= 0 && h < 2) osdRescueScore[h].AddToPlayerScore(victim->points);
  }
  if (NumberHumans() < 2) {
    // Added straight to the running clock with no upper limit: 58 s left becomes 63 s, more than
    // the 60 s at the start.
    osdTrickTime[0].time += cDockBonusTime;
    osdMessage[0].SetMessage("+5 sec", 0.8f, 1.2f, kWhite, 51);
    osdMessage[0].SetFadeInRate(0.2f);
    osdMessage[0].SetFadeOutRate(0.2f);
    osdMessage[0].SetResizeParams(1.25f, 0.9f);
  }
  if (sound) sound->event.SetStateHappy(player->GetId());
}

void HyRescue::UseHud() {
  hud.world = world;
  hud.race = nullptr;
  hud.humans = NumberHumans();
  hud.options.numPlayers = NumberHumans();
  // Installing again on each call refreshes the human count and makes sure the widgets read this
  // mode. With race null, ModeHud::Racer answers false for every player.
  hud.Use();
}

void HyRescue::SetUpOSD(bool init) {
  const float start = NumberHumans() < 2 ? cTimeOnePlayer : cTimeTwoPlayers;
  UseHud();
  // Both sets are prepared whatever the number of humans; the loops that process and draw them
  // stop at NumberHumans.
  for (int h = 0; h < 2; ++h) {
    PlayerFEBounds bounds;
    PlayerFEObject::FindScreenBounds(&bounds, h);
    osdTrickTime[h].startTime = start;
    if (init) {
      osdTrickTime[h].Init(h, &bounds);
      osdScore[h].Init(h, &bounds, nullptr);
      osdRescueScore[h].Init(h, &bounds);
      osdTurboMeter[h].Init(h, &bounds);
      osdSpeed[h].Init(h, &bounds);
      osdTrickPanel[h].Init(&osdScore[h], h, &bounds);
      osdMessage[h].Init(&bounds);
      osdFinishMessage[h].Init(&bounds);
      osdFinishMessage[h + 2].Init(&bounds);
    } else {
      osdTrickTime[h].Reset(h, &bounds);
      osdScore[h].Reset(h, &bounds);
      osdRescueScore[h].Reset(h, &bounds);
      osdTurboMeter[h].Reset(&bounds);
      osdSpeed[h].Reset(h, &bounds);
      osdTrickPanel[h].Reset(h, &bounds);
      osdMessage[h].Reset(&bounds);
      osdFinishMessage[h].Reset(&bounds);
      osdFinishMessage[h + 2].Reset(&bounds);
    }
    // The time is set after Init or Reset, so both paths leave the clock at the full start time.
    osdTrickTime[h].SetTime(start);
    // A free ride holds the count-down.
    osdTrickTime[h].stopTimeFlag = freeRideFlag;
  }
  if (init)
    osdStartMessage.Init(nullptr);
  else
    osdStartMessage.Reset(nullptr);
  postRaceDelay = 0.0f;
}

void HyRescue::InitOSD() { SetUpOSD(true); }
void HyRescue::ResetOSD() { SetUpOSD(false); }

void HyRescue::ProcessOSD() {
  UseHud();
  // The loop body runs only if NumberHumans is above 0, which means there is a world to ask.
  for (int h = 0; h < NumberHumans(); ++h) {
    HumanPlayer* p = world->GetHumanPlayer(h);
    PlayerFETrickTime& countDown = osdTrickTime[h];
    countDown.Process();
    if (countDown.time <= 0.0f) {
      doneFlag[h] = true;
      // An overshoot such as -0.01 is put back to 0, so the clock shows no negative time and the
      // finish test still sees it as used up.
      countDown.SetTime(0.0f);
    }
    osdTrickPanel[h].Process();
    if (p && p->isOutOfBounds()) {
      // The seconds left of a timed out-of-bounds zone.
      char digit[16];
      // Cutting off the fraction and adding 1 makes the count end on 1 and not 0: 4.3 s shows 5
      // and 0.2 s shows 1.
      std::snprintf(digit, sizeof digit, "%d", int(p->GetOutOfBoundsTimer()) + 1);
      osdMessage[h].MoveFromCenter(0, 0);
      osdMessage[h].SetMessage(digit, 0.8f, 0.5f, kWhite, 48);
      osdMessage[h].SetResizeParams(1.5f, 2.0f);
    }
    if (p) p->SetTrickScore(osdScore[h].score);
  }
}

void HyRescue::DrawOSD() {
  UseHud();
  for (int h = 0; h < NumberHumans(); ++h) {
    const HumanPlayer* p = world->GetHumanPlayer(h);
    // The gauges stay up after the finish until the trick panel is idle and no trick score is
    // active. The messages below are drawn either way.
    const bool done = p && p->GetCrossedFinishLine() && osdTrickPanel[h].state < 1 && !osdScore[h].active;
    if (!done) {
      if (!freeRideFlag) {
        osdTrickTime[h].DrawProc();
        osdRescueScore[h].DrawProc();
      }
      osdScore[h].DrawProc();
      osdTrickPanel[h].DrawProc();
      osdTurboMeter[h].DrawProc();
      osdSpeed[h].DrawProc();
    }
    osdMessage[h].DrawProc();
    osdFinishMessage[h].DrawProc();
    osdFinishMessage[h + 2].DrawProc();
  }
  osdStartMessage.DrawProc();
}

void HyRescue::Reset() {
  // Init goes first because ResetOSD reads the freeRideFlag it sets.
  Init();
  ResetOSD();
  if (world && world->GetAnimatedObjects())
    world->GetAnimatedObjects()->Reset(world->GetDynamicTriggerRegions(), world->GetNumberDynamicTriggerRegions());
  EnterStartingLine();
  // EnterStartingLine warps the cameras before it moves the craft, so they are warped again now
  // that the craft stand at the start.
  if (world) world->WarpHumanPlayerCameras();
  // Runs after the animated objects' own reset, so the pose and visibility it gives the floats are
  // the ones that stand.
  if (rescueWorld) rescueWorld->ResetRescueObjects();
}
