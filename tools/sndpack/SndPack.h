// Writers of the sound driver's disc formats (platform/snddriver/SndFormat.h,
// docs/AUDIO.md): sound banks, streams and phrase files, from 16-bit PCM.
// Also reads and writes the WAV files they are made from, and makes test
// tones. Used by the sndpack command, the sample disc and the tests; every
// failure is a false return with the reason, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SndPack {

// 16-bit PCM, interleaved when stereo.
struct Pcm {
  uint32_t rate = 48000;
  uint32_t channels = 1;
  std::vector<int16_t> samples;
  uint32_t Frames() const { return channels ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

// One sound of a bank (mono).
struct BankSound {
  Pcm pcm;
  int32_t loopStart = -1;  // -1: one-shot
  uint32_t loopEnd = 0;    // 0 with a loop: the end of the samples
  uint16_t volume = 1024;
  uint8_t volGroup = 0;
  uint8_t bendRange = 12;
  uint16_t reverbSend = 0;
};

// A bank image; false with *error when a sound is not mono, empty or its
// loop lies outside its samples.
bool WriteBank(const std::vector<BankSound>& sounds, std::vector<uint8_t>* out, std::string* error);
// A stream (.VPK, or one phrase): header sector and samples; `text` says
// what it holds. False with *error for more than 2 channels or no samples.
bool WriteStream(const Pcm& pcm, const std::string& text, std::vector<uint8_t>* out, std::string* error);
// A phrase file (.SDF): the file header sector, then each phrase as a
// stream. addresses[i] is phrase i's address (its sector - the file's
// first sector - 1).
bool WritePhraseFile(const std::vector<Pcm>& phrases, const std::vector<std::string>& texts,
                     std::vector<uint8_t>* out, std::vector<uint32_t>* addresses, std::string* error);

// WAV (RIFF, 16-bit PCM) files.
bool ReadWav(const std::vector<uint8_t>& bytes, Pcm* pcm, std::string* error);
std::vector<uint8_t> WriteWav(const Pcm& pcm);

// A sine of `hz` at `amplitude` (0..32767), mono.
Pcm Tone(double hz, uint32_t rate, uint32_t frames, double amplitude);

}  // namespace SndPack
