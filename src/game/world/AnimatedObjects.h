// The animated level objects of one world: up to 250 objects, each a model
// moved by a linear animation, gathered into named groups (a group is what
// a trigger, the count-down or a reset acts on).
//
// Who calls it: the world makes one in InitWorld; the world initializer
// turns each animated-object record of the level archive into an
// AnimatedObject and hands it to the world, which gives it the first
// indices of its region ranges and adds it here; after loading the world
// calls PostInit and resets the objects (Reset, then Process and
// MoveRegions for each). Every frame the world calls Process and
// MoveRegions for each object; its trigger pass reports crossed
// animated-object triggers (ProcessTriggerCrossed); the application's
// count-down starts the group "StartGate".
//
// What it holds: copies of the objects (their models, animations and
// regions stay the loader's), each object's animation time, and the groups.
// Time comes from the game clock (RaceApp::GameClock, its frame time); with
// no clock nothing advances.
//
// How it fails: it never overruns its tables. AddAnimatedObject refuses an
// object past 250 (false, with a "!! warning: " message); PostInit puts
// objects whose group would be the 251st, or the 251st member of a group,
// in no group, warned: such an object is never reset, started or advanced.
// An unknown group name or a trigger index no object owns does nothing. An
// object without animation stays at the identity; one without model is
// not drawn.
#pragma once

#include <cstdint>

#include "game/audio/Audio.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {
class SRT_LinearAnimation;
struct ZModel;
}  // namespace KyrEngine
class CollisionRegion;

class AnimatedObjects {
 public:
  static constexpr int kMaxAnimObjs = 250;
  static constexpr int kMaxAnimGroups = 250;
  static constexpr int kMaxGroupMembers = 250;
  static constexpr int kNameBytes = 128;
  // A region of this object type (high byte of its type) is an
  // animated-object trigger.
  static constexpr int kAnimObjTriggerType = 0x7;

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
    bool drawObject;     // cleared by the world when a craft collects its multiplier
    bool animateColReg;  // the world moves its regions with the animation
    KyrMath::Matrix44 currMtx;
    AnimatedObjectSound sound;
  };

  AnimatedObjects();

  // Copies the object into the next slot (false, warned, when all 250 are
  // used).
  bool AddAnimatedObject(AnimatedObject& ao);
  // Builds the groups in table order ("none" takes the object's name) and
  // binds each object's sounds. Once, after every object is added.
  void PostInit();
  // Every grouped object to its start state: a group with an
  // animated-object trigger among its members' trigger regions waits,
  // triggerable (re-triggerable when such a trigger's misc is above 0);
  // any other group plays from time 0; "StartGate" waits for the
  // count-down; a group named "Multipliers..." keeps its regions still.
  // triggerRegions is the world's dynamic trigger table, of
  // numberTriggerRegions entries.
  void Reset(CollisionRegion* const* triggerRegions, int numberTriggerRegions);
  // One frame of one object (nothing while it is not animating): its time
  // advances by the clock's frame time and currMtx follows.
  void Process(int index);
  // Starts one object from its current time.
  void StartAnimating(int index);
  // Starts every member of the group (triggerable or not); an unknown name
  // does nothing.
  void StartAnimatingGroup(const char* groupName);
  // A crossed animated-object trigger, by its index in the world's dynamic
  // trigger table: starts the owner and the triggerable members of its
  // group.
  void ProcessTriggerCrossed(int triggerIndex);
  // The group with exactly this name, or -1.
  int FindGroupID(const char* groupName) const;
  // The first object whose trigger range holds this dynamic trigger index,
  // or -1.
  int GetAnimIndexWithWorldDTriggerIndex(int worldDTCRGIndex) const;

  // The object's matrix at a time, and at its current time; no state
  // changes.
  void GetMtxAtTime(int index, float& ztime, KyrMath::Matrix44& mat) const;
  void GetCurrentMtx(int index, KyrMath::Matrix44& mat) const;

  // Puts the object's regions at its current matrix: its collision regions
  // in `collision` (the world's dynamic table, of nCollision entries) and
  // its trigger regions in `triggers` (nTriggers entries), except that an
  // animated-object trigger stays at the object's time-0 pose. Each frame
  // only an animating object with animateColReg moves them; atReset moves
  // them whatever the flags.
  void MoveRegions(int index, CollisionRegion* const* collision, int nCollision, CollisionRegion* const* triggers,
                   int nTriggers, bool atReset) const;

  const AnimatedObject& GetAnimObj(int index) const { return animObj[index]; }
  KyrEngine::ZModel* GetAnimKmi(int index) const { return animObj[index].kmi; }
  KyrEngine::SRT_LinearAnimation* GetAnimSRT(int index) const { return animObj[index].srt; }
  bool GetAnimDrawObject(int index) const { return animObj[index].drawObject; }
  bool GetAnimateColReg(int index) const { return animObj[index].animateColReg; }
  bool IsTriggerable(int index) const { return animObj[index].triggerable; }
  bool IsReTriggerable(int index) const { return animObj[index].reTriggerable; }
  bool IsAnimating(int index) const { return animObj[index].animating; }
  int GetWorldDCrgIndex(int index) const { return animObj[index].worldDCrgIndex; }

  // Fields, in order.
  AnimatedObject animObj[kMaxAnimObjs];
  int32_t numAnimObjs;
  float currTime[kMaxAnimObjs];
  char animGroupNames[kMaxAnimGroups][kNameBytes];
  int32_t animGroupMembers[kMaxAnimGroups][kMaxGroupMembers];
  int32_t numAnimGroupMembers[kMaxAnimGroups];
  int32_t numAnimGroups;

 private:
  bool Valid(int index) const { return index >= 0 && index < numAnimObjs; }
  // The object's matrix at time t (the identity without animation).
  KyrMath::Matrix44 MatrixAt(int index, float t) const;
};
