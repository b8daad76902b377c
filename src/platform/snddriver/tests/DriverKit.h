// The sound driver's test bench: a scratch disc of writer-made banks and
// streams, the driver started fresh with its fields captured, and the
// measures the tests read the mix with (level, frequency, silence).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/cdvd/Cdvd.h"
#include "platform/diag/Diag.h"
#include "platform/sif/Sif.h"
#include "platform/sif/SndProtocol.h"
#include "platform/snddriver/SndDriver.h"
#include "sndpack/SndPack.h"
#include "support/TestPaths.h"

namespace DriverKit {

using namespace SndProtocol;

constexpr double kAmp = 16000.0;

// One sound of a test bank: a tone, or silence.
inline SndPack::BankSound Sound(double hz, double seconds, bool loop = false, uint8_t group = 0,
                                uint16_t reverb = 0, uint32_t rate = 48000) {
  SndPack::BankSound s;
  s.pcm = SndPack::Tone(hz, rate, static_cast<uint32_t>(seconds * rate), kAmp);
  if (loop) s.loopStart = 0;
  s.volGroup = group;
  s.reverbSend = reverb;
  return s;
}

inline std::vector<uint8_t> Bank(const std::vector<SndPack::BankSound>& sounds) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(SndPack::WriteBank(sounds, &out, &error)) << error;
  return out;
}

class Bench : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Sif::Reset();
    Host::SndDriver::Reset();
    Host::Diag::Clear();
    Host::SndDriver::Start();
    Host::SndDriver::SetOutput([this](const int16_t* f, int n) { out.insert(out.end(), f, f + 2 * n); });
  }
  void TearDown() override {
    Host::SndDriver::SetOutput(nullptr);
    Host::SndDriver::Reset();
    Host::Sif::Reset();
  }

  // Files of the scratch disc (path below the root -> bytes), then Mount.
  std::map<std::string, std::vector<uint8_t>> files;
  void Mount() {
    root = TestPaths::ScratchDir("snddriver-disc");
    for (const auto& [path, bytes] : files) {
      std::filesystem::create_directories((root / path).parent_path());
      std::ofstream(root / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(Host::Disc::Mount(root.string()));
  }
  static int32_t Lsn(const std::string& path) {
    const Host::Disc::Entry* e = Host::Disc::Find(path);
    EXPECT_NE(e, nullptr) << path;
    return e ? static_cast<int32_t>(e->lsn) : 0;
  }

  static int32_t Cmd(int id, std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> a(args);
    return Host::SndDriver::Command(id, reinterpret_cast<const uint8_t*>(a.data()), static_cast<int>(a.size() * 4));
  }
  static int32_t LoadBank(int32_t lsn) {
    const SndLoadByLoc l{lsn, 0};
    return Host::SndDriver::Load(kBankLoadByLoc, reinterpret_cast<const uint8_t*>(&l), sizeof l);
  }
  // Starts a stream at sector loc (flags, queue behind `queue`).
  static int32_t Stream(int32_t loc, int32_t flags = 0, int32_t queue = 0, int vol = 1024, int pan = 0, int group = 1) {
    SndStreamPlayArgs a{};
    a.loc1 = loc;
    a.vol = static_cast<int16_t>(vol);
    a.pan = static_cast<int16_t>(pan);
    a.vol_group = group;
    a.queue = queue;
    a.flags = flags;
    return Host::SndDriver::Command(kPlayVAGStreamByLoc, reinterpret_cast<const uint8_t*>(&a), sizeof a);
  }
  static int32_t Play(int32_t bank, int sound, int vol = 1024, int pan = 0, int pm = 0, int bend = 0) {
    return Cmd(kPlaySoundVolPanPMPB, {bank, sound, vol, pan, pm, bend});
  }

  // Mixes n fields; returns the index of the first frame they added.
  size_t Fields(int n) {
    const size_t first = out.size() / 2;
    for (int i = 0; i < n; ++i) Host::SndDriver::MixField();
    return first;
  }
  size_t Frames() const { return out.size() / 2; }
  int16_t At(size_t frame, int channel) const { return out[2 * frame + static_cast<size_t>(channel)]; }

  // Root mean square of a channel over [first, first + n).
  double Rms(size_t first, size_t n, int channel) const {
    double sum = 0;
    for (size_t i = first; i < first + n; ++i) sum += double(At(i, channel)) * At(i, channel);
    return std::sqrt(sum / static_cast<double>(n));
  }
  double Peak(size_t first, size_t n) const {
    int peak = 0;
    for (size_t i = first; i < first + n && i < Frames(); ++i)
      peak = std::max({peak, std::abs(int(At(i, 0))), std::abs(int(At(i, 1)))});
    return peak;
  }
  // Frequency of a channel from its rising zero crossings.
  double Frequency(size_t first, size_t n, int channel) const {
    int crossings = 0;
    size_t firstCross = 0, lastCross = 0;
    for (size_t i = first + 1; i < first + n; ++i)
      if (At(i - 1, channel) < 0 && At(i, channel) >= 0) {
        if (crossings++ == 0) firstCross = i;
        lastCross = i;
      }
    return crossings > 1 ? 48000.0 * (crossings - 1) / static_cast<double>(lastCross - firstCross) : 0;
  }
  static double Db(double ratio) { return 20.0 * std::log10(ratio); }

  std::filesystem::path root;
  std::vector<int16_t> out;
};

}  // namespace DriverKit
