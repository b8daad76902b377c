// Chooses where controller input comes from, by the command line:
// - --input FILE: the input script (ScriptInput.h), window or not;
// - --headless without --input: pad 0 plugged in and idle;
// - otherwise the keyboard and SDL game controllers (SdlInput.h); call this
//   after Host::Video::Init has opened the window.
#pragma once

#include <string>

namespace Host {
struct Options;
}

namespace Host::Input {

// False with *error for a missing or bad script, or when SDL cannot start
// its controller support.
bool Init(const Options& options, std::string* error);
// Drops the source (every pad reads as unplugged).
void Shutdown();

}  // namespace Host::Input
