// Stand-in of an animated level object's sound: three procedures (play when
// the object starts, process every frame it animates, stop when its run
// ends), each taking the sound and the object's position, and the bank
// emitter they play through. The animated objects (game/world) hold one per
// object and call a procedure only when it is set.
//
// Init chooses the procedures from the group and object names. The stand-in
// knows no sounds yet: every name is reported as mapping to none and the
// procedures stay null, so the objects are silent.
#pragma once

namespace KyrMath {
struct Vector3;
}

class AnimatedObjectSound {
 public:
  using Proc = void (*)(AnimatedObjectSound& sound, const KyrMath::Vector3& position);

  AnimatedObjectSound() = default;

  // Picks the procedures for these names (group name first); without a
  // match writes "AnimatedObjectSound: ... don't map to any sounds" and
  // leaves them null.
  void Init(const char* groupName, const char* objName);

  Proc playProc = nullptr;
  Proc processProc = nullptr;
  Proc stopProc = nullptr;
  void* sound = nullptr;  // the bank-emitter node it plays through; none yet
};
