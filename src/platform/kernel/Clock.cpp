#include "platform/kernel/Clock.h"

#include <chrono>

namespace Host::Clock {
namespace {
Mode g_mode = Mode::Real;
uint64_t g_virtual = 0;
// Real time is measured from here; switching modes keeps the count continuous.
std::chrono::steady_clock::time_point g_origin = std::chrono::steady_clock::now();
uint64_t g_realOffset = 0;

uint64_t RealCycles() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_origin).count();
  return g_realOffset + static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kCpuHz / 1000000000u);
}
}  // namespace

void SetMode(Mode mode) {
  if (mode == g_mode) return;
  if (mode == Mode::Virtual) {
    g_virtual = RealCycles();
  } else {
    g_origin = std::chrono::steady_clock::now();
    g_realOffset = g_virtual;
  }
  g_mode = mode;
}

Mode GetMode() { return g_mode; }

uint64_t Cycles() { return g_mode == Mode::Virtual ? g_virtual : RealCycles(); }

void Advance(uint64_t cycles) {
  if (g_mode == Mode::Virtual) g_virtual += cycles;
}

void Set(uint64_t cycles) {
  if (g_mode == Mode::Virtual) {
    g_virtual = cycles;
  } else {
    g_origin = std::chrono::steady_clock::now();
    g_realOffset = cycles;
  }
}

}  // namespace Host::Clock
