#include "game/presentation/Presentation.h"

#include <cstring>

#include "common/KyrCore/ZAllocator.h"

PresentationCameraMan::PresentationCameraMan(KyrCore::ZAllocator&, bool) : activeState(PresCamDef::cTerminateList) {}

PresentationCameraMan::PresentationCameraMan(KyrCore::ZAllocator& alloc, PresCamDef** defs, int count) {
  if (count > 0 && defs) camDefs = static_cast<PresCamDef**>(alloc.zmallocAligned(unsigned(count) * sizeof(PresCamDef*), 4));
  if (!camDefs) {
    activeState = PresCamDef::cTerminateList;
    return;
  }
  std::memcpy(camDefs, defs, unsigned(count) * sizeof(PresCamDef*));
  numCamDefs = count;
}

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
