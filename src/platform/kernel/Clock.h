// The processor's cycle counter (COP0 Count, 294.912 MHz, 32-bit wrapping).
//
// Real time: counts from the host's monotonic clock since start-up.
// Virtual time (headless, tests): counts only when the host advances it, so a
// run is reproducible; the vertical-sync wait advances it one field at a time.
#pragma once

#include <cstdint>

namespace Host::Clock {

constexpr uint64_t kCpuHz = 294912000;

enum class Mode { Real, Virtual };
void SetMode(Mode mode);
Mode GetMode();

// Cycles since start-up (64-bit, never wraps).
uint64_t Cycles();
// Virtual time only: moves the counter forward / sets it.
void Advance(uint64_t cycles);
void Set(uint64_t cycles);

}  // namespace Host::Clock

// The 32-bit counter as the processor reads it.
inline uint32_t GetCop0Count() { return static_cast<uint32_t>(Host::Clock::Cycles()); }
