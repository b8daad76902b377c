// The IOP sound driver stand-in: the server side of the sound-driver
// protocol (platform/sif/SndProtocol.h) with its mixer, as the game finds it
// once it has loaded "WEXLSND.IRX".
//
// Install() registers the module with the SIF stand-in and the driver's
// field mix with the vertical blank (Host::Vsync's sound hook); the console's
// start-up calls it. Loading the module starts the driver: it registers the
// command server (0x123456) and the load server (0x123457). Each call runs on
// the caller's thread and is complete when the call returns (values, then
// the -1 markers), so the client collects it at its next flush.
//
// What it owns: 48 voices playing sounds of banks held in 8 MiB of sound
// memory; streams read from the disc (music, phrases) with queued chains; a
// movie-sound ring in IOP memory; volume groups, reverb. At each vertical
// blank it mixes the field's 800 or 801 frames of 48 kHz 16-bit stereo and
// hands them to the output; the output depends only on the commands and the
// fields. Before the driver starts, fields mix silence.
//
// Failures are answers, never crashes: a command it cannot carry out answers
// 0 (a play with no voice free, a stale handle, an address outside main or
// IOP memory, a load of a damaged or missing file, which also prints one
// diagnostic line naming the file through Host::Diag, device "snddriver").
// Every command id answers; those it does not model (MMD, MIDI registers,
// external calls) answer 0.
#pragma once

#include <cstdint>
#include <functional>

namespace Host::SndDriver {

constexpr int kVoices = 48;
constexpr uint32_t kSoundMemoryBytes = 8u * 1024u * 1024u;
constexpr int kMaxStreams = 8;  // stream channels the driver can give

// Receives each field's frames: `count` frames of interleaved 16-bit stereo.
using Output = std::function<void(const int16_t* frames, int count)>;

// Registers the module and the vertical-blank mix (again: harmless).
void Install();
// Starts (or restarts, from a clean state) the driver and its servers: what
// loading the module does.
void Start();
bool Running();
// Back to not started, output kept; the servers go.
void Stop();

// Where the fields go (null: discarded).
void SetOutput(Output output);
// Mixes the next field and hands it to the output; returns its frames.
int MixField();
// Frames of field n (48000 / 59.94 per field: 800 or 801).
int FieldFrames(uint64_t field);
// Fields mixed since the start of the program or the last Reset.
uint64_t FieldsMixed();

// The servers' entry points, for tests and benchmarks that drive the driver
// without the SIF: a command of the command server with its argument bytes,
// and a load-server function with its send data. Both return the answer.
int32_t Command(int id, const uint8_t* args, int size);
int32_t Load(int fno, const uint8_t* send, int size);

// Voices playing now (for tests and diagnostics).
int VoicesInUse();

// Stops the driver and forgets everything, field count included.
void Reset();

}  // namespace Host::SndDriver
