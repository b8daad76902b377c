/*
 * Derives field numbers from the cycle clock and runs the work of each vertical blank. Both
 * sceGsSyncV, which waits, and Service, which only checks, end in Blank. The counters and hooks
 * are plain globals without a lock, so calls must not overlap between threads.
 */
#include "platform/gs/Vsync.h"

#include <chrono>
#include <thread>

#include "platform/gs/Gs.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/prof/Prof.h"

namespace Host::Vsync {
namespace {

// One field is kCpuHz * 100 / 5994 cycles.
constexpr uint64_t kNum = Clock::kCpuHz * 100;
constexpr uint64_t kDen = 5994;

uint64_t g_frame = 0;
uint64_t g_field = 0;  // absolute index of the current field
Hook g_hook;
Hook g_soundHook;

// Both counters are updated before any handler or hook runs, so Frame() called from a hook is
// already one more than the frame number passed to it.
int Blank(uint64_t field) {
  g_field = field;
  int parity = static_cast<int>(field & 1);
  uint64_t frame = g_frame++;
  Prof::OnField(frame);
  Gs& gs = Gs::Instance();
  gs.BeginField(parity);
  Host::Intc::Raise(INTC_VBLANK_S);
  gs.ShowField();
  if (g_soundHook) g_soundHook(frame, parity);
  if (g_hook) g_hook(frame, parity);
  Host::Intc::Raise(INTC_VBLANK_E);
  return parity;
}

}  // namespace

uint64_t FieldStart(uint64_t n) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(n) * kNum / kDen);
}

// Field 1 starts at cycle 4920120: that count gives 1, and 4920119 still gives 0.
uint64_t FieldAt(uint64_t cycles) {
  // The largest n with floor(n * kNum / kDen) <= cycles.
  return static_cast<uint64_t>((static_cast<unsigned __int128>(cycles + 1) * kDen - 1) / kNum);
}

uint64_t Frame() { return g_frame; }
int Field() { return static_cast<int>(g_field & 1); }

void SetHook(Hook hook) { g_hook = std::move(hook); }
void SetSoundHook(Hook hook) { g_soundHook = std::move(hook); }

bool Service() {
  if (Clock::GetMode() != Clock::Mode::Real) return false;
  uint64_t now = FieldAt(Clock::Cycles());
  // After a long delay only the latest field gets a blank; skipped fields use up no frame number.
  if (now <= g_field) return false;
  Blank(now);
  return true;
}

void Reset() {
  g_frame = 0;
  g_field = 0;
  g_hook = nullptr;
  g_soundHook = nullptr;
}

}  // namespace Host::Vsync

int sceGsSyncV(int) {
  using namespace Host;
  uint64_t next = Vsync::FieldAt(Clock::Cycles()) + 1;
  uint64_t start = Vsync::FieldStart(next);
  if (Clock::GetMode() == Clock::Mode::Virtual) {
    Clock::Set(start);
  } else {
    while (true) {
      uint64_t now = Clock::Cycles();
      if (now >= start) break;
      auto ns = static_cast<long long>((start - now) * 1000000000ull / Clock::kCpuHz);
      // Long sleeps stop 100 microseconds short, and the loop then sleeps off the rest.
      std::this_thread::sleep_for(std::chrono::nanoseconds(ns > 200000 ? ns - 100000 : ns));
    }
  }
  return Vsync::Blank(next);
}
