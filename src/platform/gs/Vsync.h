// Vertical sync: the graphics library's wait (sceGsSyncV) and the field clock.
// Part of the graphics library's stand-in (libgraph.h has its other calls);
// the game, the controller stand-in and the video output count frames here.
//
// Fields run at 59.94 Hz on the cycle counter: field n starts at cycle
// floor(n * 294912000 / 59.94), so the fraction never accumulates. The wait
// returns at the start of the next field and reports its parity (0 even,
// 1 odd), as the display circuit's field flag does in interlaced output.
//
// Real time: the wait sleeps until that moment. Virtual time (headless,
// tests): the wait moves the cycle counter to the start of the next field,
// exactly one field on when nothing else moved it, so runs are reproducible
// and go as fast as the machine allows.
//
// At each vertical blank the GS's CSR takes the new field's parity, the
// interrupt causes VBLANK_S and VBLANK_E are raised (their handlers run on the
// waiting thread), and between them the GS reads out the new field (field
// mode: the video output weaves it with the previous one), then the sound hook
// and the frame hook run (the sound driver mixes the field, the video output
// presents the picture).
#pragma once

#include <cstdint>
#include <functional>

// Waits for the next vertical blank; returns the parity of the new field.
int sceGsSyncV(int mode);

namespace Host::Vsync {

// Cycle count at which field n starts.
uint64_t FieldStart(uint64_t n);
// The field under way at a cycle count (the last one started at or before it).
uint64_t FieldAt(uint64_t cycles);

// Vertical blanks so far (frame numbers count these: the picture presented at
// the first blank is frame 0).
uint64_t Frame();
// Parity of the field now displayed (what the last wait reported; 0 at start).
int Field();

// Called at each vertical blank with the frame number and the new field.
using Hook = std::function<void(uint64_t frame, int field)>;
void SetHook(Hook hook);
// The second hook: the sound driver mixes the new field's audio. It runs
// before the frame hook, so a run that ends at a frame's blank has its sound.
void SetSoundHook(Hook hook);

// Real time only: runs a vertical blank at once when one is due, without
// waiting. For code that waits a long time elsewhere. True when one ran.
bool Service();

// Back to frame 0 and field 0, without hooks (tests).
void Reset();

}  // namespace Host::Vsync
