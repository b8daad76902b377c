// The program's sound, headless: --wav gets one field of the sound driver's
// mix per frame, the same bytes for the same run.
#include <gtest/gtest.h>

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

TEST(ProgramSound, AWavThatCannotBeWrittenStopsTheStart) {
  const auto dir = TestPaths::ScratchDir("riptyd-wav-bad");
  const TestPaths::DemoRun run =
      TestPaths::RunProgram(KYR_RIPTYD, "--headless --frames 1 --wav " + (dir / "no/a.wav").string(), "riptyd-wav-bad");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--wav: cannot write"), std::string::npos) << run.err;
}

}  // namespace
