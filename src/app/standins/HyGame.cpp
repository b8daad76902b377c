#include "app/standins/HyGame.h"

#include <new>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"

namespace HyGame {

void HyCamera::Initialize(KyrCore::ZAllocator* allocator, KyrEngine::RenderContext* rc,
                          KyrGame::ZGameTimeManager*, KyrEngine::VifDmaConstructor*, KyrEngine::VifDmaConstructor*,
                          KyrMath::PseudoRandomNumber*) {
  if (!allocator || !rc) return;
  if (void* mem = allocator->zmallocAligned(sizeof(KyrEngine::EssentialCamera), 4))
    eCam = new (mem) KyrEngine::EssentialCamera(rc, 10000.0f);
}

}  // namespace HyGame
