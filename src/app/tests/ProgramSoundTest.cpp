// The program's sound, headless: --wav gets one field of the sound driver's
// mix per frame, the same bytes for the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProgramSound, TheWavHoldsAFieldPerFrameAndTheSameRunGivesTheSameBytes) {
  const auto dir = TestPaths::ScratchDir("riptyd-wav");
  std::vector<uint8_t> wavs[2];
  for (int i = 0; i < 2; ++i) {
    const auto wav = dir / ("run" + std::to_string(i) + ".wav");
    const TestPaths::DemoRun run =
        TestPaths::RunProgram(KYR_RIPTYD, "--headless --no-movies --frames 120 --wav " + wav.string(), "riptyd-wav-run");
    ASSERT_EQ(run.status, 0) << run.err;
    wavs[i] = ReadAll(wav);
  }
  // 120 fields of 48000 / 59.94 frames: 96096 stereo 16-bit frames.
  ASSERT_EQ(wavs[0].size(), 44u + 96096u * 4);
  uint32_t data = 0;
  std::memcpy(&data, wavs[0].data() + 40, 4);
  EXPECT_EQ(data, 96096u * 4);
  EXPECT_EQ(wavs[0], wavs[1]);
}

// The RMS level in dBFS of a 16-bit stereo WAV between two times (seconds
// of 59.94 fields); -120 for silence or a range outside the file.
double WavLevel(const std::vector<uint8_t>& wav, double from, double to) {
  if (wav.size() < 44) return -120.0;
  const size_t frames = (wav.size() - 44) / 4;
  const size_t a = static_cast<size_t>(from * 48000.0), b = std::min(frames, static_cast<size_t>(to * 48000.0));
  double sum = 0.0;
  for (size_t i = a; i < b; ++i)
    for (int c = 0; c < 2; ++c) {
      int16_t v;
      std::memcpy(&v, wav.data() + 44 + i * 4 + c * 2, 2);
      sum += double(v) * v;
    }
  if (b <= a || sum <= 0.0) return -120.0;
  return 20.0 * std::log10(std::sqrt(sum / double(2 * (b - a))) / 32768.0);
}

TEST(ProgramSound, TheFrontEndHasItsMusicAndThePauseMenuSilencesTheRace) {
  const auto dir = TestPaths::ScratchDir("riptyd-levels");
  const auto fe = dir / "fe.wav";
  const TestPaths::DemoRun front =
      TestPaths::RunProgram(KYR_RIPTYD, "--headless --no-movies --frames 600 --wav " + fe.string(), "riptyd-fe-level");
  ASSERT_EQ(front.status, 0) << front.err;
  const std::vector<uint8_t> feWav = ReadAll(fe);
  // The card check is silent; the front end's music follows.
  EXPECT_LT(WavLevel(feWav, 0.0, 2.0), -100.0);
  for (double t = 4.0; t < 9.5; t += 1.0) EXPECT_GT(WavLevel(feWav, t, t + 1.0), -30.0) << "second " << t;

  const auto race = dir / "race.wav";
  const TestPaths::DemoRun run = TestPaths::RunProgram(
      KYR_RIPTYD,
      "--headless --no-movies --frames 2300 --input " + (TestPaths::SourceDir() / "tests/input/lake_pause.txt").string() +
          " --wav " + race.string(),
      "riptyd-pause-level");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> raceWav = ReadAll(race);
  const double field = 1.0 / 59.94;
  // (The front end's way to the race takes 500 fields.)
  const double racing = WavLevel(raceWav, 1800 * field, 1890 * field);
  const double paused = WavLevel(raceWav, 1950 * field, 2180 * field);
  EXPECT_GT(racing, -30.0);
  EXPECT_LT(paused, racing - 30.0) << "racing " << racing << " dBFS, paused " << paused << " dBFS";
  EXPECT_GT(WavLevel(raceWav, 2230 * field, 2290 * field), -30.0) << "the race is heard again";
}

TEST(ProgramSound, AWavThatCannotBeWrittenStopsTheStart) {
  const auto dir = TestPaths::ScratchDir("riptyd-wav-bad");
  const TestPaths::DemoRun run =
      TestPaths::RunProgram(KYR_RIPTYD, "--headless --frames 1 --wav " + (dir / "no/a.wav").string(), "riptyd-wav-bad");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--wav: cannot write"), std::string::npos) << run.err;
}

}  // namespace
