#include "common/KyrEngine/ZTimeManager.h"

#include "platform/kernel/Clock.h"

namespace KyrEngine {

void ZTimeManager::Reset() {
  prevTicks = baseTicks = GetCop0Count();
  rollover = 0;
}

uint32_t ZTimeManager::Read() {
  uint32_t now = GetCop0Count();
  if (now < prevTicks) ++rollover;
  prevTicks = now;
  return now;
}

}  // namespace KyrEngine
