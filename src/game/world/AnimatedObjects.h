// The animated level objects of one world: up to 250 objects, each a model
// moved by a linear animation, gathered into named groups (a group is what
// a trigger, the count-down or a reset acts on).
//
// Who calls it: the world makes one in InitWorld; the world initializer
// turns each animated-object record of the level archive into an
// AnimatedObject and hands it to the world, which gives it the first
// indices of its region ranges and adds it here; after loading the world
// calls PostInit. The application's count-down starts the group
// "StartGate".
//
// What it holds: copies of the objects (their models and animations stay
// the archive's) and the groups. Animation, triggers and resets come with
// the world's frame processing; StartAnimatingGroup records nothing yet.
//
// How it fails: AddAnimatedObject refuses an object past 250 (false, with a
// "!! warning: " message); PostInit puts objects whose group would be the
// 251st, or the 251st member of a group, in no group, warned.
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"

namespace KyrEngine {
class SRT_LinearAnimation;
struct ZModel;
}  // namespace KyrEngine

class AnimatedObjects {
 public:
  static constexpr int kMaxAnimObjs = 250;
  static constexpr int kMaxAnimGroups = 250;
  static constexpr int kMaxGroupMembers = 250;
  static constexpr int kNameBytes = 128;

  // One object (a value type, copied member by member).
  struct AnimatedObject {
    AnimatedObject();

    KyrEngine::ZModel* kmi;               // null: nothing to draw
    KyrEngine::SRT_LinearAnimation* srt;  // the object's animation
    int32_t nCrgs;                        // its collision regions in the world's dynamic table
    int32_t nTCrgs;                       // its trigger regions in the world's dynamic trigger table
    bool triggerable, reTriggerable, animating;
    int32_t worldDCrgIndex;   // first of its collision regions, -1 for none
    int32_t worldDTCrgIndex;  // first of its trigger regions, -1 for none
    char animGroup[kNameBytes];  // "none": a group of its own
    char animName[kNameBytes];
    bool drawObject, animateColReg;
    KyrMath::Matrix44 currMtx;
  };

  AnimatedObjects();

  // Copies the object into the next slot (false, warned, when all 250 are
  // used).
  bool AddAnimatedObject(AnimatedObject& ao);
  // Builds the groups in table order ("none" takes the object's name).
  void PostInit();
  // Nothing yet: the objects do not animate before the frame processing.
  void StartAnimatingGroup(const char* groupName);
  // The group with exactly this name, or -1.
  int FindGroupID(const char* groupName) const;
  // A crossed animated-object trigger (its index in the world's dynamic
  // trigger table): the first object whose trigger range holds it starts
  // when triggerable, then every triggerable member of its group.
  void ProcessTriggerCrossed(int triggerIndex);
  // The first object whose trigger range holds the index, or -1.
  int GetAnimIndexWithWorldDTriggerIndex(int worldDTCRGIndex) const;

  // Fields, in order.
  AnimatedObject animObj[kMaxAnimObjs];
  int32_t numAnimObjs;
  float currTime[kMaxAnimObjs];
  char animGroupNames[kMaxAnimGroups][kNameBytes];
  int32_t animGroupMembers[kMaxAnimGroups][kMaxGroupMembers];
  int32_t numAnimGroupMembers[kMaxAnimGroups];
  int32_t numAnimGroups;
};
