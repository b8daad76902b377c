// Movie files (".PSS"): an MPEG-2 program stream in 2,048-byte packs with one
// video stream (PES 0xE0, MPEG-2 pictures with their time stamps) and,
// optionally, one PCM audio stream in private stream 1 (PES 0xBD, each
// payload led by a 4-byte sub-header). The audio stream opens with its
// 40-byte header ("SShd": 16-bit little-endian PCM, 48,000 Hz, 2 channels,
// 512-byte interleave; "SSbd": the byte count of the data that follows),
// then the samples in blocks of 1,024 bytes: 256 left samples, then 256
// right samples. docs/MOVIES.md describes the layout.
//
// Who calls it: the movie builder (tools/moviebuilder) and the tests that need
// movies as fixtures (with MpegEncoder.h, or the one-call WriteMovie there).
// What it owns: nothing beyond the vectors it returns.
// How it fails: it does not; the writer takes whatever units it is given and
// the same input always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pss {

// The game's movie format.
constexpr int kWidth = 640;
constexpr int kHeight = 448;
constexpr int kRateNum = 30000;  // pictures a second: kRateNum / kRateDen
constexpr int kRateDen = 1001;
constexpr int64_t kTicksPerPicture = 3003;  // in the 90 kHz clock of the time stamps
constexpr int64_t kClock = 90000;
constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kInterleave = 512;                // bytes of one channel in a block
constexpr uint32_t kBlockBytes = kInterleave * kChannels;
constexpr uint32_t kBlockFrames = kInterleave / 2;   // sample frames in a block
constexpr size_t kAudioHeaderBytes = 40;             // "SShd" (32 bytes) + "SSbd" (8 bytes)
constexpr uint32_t kSShdBytes = 32;
constexpr uint32_t kPcm16LittleEndian = 1;           // the SShd type of 16-bit little-endian PCM
constexpr size_t kPackBytes = 2048;
constexpr size_t kSubHeaderBytes = 4;                // before each audio payload: 0xA0 (stream 0), 0, 0, 0
constexpr uint8_t kSubStreamPcm = 0xA0;
constexpr int64_t kFirstDts = 9000;                  // the decode time of the first picture
constexpr int64_t kMaxAudioLead = 9000;              // audio is at most 0.1 s ahead of the video

// Stream ids and start codes.
constexpr uint8_t kPackStart = 0xBA, kSystemHeader = 0xBB, kPrivateStream1 = 0xBD, kPadding = 0xBE,
                  kVideoStream = 0xE0, kProgramEnd = 0xB9;

// One coded picture (an access unit) with its time stamps in 90 kHz ticks.
struct VideoUnit {
  std::vector<uint8_t> bytes;
  int64_t pts = 0;
  int64_t dts = 0;
};

// The audio stream of 48 kHz stereo PCM (interleaved left, right): header,
// then the samples regrouped into 512-byte interleave blocks, the last block
// completed with silence.
std::vector<uint8_t> AudioStream(const int16_t* stereo, size_t frames);
inline std::vector<uint8_t> AudioStream(const std::vector<int16_t>& stereo) {
  return AudioStream(stereo.data(), stereo.size() / 2);
}

// The presentation time of audio stream byte `offset` (header bytes count as
// time 0): the time of the sample frame it belongs to, relative to the
// stream's first sample, in 90 kHz ticks.
int64_t AudioTicks(size_t offset);
// The time at which the blocks touched by the stream's first `end` bytes have
// played (whole blocks of 256 frames, 480 ticks each).
int64_t AudioEndTicks(size_t end);

// The program stream: packs of 2,048 bytes (the first with the system
// header), each holding one or more PES packets, then the program end code.
// A video packet that starts a picture carries its PTS and DTS; every audio
// packet carries the PTS of its first sample (the audio starts with the
// first picture, at video[0].pts). An audio packet is written only when the
// blocks it reaches end no more than 0.1 s after the PTS of the picture
// being written (AudioEndTicks).
// audioStream empty: a movie without sound.
std::vector<uint8_t> Mux(const std::vector<VideoUnit>& video, const std::vector<uint8_t>& audioStream);

}  // namespace Pss
