// Interrupt controller and DMA-end interrupts stand-in. Devices of the host
// layer raise a cause (an interrupt controller cause, or the end of a DMA
// transfer on a channel) and the enabled handlers for it run at once, on the
// caller's thread, in the order they were added (the "next" argument of
// AddIntcHandler / AddDmacHandler is accepted and ignored: handlers are always
// appended).
//
// Handlers do not nest: a cause raised while a handler runs (a GIF transfer
// started by the vertical-blank handler ends at once, the host's DMA being
// synchronous) is held and its handlers run after the running handler
// returns. Between DIntr and EIntr every cause raised is held the same way
// and runs at EIntr. A held cause raised again before it ran runs once (the
// controller keeps one status bit per cause). A cause whose handlers are
// held is not answered at once: a device that needs an answer (the VIF's
// interrupt bit) sees none and diagnoses it.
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

// DMA channels, for the DMA-end handlers.
enum DmacChannel {
  DMAC_VIF0 = 0, DMAC_VIF1 = 1, DMAC_GIF = 2, DMAC_FROM_IPU = 3, DMAC_TO_IPU = 4, DMAC_SIF0 = 5,
  DMAC_SIF1 = 6, DMAC_SIF2 = 7, DMAC_FROM_SPR = 8, DMAC_TO_SPR = 9, kDmacChannelCount = 10
};

using DmacHandler = int (*)(int channel);

// The same contract as the interrupt controller's calls, per DMA channel:
// the handlers of an enabled channel run when a transfer on it ends.
int AddDmacHandler(int channel, DmacHandler handler, int next);
int RemoveDmacHandler(int channel, int handlerId);
int EnableDmac(int channel);
int DisableDmac(int channel);

// Holds every interrupt until EIntr; returns 1 when interrupts were taken
// before the call, 0 when they were already held.
int DIntr();
// Takes interrupts again (running what was raised meanwhile); returns what
// DIntr returns.
int EIntr();

namespace Host::Intc {
// Runs every handler of an enabled cause, or holds the cause while a handler
// runs or interrupts are held; returns how many handlers ran now.
int Raise(int cause);
bool IsEnabled(int cause);
// The end of a transfer on a DMA channel (the DMA controller calls this).
int RaiseDmac(int channel);
// True while a handler runs.
bool InHandler();
// Removes every handler, disables every cause and channel, drops what is
// held and takes interrupts again (tests, shutdown).
void Reset();
}  // namespace Host::Intc
