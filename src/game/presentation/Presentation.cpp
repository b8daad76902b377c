/*
 * Runs the riders, camera and voices of the presentation scenes, copies one or two riders into a
 * stack heap for use in the game, and manages the selectable variations of riders and craft. The
 * layer's Process turns changes of a rider's animation state into voice calls. PrepareInGamePres
 * checks, measures and copies in stages and hands out its data only when all of them succeeded.
 * The variation manager loads models and textures on demand into a heap of its own, which is
 * emptied as a whole when space runs short, so its slots and that heap have to change together.
 */
#include "game/presentation/Presentation.h"

#include <algorithm>
#include <cstring>

#include "game/audio/Audio.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/WaterCraft.h"
#include "platform/mem/Memory.h"

using KyrCore::zprintf;

namespace {

// The bytes a block of `bytes` aligned to 2^alignLog2 takes from the heap's
// top, gap included, or -1 when it does not fit.
int64_t Fits(const KyrCore::ZStackAllocator& alloc, uint32_t bytes, unsigned alignLog2) {
  // The sums are 64-bit so that a block near the top of the address range cannot wrap and seem to
  // fit. With the top at 0x1004, 0x20 bytes at alignment 16 start at 0x1010 and end at 0x1030, so
  // the answer is 0x2C.
  const KyrCore::StackHeap& h = *alloc.sHeap;
  const uint32_t a = 1u << alignLog2;
  const uint64_t start = (uint64_t{h.tos} + a - 1u) / a * a;
  const uint64_t end = start + bytes;
  return end <= uint64_t{h.heap} + uint64_t(h.size < 0 ? 0 : h.size) ? int64_t(end - h.tos) : -1;
}

uint32_t Round16(uint64_t n) { return uint32_t((n + 15u) & ~uint64_t{15}); }

// The remainder of a negative number is negative in C++, hence the second step: -1 of 8 gives -1,
// then 7. n must not be 0.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

// One team's variation slots, rider or craft alike: the two sets keep the
// same arrays under their own names.
struct VarietySlots {
  // References and pointers into the set itself, so writing through a view, even a const one,
  // changes the set.
  int32_t& team;
  KyrEngine::SwzHeader** swz;
  int32_t* swzIndex;
  KyrEngine::ZModel** kmi;
  int32_t* loaded;  // the variation each slot holds
  int32_t& count;
  int32_t& activeSel;
};

VarietySlots Slots(PresPlayerVarietyMgr::RiderVarietySet& s) {
  return {s.team, s.riderSwz, s.riderSwzIndex, s.riderKmi, s.riderVarietyLoaded,
          s.numRiderVarieties, s.activeRiderSel};
}

VarietySlots Slots(PresPlayerVarietyMgr::CraftVarietySet& s) {
  return {s.team, s.craftSwz, s.craftSwzIndex, s.craftKmi, s.craftVarietyLoaded,
          s.numCraftVarieties, s.activeCraftSel};
}

// Indexes the table without a check, so callers test the team first.
VarietySlots SlotsOf(PresPlayerVarietyMgr& m, bool craft, int team) {
  return craft ? Slots(m.craftVariations[team]) : Slots(m.riderVariations[team]);
}

// The slot holding `variation`, or -1.
int SlotOfVariation(const int32_t* loaded, int count, int variation) {
  for (int i = 0; i < count; ++i)
    if (loaded[i] == variation) return i;
  return -1;
}

// Empties slots first..4, giving the textures of the used ones back.
void ClearSlots(const VarietySlots& v, int first, PresVariationSource* source) {
  // Which textures are given back depends on the old count, so a caller lowers the count only
  // after this call.
  for (int i = first; i < PresPlayerVarietyMgr::kSlots; ++i) {
    if (i < v.count && source && v.swz[i]) source->RemoveSwz(v.swzIndex[i], v.swz[i]);
    v.swz[i] = nullptr;
    v.kmi[i] = nullptr;
    v.swzIndex[i] = -1;
    v.loaded[i] = 0;
  }
}

}  // namespace

// --- the layer -------------------------------------------------------------------

void PresentationLayer::InitPresCamera(KyrEngine::EssentialCamera* c) {
  cam = c;
  if (presCamMan) presCamMan->InitCamToModify(c);
}

bool PresentationLayer::AddPresRider(PresentationRider* rider, KyrMath::Matrix44& m) {
  // A refused rider keeps the placement it had, since the matrix is stored only after this test.
  if (!rider || numPresRiders >= kMaxPresRiders) return false;
  rider->riderMTX = m;
  presRiders[numPresRiders++] = rider;
  return true;
}

PresentationRider* PresentationLayer::PresRider(int i) const {
  // Indices wrap round, so with two riders index 3 means rider 1; the test for riders also keeps
  // Wrap from dividing by 0.
  return numPresRiders > 0 ? presRiders[Wrap(i, numPresRiders)] : nullptr;
}

void PresentationLayer::SetPresRiderState(int rider, int type) {
  if (PresentationRider* r = PresRider(rider)) r->PlayAnimType(type);
}

int PresentationLayer::GetPresRiderState(int rider) const {
  const PresentationRider* r = PresRider(rider);
  return r ? r->GetAnimState() : 0;
}

bool PresentationLayer::IsActiveAnimComplete(int rider) const {
  // Unlike PresRider, this does not wrap: an index without a rider answers false instead of
  // reporting on another one.
  return rider >= 0 && rider < numPresRiders && presRiders[rider] && presRiders[rider]->IsActiveAnimComplete();
}

int PresentationLayer::PlayerEnumFromName(const char* name) {
  // The position in this list is the number returned. A null or unknown name gives 0, the same
  // answer as the first key, so callers cannot tell the two apart.
  static const char* const kKeys[kMaxPresRiders] = {"USA",    "Italy",  "Sweden", "Spain",
                                                    "Russia", "France", "Brazil", "Japan"};
  if (!name) return 0;
  for (int i = 0; i < kMaxPresRiders; ++i)
    if (std::strcmp(name, kKeys[i]) == 0) return i;
  return 0;
}

int PresentationLayer::GetRiderVoiceID(int soundPlayerId) {
  if (soundPlayerId == 0) return 0;
  // 11 to 16 become 12 to 17; other values except 0 share 18.
  if (soundPlayerId >= 11 && soundPlayerId <= 16) return soundPlayerId + 1;
  return 18;
}

void PresentationLayer::PlaySound(int id, float volume) {
  if (sound) sound->Play(id, volume, 0.0f, 0.0f, 0.0f);
}

void PresentationLayer::StartVoice(int slot, int voiceId, int phraseType, int phrase, int startFrame) {
  if (sound) sound->dialog.StartVoice(slot, voiceId, phraseType, phrase, startFrame);
}
void PresentationLayer::ContinueVoice(int slot) {
  if (sound) sound->dialog.ContinueVoice(slot);
}
void PresentationLayer::StopVoice(int slot) {
  if (sound) sound->dialog.StopVoice(slot);
}

void PresentationLayer::Process(float dt) {
  if (!active) return;
  if (presCamMan) presCamMan->Process();
  for (int i = 0; i < numPresRiders; ++i) {
    PresentationRider* r = presRiders[i];
    if (!r) continue;
    r->Process(dt);
    if (!r->AnimStateChanged()) continue;
    // There are two voice slots, so riders 0, 2, 4 and so on share slot 0 and the odd ones slot 1.
    const int v = i % 2;
    if (r->GetAnimState() == PresentationRider::cTransitionState) {
      const PresentationAnim& in = *r->GetPresAnim(PresentationRider::cTransAnimIndex);
      // The slot is stopped before the transition clip's own phrase starts in it; a change to
      // another state lets the slot's voice continue instead.
      StopVoice(v);
      StartVoice(v, GetRiderVoiceID(in.soundPlayerId), in.soundPhraseTypeId, in.soundPhraseId, in.soundStartFm);
    } else {
      ContinueVoice(v);
    }
  }
}

// --- the in-game presentation -----------------------------------------------------

InGamePresData* PresentationLayer::PrepareInGamePres(PresentationRider* r1, PresentationRider* r2,
                                                     KyrCore::ZStackAllocator& alloc,
                                                     KyrMath::PseudoRandomNumber& rand) {
  static constexpr int kTypes[kInGameTypes] = {PresentationRider::cIdleLoopAnim, PresentationRider::cStartLineAnim,
                                               PresentationRider::cFinishLineWinAnim,
                                               PresentationRider::cFinishLineLoseAnim};
  // Cleared first, so that each early return below leaves the layer without in-game data and not
  // with the result of an earlier call.
  inGamePres = nullptr;
  if (!r1) return nullptr;
  PresentationRider* riders[2] = {r1, r2};
  const int n = r2 ? 2 : 1;
  for (int k = 0; k < n; ++k) {
    // Both riders are checked before anything is taken from the heap.
    if (!riders[k]->GetCharKmi() || !riders[k]->IsSetUp()) {
      zprintf("<< err: presentation rider %d has no model or clips: no in-game presentation riders\n", k);
      return nullptr;
    }
  }
  // The clips are chosen first, so that what their copies need besides
  // their frames (records, names, alignment) is known before the budget.
  const HyPresentationAni* clips[2][kInGameTypes] = {};
  uint32_t reserved = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < kInGameTypes; ++j) {
      // Clips are drawn type by type for the first rider, then the second, so changing the loop
      // order changes which clips a given random sequence yields. A type without a clip stays null
      // and is passed over later.
      clips[k][j] = riders[k]->ChooseRandomPresAni(kTypes[j], rand);
      if (!clips[k][j]) continue;
      const char* name = clips[k][j]->name ? clips[k][j]->name.get() : "";
      // A six-letter name takes 7 bytes with its terminator, rounded to 16, plus 16 for alignment:
      // 32 reserved.
      reserved += Round16(std::strlen(name) + 1) + 16u;  // the name, the data's alignment
    }

  // The records are tested as one sum, with 64 bytes to spare, before the first of them is
  // allocated.
  const uint32_t fixed = Round16(sizeof(InGamePresData)) + Round16(sizeof(WrapDB)) +
                         Round16(sizeof(WrapHyPresentationAniDB)) + Round16(uint32_t(n * kInGameTypes) * sizeof(HyPresentationAni)) + 64u;
  if (Fits(alloc, fixed, 4) < 0) {
    zprintf("<< err: no room for the in-game presentation's records: no in-game presentation riders\n");
    return nullptr;
  }
  auto* data = static_cast<InGamePresData*>(alloc.zmallocAligned(sizeof(InGamePresData), 4));
  // Zeroing leaves the second rider's model and texture null when there is only one rider.
  std::memset(static_cast<void*>(data), 0, sizeof *data);
  data->numPresRiders = n;
  // Records lie rider by rider: type j of rider k is record k * kInGameTypes + j, the same index
  // the copy loop at the end uses.
  data->animDb = NewWrapHyPresentationAniDB(alloc, n * kInGameTypes);
  if (!data->animDb) return nullptr;
  for (int i = 0; i < n * kInGameTypes; ++i) {
    // An empty record belongs to no rider.
    HyPresentationAni* rec = data->animDb->GetPresentationAni(i);
    rec->riderId = -1;
    rec->presentationType = -1;
  }

  for (int k = 0; k < n; ++k) {
    const KyrEngine::ZModel* model = riders[k]->GetCharKmi();
    if (Fits(alloc, model->fileSize, 6) < 0) {
      zprintf("<< err: no room for a copy of presentation rider %d's model: no in-game presentation riders\n", k);
      return nullptr;
    }
    data->presRiderKmis[k] = model->Duplicate(&alloc);
    const KyrEngine::SwzHeader* swz = riders[k]->GetCharSwiz();
    // A rider without a texture is no failure; its texture entry stays null.
    if (!swz) continue;
    if (Fits(alloc, swz->fileSize, 6) < 0) {
      zprintf("<< err: no room for a copy of presentation rider %d's texture: no in-game presentation riders\n", k);
      return nullptr;
    }
    void* block = alloc.zmallocAligned(swz->fileSize, 6);
    std::memcpy(block, swz, swz->fileSize);
    auto* copy = static_cast<KyrEngine::SwzHeader*>(block);
    // The header holds addresses into its own block, so they must move by the same distance as the
    // block. The difference is unsigned and wraps, which also serves a copy lying lower: from
    // 0x2000 to 0x1000 it is 0xFFFFF000, and 0x2040 becomes 0x1040. Zero addresses stay zero, as
    // they mark absent parts.
    const uint32_t moved = Host::Mem::ToAddr(copy) - Host::Mem::ToAddr(swz);
    if (moved) {
      copy->target += moved;
      if (copy->dmaSwizzledData.addr) copy->dmaSwizzledData.addr += moved;
      if (copy->texture.addr) copy->texture.addr += moved;
    }
    data->presRiderSwz[k] = copy;
  }

  // Measured only now, because the models and textures have to be in the heap before the remainder
  // can be shared out among the clips.
  const int64_t freeBytes = int64_t(alloc.sHeap->size) - int64_t(alloc.sHeap->tos - alloc.sHeap->heap);
  // Equal shares, counted for missing clips too: 100000 bytes free with 4000 reserved and 8 clips
  // gives 12000 each. The signed type lets a shortage come out negative, which the test below then
  // refuses.
  const int64_t budget = (freeBytes - int64_t(reserved)) / (n * kInGameTypes);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < kInGameTypes; ++j) {
      const HyPresentationAni* clip = clips[k][j];
      if (!clip || !clip->data) continue;
      const char* name = clip->name ? clip->name.get() : "";
      // The copy loses (size - budget) / frame + 1 frames from its end when
      // over its share; one that would keep no frame is refused.
      const int64_t frameBytes = clip->data->FrameSize();
      const int64_t size = 4 + int64_t(clip->data->NumFrames()) * frameBytes;
      // For 100 frames of 200 bytes the size is 20004; against a budget of 12000 the excess of
      // 8004 gives 40 + 1 = 41 frames to drop, and the 59 left take 11804 bytes.
      const int64_t chop = size > budget ? (size - budget) / frameBytes + 1 : 0;
      if (budget < 4 + frameBytes || chop >= clip->data->NumFrames()) {
        zprintf("<< err: no room for a frame of pres anim %s: no in-game presentation riders\n", name);
        return nullptr;
      }
      if (!CopyAndAssignPresAni(alloc, data->animDb, clip, k * kInGameTypes + j, int(budget))) return nullptr;
    }
  // Published last, so the layer does not point at a partly filled set.
  inGamePres = data;
  return data;
}

// --- the variety manager ------------------------------------------------------------

void PresPlayerVarietyMgr::InitHeap(KyrCore::ZStackAllocator& alloc, int size, int maxGobSize) {
  // Set to a real size only after the room is confirmed. On refusal the allocator is still bound
  // to the heap object, which then has no memory.
  presVarHeapSize = 0;
  // The free space PurgeHeap insists on before each load.
  presVarMaxGobSize = maxGobSize;
  if (size <= 0 || Fits(alloc, uint32_t(size), 4) < 0) {
    zprintf("<< err: no room for the variation heap (%d bytes)\n", size);
    presVarHeap.SetHeap(nullptr, 0);
    presVarHeapAllocator.Init(&presVarHeap);
    return;
  }
  presVarHeapSize = size;
  presVarHeap.SetHeap(alloc.zmallocAligned(unsigned(size), 4), size);
  presVarHeap.SetName("variation heap");
  presVarHeapAllocator.Init(&presVarHeap);
}

void PresPlayerVarietyMgr::InitRider(int team, PresentationRider* rider) {
  if (!RiderTeam(team)) {
    zprintf("<< err: rider team %d is outside the variation table\n", team);
    return;
  }
  RiderVarietySet& s = riderVariations[team];
  s.team = team;
  s.player = rider;
  // Slot 0 stands for variation 1, even before a model or texture is added.
  s.riderVarietyLoaded[0] = 1;
}

void PresPlayerVarietyMgr::InitCraft(int slot, int team, OndelEngine::WaterCraft* craft) {
  if (slot < 0 || slot >= kSelectableCraft || !CraftTeam(team)) {
    zprintf("<< err: craft selection slot %d or team %d is outside the variation table\n", slot, team);
    return;
  }
  selectableWaterCraft[slot] = craft;
  // The selection slot, which is a craft on show, is separate from the variation slots inside a
  // team; this array links the one to the other.
  activeCraftTeamIndex[slot] = team;
  craftVariations[team].team = team;
}

// The clamp keeps loops over the selection slots inside their arrays.
void PresPlayerVarietyMgr::SetNumSelectableWaterCraft(int n) { numSelectableWaterCraft = std::clamp(n, 0, kSelectableCraft); }

bool PresPlayerVarietyMgr::AddRiderVariation(int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi) {
  return Add(false, team, swz, swzIndex, kmi);
}

bool PresPlayerVarietyMgr::AddCraftVariation(int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi) {
  return Add(true, team, swz, swzIndex, kmi);
}

bool PresPlayerVarietyMgr::Add(bool craft, int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi) {
  const bool inTable = craft ? CraftTeam(team) : RiderTeam(team);
  // The table test comes first, so SlotsOf is not reached with a team outside the table.
  if (!inTable || SlotsOf(*this, craft, team).count >= kSlots) {
    zprintf("<< err: no variation slot for %s team %d\n", craft ? "craft" : "rider", team);
    return false;
  }
  const VarietySlots v = SlotsOf(*this, craft, team);
  const int i = v.count++;
  v.team = team;
  v.swz[i] = swz;
  v.swzIndex[i] = swzIndex;
  v.kmi[i] = kmi;
  // Numbers the base slot only; for a variation read on demand, Load writes the real number
  // afterwards.
  if (i == 0) v.loaded[0] = 1;
  int32_t& teams = craft ? numCraft : numSelectableRiders;
  // One past the highest team added, so adding team 5 gives 6. PurgeHeap and UpdateVarieties loop
  // up to it and must cope with empty teams in between.
  teams = std::max(teams, team + 1);
  return true;
}

int PresPlayerVarietyMgr::RiderIndexFromVariationIndex(int team, int variation) const {
  if (!RiderTeam(team)) return -1;
  const RiderVarietySet& s = riderVariations[team];
  return SlotOfVariation(s.riderVarietyLoaded, s.numRiderVarieties, variation);
}

int PresPlayerVarietyMgr::CraftIndexFromVariationIndex(int team, int variation) const {
  if (!CraftTeam(team)) return -1;
  const CraftVarietySet& s = craftVariations[team];
  return SlotOfVariation(s.craftVarietyLoaded, s.numCraftVarieties, variation);
}

void PresPlayerVarietyMgr::SetActiveRiderVariation(int team, int variation) {
  if (!RiderTeam(team)) return;
  const int slot = RiderIndexFromVariationIndex(team, variation);
  if (slot >= 0)
    riderVariations[team].activeRiderSel = slot;
  else
    LoadRiderVariation(team, variation, 0);
  // Needed even when the load failed: Load may have purged the heap first, and the riders and
  // craft then have to be given the models that remain selected.
  UpdateVarieties();
}

void PresPlayerVarietyMgr::SetActiveCraftVariation(int team, int variation, int slot) {
  if (!CraftTeam(team) || slot < 0 || slot >= kSelectableCraft) return;
  const int i = CraftIndexFromVariationIndex(team, variation);
  if (i >= 0)
    craftVariations[team].activeCraftSel = i;
  else
    LoadCraftVariation(team, variation, 0);
  // Has to follow the load, because a purge inside it sets the selection slots back to their
  // default teams.
  activeCraftTeamIndex[slot] = team;
  UpdateVarieties();
}

bool PresPlayerVarietyMgr::LoadRiderVariation(int team, int variation, int skip) {
  if (skip || !RiderTeam(team)) return false;
  return Load(false, team, variation);
}

bool PresPlayerVarietyMgr::LoadCraftVariation(int team, int variation, int skip) {
  if (skip || !CraftTeam(team)) return false;
  return Load(true, team, variation);
}

bool PresPlayerVarietyMgr::Load(bool craft, int team, int variation) {
  const char* what = craft ? "craft" : "rider";
  // Comes before the slot count is tested, since a purge also frees variation slots.
  PurgeHeap();
  if (SlotsOf(*this, craft, team).count >= kSlots) {
    zprintf("<< err: no variation slot for %s team %d (variation %d)\n", what, team, variation);
    return false;
  }
  const int bytes = source ? source->ArchiveBytes(craft, team, variation) : -1;
  if (bytes < 0) {
    zprintf("<< err: no archive for %s team %d variation %d\n", what, team, variation);
    return false;
  }
  // The size is compared before reading, so an archive that is too large leaves the heap as it
  // was.
  if (bytes > presVarHeap.Free()) {
    zprintf("<< err: the archive of %s team %d variation %d (%d bytes) is larger than the variation heap's %d free "
            "bytes; not read\n",
            what, team, variation, bytes, presVarHeap.Free());
    return false;
  }
  PresVariationSource::Loaded got;
  if (!source->Load(craft, team, variation, presVarHeapAllocator, &got) || !got.kmi) {
    zprintf("<< err: %s team %d variation %d could not be loaded\n", what, team, variation);
    return false;
  }
  const VarietySlots v = SlotsOf(*this, craft, team);
  // v.count is a reference that Add increments, so the new slot's index must be copied out first.
  const int i = v.count;
  Add(craft, team, got.swz, got.swzIndex, got.kmi);
  // Replaces the 1 that Add writes when this is the team's first slot.
  v.loaded[i] = variation;
  v.activeSel = i;
  return true;
}

void PresPlayerVarietyMgr::PurgeHeap() {
  // With a heap of 1000000 bytes and a largest load of 250000, 700000 used leaves 300000 and
  // nothing happens; 800000 used leaves 200000 and everything goes.
  if (presVarHeapSize - presVarHeap.sizeUsed >= presVarMaxGobSize) return;
  // A stack heap cannot release single blocks from the middle, so the top returns to the start and
  // the slots that were loaded into it are cleared below.
  presVarHeap.tos = presVarHeap.heap;
  presVarHeap.sizeUsed = 0;
  presVarHeapAllocator.Init(&presVarHeap);
  zprintf(" **************************\n Purging Rider Craft Variation Heap !\n **************************\n");
  for (int t = 0; t < numSelectableRiders && t < kRiderTeams; ++t) {
    RiderVarietySet& s = riderVariations[t];
    ClearSlots(Slots(s), 1, source);
    s.activeRiderSel = 0;
    s.numRiderVarieties = std::min<int32_t>(s.numRiderVarieties, 1);
    s.riderVarietyLoaded[0] = 1;
  }
  for (int t = 0; t < numCraft && t < cNumTeamVariations; ++t) {
    CraftVarietySet& s = craftVariations[t];
    // Only these three teams keep slot 0, matching the teams in kShown that the selection slots
    // return to; other craft teams lose every slot.
    const bool keepBase = t == cGeneric1Team || t == cGeneric2Team || t == cUsaTeam;
    ClearSlots(Slots(s), keepBase ? 1 : 0, source);
    s.numCraftVarieties = 0;
    s.activeCraftSel = 0;
  }
  static constexpr int kShown[kSelectableCraft] = {cGeneric1Team, cGeneric2Team, cUsaTeam};
  for (int slot = 0; slot < kSelectableCraft; ++slot) {
    CraftVarietySet& s = craftVariations[kShown[slot]];
    activeCraftTeamIndex[slot] = kShown[slot];
    // The loop above set the counts to 0, so a kept base model has to be counted again or its slot
    // would be taken for free.
    s.numCraftVarieties = s.craftKmi[0] ? 1 : 0;
    s.activeCraftSel = 0;
    s.craftVarietyLoaded[0] = 1;
  }
}

void PresPlayerVarietyMgr::UpdateVarieties() {
  for (int t = 0; t < numSelectableRiders && t < kRiderTeams; ++t) {
    RiderVarietySet& s = riderVariations[t];
    if (!s.player || s.numRiderVarieties == 0) continue;
    const int a = s.activeRiderSel;
    // Without a model in the selected slot the rider keeps the one it has, while the texture is
    // set in either case.
    if (s.riderKmi[a]) s.player->SetModel(s.riderKmi[a]);
    s.player->SetSwz(s.riderSwz[a], s.riderSwzIndex[a]);
  }
  for (int slot = 0; slot < numSelectableWaterCraft; ++slot) {
    if (!selectableWaterCraft[slot]) continue;
    // Looked up by team through the selection slot, so two slots showing the same team get the
    // same model.
    if (KyrEngine::ZModel* kmi = GetActiveCraftKmi(activeCraftTeamIndex[slot])) selectableWaterCraft[slot]->SetModel(kmi);
  }
}

int PresPlayerVarietyMgr::GetActiveRiderVariation(int team) const {
  // A team outside the table answers 0 here; the getters below give null for a model and -1 for a
  // texture index.
  return RiderTeam(team) ? riderVariations[team].riderVarietyLoaded[riderVariations[team].activeRiderSel] : 0;
}
int PresPlayerVarietyMgr::GetActiveCraftVariation(int team) const {
  return CraftTeam(team) ? craftVariations[team].craftVarietyLoaded[craftVariations[team].activeCraftSel] : 0;
}
KyrEngine::ZModel* PresPlayerVarietyMgr::GetActiveRiderKmi(int team) const {
  return RiderTeam(team) ? riderVariations[team].riderKmi[riderVariations[team].activeRiderSel] : nullptr;
}
KyrEngine::ZModel* PresPlayerVarietyMgr::GetActiveCraftKmi(int team) const {
  return CraftTeam(team) ? craftVariations[team].craftKmi[craftVariations[team].activeCraftSel] : nullptr;
}
int PresPlayerVarietyMgr::GetActiveRiderSwzIndex(int team) const {
  return RiderTeam(team) ? riderVariations[team].riderSwzIndex[riderVariations[team].activeRiderSel] : -1;
}
int PresPlayerVarietyMgr::GetActiveCraftSwzIndex(int slot) const {
  // Takes a selection slot and not a team, unlike its rider counterpart, and is limited to the
  // number of craft in use.
  if (slot < 0 || slot >= numSelectableWaterCraft) return -1;
  const int team = activeCraftTeamIndex[slot];
  if (!CraftTeam(team) || craftVariations[team].numCraftVarieties == 0) return -1;
  return craftVariations[team].craftSwzIndex[craftVariations[team].activeCraftSel];
}
