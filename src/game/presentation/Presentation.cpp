#include "game/presentation/Presentation.h"

#include <cstring>

#include "common/KyrCore/ZAllocator.h"

void PresentationRider::Init(KyrEngine::ZModel* m, WrapDB*, KyrCore::ZAllocator*, int id) {
  model = m;
  riderId = id;
}

bool PresentationLayer::AddPresRider(PresentationRider* rider, KyrMath::Matrix44& m) {
  if (!rider || numPresRiders >= kMaxPresRiders) return false;
  rider->riderMTX = m;
  presRiders[numPresRiders++] = rider;
  return true;
}

InGamePresData* PresentationLayer::PrepareInGamePres(PresentationRider*, PresentationRider*,
                                                     KyrCore::ZStackAllocator&, KyrMath::PseudoRandomNumber&) {
  return nullptr;
}

int PresentationLayer::PlayerEnumFromName(const char* name) {
  static const char* const kKeys[kMaxPresRiders] = {"USA",    "Italy",  "Sweden", "Spain",
                                                    "Russia", "France", "Brazil", "Japan"};
  if (!name) return 0;
  for (int i = 0; i < kMaxPresRiders; ++i)
    if (std::strcmp(name, kKeys[i]) == 0) return i;
  return 0;
}
