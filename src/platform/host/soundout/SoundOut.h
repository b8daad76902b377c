// Where the sound driver's fields go on the PC: one small interface with a
// WAV-file back end and a discarding one here (no SDL), and the SDL back end
// in platform/host/sdlsound. The console's start-up chooses one
// (platform/console) and hands it the driver's output.
//
// Every back end takes fields of 48 kHz 16-bit stereo frames, interleaved.
// Failures: opening a WAV file that cannot be written fails with a reason; a
// write that fails later prints one line and the back end discards from
// then on (the game keeps running).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Host::SoundOut {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

class Output {
 public:
  virtual ~Output() = default;
  // Takes `count` frames of one field.
  virtual void Write(const int16_t* frames, int count) = 0;
};

// Drops everything (headless without --wav, or no audio device).
class Discard : public Output {
 public:
  void Write(const int16_t*, int) override {}
};

// Appends every field to a WAV file. The header's sizes are brought up to
// date after each field, so the file is whole whenever the program ends.
class WavFile : public Output {
 public:
  // Null with *error ("cannot write PATH: WHY") when the file cannot be made.
  static std::unique_ptr<WavFile> Open(const std::string& path, std::string* error);
  ~WavFile() override;
  void Write(const int16_t* frames, int count) override;
  uint64_t Frames() const { return frames_; }

 private:
  WavFile(std::FILE* f, std::string path) : file_(f), path_(std::move(path)) {}
  void UpdateHeader();
  std::FILE* file_;
  std::string path_;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace Host::SoundOut
