// Streams from the disc, their queued chains, and the movie-sound ring.
#include "DriverKit.h"

namespace {

using namespace DriverKit;

SndPack::Pcm Stereo(double hzLeft, double hzRight, double seconds, uint32_t rate = 48000) {
  const SndPack::Pcm l = SndPack::Tone(hzLeft, rate, static_cast<uint32_t>(seconds * rate), kAmp);
  const SndPack::Pcm r = SndPack::Tone(hzRight, rate, static_cast<uint32_t>(seconds * rate), kAmp);
  SndPack::Pcm p;
  p.rate = rate;
  p.channels = 2;
  for (size_t i = 0; i < l.samples.size(); ++i) {
    p.samples.push_back(l.samples[i]);
    p.samples.push_back(r.samples[i]);
  }
  return p;
}

class Streams : public Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    std::string error;
    ASSERT_TRUE(SndPack::WriteStream(Stereo(500, 1500, 0.3), "music", &files["SOUND/MUSIC/SONG.VPK"], &error));
    // Longer than the driver's read window, at a rate it resamples.
    ASSERT_TRUE(SndPack::WriteStream(SndPack::Tone(1000, 44100, 44100 + 30000, kAmp), "long", &files["SOUND/LONG.VPK"], &error));
    // Three phrases of 0.1 s, each a whole number of cycles, at two rates.
    std::vector<SndPack::Pcm> phrases = {SndPack::Tone(1000, 48000, 4800, kAmp), SndPack::Tone(1000, 22050, 2205, kAmp),
                                         SndPack::Tone(1000, 48000, 4800, kAmp)};
    ASSERT_TRUE(SndPack::WritePhraseFile(phrases, {"one", "two", "three"}, &files["SOUND/PP.SDF"], &address, &error));
    Mount();
    song = Lsn("SOUND/MUSIC/SONG.VPK");
    sdf = Lsn("SOUND/PP.SDF");
    Cmd(kInitVAGStreamingEx, {5, 12 * 4096, 1, 1});
  }
  int32_t Phrase(int i) const { return sdf + 1 + static_cast<int32_t>(address[static_cast<size_t>(i)]); }
  std::vector<uint32_t> address;
  int32_t song = 0, sdf = 0;
};

TEST_F(Streams, AStereoStreamPlaysItsChannelsAndEnds) {
  const int32_t h = Stream(song);
  ASSERT_NE(h, 0);
  Fields(2);
  const size_t first = Fields(10);
  EXPECT_NEAR(Frequency(first, 8000, 0), 500, 5);
  EXPECT_NEAR(Frequency(first, 8000, 1), 1500, 15);
  EXPECT_NEAR(Db(Rms(first, 8000, 0) / (kAmp / std::sqrt(2.0))), 0.0, 0.5) << "a centred stereo stream plays as recorded";
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), h);
  Fields(8);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), 0);
}

TEST_F(Streams, ALongStreamStaysASmoothToneAcrossItsDiscReads) {
  const int32_t h = Stream(Lsn("SOUND/LONG.VPK"));
  ASSERT_NE(h, 0);
  Fields(1);
  const size_t first = Fields(90);  // 1.5 s
  EXPECT_NEAR(Frequency(first, 70000, 0), 1000, 10);
  // A centred 1 kHz sine of this amplitude never moves more than 1481 a sample.
  int step = 0;
  for (size_t i = first + 1; i < first + 70000; ++i) step = std::max(step, std::abs(At(i, 0) - At(i - 1, 0)));
  EXPECT_LT(step, 1600) << "a glitch where the driver read the disc";
}

TEST_F(Streams, QueuedPhrasesFollowWithoutAGap) {
  const int32_t head = Stream(Phrase(0), kStreamPaused);
  ASSERT_NE(head, 0);
  EXPECT_NE(Stream(Phrase(1), 0, head), 0);
  EXPECT_NE(Stream(Phrase(2), 0, head), 0);
  Fields(3);
  EXPECT_EQ(Peak(0, Frames()), 0) << "started paused";
  Cmd(kContinueVAGStream, {head});
  const size_t start = Fields(12);  // 0.2 s
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {head}), head) << "the head answers while the chain plays";
  Fields(12);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {head}), 0);
  // From the first sound to the last, no stretch of silence longer than 1 ms.
  size_t begin = start, end = Frames();
  while (begin < end && At(begin, 0) == 0) ++begin;
  while (end > begin && At(end - 1, 0) == 0) --end;
  EXPECT_NEAR(static_cast<double>(end - begin), 14400.0, 100.0) << "three phrases of 0.1 s";
  size_t run = 0, longest = 0;
  for (size_t i = begin; i < end; ++i) {
    run = std::abs(int(At(i, 0))) < 300 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 48u);
}

TEST_F(Streams, ChainsObeyPauseStopAndFadeOnTheHead) {
  const int32_t head = Stream(Phrase(0));
  Stream(Phrase(1), 0, head);
  Cmd(kPauseVAGStream, {head});
  size_t first = Fields(10);
  EXPECT_EQ(Peak(first, 8000), 0);
  Cmd(kContinueVAGStream, {head});
  Cmd(kAutoVol, {head, kFadeOutVolume, 24, kRampFullRange});  // 0.1 s
  Fields(8);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {head}), 0) << "a fade to -4 ends the chain";
  const int32_t again = Stream(Phrase(0));
  Cmd(kStopVAGStream, {again});
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {again}), 0);
  EXPECT_EQ(Stream(Phrase(1), 0, again), 0) << "nothing to queue behind";
}

TEST_F(Streams, ALoopingStreamRunsOnUntilStopped) {
  const int32_t h = Stream(song, kStreamLoop);
  Fields(60);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), h);
  const size_t first = Fields(2);
  EXPECT_GT(Rms(first, 1600, 0), 5000.0);
  Cmd(kStopAllStreams);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), 0);
}

TEST_F(Streams, WithoutStreamingOrAFreeChannelNothingStarts) {
  Cmd(kCloseVAGStreaming);
  EXPECT_EQ(Stream(song), 0);
  Cmd(kInitVAGStreamingEx, {2, 4096, 1, 1});
  EXPECT_NE(Stream(song), 0);
  EXPECT_NE(Stream(song), 0);
  EXPECT_EQ(Stream(song), 0);
}

TEST_F(Streams, TheMovieRingPlaysInOrderAndReportsItsPosition) {
  constexpr int kRing = 8 * 1024;  // 8 blocks of 256 frames
  const int32_t ring = Cmd(kInitMovieSound, {kRing, 1024, 0, 0});
  ASSERT_NE(ring, 0);
  // Block k: left samples 1000 + k, right -(1000 + k), 512 bytes each.
  uint8_t* main = reinterpret_cast<uint8_t*>(uintptr_t{0x08100000});
  for (int k = 0; k < kRing / 1024; ++k)
    for (int i = 0; i < 256; ++i) {
      const int16_t l = static_cast<int16_t>(1000 + k), r = static_cast<int16_t>(-(1000 + k));
      std::memcpy(main + k * 1024 + i * 2, &l, 2);
      std::memcpy(main + k * 1024 + 512 + i * 2, &r, 2);
    }
  sceSifDmaData d{0x08100000u, static_cast<unsigned int>(ring), kRing, 0};
  ASSERT_NE(sceSifSetDma(&d, 1), 0u);
  EXPECT_EQ(Cmd(kGetTransStatus), ring);
  Cmd(kStartMovieSound, {ring, kRing, 0});
  const size_t first = Fields(3);  // 2402 frames
  const size_t frames = Frames() - first;
  for (size_t i = 0; i < frames; ++i) {
    const int k = static_cast<int>((i / 256) % 8);
    ASSERT_NEAR(At(first + i, 0), (1000 + k) * std::sqrt(2.0) * 0.7071, 2.0) << i;
    ASSERT_NEAR(At(first + i, 1), -(1000 + k) * std::sqrt(2.0) * 0.7071, 2.0) << i;
  }
  EXPECT_EQ(Cmd(kGetTransStatus), ring + static_cast<int32_t>((frames / 256 % 8) * 1024 + frames % 256 * 2));
  Cmd(kResetMovieSound);
  EXPECT_EQ(Cmd(kGetTransStatus), ring);
  Cmd(kCloseMovieSound);
}

}  // namespace
