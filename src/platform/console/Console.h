// The program's start-up on the host: brings the stand-in console up with
// the PC devices the command line asks for. It connects the devices
// (platform/console/devices), opens the video output and the controller
// input, and shows the GS's display picture at every vertical blank.
//
// Video: --headless gives the headless output (virtual time from cycle 0,
// a checksum line per frame on standard output); otherwise the window opens
// (--scale, --fullscreen). --frames, --screenshot and --screenshot-dir apply
// to either.
// Input: --input FILE reads an input script, window or not; --headless
// without --input has pad 0 plugged in and idle; otherwise the keyboard and
// SDL game controllers, once the window is open. An input script's card
// lines become the memory card's test controls.
// Sound: --wav FILE writes the sound driver's fields to a WAV file; without
// it a headless run discards them and a windowed one plays them on the audio
// device (discarding them, with one line on standard error, when there is
// none).
//
// The program itself (riptyd) and the demos call this; it is the one place
// besides the SDL back ends that links SDL.
#pragma once

#include <string>

namespace Host {
struct Options;
}

namespace Host::Console {

// False with *error when the window cannot be opened, the --wav file cannot
// be made, the screenshot folder
// cannot be made or written into, the input script is missing or bad, or SDL
// cannot start its controller support.
bool Start(const Options& options, std::string* error);
// The memory card's folder (--memcard), for the programs that save: made
// when it is not there and checked to take files, so that a bad one is
// refused at start, then mounted for the memory-card library (platform/mc:
// DIR/slot1 and DIR/slot2 are the cards; a new DIR gets a blank card in slot
// 1), whose test controls follow the field clock. False with *error.
bool OpenMemcard(const Options& options, std::string* error);

}  // namespace Host::Console
