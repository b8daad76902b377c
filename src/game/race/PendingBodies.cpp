// Temporary bodies of the rider's and the chase camera's operations that the
// players call, until their own files land on this branch: weak, so that
// the real definitions win wherever both are linked. Deleted once the
// rider's and the camera's bodies are merged.
#include "game/race/AnimatingRider.h"
#include "game/race/HyCamera.h"

#define KYR_PENDING __attribute__((weak))

KYR_PENDING void AnimatingRider::SetBalance(float) {}
KYR_PENDING void AnimatingRider::SetStrength(float) {}
KYR_PENDING void AnimatingRider::SetTrickAblity(float) {}
KYR_PENDING void AnimatingRider::SetStablity(float) {}
KYR_PENDING void AnimatingRider::Reset() {}
KYR_PENDING void AnimatingRider::SetRiderModel(KyrEngine::ZModel*) {}
KYR_PENDING bool AnimatingRider::AreTricksPossibleNow() const { return false; }

namespace HyGame {
KYR_PENDING HyCamera::HyCamera() : eCam(nullptr) {}
KYR_PENDING void HyCamera::WarpToCraft() {}
}  // namespace HyGame
