#include "app/standins/HyGame.h"

#include <new>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"

namespace HyGame {

void HyCamera::Initialize(KyrCore::ZAllocator* allocator, KyrEngine::RenderContext* rc,
                          KyrGame::ZGameTimeManager* c, KyrEngine::VifDmaConstructor*, KyrEngine::VifDmaConstructor*,
                          KyrMath::PseudoRandomNumber*) {
  clock = c;
  if (!allocator || !rc) return;
  if (void* mem = allocator->zmallocAligned(sizeof(KyrEngine::EssentialCamera), 4))
    eCam = new (mem) KyrEngine::EssentialCamera(rc, 10000.0f);
}

void HyCamera::SetDisplayRatioAndViewport(float a, const KyrMath::IVector2& origin, const KyrMath::IVector2& size) {
  aspect = a;
  viewport[0] = origin.x;
  viewport[1] = origin.y;
  viewport[2] = size.x;
  viewport[3] = size.y;
}

}  // namespace HyGame
