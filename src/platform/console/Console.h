// Brings the host's stand-in console up: connects the GIF to the GS, opens
// the video output and the controller input the options ask for, and shows
// the GS's display picture at every vertical blank.
#pragma once

#include <string>

namespace Host {
struct Options;
}

namespace Host::Console {

// False with *error when the window or the input cannot be set up.
bool Start(const Options& options, std::string* error);
// Connects the devices only (no video or input): tests and tools.
void ConnectDevices();

}  // namespace Host::Console
