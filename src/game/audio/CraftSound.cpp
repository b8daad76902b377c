/*
 * Turns the physics of one craft into volumes, pitch bends and one-shot plays on a fixed set of
 * emitter slots. Init comes first and takes an emitter for the slots the craft's mode allows;
 * StartSounds then sets the loops running silently, and from there Process only moves their volume
 * and pitch. Process works out the water state and speed first, then the engine, water and
 * collision sounds, because the later steps read what the earlier ones stored. A slot without an
 * emitter is skipped wherever it is used, so it just stays silent.
 */
#include "game/audio/CraftSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Ondel/WaterCraft.h"

using KyrMath::Vector3;

namespace {

struct SlotInfo {
  int sound;  // eSounds (Idle and Rev: replaced by the engine type's)
  int modes;  // 3 all, 2 up to two players, 1 one player
  const char* label;
};

// Indexed by slot, so the rows must keep the order of the slot constants. The scrape rows also
// follow the material order, because ProcessCollisions adds the material index to cScrapeDefault;
// their generic sound is only a start value that is replaced on contact.
constexpr SlotInfo kSlots[CraftSound::cNumCraftSounds] = {
    {cSndCraftEngBasic1Idle, 3, "Idle"},
    {cSndCraftEngBasic1Rev, 3, "Rev"},
    {cSndCraftEngSubmergedRev, 1, "RevUnderWater"},
    {cSndCraftEngAir, 1, "RevOutOfWater"},
    {cSndThrottleShot, 2, "ThrottleShot"},
    {cSndTurboBoost, 2, "TurboBoost"},
    {cSndCraftWaterSplashS, 3, "Splash"},
    {cSndCraftHullSplash, 1, "HullSplash"},
    {cSndCraftWaterCarveS, 2, "Carve"},
    {cSndCraftSpray, 2, "Spray"},
    {cSndCraftWake, 2, "Wake"},
    {cSndCraftIdleSplash, 1, "WaterIdle"},
    {cSndCraftWind, 1, "Wind"},
    {cSndCraftHitGenericL, 2, "Collide"},
    {cSndCraftScrapeGeneric, 2, "ScrapeDefault"},
    {cSndCraftScrapeGeneric, 2, "ScrapeDirt"},
    {cSndCraftScrapeGeneric, 2, "ScrapeWood"},
    {cSndCraftScrapeGeneric, 2, "ScrapeStone"},
    {cSndCraftScrapeGeneric, 2, "ScrapeMetal"},
    {cSndCraftScrapeGeneric, 2, "ScrapePlastic"},
};

// Idle ids per engine type (Rev is the next id), player and computer.
constexpr int kEngineIdle[CraftSound::cCraftNumTypes] = {
    cSndCraftEngUSAIdle,    cSndCraftEngItalyIdle, cSndCraftEngSwedenIdle, cSndCraftEngSpainIdle,
    cSndCraftEngRussiaIdle, cSndCraftEngFranceIdle, cSndCraftEngBrazilIdle, cSndCraftEngJapanIdle,
    cSndCraftEngBasic1Idle, cSndCraftEngBasic2Idle};
constexpr int kAiIdle[CraftSound::cCraftNumTypes] = {
    cSndCraftAiUSAIdle,    cSndCraftAiItalyIdle, cSndCraftAiSwedenIdle, cSndCraftAiSpainIdle,
    cSndCraftAiRussiaIdle, cSndCraftAiFranceIdle, cSndCraftAiBrazilIdle, cSndCraftAiJapanIdle,
    cSndCraftAiBasic1Idle, cSndCraftAiBasic2Idle};

// The looping slots, started silent by StartSounds.
constexpr int kLoopingSlots[] = {
    CraftSound::cEngIdle,   CraftSound::cEngRev,        CraftSound::cEngRevUnderWater, CraftSound::cEngRevOutOfWater,
    CraftSound::cTurboBoost, CraftSound::cWaterSpray,   CraftSound::cWaterMoving,      CraftSound::cWaterIdle,
    CraftSound::cWind,       CraftSound::cScrapeDefault, CraftSound::cScrapeDirt,      CraftSound::cScrapeWood,
    CraftSound::cScrapeStone, CraftSound::cScrapeMetal, CraftSound::cScrapePlastic};

// Compared with impulse times craft speed: below it a contact scrapes, above it the contact is a
// hit.
constexpr float kHitThreshold = 1000.0f;
// The code relies on the light, medium and heavy hit ids forming three blocks in the same material
// order, so one offset turns a light id into its heavier version.
constexpr int kMediumOffset = cSndCraftHitGenericM - cSndCraftHitGenericL;  // 15
constexpr int kHeavyOffset = cSndCraftHitGenericH - cSndCraftHitGenericL;   // 30

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// 0 light, 1 medium (above 5000), 2 heavy (above 35000).
int Weight(float i) { return i > 35000.0f ? 2 : i > 5000.0f ? 1 : 0; }

// The ice and snow ids run light, medium, heavy in a row, so the weight itself is the offset. That
// is why GetHitSound returns them directly instead of adding its block offset.
int IceHit(float i) { return cSndLvArcticHitIceL + Weight(i); }
int SnowHit(float i) { return cSndLvArcticHitSnowL + Weight(i); }

// Shared by all craft and not reset, so a dry pool is reported once per run and not once per slot.
bool g_poolDryReported = false;

}  // namespace

int CraftSound::SlotSound(int slot) { return slot >= 0 && slot < cNumCraftSounds ? kSlots[slot].sound : cSndNone; }
int CraftSound::SlotModes(int slot) { return slot >= 0 && slot < cNumCraftSounds ? kSlots[slot].modes : 0; }
const char* CraftSound::SlotLabel(int slot) { return slot >= 0 && slot < cNumCraftSounds ? kSlots[slot].label : ""; }

// An unknown engine type falls back to Basic1 before the tables are indexed. EngineRevSound
// depends on this too, as it adds 1 to the result.
int CraftSound::EngineIdleSound(int t, bool cpu) {
  if (t < 0 || t >= cCraftNumTypes) t = cCraftTypeBasic1;
  return cpu ? kAiIdle[t] : kEngineIdle[t];
}

int CraftSound::EngineRevSound(int t, bool cpu) { return EngineIdleSound(t, cpu) + 1; }

// Picks the light sound for material k and variant w, then shifts it by weight. For k = 1 and i =
// 6000 the weight is 1, so the result is cSndCraftHitDirtL + 15. The variants are compared
// exactly, which works for values such as 0.5 and -1 that a float holds exactly; other values of w
// end in the last choice of their case.
int CraftSound::GetHitSound(int k, float w, float i, bool arcticTrack) {
  if (i <= kHitThreshold) return cSndNone;
  const int weight = Weight(i);
  const int offset = weight == 2 ? kHeavyOffset : weight == 1 ? kMediumOffset : 0;
  int light = cSndNone;
  switch (k) {
    case 0:
      if (arcticTrack && w == 0.5f) return SnowHit(i);
      if (arcticTrack && w == 1.0f) return IceHit(i);
      light = cSndCraftHitGenericL;
      break;
    case 1:
      light = cSndCraftHitDirtL;
      break;
    case 2:
      light = w == -1.0f ? cSndCraftHitWoodBreakL : w == 0.0f ? cSndCraftHitWoodPostL : cSndCraftHitWoodSolidL;
      break;
    case 3:
      if (w == 0.0f && arcticTrack) return IceHit(i);
      light = w == 1.0f ? cSndCraftHitConcreteL : cSndCraftHitStoneL;
      break;
    case 4:
      light = w == -1.0f  ? cSndCraftHitMetalPostL
              : w == -0.5f ? cSndCraftHitMetalHollowL
              : w == 0.0f  ? cSndCraftHitMetalL
              : w == 0.5f  ? cSndCraftHitMetalCarL
                           : cSndCraftHitMetalSolidL;
      break;
    case 5:
      light = w == 1.0f ? cSndCraftHitPlasticFiberGlassL : cSndCraftHitPlasticBuoyL;
      break;
    default:
      return cSndNone;
  }
  return light + offset;
}

int CraftSound::GetScrapeSound(int k, float w, bool arcticTrack) {
  switch (k) {
    case 0:
      if (arcticTrack && w == 0.5f) return cSndLvArcticScrapeSnow;
      if (arcticTrack && w == 1.0f) return cSndLvArcticScrapeIce;
      return cSndCraftScrapeGeneric;
    case 1:
      return w == -1.0f ? cSndCraftScrapeSand : cSndCraftScrapeDirt;
    case 2:
      return cSndCraftScrapeWood;
    case 3:
      return w == 1.0f ? cSndCraftScrapeConcrete : cSndCraftScrapeStone;
    case 4:
      return (w == -1.0f || w == -0.5f || w == 0.0f) ? cSndCraftScrapeMetalHollow : cSndCraftScrapeMetal;
    case 5:
      return w == 1.0f ? cSndCraftScrapePlasticFiberGlass : cSndCraftScrapePlastic;
    default:
      return cSndNone;
  }
}

// The limits are exclusive: 2500 is still a light hit, and 500 makes no sound.
int CraftSound::GetCraftHitSound(float i) {
  if (i > 8000.0f) return cSndCraftHitCraftH;
  if (i > 2500.0f) return cSndCraftHitCraftM;
  if (i > 500.0f) return cSndCraftHitCraftL;
  return cSndNone;
}

// Drops the old node pointers without freeing them, so within one course Close has to come before
// another Init. Without an engine the slots stay null and the craft is silent, but the type and
// state are still set.
void CraftSound::Init(SndEngine* engine, OndelEngine::WaterCraft* c, int nPlayers, int list_id, int craft_type,
                      int craft_mode, int track) {
  pSE = engine;
  craft = c;
  nListeners = nPlayers;
  listener_id = list_id;
  mode = craft_mode;
  arctic = track == kArcticTrack;
  state = prev_state = 0;
  depth = prev_depth = 0.0f;
  speed = turn_rate = throttle = rpm = rev_time = 0.0f;
  throttle_burst = false;
  // The nodes of an earlier course were given back with every other bank
  // emitter when it was left: they are not ours to free.
  for (SndBankEmNode*& node : sounds) node = nullptr;
  if (pSE) {
    for (int slot = 0; slot < cNumCraftSounds; ++slot) {
      // A slot is taken when its modes number is at least the craft's mode: for mode 2, Splash (3)
      // and Carve (2) get an emitter and Wind (1) does not.
      if (kSlots[slot].modes < mode) continue;
      SndBankEmNode* node = pSE->AllocBankEmitter();
      if (!node) {
        if (!g_poolDryReported) {
          std::fprintf(stderr, "CraftSound: no free bank emitter; craft sound %s (and any further) stays silent\n",
                       kSlots[slot].label);
          g_poolDryReported = true;
        }
        continue;
      }
      SndBankEmitter* em = node->em;
      em->SetSound(kSlots[slot].sound);
      // The emitters are 2D because ProcessState works out distance, pan and doppler once for the
      // craft and gives the same values to all its slots.
      em->SetType(SndBankEmitter::c2D);
      em->SetMinMaxDist(list_id == cUseClosestListener ? 0.0f : 10.0f, 150.0f);
      em->SetPanDT(240, 2);
      char label[64];
      std::snprintf(label, sizeof label, "CS%d_%s", list_id, kSlots[slot].label);
      em->SetLabel(label);
      sounds[slot] = node;
    }
  }
  // Must come last: it needs the mode and writes to the idle and rev emitters taken above,
  // replacing the table's Basic1 sounds.
  SetEngineType(craft_type);
}

void CraftSound::SetEngineType(int t) {
  type = t;
  const bool cpu = mode == cCpu;
  if (SndBankEmitter* em = Slot(cEngIdle)) em->SetSound(EngineIdleSound(t, cpu));
  if (SndBankEmitter* em = Slot(cEngRev)) em->SetSound(EngineRevSound(t, cpu));
}

// The loops have to be started here, since the frame steps only change their volume and pitch and
// do not play them.
void CraftSound::StartSounds() {
  for (int slot : kLoopingSlots)
    if (SndBankEmitter* em = Slot(slot)) {
      em->Play(0.0f, 0);
      em->SetVolume(0.0f);
    }
}

void CraftSound::StopSounds() {
  for (int slot = 0; slot < cNumCraftSounds; ++slot)
    if (SndBankEmitter* em = Slot(slot)) em->Stop();
}

// Clearing the pointers makes a second Close do nothing and keeps later calls away from freed
// nodes.
void CraftSound::Close() {
  for (SndBankEmNode*& node : sounds) {
    if (node && pSE) pSE->FreeBankEmitter(node);
    node = nullptr;
  }
}

void CraftSound::Process() {
  if (!craft) return;
  ProcessState();
  ProcessEngine();
  ProcessWater();
  ProcessCollisions();
  // Saved after the sounds are done, so that ProcessWater can compare this frame's water state
  // with the last one.
  prev_state = state;
}

void CraftSound::Volume(int slot, float v) {
  if (SndBankEmitter* em = Slot(slot)) em->SetVolume(v);
}

void CraftSound::Bend(int slot, float b) {
  if (SndBankEmitter* em = Slot(slot)) em->SetPitchBend(b);
}

void CraftSound::PlayOnce(int slot, float v) {
  if (SndBankEmitter* em = Slot(slot)) em->Play(v, 0);
}

void CraftSound::ProcessState() {
  SndListener* listener = nullptr;
  if (pSE) listener = listener_id == cUseClosestListener ? pSE->GetClosestListener(craft->Position(), nListeners)
                                                          : pSE->GetListener(listener_id);
  if (listener) {
    const Vector3& p = craft->Position();
    const float d = listener->GetDistance(p);
    const float pan = listener->GetPan(p);
    const Vector3& lp = listener->GetPosition();
    const float d1 = (lp - p).Mag();
    // The distance one time unit ahead if both keep their velocity. With 50 now and 30 then, d1 -
    // d2 is 20, the closing speed; it is negative when they move apart.
    const float d2 = ((lp + listener->GetVelocity()) - (p + craft->LinearVelocity())).Mag();
    const float doppler = SndEngine::GetDopplerPitchMod(d1 - d2);
    for (int slot = 0; slot < cNumCraftSounds; ++slot)
      if (SndBankEmitter* em = Slot(slot)) em->Set3DParams(d, pan, doppler);
  }

  // Kept before depth is overwritten, because the splash test needs both sides of the crossing.
  // The new depth is the mean over the buoyancy points, or 0 when there are none.
  prev_depth = depth;
  speed = craft->SpeedScale();
  float sum = 0.0f;
  for (int i = 0; i < craft->nBuoyancy; ++i) sum += craft->buoyancy[i].depth;
  depth = craft->nBuoyancy > 0 ? sum / float(craft->nBuoyancy) : 0.0f;

  // Clears only the bits set again below. cStateCarveSplash must survive, as ProcessWater uses it
  // to remember a turn from frame to frame.
  state &= ~(cStateUnderWater | cStatePartUnderWater | cStatePartOutOfWater | cStateOutOfWater | cStateHighInAir);
  switch (craft->GetCraftVsWater()) {
    case OndelEngine::cWS_FullySubmerged: state |= cStateUnderWater; break;
    case OndelEngine::cWS_PartiallySubmerged: state |= cStatePartUnderWater; break;
    case OndelEngine::cWS_PartiallyOverWater: state |= cStatePartOutOfWater; break;
    default: state |= cStateOutOfWater; break;
  }
  if (craft->GetAirZ() > 30.0f) state |= cStateHighInAir;
}

void CraftSound::ProcessEngine() {
  const float prev = throttle;
  // While rev_time lasts, the engine sounds at full throttle whatever the craft's own throttle is.
  if (rev_time > 0.0f) {
    throttle = 1.0f;
    rev_time -= frameTime;
  } else {
    throttle = craft->Throttle();
  }
  throttle = Clamp01(throttle);
  // Opening the throttle starts a burst, which lifts the speed limit on the revs until rpm has
  // caught up with its target.
  if (!throttle_burst && prev < throttle) throttle_burst = true;

  const bool out = (state & cStateOutOfWater) != 0;
  // In water, rpm follows the craft's speed: full throttle settles at 0.35 standing still, about
  // 0.51 at half speed and 1 at full speed. Out of the water, or in a burst, the throttle counts
  // in full.
  const float f = (out || throttle_burst) ? 1.0f : speed * speed * 0.65f + 0.35f;
  const float target = throttle * f;
  if (target > rpm) {
    // The step is taken on the square root, so revs start slowly and then gather pace: from 0 they
    // go to 0.0196, then 0.0784, and reach 1 on the eighth call in water or the fifth in the air.
    // Capping at the target prevents overshoot. The step is per call and does not scale with
    // frameTime.
    const float s = std::min(std::sqrt(rpm) + (out ? 0.24f : 0.14f), 1.0f);
    rpm = std::min(s * s, target);
  } else if (target < rpm) {
    const float s = std::max(std::sqrt(rpm) - (out ? 0.025f : 0.035f), 0.0f);
    rpm = std::max(s * s, target);
  }
  if (throttle_burst && target <= rpm) throttle_burst = false;

  const float bend = 2.0f * rpm - 1.0f;
  for (int slot : {cEngIdle, cEngRev, cEngRevUnderWater, cEngRevOutOfWater}) Bend(slot, bend);

  // True only on the frame the throttle leaves exactly 0. The shot's volume of 1 - rpm makes it
  // loud from idle and faint while the engine is still turning fast.
  const bool opened = prev == 0.0f && throttle > 0.0f;
  if (opened && !(state & (cStateOutOfWater | cStatePartOutOfWater))) PlayOnce(cEngThrottleShot, 1.0f - rpm);

  float a = 1.0f, b = 0.0f, c = 0.0f;
  if (state & (cStateUnderWater | cStatePartUnderWater)) {
    // The surface engine sound a fades out by depth 5 while the underwater sound b is full from
    // depth 0.75. At depth 0.3 they are 0.94 and 0.4, at depth 2 they are 0.6 and 1.
    a = Clamp01(1.0f - depth * 0.2f);
    b = Clamp01(depth * 1.3333334f);
    if (opened) PlayOnce(cEngThrottleShot, a * (1.0f - rpm));
    if (SndBankEmitter* em = Slot(cEngRevUnderWater)) em->SetVolumeDT(0, 2);
  } else if (out) {
    c = 1.0f;
  } else if (SndBankEmitter* em = Slot(cEngRevUnderWater)) {
    em->SetVolumeDT(120, 2);
  }

  // An exact test is enough, because with the throttle closed the falling step is clamped at 0 and
  // rpm lands on it exactly. Idle and rev loops are not heard together.
  if (rpm == 0.0f) {
    Volume(cEngIdle, a);
    Volume(cEngRev, 0.0f);
    Volume(cEngRevUnderWater, 0.0f);
    Volume(cEngRevOutOfWater, 0.0f);
  } else {
    Volume(cEngIdle, 0.0f);
    if (SndBankEmitter* em = Slot(cEngRev)) {
      em->SetVolumeDT(out ? 120 : 0, 2);
      em->SetVolume(a);
    }
    Volume(cEngRevUnderWater, b);
    Volume(cEngRevOutOfWater, c);
  }
  Volume(cTurboBoost, (craft->physicsFlags & OndelEngine::cPhysicsIsBoosting) ? a : 0.0f);
}

void CraftSound::ProcessWater() {
  const bool out = (state & cStateOutOfWater) != 0;
  bool landed = false;
  // A splash needs the mean depth to rise through -0.5 between two frames. The falling speed picks
  // its size: 3 is small, 7 medium, 12 large, and 0.5 or less makes none.
  if (prev_depth < -0.5f && depth >= -0.5f && !out) {
    const float fall = -craft->LinearVelocity().z;
    const int splash = fall > 10.0f  ? cSndCraftWaterSplashL
                       : fall > 5.0f ? cSndCraftWaterSplashM
                       : fall > 0.5f ? cSndCraftWaterSplashS
                                     : cSndNone;
    if (splash != cSndNone) {
      // Set even when the splash emitter is missing or busy, so one landing does not also set off
      // the hull splash.
      landed = true;
      SndBankEmitter* em = Slot(cWaterSplash);
      if (em && !em->Active()) {
        em->SetSound(splash);
        em->Play(1.0f, 0);
      }
    }
  }
  // Plays on the change to fully submerged. After Init prev_state is 0, so a craft that starts
  // under water makes no hull splash on its first frame.
  if (!landed && (state & cStateUnderWater) &&
      (prev_state & (cStatePartUnderWater | cStatePartOutOfWater | cStateOutOfWater)))
    PlayOnce(cWaterHullSplash, 1.0f);

  Volume(cWaterSpray, 0.0f);
  if (!out) {
    const float s = std::fabs(craft->SteeringAmount());
    if (s > 0.1f) {
      // A turn that is held or eased gives the spray loop; a new or tightening turn plays the
      // carve sound instead. The carve size changes when the steering passes a limit: from 0 to
      // 0.4 takes the medium one, from 0.4 to 0.8 the large one. Holding 0.5 at rpm 0.4 gives
      // spray volume 0.5 and bend 0.
      if (s <= turn_rate && (state & cStateCarveSplash)) {
        const float v = Clamp01(s * rpm * 2.5f);
        Volume(cWaterSpray, v);
        Bend(cWaterSpray, 2.0f * v - 1.0f);
      } else if (SndBankEmitter* em = Slot(cWaterCarve)) {
        if (s > 0.75f && turn_rate <= 0.75f) em->SetSound(cSndCraftWaterCarveL);
        else if (s > 0.35f && turn_rate <= 0.35f) em->SetSound(cSndCraftWaterCarveM);
        else if (turn_rate <= 0.1f) em->SetSound(cSndCraftWaterCarveS);
        em->Play(rpm, 0);
      }
      state |= cStateCarveSplash;
    } else {
      state &= ~cStateCarveSplash;
    }
    // Updated only in the water, so after a jump the steering is compared with its value before
    // take-off.
    turn_rate = s;
  }

  if (out) {
    Volume(cWaterMoving, 0.0f);
    Volume(cWaterIdle, 0.0f);
  } else {
    // Crossfades the two water loops: at speed 0.25 both are at 0.5, and from 0.5 up only the
    // moving one is heard.
    const float w = speed >= 0.5f ? 1.0f : 2.0f * speed;
    Volume(cWaterMoving, w);
    Volume(cWaterIdle, 1.0f - w);
    Bend(cWaterMoving, 2.0f * speed - 1.0f);
  }

  if (craft->CanSustainAirTrick()) {
    Volume(cWind, 1.0f);
    Bend(cWind, 2.0f * speed - 1.0f);
  } else {
    Volume(cWind, 0.0f);
  }
}

void CraftSound::PlayHit(int sound, float v) {
  SndBankEmitter* em = Slot(cCollide);
  if (!em || sound == cSndNone) return;
  // Compares raw sound ids, so an equal or lower id waits until the current sound ends. This also
  // keeps a contact lasting several frames from restarting its hit each frame.
  if (em->Active() && em->GetSound() >= sound) return;  // a heavier hit still sounds
  em->SetSound(sound);
  em->Play(v, 0);
}

void CraftSound::ProcessCollisions() {
  if (!Slot(cCollide)) return;
  // Silencing the scrapes first ends a scrape on the frame its contact is gone; the branch below
  // raises the one still in use.
  for (int slot = cScrapeDefault; slot <= cScrapePlastic; ++slot) Volume(slot, 0.0f);
  const float v = Clamp01(speed * 10.0f);
  // The first material in contact, in index order, is the only one heard, and contact with another
  // craft counts only when no material is touched. An impulse of 200 at speed 10 gives 2000, a
  // light hit; at speed 3 it gives 600, a scrape.
  for (int k = 0; k < kNumMaterials; ++k) {
    if (!craft->CollisionType(k)) continue;
    const float impulse = craft->CollisionMaxImpulse(k) * craft->Speed();
    const float w = craft->CollisionWt(k);
    if (impulse >= kHitThreshold) {
      PlayHit(GetHitSound(k, w, impulse, arctic), v);
    } else if (SndBankEmitter* em = Slot(cScrapeDefault + k)) {
      const int scrape = GetScrapeSound(k, w, arctic);
      if (em->GetSound() != scrape) em->SetSound(scrape);
      em->SetPitchBend(2.0f * speed - 1.0f);
      em->SetVolume(v);
    }
    return;
  }
  if (craft->CollisionType(kCraftCollision))
    PlayHit(GetCraftHitSound(craft->CollisionMaxImpulse(kCraftCollision) * craft->Speed()), v);
}
