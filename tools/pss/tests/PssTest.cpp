// The movie writer: the program stream parses back into what went in, with
// the pack, system-header and PES layout, rising time stamps and audio at
// most 0.1 s ahead of the video; the audio header; the encoder's pictures
// decode back to what was encoded, and the same input gives the same bytes.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pss/MpegEncoder.h"
#include "pss/PssWriter.h"

namespace {

using namespace Pss;

// ---- an independent reader of the layout ----

struct Packet {
  uint8_t id = 0;
  // Both stay empty on a packet that only continues a picture; dts is set only when the packet's
  // flags announce both stamps.
  std::optional<int64_t> pts, dts;
  std::vector<uint8_t> payload;  // audio: less its sub-header
  std::vector<uint8_t> subHeader;
  // Index into Parsed::scr, so that a packet's stamps can be compared with the clock of the pack
  // that carried it.
  size_t pack = 0;
};

// An empty error means the whole stream was accepted. On a failure, what was read up to that point
// stays in the other fields.
struct Parsed {
  std::vector<int64_t> scr;  // in 27 MHz ticks
  std::vector<Packet> packets;
  bool systemHeader = false;
  int audioBound = -1, videoBound = -1;
  bool endCode = false;
  std::string error;
};

// The 33-bit stamp lies in five bytes as 3, 15 and 15 bits, each group closed by a marker bit that
// must be 1. For 9000, p[3] is 70 and p[4] is 81: 70 << 7 is 8960, and 81 >> 1 adds 40. A bad
// marker only sets the error; the caller carries on parsing.
int64_t ReadStamp(const uint8_t* p, uint8_t prefix, std::string* error) {
  if ((p[0] >> 4) != prefix || !(p[0] & 1) || !(p[2] & 1) || !(p[4] & 1)) *error = "bad time stamp markers";
  return (int64_t{p[0] & 0x0E} << 29) | (int64_t{p[1]} << 22) | (int64_t{p[2] >> 1} << 15) |
         (int64_t{p[3]} << 7) | (p[4] >> 1);
}

// Two nested walks: the outer one steps from pack to pack, the inner one from packet to packet by
// the length fields, and the two must meet exactly at each pack's end.
Parsed Parse(const std::vector<uint8_t>& f) {
  Parsed r;
  size_t at = 0;
  // The message takes its position from `at`, which is why the packet framing checks move `at` to
  // the packet before they fail.
  auto fail = [&](const std::string& why) {
    r.error = why + " at byte " + std::to_string(at);
    return r;
  };
  while (at + 4 <= f.size()) {
    if (f[at] != 0 || f[at + 1] != 0 || f[at + 2] != 1) return fail("no start code");
    if (f[at + 3] == kProgramEnd) {
      r.endCode = at + 4 == f.size();
      if (!r.endCode) return fail("bytes after the end code");
      return r;
    }
    if (f[at + 3] != kPackStart) return fail("no pack header");
    // The second half of the test also keeps every read inside this pack within the file.
    if (at % kPackBytes != 0 || at + kPackBytes > f.size()) return fail("a pack off the 2,048-byte grid");
    const uint8_t* h = &f[at + 4];
    // Checks the fixed bits only: the leading 01 that tells MPEG-2 from MPEG-1, and the marker
    // bits between the clock and rate fields.
    if ((h[0] & 0xC4) != 0x44 || !(h[2] & 4) || !(h[4] & 4) || !(h[5] & 1) || (h[8] & 3) != 3)
      return fail("not an MPEG-2 pack header");
    // The 33-bit clock base is broken up by marker bits, so each mask leaves one out: bits 32-30
    // and 29-28 come from h[0], 27-20 from h[1], 19-15 and 14-13 from h[2], 12-5 from h[3] and 4-0
    // from h[4].
    const int64_t base = (int64_t{h[0] & 0x38} << 27) | (int64_t{h[0] & 3} << 28) | (int64_t{h[1]} << 20) |
                         (int64_t{h[2] & 0xF8} << 12) | (int64_t{h[2] & 3} << 13) | (int64_t{h[3]} << 5) |
                         (h[4] >> 3);
    const int64_t ext = (int64_t{h[4] & 3} << 7) | (h[5] >> 1);
    // The base counts at 90 kHz and the extension at 27 MHz, 300 times as fast.
    r.scr.push_back(base * 300 + ext);
    const size_t packIndex = r.scr.size() - 1;
    const size_t end = at + kPackBytes;
    // 14 is the start code and the ten bytes after it; the low three bits of the last one count
    // the stuffing bytes that follow.
    size_t p = at + 14 + (h[9] & 7);
    while (p < end) {
      // A packet needs six bytes for its start code and length, so a pack with 1 to 5 bytes left
      // over fails here. The last MuxCase picks its sizes around that limit.
      if (p + 6 > end || f[p] || f[p + 1] || f[p + 2] != 1) {
        at = p;
        return fail("a packet without its start code");
      }
      const uint8_t id = f[p + 3];
      const size_t len = (size_t{f[p + 4]} << 8) | f[p + 5];
      if (p + 6 + len > end) {
        at = p;
        return fail("a packet across the pack's end");
      }
      if (id == kSystemHeader) {
        if (packIndex != 0 || p != at + 14) return fail("a system header outside the first pack's head");
        r.systemHeader = true;
        // After the six bytes of start code and length come three bytes of rate bound, then the
        // audio bound in the top six bits of one byte and the video bound in the low five of the
        // next.
        r.audioBound = f[p + 9] >> 2;
        r.videoBound = f[p + 10] & 0x1F;
      } else if (id == kVideoStream || id == kPrivateStream1) {
        const uint8_t* q = &f[p + 6];
        if ((q[0] & 0xC0) != 0x80) return fail("not an MPEG-2 PES header");
        const uint8_t flags = q[1] >> 6;
        const size_t hdr = q[2];
        Packet pk;
        pk.id = id;
        pk.pack = packIndex;
        // The four bits before a stamp depend on its company: 2 for a PTS alone, 3 for a PTS
        // followed by a DTS, 1 for that DTS.
        if (flags == 2) pk.pts = ReadStamp(q + 3, 2, &r.error);
        if (flags == 3) {
          pk.pts = ReadStamp(q + 3, 3, &r.error);
          pk.dts = ReadStamp(q + 8, 1, &r.error);
        }
        // hdr counts the optional header bytes: five for each stamp present, and the rest must be
        // stuffing.
        for (size_t i = (flags == 3 ? 10 : flags == 2 ? 5 : 0); i < hdr; ++i)
          if (q[3 + i] != 0xFF) return fail("stuffing that is not 0xFF");
        const uint8_t* data = q + 3 + hdr;
        size_t n = len - 3 - hdr;
        // With the sub-header split off, the payloads joined in file order give back the audio
        // stream, its 40-byte header included.
        if (id == kPrivateStream1) {
          if (n < kSubHeaderBytes) return fail("an audio packet without its sub-header");
          pk.subHeader.assign(data, data + kSubHeaderBytes);
          data += kSubHeaderBytes;
          n -= kSubHeaderBytes;
        }
        pk.payload.assign(data, data + n);
        r.packets.push_back(std::move(pk));
      } else if (id != kPadding) {
        return fail("an unexpected stream id");
      }
      p += 6 + len;
    }
    at = end;
  }
  return fail("no program end code");
}

// Synthetic access units: what the writer does with them does not depend on
// their contents, only on their sizes.
std::vector<VideoUnit> Units(const std::vector<size_t>& sizes) {
  std::vector<VideoUnit> units;
  for (size_t i = 0; i < sizes.size(); ++i) {
    VideoUnit u;
    // Each unit starts at a different value and steps by 7, modulo 256 (unit 1: 31, 38, 45), so
    // bytes swapped between neighbouring pictures show up.
    for (size_t b = 0; b < sizes[i]; ++b) u.bytes.push_back(static_cast<uint8_t>(i * 31 + b * 7));
    // Decode times run 9000, 12003, 15006 and so on. Each picture is shown one picture period
    // after it is decoded, so the first PTS is 12003.
    u.dts = kFirstDts + static_cast<int64_t>(i) * kTicksPerPicture;
    u.pts = u.dts + kTicksPerPicture;
    units.push_back(std::move(u));
  }
  return units;
}

// Left and right carry opposite signs, so a mix-up of channels or frames is visible. Past frame
// 32,767 the values wrap: frame 40,000 gives -25,536 on the left.
std::vector<int16_t> Tone(size_t frames) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < frames; ++i) {
    s.push_back(static_cast<int16_t>(i));  // left: the frame number
    s.push_back(static_cast<int16_t>(-static_cast<int>(i)));
  }
  return s;
}

// The top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by
// 24 would not fit an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// ---- the program stream ----

struct MuxCase {
  // Picture sizes are in bytes, one entry for each picture. With audioFrames 0 the test passes Mux
  // an empty audio stream, not a header with no samples.
  const char* what;
  std::vector<size_t> pictures;
  size_t audioFrames;
};

class MuxLayout : public testing::TestWithParam<MuxCase> {};

TEST_P(MuxLayout, ParsesBackWithRisingStampsAndAudioAtMostATenthAhead) {
  const MuxCase& c = GetParam();
  const std::vector<VideoUnit> video = Units(c.pictures);
  const std::vector<uint8_t> audio = c.audioFrames ? AudioStream(Tone(c.audioFrames)) : std::vector<uint8_t>{};
  const std::vector<uint8_t> file = Mux(video, audio);
  const Parsed r = Parse(file);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.endCode);
  EXPECT_TRUE(r.systemHeader);
  EXPECT_EQ(r.audioBound, audio.empty() ? 0 : 1);
  EXPECT_EQ(r.videoBound, 1);
  for (size_t i = 1; i < r.scr.size(); ++i) EXPECT_GT(r.scr[i], r.scr[i - 1]) << "pack " << i;

  // The streams come back whole, each picture's first packet stamped.
  std::vector<uint8_t> es, pcm;
  std::vector<size_t> starts;
  std::vector<int64_t> pts, dts;
  for (const Packet& p : r.packets) {
    if (p.id == kVideoStream) {
      // A stamp marks the start of a picture, so the bytes gathered so far give its offset. This
      // must be read before the payload is appended.
      if (p.pts) {
        ASSERT_TRUE(p.dts);
        starts.push_back(es.size());
        pts.push_back(*p.pts);
        dts.push_back(*p.dts);
        // Dividing by 300 brings the pack's 27 MHz clock to the 90 kHz of the stamps.
        EXPECT_LE(r.scr[p.pack] / 300, *p.dts) << "a picture arrives after its decode time";
      }
      es.insert(es.end(), p.payload.begin(), p.payload.end());
    } else {
      EXPECT_EQ(p.subHeader, (std::vector<uint8_t>{kSubStreamPcm, 0, 0, 0}));
      ASSERT_TRUE(p.pts) << "an audio packet without its PTS";
      // pcm.size() is still the stream offset of this packet's first byte, because the payload is
      // appended afterwards.
      EXPECT_EQ(*p.pts, video[0].pts + AudioTicks(pcm.size()));
      pcm.insert(pcm.end(), p.payload.begin(), p.payload.end());
    }
  }
  std::vector<uint8_t> wantEs;
  std::vector<size_t> wantStarts;
  for (const VideoUnit& u : video) {
    wantStarts.push_back(wantEs.size());
    wantEs.insert(wantEs.end(), u.bytes.begin(), u.bytes.end());
  }
  EXPECT_EQ(es, wantEs);
  EXPECT_EQ(starts, wantStarts);
  EXPECT_EQ(pcm, audio);
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(pts[i], video[i].pts);
    EXPECT_EQ(dts[i], video[i].dts);
    if (i) {
      EXPECT_GT(dts[i], dts[i - 1]);
      EXPECT_GT(pts[i], pts[i - 1]);
    }
  }

  // Each audio packet reaches no further than 0.1 s past the picture whose
  // bytes follow it in the file (no limit once the video has all been written).
  size_t audioEnd = 0;
  for (size_t i = 0; i < r.packets.size(); ++i) {
    if (r.packets[i].id != kPrivateStream1) continue;
    audioEnd += r.packets[i].payload.size();
    std::optional<int64_t> picture;
    // Finds the picture being written when this audio packet went out: the next video packet's own
    // stamp or, if that packet continues a picture, the latest stamp before it.
    for (size_t j = i + 1; j < r.packets.size() && !picture; ++j) {
      if (r.packets[j].id != kVideoStream) continue;
      if (r.packets[j].pts) {
        picture = *r.packets[j].pts;
      } else {
        for (size_t k = j; k-- > 0;)
          if (r.packets[k].id == kVideoStream && r.packets[k].pts) {
            picture = *r.packets[k].pts;
            break;
          }
      }
    }
    if (picture) {
      // For the first picture the stamps cancel out, leaving 9000 ticks of audio: 18 blocks of 480
      // ticks (8640) fit, a 19th (9120) does not.
      EXPECT_LE(video[0].pts + AudioEndTicks(audioEnd), *picture + kMaxAudioLead) << "audio packet " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Movies, MuxLayout,
    testing::Values(MuxCase{"small pictures, several to a pack", {300, 40, 40, 700, 40, 40, 40, 40}, 0},
                    MuxCase{"pictures across packs with sound", {60000, 900, 2500, 17, 30000, 4000, 4000, 4000,
                                                                 4000, 4000, 4000, 4000, 4000, 4000, 4000},
                            48000 / 2},
                    MuxCase{"sound longer than the pictures", {5000, 600, 600}, 48000},
                    MuxCase{"sound of less than a block", {2000, 2000}, 100},
                    MuxCase{"sizes that leave 1 to 5 bytes in a pack", {2048 - 32 - 19 - 3, 2048 - 14 - 19 - 5,
                                                                        2048 - 14 - 9 - 1, 4000}, 0}),
    [](const testing::TestParamInfo<MuxCase>& i) { return "case" + std::to_string(i.index); });

TEST(AudioStream, HeaderThenBlocksOfLeftThenRightSamples) {
  const std::vector<uint8_t> s = AudioStream(Tone(300));  // one whole block and a part
  // 300 frames are 256 + 44, so two blocks are written: 40 + 2 * 1024 = 2088 bytes.
  ASSERT_EQ(s.size(), kAudioHeaderBytes + 2 * kBlockBytes);
  EXPECT_EQ(std::string(s.begin(), s.begin() + 4), "SShd");
  // The size field leaves out the tag and itself: 32 - 8 = 24.
  EXPECT_EQ(Le32(&s[4]), 24u);
  EXPECT_EQ(Le32(&s[8]), kPcm16LittleEndian);
  EXPECT_EQ(Le32(&s[12]), 48000u);
  EXPECT_EQ(Le32(&s[16]), 2u);
  EXPECT_EQ(Le32(&s[20]), 512u);
  EXPECT_EQ(std::string(s.begin() + 32, s.begin() + 36), "SSbd");
  // The count covers whole blocks, the silence at the end included.
  EXPECT_EQ(Le32(&s[36]), 2 * kBlockBytes);
  auto sample = [&](size_t block, int channel, size_t i) {
    // For block 1, right channel, sample 43: 40 + 1024 + 512 + 86 = byte 1662, which belongs to
    // frame 256 + 43 = 299.
    const size_t at = kAudioHeaderBytes + block * kBlockBytes + channel * kInterleave + 2 * i;
    return static_cast<int16_t>(s[at] | s[at + 1] << 8);
  };
  EXPECT_EQ(sample(0, 0, 5), 5);
  EXPECT_EQ(sample(0, 1, 5), -5);
  EXPECT_EQ(sample(0, 0, 255), 255);
  EXPECT_EQ(sample(1, 0, 0), 256);
  EXPECT_EQ(sample(1, 1, 43), -299);
  EXPECT_EQ(sample(1, 0, 44), 0) << "the last block is completed with silence";
  EXPECT_EQ(sample(1, 1, 255), 0);
}

// ---- the encoder ----

std::vector<uint8_t> Picture(int w, int h, int k) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
      // Flat colour per 16 x 16 block, moving with k.
      const int bx = (x / 16 + k) % 4, by = y / 16;
      // Red takes 40, 100, 160 or 220 by column and green falls by 50 a row, so heights above 80
      // would wrap it below zero. The pattern repeats every four pictures.
      q[0] = static_cast<uint8_t>(40 + 60 * bx);
      q[1] = static_cast<uint8_t>(200 - 50 * by);
      q[2] = static_cast<uint8_t>((bx + by) % 2 ? 220 : 30);
      q[3] = 255;
    }
  return p;
}

// Decodes an elementary stream with libavcodec into RGB by BT.601.
std::vector<std::vector<uint8_t>> Decode(const std::vector<uint8_t>& es) {
  std::vector<std::vector<uint8_t>> out;
  const AVCodec* dec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* c = avcodec_alloc_context3(dec);
  c->thread_count = 1;
  avcodec_open2(c, dec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  // Collects whatever frames are ready; a packet sent need not yield a frame at once, so this runs
  // after each send and again after the flush.
  auto take = [&] {
    while (avcodec_receive_frame(c, f) == 0) {
      std::vector<uint8_t> rgb;
      for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
          const double Y = 1.164 * (f->data[0][y * f->linesize[0] + x] - 16);
          // Chroma is read as 4:2:0, one sample for 2 x 2 pixels, hence the halved coordinates.
          const double U = f->data[1][y / 2 * f->linesize[1] + x / 2] - 128;
          const double V = f->data[2][y / 2 * f->linesize[2] + x / 2] - 128;
          for (double v : {Y + 1.596 * V, Y - 0.392 * U - 0.813 * V, Y + 2.017 * U})
            rgb.push_back(static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v)))));
        }
      out.push_back(std::move(rgb));
    }
  };
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
  std::vector<uint8_t> padded(es);
  const size_t total = padded.size();
  // libavcodec may read past the end of its input and wants zeroed padding there; resize supplies
  // the zeros, and total keeps them out of the parsed length.
  padded.resize(total + AV_INPUT_BUFFER_PADDING_SIZE);
  const uint8_t* in = padded.data();
  int left = static_cast<int>(total);
  for (;;) {
    uint8_t* data = nullptr;
    int size = 0;
    // The parser cuts the stream into pictures: it returns the bytes it used, and sets size only
    // when a complete picture is ready.
    const int used = av_parser_parse2(parser, c, &data, &size, in, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    in += used;
    left -= used;
    if (size > 0) {
      pkt->data = data;
      pkt->size = size;
      avcodec_send_packet(c, pkt);
      take();
    }
    // Input used up is not enough to stop: if that call still gave a picture, another round asks
    // for more.
    if (left == 0 && size == 0) break;
  }
  // A null packet starts draining, which releases the frame the decoder holds back for reordering.
  avcodec_send_packet(c, nullptr);
  take();
  av_parser_close(parser);
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return out;
}

TEST(MpegEncoder, PicturesDecodeBackInOrderAndTheSameInputGivesTheSameFile) {
  Movie movie;
  movie.settings.width = 64;
  movie.settings.height = 48;
  for (int k = 0; k < 20; ++k) movie.pictures.push_back(Picture(64, 48, k));
  movie.stereo = Tone(48000 / 4);
  std::vector<uint8_t> a, b;
  std::string error;
  ASSERT_TRUE(WriteMovie(movie, &a, &error)) << error;
  ASSERT_TRUE(WriteMovie(movie, &b, &error)) << error;
  EXPECT_EQ(a, b);

  const Parsed r = Parse(a);
  ASSERT_EQ(r.error, "");
  std::vector<uint8_t> es;
  int stamped = 0;
  for (const Packet& p : r.packets)
    if (p.id == kVideoStream) {
      es.insert(es.end(), p.payload.begin(), p.payload.end());
      stamped += p.pts ? 1 : 0;
    }
  EXPECT_EQ(stamped, 20);
  // I and P pictures only: I at 0 and 15.
  int intra = 0;
  for (size_t i = 0; i + 5 < es.size(); ++i)
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0) {
      // The type follows the 10-bit temporal reference, so it sits in bits 5-3 of the second byte
      // after the start code: 1 is I, 2 is P.
      const int type = (es[i + 5] >> 3) & 7;
      EXPECT_TRUE(type == 1 || type == 2) << "picture type " << type;
      intra += type == 1;
    }
  EXPECT_EQ(intra, 2);
  ASSERT_GE(es.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(es.end() - 4, es.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}))
      << "the stream ends with the sequence end code";
  const auto decoded = Decode(es);
  // Has to be fatal, as the loop below indexes decoded by picture number.
  ASSERT_EQ(decoded.size(), 20u);
  for (int k = 0; k < 20; ++k) {
    const std::vector<uint8_t> want = Picture(64, 48, k);
    double err = 0;
    for (size_t i = 0; i < 64 * 48; ++i)
      for (int ch = 0; ch < 3; ++ch) err += std::abs(int(decoded[k][i * 3 + ch]) - int(want[i * 4 + ch]));
    // The limit is on the mean error over 64 * 48 * 3 = 9216 colour values; alpha is not compared.
    EXPECT_LT(err / (64 * 48 * 3), 4.0) << "picture " << k;
  }
}

TEST(MpegEncoder, RefusesWhatItCannotEncode) {
  struct Case {
    const char* what;
    // Each case breaks one rule: 592 is 37 * 16, so only the height itself can be refused there.
    int w, h, q;
  } cases[] = {{"width not a multiple of 16", 100, 48, 3}, {"too tall", 64, 592, 3}, {"quantiser 0", 64, 48, 0}};
  for (const Case& c : cases) {
    MpegEncoder e;
    std::string error;
    EXPECT_FALSE(e.Open({c.w, c.h, c.q, 15}, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  Movie movie;
  movie.settings.width = 64;
  movie.settings.height = 48;
  // A 64 x 48 picture takes 12,288 bytes at four a pixel; ten must be refused with a message that
  // mentions bytes.
  movie.pictures.push_back(std::vector<uint8_t>(10));
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(WriteMovie(movie, &out, &error));
  EXPECT_NE(error.find("bytes"), std::string::npos) << error;
}

}  // namespace
