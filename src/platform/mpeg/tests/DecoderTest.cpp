#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/mpeg/libmpeg.h"
#include "platform/mpeg/tests/MpegTestKit.h"

using namespace MpegTest;

namespace {

constexpr int kMaxMbs = 1350;  // 720 x 480

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sceMpegInit();
    ASSERT_EQ(sceMpegCreate(&mp, nullptr, 0), &mp);
    sceMpegAddCallback(&mp, sceMpegCbError, Error, this);
    sceMpegAddCallback(&mp, sceMpegCbTimeStamp, Stamp, this);
    out.assign(size_t(kMaxMbs) * 1024, 0xCD);
  }
  void TearDown() override { sceMpegDelete(&mp); }

  static int Error(sceMpeg*, sceMpegCbData* d, void* self) {
    static_cast<DecoderTest*>(self)->errors.push_back(d->error.errMessage);
    return 0;
  }
  // Gives each picture start the next stamp: 3003 apart, DTS 1,000 behind.
  static int Stamp(sceMpeg*, sceMpegCbData* d, void* self) {
    auto* t = static_cast<DecoderTest*>(self);
    d->ts.pts = 3003 * ++t->stamps;
    d->ts.dts = d->ts.pts - 1000;
    t->positions.push_back(d->ts.streamPos);
    return 0;
  }

  // The pixel (x, y) of the macroblock output of a w-pixel-wide picture.
  const uint8_t* Pixel(int w, int x, int y) const {
    const int mbw = (w + 15) / 16;
    return &out[(size_t((y / 16) * mbw + x / 16) * 256 + (y % 16) * 16 + x % 16) * 4];
  }

  sceMpeg mp{};
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  int stamps = 0;
  std::vector<int64_t> positions;  // streamPos of each time-stamp call
};

TEST_F(DecoderTest, EveryMacroblockComesOutInPlaceInItsColour) {
  const int w = 720, h = 480;
  std::vector<Rgba> src{Blocks(w, h, 0), Blocks(w, h, 1), Blocks(w, h, 2)};
  auto es = Encode(src, w, h);
  Flush(es);
  ASSERT_GT(es.size(), 4u * Feeder::kBlocks * Feeder::kBlock) << "the ring wraps several times";
  Feeder feeder(es);
  feeder.Attach(&mp);

  for (size_t k = 0; k < src.size(); ++k) {
    ASSERT_EQ(sceMpegGetPicture(&mp, out.data(), kMaxMbs), 0) << k;
    EXPECT_EQ(mp.width, w);
    EXPECT_EQ(mp.height, h);
    EXPECT_EQ(mp.frameCount, int(k + 1));
    EXPECT_EQ(mp.pts, 3003 * int64_t(k + 1)) << "the stamps of the picture's own start";
    EXPECT_EQ(mp.dts, mp.pts - 1000);
    double se = 0;
    int misplaced = 0, alpha = 0;
    for (int my = 0; my < h / 16; ++my) {
      for (int mx = 0; mx < w / 16; ++mx) {
        int sum[3] = {0, 0, 0};
        for (int y = my * 16; y < my * 16 + 16; ++y) {
          for (int x = mx * 16; x < mx * 16 + 16; ++x) {
            const uint8_t* o = Pixel(w, x, y);
            const uint8_t* s = &src[k][(size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) {
              se += double(o[c] - s[c]) * (o[c] - s[c]);
              sum[c] += o[c];
            }
            alpha += o[3] != 0x80;
          }
        }
        const uint8_t* s = &src[k][(size_t(my * 16) * w + mx * 16) * 4];
        for (int c = 0; c < 3; ++c) misplaced += std::abs(sum[c] / 256 - s[c]) > 4;
      }
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (se / (double(w) * h * 3)));
    EXPECT_GT(psnr, 35.0) << k;
    EXPECT_EQ(misplaced, 0) << k;
    EXPECT_EQ(alpha, 0) << k;
  }
  EXPECT_EQ(sceMpegGetPicture(&mp, out.data(), kMaxMbs), -1);
  EXPECT_EQ(sceMpegIsEnd(&mp), 1);
  EXPECT_EQ(sceMpegIsRefBuffEmpty(&mp), 1);
  std::vector<int64_t> starts;  // of the picture start codes
  for (size_t i = 0; i + 4 <= es.size(); ++i) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0) starts.push_back(int64_t(i));
  }
  EXPECT_EQ(positions, starts);
  EXPECT_EQ(feeder.stops, 3);
  EXPECT_EQ(feeder.restarts, 3);
  EXPECT_GT(feeder.nodataCalls, 3) << "a small ring is handed in many pieces";
  EXPECT_FALSE(feeder.hung);
  EXPECT_TRUE(errors.empty());

  // A reset forgets the end.
  EXPECT_EQ(sceMpegReset(&mp), 0);
  EXPECT_EQ(sceMpegIsEnd(&mp), 0);
  EXPECT_EQ(mp.frameCount, 0);
}

// A picture the output cannot take is refused: the error callback, nothing
// written, and decoding goes on (here to the end).
TEST_F(DecoderTest, PicturesTooLargeAreRefused) {
  struct Case {
    int w, h, mbcount;  // the picture, and the macroblocks the output holds
    int claimW;         // > 0: the sequence header claims this width
  } cases[] = {{720, 480, 2000, 736}, {720, 496, 2000, 0}, {320, 240, 299, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimW ? c.claimW : c.w) + " x " + std::to_string(c.h) + " into " +
                 std::to_string(c.mbcount));
    sceMpegReset(&mp);
    errors.clear();
    std::vector<uint8_t> big(size_t(c.mbcount) * 1024, 0xCD);
    auto es = Encode({Blocks(c.w, c.h, 3)}, c.w, c.h);
    if (c.claimW) ClaimSize(es, c.claimW, c.h);
    Flush(es);
    Feeder feeder(es);
    feeder.Attach(&mp);
    EXPECT_EQ(sceMpegGetPicture(&mp, big.data(), c.mbcount), -1);
    EXPECT_EQ(sceMpegIsEnd(&mp), 1);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0xCD), ptrdiff_t(big.size())) << "nothing written";
    EXPECT_EQ(feeder.stops, 0);
  }
}

// A stream cut inside a picture and closed by the flush's end code ends
// (the pictures before the cut come out) instead of waiting for more.
TEST_F(DecoderTest, ACutStreamEnds) {
  const int w = 320, h = 240;
  auto es = Encode({Blocks(w, h, 4), Blocks(w, h, 5), Blocks(w, h, 6)}, w, h);
  es.resize(es.size() * 5 / 6);
  Flush(es);
  Feeder feeder(es);
  feeder.Attach(&mp);
  int pictures = 0;
  while (sceMpegGetPicture(&mp, out.data(), kMaxMbs) == 0 && pictures < 10) ++pictures;
  EXPECT_GE(pictures, 2);
  EXPECT_LE(pictures, 3);
  EXPECT_EQ(sceMpegIsEnd(&mp), 1);
  EXPECT_EQ(sceMpegIsRefBuffEmpty(&mp), 1);
  EXPECT_FALSE(feeder.hung);
}

}  // namespace

namespace {

// A movie file from the movie writer: its packets demultiplexed through a
// small ring give back the audio stream whole and a video stream that decodes
// to every picture.
TEST_F(DecoderTest, AMovieFileDemultiplexesAndDecodes) {
  Pss::Movie movie;
  movie.settings.width = 160;
  movie.settings.height = 112;
  for (int i = 0; i < 12; ++i) movie.pictures.push_back(Blocks(160, 112, i));
  for (int i = 0; i < 48000 / 3; ++i) {
    movie.stereo.push_back(int16_t(i * 3));
    movie.stereo.push_back(int16_t(-i));
  }
  std::vector<uint8_t> pss;
  std::string error;
  ASSERT_TRUE(Pss::WriteMovie(movie, &pss, &error)) << error;

  struct Sink {
    std::vector<uint8_t> ring = std::vector<uint8_t>(6000);
    std::vector<uint8_t> video, audio;
    static int Take(sceMpeg*, sceMpegCbData* d, void* self) {
      auto* s = static_cast<Sink*>(self);
      auto& to = d->str.strType == sceMpegStrM2V ? s->video : s->audio;
      size_t at = size_t(d->str.data - s->ring.data());
      for (uint32_t i = 0; i < d->str.len; ++i) to.push_back(s->ring[(at + i) % s->ring.size()]);
      return 1;
    }
  } sink;
  sceMpegAddStrCallback(&mp, sceMpegStrM2V, 0, Sink::Take, &sink);
  sceMpegAddStrCallback(&mp, sceMpegStrPCM, 0, Sink::Take, &sink);
  // The caller's read loop: top the ring up, demultiplex what it holds.
  size_t read = 0, done = 0, put = 0, count = 0;
  const size_t ringSize = sink.ring.size();
  for (int rounds = 0; done < pss.size() && rounds < 10000; ++rounds) {
    while (count < ringSize && read < pss.size()) {
      sink.ring[put] = pss[read++];
      put = (put + 1) % ringSize;
      ++count;
    }
    const size_t at = (put + ringSize - count) % ringSize;
    const int n = sceMpegDemuxPssRing(&mp, sink.ring.data() + at, int(count), sink.ring.data(), int(ringSize),
                                      int64_t(pss.size() - done));
    done += size_t(n);
    count -= size_t(n);
  }
  EXPECT_EQ(done, pss.size());
  EXPECT_EQ(sink.audio, Pss::AudioStream(movie.stereo));

  Flush(sink.video);
  Feeder feeder(sink.video);
  feeder.Attach(&mp);
  int pictures = 0;
  while (sceMpegGetPicture(&mp, out.data(), kMaxMbs) == 0 && pictures < 20) ++pictures;
  EXPECT_EQ(pictures, 12);
  EXPECT_EQ(sceMpegIsEnd(&mp), 1);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
