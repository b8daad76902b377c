// MPEG-2 video encoding of RGBA pictures with libavcodec's mpeg2video encoder,
// for the movie files: I and P pictures (a group of 15), one thread, a fixed
// quantiser, 29.97 pictures a second, 4:3 display; the same pictures always
// give the same bytes. Colours are converted to Y'CbCr by BT.601 (studio
// range), the chroma averaged over each 2 x 2 block.
//
// Who calls it: the movie builder and the tests that need movies as
// fixtures; WriteMovie makes a whole ".PSS" image in one call.
// What it owns: the codec context and a frame (freed with the encoder).
// How it fails: Open, Add and Finish return false with the reason (no
// encoder, a size that is not a multiple of 16 or over 720 x 576, a codec
// error); nothing is thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pss/PssWriter.h"

namespace Pss {

struct EncodeSettings {
  int width = kWidth;    // a multiple of 16
  int height = kHeight;  // a multiple of 16
  int quantiser = 3;     // 1 (finest) to 31
  int gop = 15;          // pictures from one I picture to the next
};

class MpegEncoder {
 public:
  MpegEncoder();
  ~MpegEncoder();
  MpegEncoder(const MpegEncoder&) = delete;
  MpegEncoder& operator=(const MpegEncoder&) = delete;

  bool Open(const EncodeSettings& settings, std::string* error);
  // One picture: width x height pixels, bytes R, G, B, A (alpha unused).
  bool Add(const uint8_t* rgba, std::string* error);
  // Drains the encoder; the units are then complete, the last one ending
  // with the sequence end code.
  bool Finish(std::string* error);
  // The coded pictures so far, in decode order, stamped for Mux: picture i
  // decodes at kFirstDts + i * kTicksPerPicture and shows one picture later.
  const std::vector<VideoUnit>& Units() const { return units_; }
  std::vector<VideoUnit> TakeUnits() { return std::move(units_); }

 private:
  struct Codec;
  bool Drain(std::string* error);
  std::unique_ptr<Codec> codec_;
  EncodeSettings settings_;
  std::vector<VideoUnit> units_;
  int64_t added_ = 0;
};

// A whole movie: the pictures (each width x height RGBA) and the sound (48 kHz
// stereo, interleaved; empty for none).
struct Movie {
  EncodeSettings settings;
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<int16_t> stereo;
};
// Encodes and multiplexes a movie into a ".PSS" image. False with the reason.
bool WriteMovie(const Movie& movie, std::vector<uint8_t>* pss, std::string* error);

}  // namespace Pss
