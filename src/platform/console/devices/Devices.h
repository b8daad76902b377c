// The stand-in console's devices connected to one another, without any of
// the host's display or input: the GIF's output goes to the GS. The program's
// start-up (platform/console/Console.h) does this first; tests and tools that
// drive the devices headless call it themselves. Links no SDL.
#pragma once

namespace Host::Console {

// Connects the GIF to the GS, installs the IOP sound driver (loading its
// module starts it; it mixes at each vertical blank) and makes the kernel's
// idle rounds wait for the next field (sceGsSyncV). Again: harmless.
void ConnectDevices();

}  // namespace Host::Console
