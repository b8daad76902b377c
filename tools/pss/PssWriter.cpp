/*
 * Builds an MPEG-2 program stream from coded pictures and PCM sound. AudioStream puts the samples
 * into blocks behind a header; Mux then cuts both streams into packs of equal size, each opened by
 * a clock value and filled with packets, stuffing or padding. The small helpers append bytes to a
 * vector and leave sizes to their caller, so the room sums in Mux must match what they write.
 * AudioTicks turns a place in the audio stream back into a time for the packet stamps.
 */
#include "pss/PssWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Pss {

namespace {

constexpr uint32_t kMuxRate = 25200;  // units of 50 bytes a second: 10.08 Mbit/s
// The 27 MHz ticks one pack takes at the multiplex rate, rounded up so that the clock does not
// imply a faster rate than the declared one. A pack of 2,048 bytes would take 43,885.7, so 43,886.
constexpr int64_t kPackTicks27 = (int64_t{kPackBytes} * 27000000 + kMuxRate * 50 - 1) / (kMuxRate * 50);
constexpr size_t kPackHeaderBytes = 14;
constexpr size_t kSystemHeaderBytes = 18;
constexpr size_t kPesBase = 9;          // start code, id, length, two flag bytes, header length
constexpr size_t kMinPayload = 32;      // a packet smaller than this is not worth its header
constexpr size_t kMinPadding = 6;       // a padding packet's own header

// Low byte first, as the audio header wants it; the lengths in the packet headers go high byte
// first.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void StartCode(std::vector<uint8_t>& out, uint8_t id) {
  out.insert(out.end(), {0, 0, 1, id});
}

// Spreads a 33-bit time over five bytes as 3, 15 and 15 bits, each group followed by a marker bit
// of 1; higher bits are dropped. With prefix 2, 90000 becomes 21 00 05 BF 21 in hex.
void TimeStamp(std::vector<uint8_t>& out, uint8_t prefix, int64_t ts) {
  const uint64_t t = static_cast<uint64_t>(ts) & ((uint64_t{1} << 33) - 1);
  out.push_back(static_cast<uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 1));
  out.push_back(static_cast<uint8_t>(t >> 22));
  out.push_back(static_cast<uint8_t>(((t >> 14) & 0xFE) | 1));
  out.push_back(static_cast<uint8_t>(t >> 7));
  out.push_back(static_cast<uint8_t>(((t << 1) & 0xFE) | 1));
}

// Splits the 27 MHz clock into a 90 kHz base and a remainder of 0 to 299: 27,000,000 gives 90,000
// and 0. The header has the same length, 14 bytes, for any clock, which lets Mux write it over an
// earlier one.
void PackHeader(std::vector<uint8_t>& out, int64_t scr27) {
  const uint64_t base = static_cast<uint64_t>(scr27 / 300) & ((uint64_t{1} << 33) - 1);
  const uint32_t ext = static_cast<uint32_t>(scr27 % 300);
  StartCode(out, kPackStart);
  out.push_back(static_cast<uint8_t>(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 0x03)));
  out.push_back(static_cast<uint8_t>(base >> 20));
  out.push_back(static_cast<uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03)));
  out.push_back(static_cast<uint8_t>(base >> 5));
  out.push_back(static_cast<uint8_t>(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03)));
  out.push_back(static_cast<uint8_t>(((ext << 1) & 0xFE) | 1));
  // 22 bits of rate and two marker bits: 25,200 becomes 01 89 C3 in hex.
  out.push_back(static_cast<uint8_t>(kMuxRate >> 14));
  out.push_back(static_cast<uint8_t>(kMuxRate >> 6));
  out.push_back(static_cast<uint8_t>(((kMuxRate << 2) & 0xFC) | 0x03));
  out.push_back(0xF8);  // reserved bits, no stuffing
}

void SystemHeader(std::vector<uint8_t>& out, bool withAudio) {
  StartCode(out, kSystemHeader);
  // The length counts the 12 bytes after it. Both stream entries are written with or without
  // audio, so it does not vary.
  out.insert(out.end(), {0, 12});
  out.push_back(static_cast<uint8_t>(0x80 | ((kMuxRate >> 15) & 0x7F)));
  out.push_back(static_cast<uint8_t>(kMuxRate >> 7));
  out.push_back(static_cast<uint8_t>(((kMuxRate << 1) & 0xFE) | 1));
  out.push_back(static_cast<uint8_t>((withAudio ? 1 : 0) << 2));  // audio bound, not fixed, not constrained
  out.push_back(0xE1);                                            // both locked, marker, one video stream
  out.push_back(0x7F);                                            // no packet-rate restriction
  out.insert(out.end(), {kVideoStream, 0xE0, 0xE8});              // buffer 232 x 1,024 bytes
  out.insert(out.end(), {kPrivateStream1, 0xC0, 0x20});           // buffer 32 x 128 bytes
}

// A PES packet of `payload` bytes (written by the caller after it), with
// `stuffing` 0xFF bytes in its header.
void PesHeader(std::vector<uint8_t>& out, uint8_t id, size_t payload, bool aligned, const int64_t* pts,
               const int64_t* dts, size_t stuffing) {
  // The packet's length field counts what follows it: three bytes of flags and header length, the
  // stamps, the stuffing and the payload. A dts may only come together with a pts, since the flags
  // below have no form for a dts alone.
  const size_t stamps = (pts ? 5 : 0) + (dts ? 5 : 0);
  const size_t length = 3 + stamps + stuffing + payload;
  StartCode(out, id);
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.push_back(static_cast<uint8_t>(0x81 | (aligned ? 0x04 : 0)));  // original
  out.push_back(static_cast<uint8_t>(pts ? (dts ? 0xC0 : 0x80) : 0));
  out.push_back(static_cast<uint8_t>(stamps + stuffing));
  // The prefix tells the stamps apart: 2 for a pts alone, 3 for a pts with a dts after it, 1 for
  // that dts.
  if (pts) TimeStamp(out, dts ? 3 : 2, *pts);
  if (dts) TimeStamp(out, 1, *dts);
  out.insert(out.end(), stuffing, 0xFF);
}

// total includes the six bytes of start code and length, so it must be at least 6 or the
// subtraction wraps.
void PaddingPacket(std::vector<uint8_t>& out, size_t total) {
  StartCode(out, kPadding);
  const size_t length = total - 6;
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), length, 0xFF);
}

}  // namespace

std::vector<uint8_t> AudioStream(const int16_t* stereo, size_t frames) {
  // Rounded up to whole blocks; the last one is filled with silence. No frames at all gives the
  // two headers and no blocks.
  const size_t blocks = (frames + kBlockFrames - 1) / kBlockFrames;
  std::vector<uint8_t> out;
  out.reserve(kAudioHeaderBytes + blocks * kBlockBytes);
  out.insert(out.end(), {'S', 'S', 'h', 'd'});
  // The size leaves out the tag and the size field itself, 8 bytes.
  Put32(out, kSShdBytes - 8);
  Put32(out, kPcm16LittleEndian);
  Put32(out, kSampleRate);
  Put32(out, kChannels);
  Put32(out, kInterleave);
  Put32(out, 0);  // reserved
  Put32(out, 0);
  out.insert(out.end(), {'S', 'S', 'b', 'd'});
  Put32(out, static_cast<uint32_t>(blocks * kBlockBytes));
  for (size_t b = 0; b < blocks; ++b)
    for (uint32_t ch = 0; ch < kChannels; ++ch)
      for (uint32_t i = 0; i < kBlockFrames; ++i) {
        // Within a block one channel's samples come in full before the next channel's, while the
        // input alternates them frame by frame.
        const size_t f = b * kBlockFrames + i;
        const uint16_t s = f < frames ? static_cast<uint16_t>(stereo[f * kChannels + ch]) : 0;
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(s >> 8));
      }
  return out;
}

int64_t AudioTicks(size_t offset) {
  if (offset <= kAudioHeaderBytes) return 0;
  const size_t d = offset - kAudioHeaderBytes;
  // Whole blocks count kBlockFrames each; the remainder modulo the interleave is the place within
  // one channel's part, two bytes a sample. With 256 frames and 1,024 bytes a block and an
  // interleave of 512, d = 1,540 would be frame 256 + 4 / 2 = 258. Places in the left and right
  // parts give the same frame.
  const int64_t frame = static_cast<int64_t>(d / kBlockBytes * kBlockFrames + d % kBlockBytes % kInterleave / 2);
  return frame * kClock / kSampleRate;
}

int64_t AudioEndTicks(size_t end) {
  if (end <= kAudioHeaderBytes) return 0;
  // A block begun counts as a whole one, unlike in AudioTicks, which gives the time of the sample
  // at an offset.
  const int64_t blocks = static_cast<int64_t>((end - kAudioHeaderBytes + kBlockBytes - 1) / kBlockBytes);
  return blocks * kBlockFrames * kClock / kSampleRate;
}

std::vector<uint8_t> Mux(const std::vector<VideoUnit>& video, const std::vector<uint8_t>& audioStream) {
  std::vector<uint8_t> out;
  const bool withAudio = !audioStream.empty();
  // The sound starts when the first picture is shown, not when it is decoded.
  const int64_t audioStart = video.empty() ? kFirstDts : video[0].pts;
  constexpr int64_t kNever = std::numeric_limits<int64_t>::max() / 4;
  size_t picture = 0, pictureDone = 0;  // the picture being written, bytes of it written
  size_t audioDone = 0;
  int64_t scr27 = 0;
  bool first = true;
  // The presentation time of the picture being written (none left: no limit).
  auto videoPosition = [&] { return picture < video.size() ? video[picture].pts : kNever; };
  // Audio bytes that may go into a packet now, at most `room`: the blocks
  // they reach must end no later than 0.1 s after the picture being written.
  auto audioAllowed = [&](size_t room) -> size_t {
    const size_t n = std::min(audioStream.size() - audioDone, room);
    const int64_t limit = videoPosition();
    if (limit >= kNever) return n;
    constexpr int64_t kBlockTicks = kBlockFrames * kClock / kSampleRate;
    const int64_t blocks = (limit + kMaxAudioLead - audioStart) / kBlockTicks;
    if (blocks < 0) return 0;
    // The limit as a place in the stream. With zero blocks allowed, only the audio header may go.
    const size_t end = kAudioHeaderBytes + static_cast<size_t>(blocks) * kBlockBytes;
    return end > audioDone ? std::min(n, end - audioDone) : 0;
  };
  while (picture < video.size() || audioDone < audioStream.size()) {
    std::vector<uint8_t> pack;
    pack.reserve(kPackBytes);
    int64_t earliest = kNever;
    PackHeader(pack, 0);  // the clock is filled in below
    if (first) SystemHeader(pack, withAudio);
    for (;;) {
      const size_t room = kPackBytes - pack.size();
      // Under 9 + 19 + 32 = 60 bytes no new packet is begun. This also keeps the unsigned
      // subtractions below from wrapping.
      if (room < kPesBase + 19 + kMinPayload) break;
      // Audio first whenever it may go: it leads the video by up to 0.1 s.
      const size_t audioRoom = room - kPesBase - 5 - kSubHeaderBytes;
      const size_t audioLeft = withAudio ? audioStream.size() - audioDone : 0;
      const size_t audioNow = audioLeft ? audioAllowed(audioRoom) : 0;
      // A scrap of audio waits for a later pack unless it is the last of the stream. Once the
      // pictures are used up audioAllowed sets no time limit, so the loop still ends.
      if (audioNow > 0 && (audioNow >= kMinPayload || audioNow == audioLeft)) {
        const int64_t pts = audioStart + AudioTicks(audioDone);
        const size_t spare = audioRoom - audioNow;
        const size_t stuffing = spare < kMinPadding && spare + audioNow == audioRoom ? spare : 0;
        PesHeader(pack, kPrivateStream1, kSubHeaderBytes + audioNow, audioDone == 0, &pts, nullptr, stuffing);
        pack.insert(pack.end(), {kSubStreamPcm, 0, 0, 0});
        pack.insert(pack.end(), audioStream.begin() + static_cast<std::ptrdiff_t>(audioDone),
                    audioStream.begin() + static_cast<std::ptrdiff_t>(audioDone + audioNow));
        audioDone += audioNow;
        earliest = std::min(earliest, pts);
        continue;
      }
      if (picture >= video.size()) break;
      const VideoUnit& unit = video[picture];
      const bool starts = pictureDone == 0;
      const size_t header = kPesBase + (starts ? 10 : 0);
      const size_t space = room - header;
      const size_t n = std::min(space, unit.bytes.size() - pictureDone);
      // A gap under 6 bytes cannot hold a padding packet, so it becomes header stuffing. In a
      // 2,048-byte pack with 2,015 bytes of space, a picture of 2,012 would get 3 stuffing bytes;
      // one of 2,000 would leave 15 for padding.
      const size_t spare = space - n;
      const size_t stuffing = spare < kMinPadding ? spare : 0;
      PesHeader(pack, kVideoStream, n, starts, starts ? &unit.pts : nullptr, starts ? &unit.dts : nullptr,
                stuffing);
      pack.insert(pack.end(), unit.bytes.begin() + static_cast<std::ptrdiff_t>(pictureDone),
                  unit.bytes.begin() + static_cast<std::ptrdiff_t>(pictureDone + n));
      earliest = std::min(earliest, unit.dts);
      pictureDone += n;
      // The next picture may start in the same pack, if the room test at the loop's top still
      // passes.
      if (pictureDone == unit.bytes.size()) {
        ++picture;
        pictureDone = 0;
      }
    }
    if (pack.size() < kPackBytes) PaddingPacket(pack, kPackBytes - pack.size());
    // The clock runs at the multiplex rate and moves up to 0.1 s before the
    // earliest time stamp the pack serves, the next picture's included.
    if (!first) scr27 += kPackTicks27;
    if (picture < video.size()) earliest = std::min(earliest, video[picture].dts);
    // max keeps the clock from running backwards. Subtracting kFirstDts starts it at 0 for the
    // first picture, and 300 turns 90 kHz ticks into 27 MHz ones.
    if (earliest < kNever) scr27 = std::max(scr27, (earliest - kFirstDts) * 300);
    std::vector<uint8_t> header;
    PackHeader(header, scr27);
    std::copy(header.begin(), header.end(), pack.begin());
    out.insert(out.end(), pack.begin(), pack.end());
    first = false;
  }
  StartCode(out, kProgramEnd);
  return out;
}

}  // namespace Pss
