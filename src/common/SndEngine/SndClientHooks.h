// What the driver client shows of itself to its tests and to the host's
// start-up: whether a driver answers, the bound on its waits, and a procedure
// run on every poll of a wait (a test's scripted server finishes a held call
// from it, as the IOP would while the main processor spins).
// Not for game code: the game sees the client only through SndEngine.h.
#pragma once

namespace SndClient {

// Polls one wait may take before the client gives the driver up.
constexpr int kDefaultWaitBound = 100000;

// True between a successful snd_StartSoundSystem and the driver being given
// up (a wait ran out or a call failed).
bool DriverPresent();

using PollHook = void (*)();
// Run on every poll of every wait of the client; null for none.
void SetPollHook(PollHook hook);
// Sets the bound of each wait (at least 1).
void SetWaitBound(int polls);

}  // namespace SndClient
