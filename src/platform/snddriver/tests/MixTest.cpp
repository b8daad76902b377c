// The driver's mix measured in its output: writer-made tones played through
// the commands, read back as 48 kHz stereo.
#include "DriverKit.h"

namespace {

using namespace DriverKit;

// Fixture with one bank of tones loaded and its handle in `bank`. The looped tones hold a whole
// number of cycles (1 kHz for 0.5 s is 500), so the wave runs on smoothly at the loop point and
// level and pitch can be measured over any stretch.
class Mix : public Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    files["SOUND/TONES.BNK"] = Bank({
        Sound(1000, 0.5, true),              // 0: 1 kHz looper, group 0
        Sound(1000, 0.1),                    // 1: 1 kHz one-shot, 0.1 s
        Sound(500, 0.5, true, 2),            // 2: 500 Hz looper, group 2
        Sound(1000, 0.05, false, 0, 1024),   // 3: one-shot sent to the reverb
        Sound(1000, 0.5, true, 0, 0, 22050), // 4: 1 kHz looper recorded at 22.05 kHz
    });
    // Mount writes `files` out, so the bank must be in the map before it, and Lsn can find the
    // bank's sector only after it.
    Mount();
    bank = LoadBank(Lsn("SOUND/TONES.BNK"));
    ASSERT_NE(bank, 0);
  }
  int32_t bank = 0;
};

// A field lasts 48000 / 59.94 = 800.8008 frames, so whole counts have to mix 800 and 801. Over
// 5994 fields any accumulated rounding error would show in the total.
TEST(FieldFrames, FieldsOf48kHzAt5994HzAre800Or801AndNeverDrift) {
  uint64_t total = 0;
  for (uint64_t n = 0; n < 5994; ++n) {
    const int f = Host::SndDriver::FieldFrames(n);
    ASSERT_TRUE(f == 800 || f == 801) << n;
    total += static_cast<uint64_t>(f);
  }
  EXPECT_EQ(total, 4800000u) << "5994 fields are 100 s";
  // Two fields come to 1601.6 frames; the running total is rounded down.
  EXPECT_EQ(Host::SndDriver::FieldFrames(0) + Host::SndDriver::FieldFrames(1), 1601);
}

// The three volumes multiply, each as a fraction of 1024: 768, 512 and 512 give 0.75 * 0.5 * 0.5 =
// 0.1875.
TEST_F(Mix, LevelIsVolumeTimesGroupTimesMaster) {
  const struct {
    int vol, group, master;
    double gain;
  } cases[] = {
      {1024, 1024, 1024, 1.0}, {512, 1024, 1024, 0.5},   {1024, 256, 1024, 0.25},
      {768, 512, 512, 0.1875}, {4096, 1024, 1024, 1.0},  // above 1024 plays full
      {1024, 1024, 2048, 1.0},
  };
  for (const auto& c : cases) {
    Cmd(kSetMasterVolume, {0, c.group});
    Cmd(kSetMasterVolume, {kMasterGroup, c.master});
    const int32_t h = Play(bank, 0, c.vol);
    // Gains glide across a field, so two fields pass before the measured stretch begins.
    Fields(2);
    const size_t first = Fields(10);
    // A centred mono sound: each side at 1/sqrt(2) of the sine's RMS.
    const double want = kAmp / std::sqrt(2.0) * c.gain / std::sqrt(2.0);
    // At gain 1 the expected level is 16000 / 2 = 8000; half a decibel allows about 6 percent
    // either way.
    EXPECT_NEAR(Db(Rms(first, 8000, 0) / want), 0.0, 0.5) << c.vol << " " << c.group << " " << c.master;
    EXPECT_NEAR(Db(Rms(first, 8000, 1) / want), 0.0, 0.5);
    Cmd(kStopSound, {h});
  }
}

// Equal power means the squares of both sides add up to 1: at 30 degrees, 0.3827 and 0.9239 give
// 0.146 + 0.854. Angle 90 is hard right and 270 hard left.
TEST_F(Mix, PanFollowsTheEqualPowerLaw) {
  const struct {
    int pan;
    double left, right;  // of the full level
  } cases[] = {{0, 0.7071, 0.7071}, {90, 0.0, 1.0}, {270, 1.0, 0.0}, {30, 0.3827, 0.9239}};
  for (const auto& c : cases) {
    const int32_t h = Play(bank, 0, 1024, c.pan);
    Fields(2);
    const size_t first = Fields(10);
    const double full = kAmp / std::sqrt(2.0);
    EXPECT_NEAR(Rms(first, 8000, 0) / full, c.left, 0.01) << c.pan;
    EXPECT_NEAR(Rms(first, 8000, 1) / full, c.right, 0.01) << c.pan;
    Cmd(kStopSound, {h});
  }
}

TEST_F(Mix, PitchFollowsBendRangeModifierAndRate) {
  const struct {
    int sound, pm, bend;
    double hz;
  } cases[] = {
      {0, 0, 0, 1000},       {0, 0, 32767, 2000},  // a full bend is the default 12 semitones
      {0, 0, -32767, 500},   {0, 1056, 0, 2000},   // 1056 modifier units an octave
      {4, 0, 0, 1000},                             // a 22.05 kHz recording plays at its pitch
  };
  for (const auto& c : cases) {
    const int32_t h = Play(bank, c.sound, 1024, 0, c.pm, c.bend);
    Fields(2);
    const size_t first = Fields(20);
    // One percent is far finer than a semitone, which is about 6 percent.
    EXPECT_NEAR(Frequency(first, 16000, 0), c.hz, c.hz * 0.01) << c.pm << " " << c.bend;
    Cmd(kStopSound, {h});
  }
}

// The two groups are panned to opposite sides, so each output channel measures one group alone.
TEST_F(Mix, GroupPauseSilencesOnlyThatGroupUntilContinued) {
  const int32_t other = Play(bank, 0, 1024, 90);   // group 0, right
  const int32_t paused = Play(bank, 2, 1024, 270); // group 2, left
  Fields(2);
  // The argument is a mask with one bit per group, not a group number.
  Cmd(kPauseAllSoundsInGroup, {1 << 2});
  Fields(1);
  size_t first = Fields(5);
  EXPECT_LT(Rms(first, 3000, 0), 1.0) << "group 2 is silent";
  EXPECT_GT(Rms(first, 3000, 1), 5000.0) << "group 0 plays on";
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {paused}), paused) << "paused, not ended";
  Cmd(kContinueAllSoundsInGroup, {1 << 2});
  Fields(1);
  first = Fields(5);
  EXPECT_GT(Rms(first, 3000, 0), 5000.0);
  Cmd(kStopSound, {other});
}

// The sound has 4800 frames, just under six fields: after three it still plays, after seven it is
// over and its voice is free again.
TEST_F(Mix, AOneShotEndsAndItsHandleGoes) {
  const int32_t h = Play(bank, 1);
  ASSERT_NE(h, 0);
  Fields(3);  // 0.05 s
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), h);
  Fields(4);  // past 0.1 s
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), 0);
  EXPECT_EQ(Host::SndDriver::VoicesInUse(), 0);
  const size_t first = Fields(2);
  EXPECT_EQ(Peak(first, 1600), 0);
}

TEST_F(Mix, AFadeOfTwoHundredFortyTicksIsSilentAfterASecond) {
  const int32_t h = Play(bank, 0);
  Fields(2);
  Cmd(kAutoVol, {h, kFadeOutVolume, 240, kRampFullRange});
  const size_t half = Fields(30);
  // Frames 20000 to 22000 of the fade lie 0.42 to 0.46 s in, where the level must still be
  // audible.
  EXPECT_GT(Rms(half + 20000, 2000, 0), 100.0) << "still fading half way";
  // 30 + 31 fields make 1.02 s, just past the fade's 240 ticks.
  Fields(31);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {h}), 0) << "the fade ended it";
  const size_t after = Fields(2);
  EXPECT_EQ(Peak(after, 1600), 0);
}

TEST_F(Mix, ReverbLeavesATailOnlyWithDepth) {
  Cmd(kSetReverbType, {kBothCores, 5});
  for (int depth : {0, 16000}) {
    // Depth 0 runs first and still feeds the send into the reverb, so the 300 fields (5 s) after
    // it also keep that hidden tail out of the second round.
    Cmd(kSetReverbDepth, {kBothCores, depth, depth});
    Play(bank, 3);
    Fields(4);  // the 50 ms sound has ended
    const size_t tail = Fields(6);
    if (depth == 0) EXPECT_EQ(Peak(tail, 4000), 0);
    else EXPECT_GT(Rms(tail, 4000, 0), 20.0);
    Fields(300);  // let the tail die away
  }
}

TEST_F(Mix, SameCommandsGiveTheSameBytes) {
  auto run = [&] {
    // The field count decides which fields have 801 frames, so both runs must begin at field 0 to
    // be comparable byte for byte. The driver's bank is loaded anew for the same reason.
    Host::SndDriver::Reset();  // from field 0 again
    Host::SndDriver::Start();
    const int32_t b = LoadBank(Lsn("SOUND/TONES.BNK"));
    Cmd(kSetReverbType, {kBothCores, 4});
    Cmd(kSetReverbDepth, {kBothCores, 9000, 9000});
    const int32_t h = Play(b, 0, 800, 40, 100, 2000);
    Fields(3);
    // With 240 ticks to a second this glide takes half a second, so the pan is still moving during
    // all ten fields below.
    Cmd(kAutoPan, {h, 300, 0, 120, kRampToTarget});
    Play(b, 3);
    Fields(10);
  };
  out.clear();
  run();
  const std::vector<int16_t> first = out;
  out.clear();
  run();
  EXPECT_EQ(out, first);
}

}  // namespace
