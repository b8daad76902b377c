#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// Root mean square of each channel over frames [from, to) of a 48 kHz
// 16-bit stereo WAV image (44-byte header).
void Rms(const std::vector<char>& wav, int from, int to, double* left, double* right) {
  double l = 0, r = 0;
  for (int i = from; i < to; ++i) {
    const size_t at = 44 + static_cast<size_t>(i) * 4;
    const int16_t a = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8));
    const int16_t b = static_cast<int16_t>(static_cast<uint8_t>(wav[at + 2]) | (static_cast<uint8_t>(wav[at + 3]) << 8));
    l += static_cast<double>(a) * a;
    r += static_cast<double>(b) * b;
  }
  *left = std::sqrt(l / (to - from));
  *right = std::sqrt(r / (to - from));
}

// The demo's scene heard in its WAV: the craft starts on the left and ends
// on the right, loudest in between; the speaker and the bell add to it.
TEST(SoundDemo, TheCraftPassesFromLeftToRight) {
  const std::filesystem::path wavFile = TestPaths::ScratchDir("sounddemo_wav") / "scene.wav";
  const TestPaths::DemoRun run = TestPaths::RunDemo("sounddemo", "--frames 600 --wav " + wavFile.string());
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream f(wavFile, std::ios::binary);
  ASSERT_TRUE(f) << run.err;
  const std::vector<char> wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const int frames = static_cast<int>((wav.size() - 44) / 4);
  ASSERT_GE(frames, 600 * 800);
  double l0, r0, lm, rm, l1, r1;
  Rms(wav, 0, 24000, &l0, &r0);                          // first half second
  Rms(wav, frames / 2 - 12000, frames / 2 + 12000, &lm, &rm);  // passing
  Rms(wav, frames - 24000, frames, &l1, &r1);            // last half second
  EXPECT_GT(l0, 1.5 * r0);
  EXPECT_GT(r1, 1.5 * l1);
  EXPECT_GT(lm + rm, 2 * (l0 + r0));
}

}  // namespace
