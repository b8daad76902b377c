/*
 * Keeps a fixed table of objects, gathers them into named groups and sets them animating when a
 * trigger is crossed. AddAnimatedObject copies objects in first; PostInit then runs once over the
 * filled table. From there the groups refer to objects by table index, so slots must keep their
 * places. A crossed trigger index is traced to its owning object, then by name to that object's
 * group, where the animating flags are set.
 */
#include "game/world/AnimatedObjects.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"

using KyrCore::zprintf;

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
      currMtx() {}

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
  // Both names are cut to 127 characters here because PostInit compares and prints them as
  // terminated strings.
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
    // The object's own name becomes its group name, so it joins a group already called that, and
    // two such objects with the same name share one group.
    if (std::strcmp(o.animGroup, "none") == 0) std::memcpy(o.animGroup, o.animName, kNameBytes);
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

void AnimatedObjects::StartAnimatingGroup(const char*) {}

int AnimatedObjects::GetAnimIndexWithWorldDTriggerIndex(int worldDTCRGIndex) const {
  for (int i = 0; i < numAnimObjs; ++i) {
    const AnimatedObject& o = animObj[i];
    // The range is half open: a first index of 10 with nTCrgs 3 owns 10, 11 and 12. The test
    // against 0 keeps out objects marked -1.
    if (o.worldDTCrgIndex >= 0 && worldDTCRGIndex >= o.worldDTCrgIndex &&
        worldDTCRGIndex < o.worldDTCrgIndex + o.nTCrgs)
      return i;
  }
  return -1;
}

void AnimatedObjects::ProcessTriggerCrossed(int triggerIndex) {
  const int owner = GetAnimIndexWithWorldDTriggerIndex(triggerIndex);
  if (owner < 0) return;
  // The owner is started before the group lookup, so it still reacts when PostInit left it in no
  // group.
  if (animObj[owner].triggerable) animObj[owner].animating = true;
  const int g = FindGroupID(animObj[owner].animGroup);
  if (g < 0) return;
  for (int m = 0; m < numAnimGroupMembers[g]; ++m) {
    AnimatedObject& member = animObj[animGroupMembers[g][m]];
    if (member.triggerable) member.animating = true;
  }
}
