// The SDL back end of the sound output (platform/host/soundout): an SDL
// audio device fed through SDL's queue, kept between 2 and 6 fields deep (a
// field that would make it deeper is dropped; when it runs low a field of
// silence goes first, so an underrun is one clean gap).
//
// Open fails (null, with the reason) when SDL has no audio device; the
// console then discards the sound after printing one line.
#pragma once

#include <memory>
#include <string>

#include "platform/host/soundout/SoundOut.h"

namespace Host::SoundOut {

class SdlSound : public Output {
 public:
  static std::unique_ptr<SdlSound> Open(std::string* error);
  ~SdlSound() override;
  void Write(const int16_t* frames, int count) override;

 private:
  explicit SdlSound(unsigned int device) : device_(device) {}
  unsigned int device_;
};

}  // namespace Host::SoundOut
