// Extends the processor's 32-bit cycle counter (294.912 MHz) to 64 bits.
#pragma once

#include <cstdint>

namespace KyrEngine {

struct ZTimeManager {
  static constexpr double kTicksPerSecond = 294912000.0;

  uint32_t prevTicks = 0;
  uint32_t baseTicks = 0;
  uint32_t rollover = 0;

  // prevTicks = baseTicks = the counter; no wraps counted.
  void Reset();
  // Reads the counter, counting a wrap when it is below the last reading.
  uint32_t Read();
  // Cycles since baseTicks, wraps included.
  uint64_t Elapsed() const {
    return (static_cast<uint64_t>(rollover) << 32) + prevTicks - baseTicks;
  }
};

}  // namespace KyrEngine
