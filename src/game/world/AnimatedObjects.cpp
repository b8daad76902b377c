#include "game/world/AnimatedObjects.h"

#include <cmath>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "game/race/RaceApp.h"

using KyrCore::zprintf;

namespace {

// A non-looped run ends on the frame step that lands this close to the
// animation's duration (durations are whole frame steps).
constexpr float kEndTolerance = 0.0001f;

float FrameTime() {
  KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->gameFrameTime : 0.0f;
}

}  // namespace

AnimatedObjects::AnimatedObject::AnimatedObject()
    : kmi(nullptr),
      srt(nullptr),
      nCrgs(0),
      nTCrgs(0),
      triggerable(false),
      reTriggerable(false),
      animating(false),
      worldDCrgIndex(-1),
      worldDTCrgIndex(-1),
      animGroup{},
      animName{},
      drawObject(true),
      animateColReg(true),
      currMtx(),
      sound() {}

AnimatedObjects::AnimatedObjects()
    : animObj(), numAnimObjs(0), currTime{}, animGroupNames{}, animGroupMembers{}, numAnimGroupMembers{},
      numAnimGroups(0) {}

bool AnimatedObjects::AddAnimatedObject(AnimatedObject& ao) {
  if (numAnimObjs >= kMaxAnimObjs) {
    zprintf("!! warning: animated object %.127s refused, the world holds %d\n", ao.animName, kMaxAnimObjs);
    return false;
  }
  AnimatedObject& slot = animObj[numAnimObjs];
  slot = ao;
  slot.animGroup[kNameBytes - 1] = '\0';
  slot.animName[kNameBytes - 1] = '\0';
  currTime[numAnimObjs] = 0.0f;
  ++numAnimObjs;
  return true;
}

int AnimatedObjects::FindGroupID(const char* groupName) const {
  if (!groupName) return -1;
  for (int g = 0; g < numAnimGroups; ++g)
    if (std::strncmp(animGroupNames[g], groupName, kNameBytes) == 0) return g;
  return -1;
}

void AnimatedObjects::PostInit() {
  for (int i = 0; i < numAnimObjs; ++i) {
    AnimatedObject& o = animObj[i];
    if (std::strcmp(o.animGroup, "none") == 0) std::memcpy(o.animGroup, o.animName, kNameBytes);
    o.sound.Init(o.animGroup, o.animName);
    int g = FindGroupID(o.animGroup);
    if (g < 0) {
      if (numAnimGroups >= kMaxAnimGroups) {
        zprintf("!! warning: animated object %s in no group, %d groups already\n", o.animName, kMaxAnimGroups);
        continue;
      }
      g = numAnimGroups++;
      std::memcpy(animGroupNames[g], o.animGroup, kNameBytes);
      numAnimGroupMembers[g] = 0;
    }
    if (numAnimGroupMembers[g] >= kMaxGroupMembers) {
      zprintf("!! warning: animated object %s in no group, group %s is full\n", o.animName, o.animGroup);
      continue;
    }
    animGroupMembers[g][numAnimGroupMembers[g]++] = i;
  }
}

KyrMath::Matrix44 AnimatedObjects::MatrixAt(int index, float t) const {
  const KyrEngine::SRT_LinearAnimation* srt = animObj[index].srt;
  if (!srt) return KyrMath::Matrix44();
  KyrMath::Matrix43 m;
  srt->GetWorldMatrixAtTime(t, m);
  return KyrMath::Matrix44(m);
}

void AnimatedObjects::Reset(CollisionRegion* const* triggerRegions, int numberTriggerRegions) {
  for (int g = 0; g < numAnimGroups; ++g) {
    bool hasTrigger = false, reTrigger = false;
    for (int k = 0; k < numAnimGroupMembers[g]; ++k) {
      const AnimatedObject& o = animObj[animGroupMembers[g][k]];
      for (int r = o.worldDTCrgIndex; r >= 0 && r < o.worldDTCrgIndex + o.nTCrgs; ++r) {
        if (!triggerRegions || r >= numberTriggerRegions || !triggerRegions[r]) continue;
        const CollisionRegion& region = *triggerRegions[r];
        if (region.GetObjectType() != kAnimObjTriggerType) continue;
        hasTrigger = true;
        if (region.Misc() > 0.0f) reTrigger = true;
      }
    }
    const bool startGate = std::strcmp(animGroupNames[g], "StartGate") == 0;
    const bool multipliers = std::strncmp(animGroupNames[g], "Multipliers", 11) == 0;
    for (int k = 0; k < numAnimGroupMembers[g]; ++k) {
      const int i = animGroupMembers[g][k];
      AnimatedObject& o = animObj[i];
      o.drawObject = true;
      o.animateColReg = !multipliers;
      currTime[i] = 0.0f;
      o.currMtx = MatrixAt(i, 0.0f);
      o.triggerable = hasTrigger;
      o.reTriggerable = hasTrigger && reTrigger;
      o.animating = !hasTrigger && !startGate;
    }
  }
}

void AnimatedObjects::Process(int index) {
  if (!Valid(index)) return;
  AnimatedObject& o = animObj[index];
  if (!o.animating) return;
  const float dt = FrameTime();
  float& time = currTime[index];
  const float duration = o.srt ? o.srt->GetAnimationDuration() : 0.0f;
  const bool looped = o.srt && o.srt->GetLooped();
  if (looped) {
    time += dt;
    if (time >= duration) time -= duration;
  } else {
    const float t = time + dt;
    if (std::fabs(t - duration) < kEndTolerance) {
      // The run ends; the time stays where the last step left it, or goes
      // back to the start for another run.
      o.animating = false;
      if (o.reTriggerable)
        time = 0.0f;
      else
        o.triggerable = false;
      if (o.sound.stopProc) o.sound.stopProc(o.sound, MatrixAt(index, time).GetTranslationV3());
    } else {
      // Past the end without landing on it: hold the last step's pose.
      time = t >= duration ? t - dt : t;
    }
  }
  o.currMtx = MatrixAt(index, time);
  if (o.sound.processProc) o.sound.processProc(o.sound, o.currMtx.GetTranslationV3());
}

void AnimatedObjects::StartAnimating(int index) {
  if (!Valid(index)) return;
  AnimatedObject& o = animObj[index];
  const KyrMath::Matrix44 m = MatrixAt(index, currTime[index]);
  o.animating = true;
  if (o.sound.playProc) o.sound.playProc(o.sound, m.GetTranslationV3());
}

void AnimatedObjects::StartAnimatingGroup(const char* groupName) {
  const int g = FindGroupID(groupName);
  if (g < 0) return;
  for (int k = 0; k < numAnimGroupMembers[g]; ++k) StartAnimating(animGroupMembers[g][k]);
}

void AnimatedObjects::ProcessTriggerCrossed(int triggerIndex) {
  for (int i = 0; i < numAnimObjs; ++i) {
    const AnimatedObject& o = animObj[i];
    if (o.worldDTCrgIndex < 0 || triggerIndex < o.worldDTCrgIndex || triggerIndex >= o.worldDTCrgIndex + o.nTCrgs)
      continue;
    if (o.triggerable) StartAnimating(i);
    const int g = FindGroupID(o.animGroup);
    if (g < 0) return;
    for (int k = 0; k < numAnimGroupMembers[g]; ++k) {
      const int m = animGroupMembers[g][k];
      if (animObj[m].triggerable) StartAnimating(m);
    }
  }
}

int AnimatedObjects::GetAnimIndexWithWorldDTriggerIndex(int worldDTCRGIndex) const {
  for (int i = 0; i < numAnimObjs; ++i) {
    const AnimatedObject& o = animObj[i];
    if (o.worldDTCrgIndex >= 0 && worldDTCRGIndex >= o.worldDTCrgIndex &&
        worldDTCRGIndex < o.worldDTCrgIndex + o.nTCrgs)
      return i;
  }
  return -1;
}

void AnimatedObjects::GetMtxAtTime(int index, float& ztime, KyrMath::Matrix44& mat) const {
  mat = Valid(index) ? MatrixAt(index, ztime) : KyrMath::Matrix44();
}

void AnimatedObjects::GetCurrentMtx(int index, KyrMath::Matrix44& mat) const {
  mat = Valid(index) ? MatrixAt(index, currTime[index]) : KyrMath::Matrix44();
}

void AnimatedObjects::MoveRegions(int index, CollisionRegion* const* collision, int nCollision,
                                  CollisionRegion* const* triggers, int nTriggers, bool atReset) const {
  if (!Valid(index)) return;
  const AnimatedObject& o = animObj[index];
  if (!atReset && !(o.animating && o.animateColReg)) return;
  const KyrMath::Matrix43 m(o.currMtx);
  for (int r = o.worldDCrgIndex; collision && r >= 0 && r < o.worldDCrgIndex + o.nCrgs && r < nCollision; ++r)
    if (collision[r]) collision[r]->SetTransform(m);
  if (o.worldDTCrgIndex < 0 || !triggers) return;
  const KyrMath::Matrix43 start(MatrixAt(index, 0.0f));
  for (int r = o.worldDTCrgIndex; r < o.worldDTCrgIndex + o.nTCrgs && r < nTriggers; ++r) {
    if (!triggers[r]) continue;
    triggers[r]->SetTransform(triggers[r]->GetObjectType() == kAnimObjTriggerType ? start : m);
  }
}
