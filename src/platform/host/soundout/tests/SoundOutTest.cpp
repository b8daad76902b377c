/*
 * Checks the WAV writer by reading its file back as raw bytes. One test compares header fields and
 * samples while the writer is still open, then the totals after a second field and closing; the
 * other expects Open to fail with a reason for paths it cannot create.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/soundout/SoundOut.h"
#include "support/TestPaths.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(WavFile, IsAWholeFileAfterEveryField) {
  const auto path = TestPaths::ScratchDir("soundout") / "out.wav";
  std::string error;
  auto wav = Host::SoundOut::WavFile::Open(path.string(), &error);
  ASSERT_TRUE(wav) << error;
  std::vector<int16_t> field(2 * 801);
  // A changing pattern, so shifted or swapped samples would show; i = 0 gives -3000 once the
  // unsigned result is cast.
  for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<int16_t>(i * 7 - 3000);
  wav->Write(field.data(), 800);
  // Readable before the writer closes, as when the program ends at a blank.
  std::vector<uint8_t> b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u + 800 * 4);
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(U32(b, 4), 36u + 800 * 4);
  EXPECT_EQ(U32(b, 24), 48000u);
  EXPECT_EQ(b[22], 2) << "stereo";
  EXPECT_EQ(b[34], 16) << "16-bit";
  EXPECT_EQ(U32(b, 40), 800u * 4);
  EXPECT_EQ(std::memcmp(b.data() + 44, field.data(), 800 * 4), 0);
  wav->Write(field.data(), 801);
  wav.reset();
  b = ReadAll(path);
  // The sizes must cover both fields: 800 + 801 = 1601 frames, 6404 bytes of data.
  EXPECT_EQ(U32(b, 40), 1601u * 4);
  EXPECT_EQ(b.size(), 44u + 1601 * 4);
}

TEST(WavFile, AFileThatCannotBeMadeIsAnError) {
  std::string error;
  const auto dir = TestPaths::ScratchDir("soundout-bad");
  EXPECT_FALSE(Host::SoundOut::WavFile::Open((dir / "no/such/folder/a.wav").string(), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  // An existing directory cannot be opened for writing either.
  EXPECT_FALSE(Host::SoundOut::WavFile::Open(dir.string(), &error)) << "a folder";
}

}  // namespace
