// Interrupt controller stand-in. Devices of the host layer raise a cause and
// the enabled handlers for it run at once, on the caller's thread, in the
// order they were added (the "next" argument of AddIntcHandler is accepted and
// ignored: handlers are always appended).
#pragma once

// Interrupt causes of the console's interrupt controller.
enum IntcCause {
  INTC_GS = 0, INTC_SBUS = 1, INTC_VBLANK_S = 2, INTC_VBLANK_E = 3, INTC_VIF0 = 4, INTC_VIF1 = 5,
  INTC_VU0 = 6, INTC_VU1 = 7, INTC_IPU = 8, INTC_TIM0 = 9, INTC_TIM1 = 10, INTC_TIM2 = 11, INTC_TIM3 = 12,
  INTC_SFIFO = 13, INTC_VU0WD = 14, INTC_PGPU = 15, kIntcCauseCount = 16
};

using IntcHandler = int (*)(int cause);

// Returns a handler id (> 0), or -1 for a bad cause or handler.
int AddIntcHandler(int cause, IntcHandler handler, int next);
// Returns 0 when the handler was removed, -1 when no such handler exists.
int RemoveIntcHandler(int cause, int handlerId);
// Return 1 when the state changed, 0 when it already was so, -1 for a bad cause.
int EnableIntc(int cause);
int DisableIntc(int cause);

namespace Host::Intc {
// Runs every handler of an enabled cause; returns how many ran.
int Raise(int cause);
bool IsEnabled(int cause);
// Removes every handler and disables every cause (tests, shutdown).
void Reset();
}  // namespace Host::Intc
